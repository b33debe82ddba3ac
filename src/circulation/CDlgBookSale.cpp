/*
 * Runs the sales counter page: a buyer is chosen through the member picker or the walk-in box, a
 * book from the list, and the purchase goes into the current cart. The buyer lives in the shared
 * CartState, not in the page; ShowMember fills the panel from whichever cart is current, also when
 * CurrentChanged reports a switch made elsewhere. BuyRow, reached by activating a row or from the
 * row menu, checks permission and rules, asks for quantity and amount in CDlgBookSaleSet, and adds
 * the entry once that dialog is accepted.
 */
#include "CDlgBookSale.h"
#include "CCounterCartBar.h"
#include "CDlgBookSaleSet.h"
#include "CDlgRemind.h"
#include "CartState.h"
#include "CounterBooks.h"
#include "CounterLook.h"
#include "BorrowRules.h"

#include "membership/CMemberPicker.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/PageLook.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using Rules = SalePageRules;
using CounterLook::Caption;
using CounterLook::Value;

CDlgBookSale::CDlgBookSale(CartState& carts, QWidget* parent) : CModulePage(parent), m_carts(carts)
{
    setObjectName(QStringLiteral("CDlgBookSale"));
    PageLook::PaintBackground(this);

    const QColor blue(0, 0, 200);
    m_walkIn = new QCheckBox(QStringLiteral("非会员"), this);
    m_walkIn->setObjectName(QStringLiteral("walkIn"));
    m_walkIn->setAccessibleName(QStringLiteral("非会员"));
    m_picker = new CMemberPicker(MemberPickerLook::Counter(), this);
    m_name = Value("memName", QStringLiteral("会员"), blue, this);
    m_sex = Value("memSex", QStringLiteral("性别"), blue, this);
    m_type = Value("memType", QStringLiteral("会员类型"), blue, this);
    m_discount = Value("memDiscount", QStringLiteral("买书折扣"), QColor(180, 0, 0), this);
    // Made before the menu, whose first two actions are connected straight to this object.
    m_books = new CounterBooks(this);

    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    m_rowMenu->setAccessibleName(QStringLiteral("图书"));
    m_rowMenu->addAction(QStringLiteral("查看图书详情"), m_books, &CounterBooks::ViewSelected);
    m_rowMenu->addAction(QStringLiteral("查看持书会员"), m_books, &CounterBooks::ShowHolders);
    m_rowMenu->addAction(QStringLiteral("购买本书"), this, [this] {
        // The menu can be used with no row selected; a negative row gets a message here instead of
        // going on to BuyRow.
        const int row = m_books->SelectedRow();
        if (row < 0) {
            Prompt::Show(Rules::NoRowChosen());
            return;
        }
        BuyRow(row);
    });

    auto* memberRow = new QHBoxLayout;
    memberRow->addWidget(m_walkIn);
    memberRow->addWidget(Caption(QStringLiteral("会员:"), m_picker, this));
    memberRow->addWidget(m_picker);
    CounterLook::AddValues(memberRow, {m_name, m_sex, m_type, m_discount}, this);
    memberRow->addStretch();
    memberRow->addWidget(new CCounterCartBar(m_carts, this, Perm::Sell));  // F9 with it
    CounterLook::Stack(this, memberRow, m_books->NewRow(), m_books->Grid());

    connect(m_walkIn, &QCheckBox::toggled, this, &CDlgBookSale::OnWalkIn);
    connect(m_books, &CounterBooks::Activated, this, &CDlgBookSale::BuyRow);
    connect(m_books, &CounterBooks::MenuRequested, this, [this] { m_rowMenu->popup(QCursor::pos()); });
    connect(&m_carts, &CartState::CurrentChanged, this, &CDlgBookSale::ShowMember);
    // Loaded before Picked is connected, so a pick signalled during the load cannot reach OnPicked
    // and switch carts.
    m_picker->Load();
    connect(m_picker, &CMemberPicker::Picked, this, &CDlgBookSale::OnPicked);
    m_books->Load();
    // A cart may already be current when the page opens, and no CurrentChanged would come for it.
    ShowMember();
}

CDlgBookSale::~CDlgBookSale() = default;

CFilterBarGridCtrl* CDlgBookSale::Grid() const { return m_books->Grid(); }
QLineEdit* CDlgBookSale::BookField() const { return m_books->Field(); }

void CDlgBookSale::showEvent(QShowEvent* event)
{
    CModulePage::showEvent(event);
    // With a cart being served the next input is a book, otherwise a buyer. Tested at each
    // showing, as the cart may have changed while the page was hidden.
    if (m_carts.Current())
        m_books->Field()->setFocus();
    else
        m_picker->Edit()->setFocus();
}

// --- the buyer --------------------------------------------------------------

void CDlgBookSale::OnPicked(const ListedMember* listed)
{
    if (!listed) {
        m_picker->SetText(QString());
        for (CValueLabel* l : {m_name, m_discount})
            l->SetValue({});
        m_books->Field()->setFocus();
        return;
    }
    // any member may buy: no check of expiry, status or count
    const MemberCart picked(listed->Copy());
    // The address is that of a local, good only until this function returns.
    m_carts.SwitchTo(&picked);  // the page follows the switch
    ShowMember();
    m_books->Field()->setFocus();
}

// Each ticking serves a new walk-in buyer; clearing it leaves the cart served.
void CDlgBookSale::OnWalkIn(bool ticked)
{
    m_picker->setEnabled(!ticked);
    if (ticked) {
        m_carts.NewWalkIn();
        m_books->Field()->setFocus();
    } else {
        m_picker->SetText(QString());
    }
}

void CDlgBookSale::ShowMember()
{
    // Null while nobody is served: Panel is given the pointer as it is, and the lookup of held
    // books below tests it first.
    const MemberCart* cart = m_carts.Current();
    const BuyerPanel p = Rules::Panel(cart);
    m_picker->SetText(p.cardNo);
    m_name->SetValue(p.name);
    m_sex->SetValue(p.sex);
    m_type->SetValue(p.typeName);
    m_discount->SetValue(p.discount);
    // An id of -1 marks a buyer without a member record, for whom there are no held books to look
    // up.
    if (cart && cart->member.id != -1)
        Prompt::Show(BorrowRules(App::Db()).HeldBooks(cart->member.id).notices);  // counted as the lending page does
}

// --- the books --------------------------------------------------------------

void CDlgBookSale::BuyRow(int row)
{
    BookRecord* book = m_books->Book(row);
    if (!book)
        return;
    // asked when the action runs: the operator may have changed since the page opened
    if (!CheckPermission(Perm::Sell))
        return;
    // Runs before the dialog opens, so a refused book never gets as far as a quantity.
    const Notice refused = Rules(App::Db()).CheckCanBuy(m_carts, *book);
    m_books->RedrawRow(row);  // the stored counters, when they refused
    if (!refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    // The current cart is dereferenced without a test: CheckCanBuy has to refuse when there is
    // none.
    CDlgBookSaleSet dlg(*book, Rules::Discount(*m_carts.Current()), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Quantity and Amount are read after acceptance, when they hold the confirmed figures; a
    // cancelled dialog leaves the cart as it was.
    Rules::AddPurchase(m_carts, *book, dlg.Quantity(), dlg.Amount());
    CDlgRemind::Show(this, QStringLiteral("提示"), QStringLiteral("已加入小推车"));
    m_books->RedrawRow(row);
    m_books->ClearShown();
}
