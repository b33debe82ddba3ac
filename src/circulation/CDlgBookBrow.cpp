/*
 * Runs the borrowing counter: a member picked in the picker becomes the current cart's member, and
 * a book activated in the list goes into that cart. CartState is shared with other pages, so the
 * member display follows its CurrentChanged signal instead of being set by the picking code.
 * ShowMember stores the allowance that BorrowRow later hands to the rules. The rules decide and
 * this page only prompts, redraws rows and moves the focus.
 */
#include "CDlgBookBrow.h"
#include "CCounterCartBar.h"
#include "CartState.h"
#include "CounterBooks.h"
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

    m_books = new CounterBooks(this);

    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    m_rowMenu->setAccessibleName(QStringLiteral("图书"));
    m_rowMenu->addAction(QStringLiteral("查看图书详情"), this, &CDlgBookBrow::ViewBook);
    m_rowMenu->addAction(QStringLiteral("借阅本书"), this, [this] {
        // The selection is tested here to give a warning, because BorrowRow returns silently when
        // there is no book.
        const int row = m_books->SelectedRow();
        if (row < 0) {
            Prompt::Warning(QStringLiteral("请先选中要借的图书"), QStringLiteral("没有选中要借的图书"));
            return;
        }
        BorrowRow(row);
    });
    m_rowMenu->addAction(QStringLiteral("强制归还"), this, &CDlgBookBrow::ForceReturn);
    m_rowMenu->addAction(QStringLiteral("查看持书会员"), m_books, &CounterBooks::ShowHolders);

    auto* memberRow = new QHBoxLayout;
    memberRow->addWidget(Caption(QStringLiteral("会员:"), m_picker, this));
    memberRow->addWidget(m_picker);
    CounterLook::AddValues(memberRow, {m_name, m_sex, m_limit, m_borrowed, m_left}, this);
    memberRow->addStretch();
    memberRow->addWidget(new CCounterCartBar(m_carts, this, Perm::Borrow));  // F9 with it
    CounterLook::Stack(this, memberRow, m_books->NewRow(), m_books->Grid());

    connect(m_books, &CounterBooks::Activated, this, &CDlgBookBrow::BorrowRow);
    connect(m_books, &CounterBooks::MenuRequested, this, [this] { m_rowMenu->popup(QCursor::pos()); });
    connect(&m_carts, &CartState::CurrentChanged, this, &CDlgBookBrow::ShowMember);

    // Loaded before the two connections below, so nothing the picker signals while filling reaches
    // this page.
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
        // Fills only the member and type part; the cart's entries stay empty, as they should for a
        // member newly picked.
        static_cast<MemberAndType&>(picked) = listed->Copy();
        CheckMember(&picked);
    });
    m_books->Load();
    // The page may open while a member is already being served, and no CurrentChanged will come
    // for that one. Id -1 is the non-member, who cannot borrow.
    if (const MemberCart* cart = m_carts.Current(); cart && cart->member.id != -1)
        ShowMember();
}

void CDlgBookBrow::showEvent(QShowEvent* event)
{
    CModulePage::showEvent(event);
    // the counter is ready for the card, or for the books of the member served
    const MemberCart* cart = m_carts.Current();
    if (cart && cart->member.id != -1)
        m_books->Field()->setFocus();
    else
        m_picker->Edit()->setFocus();
}

CDlgBookBrow::~CDlgBookBrow() = default;

QLineEdit* CDlgBookBrow::BookField() const { return m_books->Field(); }
CFilterBarGridCtrl* CDlgBookBrow::Grid() const { return m_books->Grid(); }
QMenu* CDlgBookBrow::QuickMenu() const { return m_books->QuickMenu(); }
int CDlgBookBrow::BookList() const { return m_books->List(); }
void CDlgBookBrow::Search() { m_books->Search(); }
void CDlgBookBrow::LoadGrid() { m_books->Load(); }
void CDlgBookBrow::ViewBook() { m_books->ViewSelected(); }

// --- the member -------------------------------------------------------------

void CDlgBookBrow::CheckMember(MemberCart* picked)
{
    // Clearing the picker empties the display but leaves the carts alone. The allowance drops to
    // 0, so CheckCanAdd turns down further books until a member is shown again.
    if (!picked) {
        ClearMember(true);
        m_books->Field()->setFocus();
        return;
    }
    // A refused member leaves the current cart and the values shown for it as they were.
    if (const Notice n = BorrowRules::CheckMember(*picked, TodayText()); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    const MemberCart* current = m_carts.Current();
    // Picking the same member again makes no switch, so the display is refreshed by hand here; in
    // the other case CurrentChanged calls ShowMember.
    if (current && current->member.id == picked->member.id)
        ShowMember();  // his cart stays as it is
    else
        m_carts.SwitchTo(picked);  // the page follows the switch
    m_books->Field()->setFocus();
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
    // Called before the test for a member because Panel copes with a null cart and returns an
    // empty panel.
    const BorrowerPanel p =
        Rules(App::Db()).Panel(cart, HolidaySettings::FromConfig(App::Cfg()), TodayText(), failure);
    if (!cart || cart->member.id == -1) {
        ClearMember(true);
        return;
    }
    // Whatever was typed to find the member is replaced by the card number.
    m_picker->SetText(p.cardNo);
    m_name->SetValue(p.name);
    m_sex->SetValue(p.sex);
    m_limit->SetValue(p.limit);
    // Without the count neither the borrowed number nor the allowance can be worked out, so the
    // reason is shown instead.
    if (!p.counted) {
        Prompt::Show(failure);
        return;
    }
    m_borrowed->SetValue(p.borrowed);
    m_allowance = p.allowance;
    m_left->SetValue(p.left);
    m_books->Field()->setFocus();
}

// --- the books --------------------------------------------------------------

void CDlgBookBrow::BorrowRow(int row)
{
    // Points at the list's own record: Borrow changes its counters in place, and RedrawRow then
    // shows them.
    BookRecord* book = m_books->Book(row);
    if (!book)
        return;
    // asked when the action runs: the operator may have changed since the page opened
    if (!CheckPermission(Perm::Borrow))
        return;
    // The rules stay free of dialogs; this callback puts up the question about a book borrowed
    // before, and No ends the borrowing with nothing added.
    const Outcome<> out = Rules(App::Db()).Borrow(m_carts, *book, m_allowance,
                                                  [](const Notice& q) { return Prompt::Ask(q.text, q.title); });
    // Redrawn after a refusal too, because CheckStillAvailable may have put the stored counters
    // into the row.
    m_books->RedrawRow(row);
    if (!out.done) {
        // After a No the outcome carries no notice, so there is nothing to tell the operator.
        Prompt::Show(out.notices);
        return;
    }
    m_books->ClearShown();
}

void CDlgBookBrow::ForceReturn()
{
    if (!CheckPermission(Perm::Borrow))
        return;
    const int row = m_books->SelectedRow();
    BookRecord* book = m_books->Book(row);
    // Also guards the dereferences below: with no row selected `book` is null, and this check
    // refuses it.
    if (const Notice n = BorrowRules::CheckForcedReturn(book); !n.Empty()) {
        Prompt::Show(n);
        return;
    }
    BorrowRules rules(App::Db());
    Notice failure;
    // The loan is looked up before asking so that the question can name the card, the member and
    // the date, and the operator sees whose loan would be closed.
    const std::optional<LoanInfo> loan = rules.OpenLoanOf(*book, failure);
    if (!loan) {
        Prompt::Show(failure);
        return;
    }
    const Notice question = BorrowRules::ForcedReturnQuestion(*loan);
    if (!Prompt::Ask(question.text, question.title))
        return;
    const Outcome<> out = rules.ForceReturn(*loan, *book);
    // On success the record counts one copy less out, which the row shows only after this.
    m_books->RedrawRow(row);
    Prompt::Show(out.notices);
}
