/*
 * Offers the cached members in a drop-down grid whose columns and colours come from a
 * MemberPickerLook. The look turns a member into cells and a key, both kept with the member in
 * slots of its own. Load fills the list and, the first time, connects the picker to MemberCache: a
 * reload or a departure refills the list, a changed member updates one row. The rows point at the
 * cache's records, which the picker does not own.
 */
#include "CMemberPicker.h"

#include "MemberCache.h"

#include "common/TextRules.h"
#include "platform/Prompt.h"
#include "session/AppState.h"

namespace {

QString CardCell(const MemberInfo& m) { return m.ShownCardNo(); }
QString IdCell(const MemberInfo& m) { return DisplayId(m.id); }
QString NameCell(const MemberInfo& m) { return m.name; }
QString PinyinCell(const MemberInfo& m) { return m.pinyin; }
QString SexCell(const MemberInfo& m) { return m.sex; }
QString PhoneCell(const MemberInfo& m) { return m.phone; }
QString ExpiryCell(const MemberInfo& m) { return m.expiry; }

// In each of these tables the first column matters most: ShowMember puts its text into the field,
// and OnNotify compares typed text with it.
const std::vector<MemberPickerLook::Column> kCounterColumns = {
    {"会员卡号", 80, CardCell}, {"会员名", 80, NameCell},   {"简拼", 80, PinyinCell},
    {"性别", 60, SexCell},      {"电话", 120, PhoneCell}, {"到期日期", 100, ExpiryCell}};
const std::vector<MemberPickerLook::Column> kIdColumns = {
    {"会员卡号", 80, IdCell},  {"会员名", 80, NameCell},   {"简拼", 80, PinyinCell},
    {"性别", 60, SexCell},     {"电话", 120, PhoneCell}, {"到期日期", 100, ExpiryCell}};
// With the name first, the field shows the name, and an exact match is made on names rather than
// card numbers.
const std::vector<MemberPickerLook::Column> kDepositColumns = {
    {"会员名", 80, NameCell}, {"简拼", 80, PinyinCell}, {"电话", 120, PhoneCell}};

QColor StatusColour(int status)
{
    switch (status) {
    case MemberStatus::kLost: return QColor(0, 0, 255);
    case MemberStatus::kStopped: return QColor(150, 150, 150);
    case MemberStatus::kExpired: return QColor(255, 0, 0);
    default: return QColor(0, 0, 0);
    }
}

} // namespace

// Each object takes two new slots, so the texts of one look never stand in for those of another.
// Building looks repeatedly would take new slots every time, hence the static objects below.
MemberPickerLook::MemberPickerLook(std::vector<Column> columns, bool statusColours, int listWidth)
    : m_columns(std::move(columns)), m_colours(statusColours), m_listWidth(listWidth), m_cellsSlot(MemberCache::NewTextSlot()),
      m_keySlot(MemberCache::NewTextSlot())
{
}

const MemberPickerLook& MemberPickerLook::Counter()
{
    static const MemberPickerLook look(kCounterColumns, false);
    return look;
}

const MemberPickerLook& MemberPickerLook::CounterColoured()
{
    static const MemberPickerLook look(kCounterColumns, true);
    return look;
}

const MemberPickerLook& MemberPickerLook::ById()
{
    static const MemberPickerLook look(kIdColumns, false);
    return look;
}

const MemberPickerLook& MemberPickerLook::Deposit()
{
    static const MemberPickerLook look(kDepositColumns, true, 300);
    return look;
}

QStringList MemberPickerLook::Cells(const ListedMember& listed) const
{
    // The cells come out in the order of m_columns, the same order in which the picker inserts its
    // headings.
    return listed.Texts(m_cellsSlot, [this](const ListedMember& m) {
        QStringList cells;
        for (const Column& c : m_columns)
            cells << c.cell(m.member);
        return cells;
    });
}

QString MemberPickerLook::Key(const ListedMember& listed) const
{
    // Texts keeps string lists, so the key is wrapped as a list of one and unwrapped with first().
    // It is made from Cells and therefore covers just the columns this look shows.
    return listed.Texts(m_keySlot, [this](const ListedMember& m) { return QStringList{CPopupGridCtrl::KeyOf(Cells(m))}; })
        .first();
}

// The look is kept by reference and must outlive the picker, as the static looks do.
CMemberPicker::CMemberPicker(const MemberPickerLook& look, QWidget* parent) : CCombGrid(parent), m_look(look)
{
    setObjectName(QStringLiteral("picker"));
    setAccessibleName(QStringLiteral("会员"));
    setMinimumWidth(160);
    CreatePopup();
    listWidth = m_look.ListWidth();
    Popup()->setAccessibleName(QStringLiteral("会员"));
    for (const auto& c : m_look.Columns())
        Popup()->InsertColumn(QString::fromUtf8(c.title), c.width);
    connect(this, &CCombGrid::notification, this, &CMemberPicker::OnNotify);
}

CMemberPicker::~CMemberPicker()
{
    // the rows point at the cache's records
    Popup()->RemoveAllRows();
}

void CMemberPicker::Load(const QString& failureCaption)
{
    // the program's members, read once for all pages and kept in step
    MemberCache& cache = MemberCache::Of(App::Db());
    // A failed reading is reported, and the list is still filled with whatever the cache holds.
    if (const DbStatus st = cache.Ensure(); !st)
        Prompt::Error(st.reason, failureCaption);
    Fill();
    Popup()->AdjustLayout();
    // m_cache doubles as the mark that the signals are connected. A second Load refills the list
    // but must not connect again, or each signal would run its slot twice.
    if (m_cache)
        return;
    m_cache = &cache;
    connect(&cache, &MemberCache::Reloaded, this, &CMemberPicker::Fill);
    connect(&cache, &MemberCache::MemberLeft, this, &CMemberPicker::Fill);
    connect(&cache, &MemberCache::MemberShown, this, &CMemberPicker::OnMemberShown);
}

QColor CMemberPicker::ColourOf(const ListedMember& listed) const
{
    // QColor() is an invalid colour, not black: the row is given none of its own. In a coloured
    // look, a status without a case gets real black.
    return m_look.StatusColours() ? StatusColour(listed.member.status) : QColor();
}

void CMemberPicker::Fill()
{
    const auto& members = MemberCache::Of(App::Db()).Members();
    std::vector<PopupGridRow> rows;
    rows.reserve(members.size());
    for (const auto& listed : members)
        rows.push_back({m_look.Cells(*listed), listed.get(), ColourOf(*listed), m_look.Key(*listed)});
    Popup()->SetRows(std::move(rows));
}

void CMemberPicker::OnMemberShown(const ListedMember* listed, bool added)
{
    CPopupGridCtrl* list = Popup();
    // A new member gets a row, a known one has his row rewritten, and a changed member who has no
    // row is ignored.
    if (added)
        list->AddRow(m_look.Cells(*listed), const_cast<ListedMember*>(listed), ColourOf(*listed));
    else if (const int row = list->FindRow(listed); row >= 0)
        list->SetRow(row, m_look.Cells(*listed), ColourOf(*listed));
}

bool CMemberPicker::ShowMember(int memberId)
{
    const ListedMember* listed = MemberCache::Of(App::Db()).Find(memberId);
    const int row = listed ? Popup()->FindRow(listed) : -1;
    if (row < 0)
        return false;
    Popup()->SetCurrentRow(row);
    // Set by hand together with the current row and the text, so that all three stand for the same
    // member.
    chosenRecord = const_cast<ListedMember*>(listed);
    SetText(m_look.Cells(*listed).value(0));  // the first column, as a pick shows it
    return true;
}

void CMemberPicker::OnNotify(int code)
{
    switch (code) {
    case PickerCode::DropDown: {
        // a scanned card number is the member, even when a longer one also contains it
        const QString text = Edit()->text().trimmed();
        // With nothing typed there is nothing to match, and the current row stays as it is.
        if (text.isEmpty())
            break;
        CPopupGridCtrl* list = Popup();
        for (int i = 0; i < list->ShownRowCount(); ++i) {
            // ShownRow turns a position among the rows left by the filter into a row number of the
            // whole list. With 21001 and 1001 shown, typing 1001 makes the second current; without
            // an exact match the current row is left alone.
            const int row = list->ShownRow(i);
            if (list->CellText(row, 0).compare(text, Qt::CaseInsensitive) == 0) {
                list->SetCurrentRow(row);
                break;
            }
        }
        break;
    }
    case PickerCode::SelEndOk:
        emit Picked(Chosen());
        break;
    default:
        break;
    }
}
