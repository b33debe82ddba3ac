/*
 * Runs the return and renewal counter, one page whose mode decides which of the two an action
 * means. Loans are listed by member, by book barcode or by both, and a chosen loan becomes an
 * entry in the current cart and leaves the list. m_memberId is the member the list is loaded for,
 * with 0 for none, and it is kept apart from the current cart, which other pages can switch. The
 * grid holds bare pointers into m_loans, so its rows have to go before the records do.
 */
#include "CDlgBookReturn.h"
#include "BorrowRules.h"
#include "CCounterCartBar.h"
#include "CartState.h"
#include "CounterLook.h"

#include "membership/CMemberPicker.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/PageLook.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using Rules = ReturnPageRules;
using CounterLook::Caption;
using CounterLook::Value;

namespace {

using CounterLook::Column;

// The order has to match the texts Rules::LoanCells makes, since ListLoans hands those to the grid
// as they are.
const Column kLoanColumns[] = {{"会员卡号", 50}, {"会员姓名", 40}, {"自编条码", 40}, {"图书名称", 80}, {"作者", 40},
                               {"出版社", 40},   {"所在书架", 40}, {"借书日期", 60}, {"应还日期", 60}};

// Read when an action runs, so a page switched from return to renewal asks for the other
// permission.
quint32 PermissionOf(int mode) { return mode == Rules::kRenew ? Perm::Renew : Perm::Return; }

} // namespace

CDlgBookReturn::CDlgBookReturn(CartState& carts, QWidget* parent) : CModulePage(parent), m_carts(carts)
{
    setObjectName(QStringLiteral("CDlgBookReturn"));
    PageLook::PaintBackground(this);

    const QColor blue(0, 0, 200);
    m_picker = new CMemberPicker(MemberPickerLook::Counter(), this);
    m_name = Value("memName", QStringLiteral("会员姓名"), blue, this);
    m_sex = Value("memSex", QStringLiteral("性别"), blue, this);
    m_borrowed = Value("memBorrowed", QStringLiteral("已借数量"), Qt::black, this);
    m_bookField = new QLineEdit(this);
    m_bookField->setObjectName(QStringLiteral("bookField"));
    m_bookField->setAccessibleName(QStringLiteral("图书"));
    m_refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);
    m_refresh->setDefault(true);
    m_title = Value("bookTitle", QStringLiteral("书名"), blue, this);

    m_grid = CounterLook::NewList(this, "loans", QStringLiteral("借阅记录"), kLoanColumns);

    m_returnMenu = new QMenu(this);
    m_returnMenu->setObjectName(QStringLiteral("returnMenu"));
    m_returnMenu->setAccessibleName(QStringLiteral("归还"));
    // The row is read when the entry is chosen, not when the menu is built.
    m_returnMenu->addAction(QStringLiteral("归还本书"), this, [this] { AddRow(m_grid->CurrentRow()); });
    m_returnMenu->addAction(QStringLiteral("归还全部"), this, &CDlgBookReturn::AddAll);
    m_renewMenu = new QMenu(this);
    m_renewMenu->setObjectName(QStringLiteral("renewMenu"));
    m_renewMenu->setAccessibleName(QStringLiteral("续借"));
    m_renewMenu->addAction(QStringLiteral("续借本书"), this, [this] { AddRow(m_grid->CurrentRow()); });
    m_renewMenu->addAction(QStringLiteral("续借全部"), this, &CDlgBookReturn::AddAll);

    auto* memberRow = new QHBoxLayout;
    memberRow->addWidget(Caption(QStringLiteral("会员:"), m_picker, this));
    memberRow->addWidget(m_picker);
    CounterLook::AddValues(memberRow, {m_name, m_sex, m_borrowed}, this);
    memberRow->addStretch();
    // F9 asks for the bit of the mode the page is in when it runs
    memberRow->addWidget(new CCounterCartBar(m_carts, this, Perm::Return | Perm::Renew));
    auto* bookRow = new QHBoxLayout;
    bookRow->addWidget(Caption(QStringLiteral("图书:"), m_bookField, this));
    bookRow->addWidget(m_bookField);
    bookRow->addWidget(m_refresh);
    bookRow->addWidget(Caption(m_title->Caption() + u':', nullptr, this));
    bookRow->addWidget(m_title, 1);
    CounterLook::Stack(this, memberRow, bookRow, m_grid);

    connect(m_refresh, &QPushButton::clicked, this, &CDlgBookReturn::Refresh);
    connect(m_bookField, &QLineEdit::returnPressed, this, &CDlgBookReturn::Refresh);  // "刷新" is the default
    // With no row selected, or a row without a record, the title is emptied rather than left on
    // the previous book.
    connect(m_grid, &CFilterBarGridCtrl::GridSelChanged, this, [this](bool, int row) {
        const auto* loan = row >= 0 ? m_grid->Record<LoanInfo>(row) : nullptr;
        m_title->SetValue(loan ? loan->title : QString());
    });
    connect(m_grid, &CFilterBarGridCtrl::GridDblClk, this, [this](int, int row) { AddRow(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridEnterPressed, this, [this](int, int row) { AddRow(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridRightButtonDown, this,
            [this](int, int) { RowMenu()->popup(QCursor::pos()); });
    connect(&m_carts, &CartState::CurrentChanged, this, &CDlgBookReturn::ShowMember);

    // Filled before its signals are connected, so loading cannot clear the member or start a
    // listing.
    m_picker->Load();
    connect(m_picker, &CCombGrid::notification, this, [this](int code) {
        if (code == PickerCode::DropDown && m_picker->Edit()->text().trimmed().isEmpty())
            ClearMember();
    });
    connect(m_picker, &CMemberPicker::Picked, this, &CDlgBookReturn::OnPicked);
    // Comes last: it needs the loaded picker, the grid and the value labels.
    ServeCurrentCart();
}

CDlgBookReturn::~CDlgBookReturn()
{
    // rows first, then the records they point at
    m_grid->RemoveAll();
}

void CDlgBookReturn::SetMode(int mode)
{
    // Any value other than kRenew means return, so m_mode holds one of the two modes PermissionOf
    // and the rules are given.
    m_mode = mode == Rules::kRenew ? Rules::kRenew : Rules::kReturn;
}

void CDlgBookReturn::showEvent(QShowEvent* event)
{
    CModulePage::showEvent(event);
    // With a member known the next input is a book; otherwise it is a card.
    if (m_memberId > 0)
        m_bookField->setFocus();
    else
        m_picker->Edit()->setFocus();
}

// --- the member -------------------------------------------------------------

// Opened while a member is being served elsewhere: his loans at once.
void CDlgBookReturn::ServeCurrentCart()
{
    const MemberCart* cart = m_carts.Current();
    if (!cart || cart->member.id == -1)
        return;
    m_memberId = cart->member.id;
    // The picker has to select the member as well, because Refresh takes the id from the picker's
    // choice.
    m_picker->ShowMember(m_memberId);
    ShowMember();
    ListLoans();
}

void CDlgBookReturn::OnPicked(const ListedMember* listed)
{
    if (!listed) {
        m_picker->SetText(QString());
        ClearMember();
        return;
    }
    // anyone may return and renew: no check of expiry or status
    m_memberId = listed->member.id;
    const MemberCart* current = m_carts.Current();
    // The same member causes no switch, so the labels are refreshed directly. A different one
    // arrives through CurrentChanged, which calls ShowMember.
    if (current && current->member.id == m_memberId) {
        ShowMember();
    } else {
        const MemberCart picked(listed->Copy());
        m_carts.SwitchTo(&picked);  // the page follows the switch
    }
    // Listed here and not in ShowMember: a cart switch elsewhere renews the labels but leaves the
    // list alone.
    ListLoans();
    m_bookField->setFocus();
}

void CDlgBookReturn::ClearMember()
{
    for (CValueLabel* l : {m_name, m_sex, m_borrowed})
        l->SetValue({});
}

void CDlgBookReturn::ShowMember()
{
    const MemberCart* cart = m_carts.Current();
    if (!cart || cart->member.id == -1) {
        ClearMember();
        return;
    }
    m_picker->SetText(cart->member.ShownCardNo());
    m_name->SetValue(cart->member.name);
    m_sex->SetValue(cart->member.sex);
    const Outcome<QString> held = BorrowRules(App::Db()).HeldBooks(cart->member.id);
    m_borrowed->SetValue(held.record);
    Prompt::Show(held.notices);
}

// --- the loans --------------------------------------------------------------

// "刷新": the member picked (none when the picker is empty), then the list.
void CDlgBookReturn::Refresh()
{
    // An empty picker drops the member, so a scanned barcode is then looked up for any holder.
    if (m_picker->Edit()->text().trimmed().isEmpty())
        m_memberId = 0;
    else if (const ListedMember* chosen = m_picker->Chosen())
        m_memberId = chosen->member.id;
    ListLoans();
}

void CDlgBookReturn::ListLoans()
{
    // Kept in a local because it is needed again after the list is rebuilt, to tell a scan from a
    // plain listing.
    const QString barcode = m_bookField->text().trimmed();
    const Outcome<QList<LoanInfo>> loaded = Rules(App::Db()).Load(barcode, m_memberId, m_carts);
    if (!loaded.done) {
        Prompt::Show(loaded.notices);  // nothing to look for keeps the list as it is
        return;
    }
    // Rows first: clearing m_loans while they exist would leave the grid with dangling pointers.
    m_grid->RemoveAll();
    m_loans.clear();
    QList<QStringList> texts;
    QList<void*> records;
    for (const LoanInfo& loan : loaded.record) {
        // Each loan gets its own allocation, so its address stays valid while m_loans grows.
        // `texts` and `records` are filled side by side, which ties row 0 to loan 0 and so on.
        m_loans.push_back(std::make_unique<LoanInfo>(loan));
        texts.append(Rules::LoanCells(loan));
        records.append(m_loans.back().get());
    }
    m_grid->AddRows(texts, records);
    m_grid->AdjustLayout();
    // Several loans need the operator's choice, and an empty list offers none.
    if (m_grid->RowCount() != 1)
        return;
    // one open loan: its holder is served, and a scanned book goes into his cart
    const LoanInfo& only = *m_grid->Record<LoanInfo>(0);
    // Only when nobody was picked: a scan without a card then finds the member through the loan.
    if (m_memberId <= 0) {
        m_memberId = only.memberId;
        m_picker->ShowMember(m_memberId);
    }
    // A barcode that leads to a single loan is added at once, with AddRow still checking the
    // permission; a member's only loan listed without a barcode waits for a click.
    if (!barcode.isEmpty())
        AddRow(0);
}

QList<LoanInfo> CDlgBookReturn::Listed() const
{
    // Copies in grid order, so AddAll works on its own list and not on the grid's records.
    QList<LoanInfo> loans;
    for (int row = 0; row < m_grid->RowCount(); ++row)
        if (const auto* loan = m_grid->Record<LoanInfo>(row))
            loans.append(*loan);
    return loans;
}

void CDlgBookReturn::AddRow(int row)
{
    // A negative row means nothing is selected, and the grid is not asked for it.
    const auto* loan = row >= 0 ? m_grid->Record<LoanInfo>(row) : nullptr;
    if (!loan)
        return;
    // asked when the action runs: the operator may have changed since the page opened
    if (!CheckPermission(PermissionOf(m_mode)))
        return;
    // Taken before Add, so removing the row afterwards does not depend on the pointer still being
    // valid.
    const int loanId = loan->id;
    const Outcome<> out = Rules(App::Db()).Add(m_carts, *loan, Rules::Mode(m_mode));
    Prompt::Show(out.notices);
    if (!out.done)
        return;
    // Follows the cart that is current after Add, so the next listing is for the member whose cart
    // took the loan.
    m_memberId = m_carts.Current()->member.id;
    // The loan now waits in the cart, and taking its row away keeps it from being chosen a second
    // time.
    RemoveLoanRows({loanId});
    FocusBookField();
}

// "归还全部" / "续借全部"
void CDlgBookReturn::AddAll()
{
    if (!CheckPermission(PermissionOf(m_mode)))
        return;
    const Outcome<QList<int>> out = Rules(App::Db()).AddAll(m_carts, Listed(), m_memberId, Rules::Mode(m_mode));
    Prompt::Show(out.notices);
    // Only the loans named in the result leave the list; the others stay for another try.
    RemoveLoanRows(out.record);
}

void CDlgBookReturn::RemoveLoanRows(const QList<int>& loanIds)
{
    // Runs from the bottom because a removal shifts the rows below it: going upwards from 0,
    // removing row 1 would move row 2 into its place and the loop would skip it. The record itself
    // stays in m_loans until the next listing.
    for (int row = m_grid->RowCount() - 1; row >= 0; --row) {
        const auto* loan = m_grid->Record<LoanInfo>(row);
        if (loan && loanIds.contains(loan->id))
            m_grid->RemoveRow(row);
    }
}

// Ready for the next scan: the field emptied and focused, again a moment
// later (the scanner's Enter may still be on its way).
void CDlgBookReturn::FocusBookField()
{
    m_bookField->clear();
    m_bookField->setFocus();
    m_bookField->selectAll();
    // The field is also the timer's context object, so the call is dropped if the page closes
    // within the 50 ms and the captured pointer is never used after deletion. The text is selected
    // rather than cleared, so the next scan overwrites it.
    QTimer::singleShot(50, m_bookField, [field = m_bookField] {
        field->setFocus();
        field->selectAll();
    });
}
