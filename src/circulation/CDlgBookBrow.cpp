#include "CDlgBookBrow.h"
#include "CCounterCartBar.h"
#include "CartState.h"
#include "CounterLook.h"

#include "catalogue/CDlgBookInfoEdit.h"
#include "common/TextRules.h"
#include "membership/CMemberPicker.h"
#include "platform/Prompt.h"
#include "shell/PermissionCheck.h"
#include "session/AppState.h"
#include "session/Config.h"
#include "widgets/CCombGrid.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/CValueLabel.h"
#include "widgets/PageLook.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using Rules = BorrowPageRules;

namespace {

using CounterLook::Caption;
using CounterLook::Value;

struct Column {
    const char* title;
    int width;
};

const Column kBookColumns[] = {{"自编条码", 60}, {"ISBN", 60}, {"图书名称", 100}, {"书刊分类", 60},
                    {"作者", 60},     {"出版社", 60}, {"总册数", 50},   {"借出", 40},
                    {"售出", 40},     {"现有", 40},   {"单价", 50},     {"所在书架", 60}};

} // namespace

CDlgBookBrow::CDlgBookBrow(CartState& carts, QWidget* parent) : CModulePage(parent), m_carts(carts)
{
    setObjectName(QStringLiteral("CDlgBookBrow"));
    PageLook::PaintBackground(this);

    const QColor blue(0, 0, 200);
    m_picker = new CMemberPicker(MemberPickerLook::CounterColoured(), this);
    m_name = Value("memName", QStringLiteral("会员名"), blue, this);
    m_sex = Value("memSex", QStringLiteral("性别"), blue, this);
    m_limit = Value("memLimit", QStringLiteral("可借数量"), blue, this);
    m_borrowed = Value("memBorrowed", QStringLiteral("已借数量"), Qt::black, this);
    m_left = Value("memLeft", QStringLiteral("剩余次数"), Qt::black, this);

    m_bookField = new QLineEdit(this);
    m_bookField->setObjectName(QStringLiteral("bookField"));
    m_bookField->setAccessibleName(QStringLiteral("图书"));
    m_search = PageLook::Button(QStringLiteral("搜"), "btnSearch", this);
    m_title = Value("bookTitle", QStringLiteral("书名"), blue, this);
    m_available = Value("bookAvailable", QStringLiteral("现有数量"), QColor(180, 0, 0), this);
    m_quick = new QToolButton(this);
    m_quick->setObjectName(QStringLiteral("btnQuick"));
    m_quick->setText(QStringLiteral("快速查询"));
    m_quick->setAccessibleName(QStringLiteral("快速查询"));
    m_quick->setPopupMode(QToolButton::MenuButtonPopup);
    m_quickMenu = new QMenu(m_quick);
    m_quickMenu->setObjectName(QStringLiteral("quickMenu"));
    m_quickMenu->setAccessibleName(QStringLiteral("快速查询"));
    m_quickMenu->addAction(QStringLiteral("最近半月录入"), this,
                           [this] { ChooseList(Rules::kAddedRecently, QStringLiteral("最近15天录入")); });
    m_quickMenu->addAction(QStringLiteral("借阅次数最多"), this,
                           [this] { ChooseList(Rules::kMostBorrowed, QStringLiteral("借阅次数最多")); });
    m_quickMenu->addAction(QStringLiteral("最新录入50本"), this,
                           [this] { ChooseList(Rules::kLatestFifty, QStringLiteral("最新的50本书")); });
    m_quick->setMenu(m_quickMenu);

    m_grid = new CFilterBarGridCtrl(this);
    m_grid->setObjectName(QStringLiteral("books"));
    m_grid->setAccessibleName(QStringLiteral("图书"));
    m_grid->ApplyListDefaults(true);
    m_grid->EnableRowHeader(true, CFilterBarGridCtrl::kInitialRowHeaderWidth);
    for (const auto& c : kBookColumns)
        m_grid->InsertColumn(-1, QString::fromUtf8(c.title), c.width);

    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    m_rowMenu->setAccessibleName(QStringLiteral("图书"));
    m_rowMenu->addAction(QStringLiteral("查看图书详情"), this, &CDlgBookBrow::ViewBook);
    m_rowMenu->addAction(QStringLiteral("借阅本书"), this, [this] {
        const int row = SelectedRow();
        if (row < 0) {
            Prompt::Warning(QStringLiteral("请先选中要借的图书"), QStringLiteral("没有选中要借的图书"));
            return;
        }
        BorrowRow(row);
    });
    m_rowMenu->addAction(QStringLiteral("强制归还"), this, &CDlgBookBrow::ForceReturn);

    auto* memberRow = new QHBoxLayout;
    memberRow->addWidget(Caption(QStringLiteral("会员:"), m_picker, this));
    memberRow->addWidget(m_picker);
    for (CValueLabel* value : {m_name, m_sex, m_limit, m_borrowed, m_left}) {
        memberRow->addWidget(Caption(value->Caption() + u':', nullptr, this));
        memberRow->addWidget(value);
    }
    memberRow->addStretch();
    memberRow->addWidget(new CCounterCartBar(m_carts, this, Perm::Borrow));  // F9 with it
    auto* bookRow = new QHBoxLayout;
    bookRow->addWidget(Caption(QStringLiteral("图书:"), m_bookField, this));
    bookRow->addWidget(m_bookField);
    bookRow->addWidget(m_search);
    bookRow->addWidget(Caption(m_title->Caption() + u':', nullptr, this));
    bookRow->addWidget(m_title, 1);
    bookRow->addWidget(Caption(m_available->Caption() + u':', nullptr, this));
    bookRow->addWidget(m_available);
    bookRow->addWidget(m_quick);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(8);
    layout->addLayout(memberRow);
    layout->addLayout(bookRow);
    layout->addWidget(m_grid, 1);

    connect(m_search, &QPushButton::clicked, this, &CDlgBookBrow::Search);
    connect(m_bookField, &QLineEdit::returnPressed, this, &CDlgBookBrow::Search);  // "搜" is the default
    connect(m_quick, &QToolButton::clicked, this, [this] { ChooseList(Rules::kNewest, QStringLiteral("快速查询")); });
    connect(m_grid, &CFilterBarGridCtrl::GridSelChanged, this, [this](bool, int row) { ShowRow(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int row) { BorrowRow(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridEnterPressed, this, [this](int, int row) { BorrowRow(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridRightButtonDown, this, [this](int, int row) { ShowRowMenu(row); });
    connect(&m_carts, &CartState::CurrentChanged, this, &CDlgBookBrow::ShowMember);

    m_picker->Load();
    connect(m_picker, &CCombGrid::notification, this, [this](int code) {
        if (code == PickerCode::DropDown && m_picker->Edit()->text().trimmed().isEmpty())
            for (CValueLabel* l : {m_name, m_sex, m_limit, m_borrowed})
                l->SetValue({});
    });
    connect(m_picker, &CMemberPicker::Picked, this, [this](const ListedMember* listed) {
        if (!listed) {
            CheckMember(nullptr);
            return;
        }
        MemberCart picked;
        static_cast<MemberAndType&>(picked) = listed->Copy();
        CheckMember(&picked);
    });
    LoadGrid();
    if (const MemberCart* cart = m_carts.Current(); cart && cart->member.id != -1)
        ShowMember();
}

void CDlgBookBrow::showEvent(QShowEvent* event)
{
    CModulePage::showEvent(event);
    // the counter is ready for the card, or for the books of the member served
    const MemberCart* cart = m_carts.Current();
    if (cart && cart->member.id != -1)
        m_bookField->setFocus();
    else
        m_picker->Edit()->setFocus();
}

CDlgBookBrow::~CDlgBookBrow()
{
    // rows first, then the records they point at
    m_grid->RemoveAll();
}

// --- the member -------------------------------------------------------------

void CDlgBookBrow::CheckMember(MemberCart* picked)
{
    if (!picked) {
        ClearMember(true);
        m_bookField->setFocus();
        return;
    }
    if (const Notice n = BorrowRules::CheckMember(*picked, TodayText()); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    const MemberCart* current = m_carts.Current();
    if (current && current->member.id == picked->member.id)
        ShowMember();  // his cart stays as it is
    else
        m_carts.SwitchTo(picked);  // the page follows the switch
    m_bookField->setFocus();
}

void CDlgBookBrow::ClearMember(bool withPicker)
{
    if (withPicker)
        m_picker->SetText(QString());
    for (CValueLabel* l : {m_name, m_sex, m_limit, m_borrowed, m_left})
        l->SetValue({});
    m_allowance = 0;
}

void CDlgBookBrow::ShowMember()
{
    const MemberCart* cart = m_carts.Current();
    Notice failure;
    const BorrowerPanel p =
        Rules(App::Db()).Panel(cart, HolidaySettings::FromConfig(App::Cfg()), TodayText(), failure);
    if (!cart || cart->member.id == -1) {
        ClearMember(true);
        return;
    }
    m_picker->SetText(p.cardNo);
    m_name->SetValue(p.name);
    m_sex->SetValue(p.sex);
    m_limit->SetValue(p.limit);
    if (!p.counted) {
        Prompt::Show(failure);
        return;
    }
    m_borrowed->SetValue(p.borrowed);
    m_allowance = p.allowance;
    m_left->SetValue(p.left);
    m_bookField->setFocus();
}

// --- the books --------------------------------------------------------------

void CDlgBookBrow::ChooseList(int list, const QString& caption)
{
    m_quick->setText(caption);
    m_list = list;
    LoadGrid();
}

void CDlgBookBrow::Search()
{
    m_list = Rules::kSearch;
    LoadGrid();
    if (m_grid->RowCount() == 1)
        BorrowRow(0);
}

void CDlgBookBrow::LoadGrid()
{
    m_grid->RemoveAll();
    m_books.clear();
    QList<BookRecord> books;
    const Notice n = Rules(App::Db()).LoadBooks(m_list, m_bookField->text(), books);
    m_books.assign(books.begin(), books.end());
    QList<QStringList> texts;
    QList<void*> records;
    for (BookRecord& b : m_books) {
        texts.append(Rules::BookCells(b));
        records.append(&b);
    }
    m_grid->AddRows(texts, records);
    for (int row = 0; row < m_grid->RowCount(); ++row)
        if (Rules::Greyed(m_books[row]))
            m_grid->SetRowTextColor(row, QColor(200, 200, 200));
    m_grid->AdjustLayout();
    Prompt::Show(n);
}

void CDlgBookBrow::RedrawRow(int row)
{
    const auto* book = m_grid->Record<BookRecord>(row);
    if (!book)
        return;
    const QStringList cells = Rules::BookCells(*book);
    for (int c = 0; c < cells.size(); ++c)
        m_grid->SetItemText(row, c, cells[c]);
    m_grid->SetRowTextColor(row, Rules::Greyed(*book) ? QColor(200, 200, 200) : QColor(Qt::black));
}

void CDlgBookBrow::ShowRow(int row)
{
    const auto* book = row >= 0 ? m_grid->Record<BookRecord>(row) : nullptr;
    if (!book)
        return;
    m_title->SetValue(book->name);
    m_available->SetValue(QStringLiteral("%1本").arg(BorrowRules::Available(*book)));
    m_bookField->setText(book->tiaoma.isEmpty() ? BookStore::AutoBarcode(book->id) : book->tiaoma);
}

int CDlgBookBrow::SelectedRow() const { return m_grid->CurrentRow(); }

void CDlgBookBrow::BorrowRow(int row)
{
    auto* book = row >= 0 ? m_grid->Record<BookRecord>(row) : nullptr;
    if (!book)
        return;
    // asked when the action runs: the operator may have changed since the page opened
    if (!CheckPermission(Perm::Borrow))
        return;
    const Outcome<> out = Rules(App::Db()).Borrow(m_carts, *book, m_allowance,
                                                  [](const Notice& q) { return Prompt::Ask(q.text, q.title); });
    RedrawRow(row);
    if (!out.done) {
        Prompt::Show(out.notices);
        return;
    }
    m_bookField->clear();
    m_title->SetValue({});
    m_available->SetValue({});
    m_bookField->setFocus();
}

void CDlgBookBrow::ShowRowMenu(int row)
{
    Q_UNUSED(row);  // the grid made it current already
    m_rowMenu->popup(QCursor::pos());
}

void CDlgBookBrow::ViewBook()
{
    auto* book = SelectedRow() >= 0 ? m_grid->Record<BookRecord>(SelectedRow()) : nullptr;
    if (!book)
        return;
    CDlgBookInfoEdit dlg(book, CDlgBookInfoEdit::Mode::View, this);
    dlg.exec();
}

void CDlgBookBrow::ForceReturn()
{
    if (!CheckPermission(Perm::Borrow))
        return;
    const int row = SelectedRow();
    auto* book = row >= 0 ? m_grid->Record<BookRecord>(row) : nullptr;
    if (const Notice n = BorrowRules::CheckForcedReturn(book); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    BorrowRules rules(App::Db());
    Notice failure;
    const std::optional<LoanInfo> loan = rules.OpenLoanOf(*book, failure);
    if (!loan) {
        Prompt::Show(failure);
        return;
    }
    const Notice question = BorrowRules::ForcedReturnQuestion(*loan);
    if (!Prompt::Ask(question.text, question.title))
        return;
    const Outcome<> out = rules.ForceReturn(*loan, *book);
    RedrawRow(row);
    Prompt::Show(out.notices);
}
