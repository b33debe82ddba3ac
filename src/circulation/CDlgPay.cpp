/*
 * Settles one cart through a modal dialog: it shows the bill, lets the operator pay with a coupon,
 * the account balance and cash, and on confirmation has the payment stored and its receipt kept.
 * The figures and the state of the switches live in a PayState; each input signal passes the
 * operator's action to it, and Show() then copies the state back into the widgets. There are two
 * ways in, SettleCurrentCart for the cart at the counter and the hook set by
 * InstallRenewalSettlement for a single membership renewal. Both hand the receipt on for printing
 * only after the dialog was accepted.
 */
#include "CDlgPay.h"
#include "CartRules.h"
#include "CartState.h"
#include "ReceiptRules.h"

#include "audit/ReceiptPrint.h"

#include "common/Clock.h"
#include "membership/CounterLink.h"
#include "membership/MemberStore.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/PageLook.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using PageLook::Named;

// Equal text is left alone because QLineEdit::setText moves the cursor to the end and clears the
// undo history even when nothing changes.
void SetText(QLineEdit* field, const QString& text)
{
    if (field->text() != text) {
        const QSignalBlocker quiet(field);
        field->setText(text);
    }
}

// Plain decimals: an exponent would let "1e400" stand in the field while
// the amount read from it is 0.
QDoubleValidator* AmountValidator(QLineEdit* field)
{
    // The validator belongs to the field and is freed with it. It only filters keystrokes: an
    // empty field counts as unfinished input and still reaches the textEdited handlers.
    auto* v = new QDoubleValidator(0, 1e7, 2, field);
    v->setNotation(QDoubleValidator::StandardNotation);
    return v;
}

// Without the blocker, setChecked would emit toggled and the state would take its own answer for a
// click by the operator, running Show() again from inside Show().
void SetBox(QCheckBox* box, const PayState::Switch& s)
{
    const QSignalBlocker quiet(box);
    box->setChecked(s.on);
    box->setEnabled(s.enabled);
}

} // namespace

// The cart is held by reference and written to here: member, type and the prices of returns are
// refreshed in the caller's cart and stay so even if the dialog is cancelled.
CDlgPay::CDlgPay(MemberCart& cart, const CurrentOperator& serving, QWidget* parent)
    : QDialog(parent), m_cart(cart), m_serving(serving)
{
    setObjectName(QStringLiteral("CDlgPay"));
    setWindowTitle(QStringLiteral("结算"));

    QList<CouponInfo> unspent;
    // without the coupons the bill can still be paid from the account and in cash
    if (const DbStatus st = CouponStore(App::Db()).LoadUnspentCoupons(unspent); !st)
        Prompt::Error(st.reason, QStringLiteral("提示"));
    // Id -1 has no member record to read; its card number is shown as dashes below. For others
    // only member and type are taken from the fresh cart, so the entries survive, and a failed
    // read leaves the values the cart came with.
    if (cart.member.id != -1) {
        // the balance and type as they are now, not as the picker loaded them
        MemberCart fresh;
        if (MemberStore(App::Db()).LoadMemberCartById(cart.member.id, fresh)) {
            cart.member = fresh.member;
            cart.type = fresh.type;
        }
    }
    // the returns are charged as of now, however the cart got here (F9 skips the cart window)
    CartRules::PriceReturns(cart, Clock::Now());
    // Has to follow the refresh and the pricing, since it is given the total and the balance they
    // produce, and has to precede the event filter, the handlers and Show(), which all use
    // m_state.
    m_state = std::make_unique<PayState>(CartRules::Total(cart), cart.member.balance, unspent);

    const auto value = [this](const char* name, const QString& label) { return Named(new QLabel(this), name, label); };
    m_card = value("cardNo", QStringLiteral("会员卡号"));
    m_name = value("memName", QStringLiteral("会员姓名"));
    m_type = value("memType", QStringLiteral("会员类型"));
    m_balance = value("balance", QStringLiteral("当前余额"));
    m_total = value("total", QStringLiteral("本次合计"));
    m_rounding = Named(new QLineEdit(this), "rounding", QStringLiteral("抹零"));
    m_rounding->setValidator(AmountValidator(m_rounding));
    m_payable = value("payable", QStringLiteral("本次应付"));
    m_change = value("change", QStringLiteral("找零"));
    m_due = value("due", QStringLiteral("待收金额"));
    m_useCoupon = Named(new QCheckBox(QStringLiteral("代金券"), this), "useCoupon", QStringLiteral("代金券"));
    m_couponCode = Named(new QLineEdit(this), "couponCode", QStringLiteral("代金券编码"));
    // QLineEdit has no signal for gaining focus, so both focus changes are caught in eventFilter.
    m_couponCode->installEventFilter(this);
    m_couponValue = value("couponValue", QStringLiteral("代金券面值"));
    m_useBalance = Named(new QCheckBox(QStringLiteral("账户余额"), this), "useBalance", QStringLiteral("账户余额"));
    m_account = Named(new QLineEdit(this), "account", QStringLiteral("余额付款"));
    m_account->setValidator(AmountValidator(m_account));
    m_useCash = Named(new QCheckBox(QStringLiteral("现金"), this), "useCash", QStringLiteral("现金"));
    m_cash = Named(new QLineEdit(this), "cash", QStringLiteral("现金付款"));
    m_cash->setValidator(AmountValidator(m_cash));

    m_card->setText(cart.member.id == -1 ? QStringLiteral("--------") : cart.member.ShownCardNo());
    m_name->setText(cart.member.name);
    m_type->setText(cart.type.name);

    auto* grid = new QGridLayout;
    // A caption goes into column c and its field into c + 1, so pairs placed at columns 0 and 2
    // fill a grid four columns wide.
    const auto row = [&](int r, int c, const QString& label, QWidget* field) {
        auto* caption = new QLabel(label, this);
        caption->setBuddy(field);
        grid->addWidget(caption, r, c);
        grid->addWidget(field, r, c + 1);
    };
    row(0, 0, QStringLiteral("会员卡号:"), m_card);
    row(0, 2, QStringLiteral("会员姓名:"), m_name);
    row(1, 0, QStringLiteral("会员类型:"), m_type);
    row(1, 2, QStringLiteral("当前余额:"), m_balance);
    row(2, 0, QStringLiteral("本次合计:"), m_total);
    row(2, 2, QStringLiteral("抹零:"), m_rounding);
    row(3, 0, QStringLiteral("本次应付:"), m_payable);
    row(3, 2, QStringLiteral("找零:"), m_change);
    row(4, 0, QStringLiteral("待收金额:"), m_due);
    // points are not kept: their two rows stay hidden and read 0
    for (auto [caption, name, column] : {std::tuple{"当前积分:", "points", 0}, {"本次积分:", "pointsNow", 2}}) {
        // The caption without its colon names the value: "当前积分:" gives "当前积分".
        QLabel* points = value(name, QString::fromUtf8(caption).chopped(1));
        points->setText(QStringLiteral("0"));
        row(8, column, QString::fromUtf8(caption), points);
        points->hide();
        // The row helper does not return the caption it makes, so the label is fetched back from
        // the grid; this works only after the row was added.
        grid->itemAtPosition(8, column)->widget()->hide();
    }
    grid->addWidget(m_useCoupon, 5, 0);
    grid->addWidget(m_couponCode, 5, 1);
    grid->addWidget(m_couponValue, 5, 2);
    grid->addWidget(m_useBalance, 6, 0);
    grid->addWidget(m_account, 6, 1);
    grid->addWidget(m_useCash, 7, 0);
    grid->addWidget(m_cash, 7, 1);

    m_settle = Named(new QPushButton(QStringLiteral("结算"), this), "btnSettle", QStringLiteral("结算"));
    m_settle->setDefault(true);  // Enter settles with what is proposed
    auto* cancel = Named(new QPushButton(QStringLiteral("取消"), this), "btnCancel", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_settle);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    const auto number = [](const QString& text) { return Money::FromText(text.trimmed()); };
    // The notice comes first, then Show() sets the box from the state, so the box ends up with the
    // state's answer and not simply the click.
    connect(m_useBalance, &QCheckBox::toggled, this, [this](bool on) {
        Prompt::Show(m_state->BalanceClicked(on));
        Show();
    });
    // textEdited fires for typing only, not for setText. m_editing marks this field while Show()
    // runs, so that half-typed text is not reformatted under the cursor; it must be cleared
    // afterwards or later refreshes would keep treating the field as being typed in.
    connect(m_account, &QLineEdit::textEdited, this, [this, number](const QString& text) {
        m_editing = m_account;
        Prompt::Show(m_state->BalanceEdited(number(text)));
        Show();
        m_editing = nullptr;
    });
    connect(m_useCash, &QCheckBox::toggled, this, [this](bool on) {
        m_state->CashClicked(on);
        Show();
    });
    connect(m_cash, &QLineEdit::textEdited, this, [this, number](const QString& text) {
        m_editing = m_cash;
        m_state->CashEdited(number(text));
        Show();
        m_editing = nullptr;
    });
    connect(m_useCoupon, &QCheckBox::toggled, this, [this](bool on) {
        m_state->CouponClicked(on);
        Show();
    });
    connect(m_couponCode, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_editing = m_couponCode;
        m_state->CouponCodeTyped(text);
        Show();
        m_editing = nullptr;
    });
    // No m_editing is needed here because Show() never writes the rounding field; its text is set
    // once, at the end of the constructor.
    connect(m_rounding, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state->RoundingEdited(text);
        Show();
    });
    connect(m_settle, &QPushButton::clicked, this, &CDlgPay::Settle);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    SetText(m_rounding, m_state->RoundingText());
    SetText(m_account, m_state->AccountAmount().Text());
    SetText(m_cash, m_state->CashAmount().Text());
    Show();
}

CDlgPay::~CDlgPay() = default;

bool CDlgPay::eventFilter(QObject* watched, QEvent* event)
{
    // The state hears of the focus change first, as the text to display is read from it
    // afterwards. The event is still passed on, so the field handles its focus as usual.
    if (watched == m_couponCode && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (event->type() == QEvent::FocusIn)
            m_state->CouponFocusIn();
        else
            m_state->CouponFocusOut();
        SetText(m_couponCode, m_state->CouponText());
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgPay::Show()
{
    const PayState& s = *m_state;
    m_balance->setText(s.BalanceText());
    m_total->setText(s.TotalText());
    m_payable->setText(s.PayableText());
    m_change->setText(s.ChangeText());
    m_due->setText(s.DueText());
    SetBox(m_useBalance, s.BalanceSwitch());
    SetBox(m_useCash, s.CashSwitch());
    SetBox(m_useCoupon, s.CouponSwitch());
    // the field being typed in keeps the operator's text unless the state
    // put its amount right
    const auto amount = [this](QLineEdit* field, Money value) {
        // If 50 was typed and the state holds 30, the amounts differ and the field is rewritten to
        // 30; if both read as the same amount, the typed form stays. A field not being edited
        // always follows the state.
        if (field != m_editing || Money::FromText(field->text().trimmed()) != value)
            SetText(field, value.Text());
    };
    amount(m_account, s.AccountAmount());
    amount(m_cash, s.CashAmount());
    // A code has no amount to compare, so it is left alone during typing; the next focus change
    // brings in the state's text.
    if (m_editing != m_couponCode)
        SetText(m_couponCode, s.CouponText());
    m_account->setEnabled(s.AccountFieldEnabled());
    m_cash->setEnabled(s.CashFieldEnabled());
    m_couponCode->setEnabled(s.CouponFieldsEnabled());
    m_couponValue->setText(QString::number(s.CouponValue().WholeYuan()));
    m_settle->setEnabled(s.CanSettle());
}

// Answering No, or a settlement that was not done, returns without closing, so the operator can
// change the payment and try again or cancel.
void CDlgPay::Settle()
{
    if (!m_state->CanSettle())
        return;
    const Notice question = Settlement::ConfirmQuestion();
    if (!Prompt::Ask(question.text, question.title))
        return;
    const Outcome<Settlement::Taken> outcome =
        Settlement(App::Db()).Settle(m_cart, m_state->Settled(), m_serving.id, m_serving.name);
    // Shown before the result is tested, so notices reach the operator whether or not the
    // settlement went through.
    Prompt::Show(outcome.notices);
    if (!outcome.done)
        return;
    // Kept in the dialog because the caller fetches it after exec() returns; it is set before
    // accept() for that reason.
    m_receipt = ReceiptRules(App::Db()).Keep(m_cart.member, outcome.record, ReceiptPayment::Of(*m_state), m_serving);
    accept();
}

// True only when the cart was settled. With no cart or an empty one no dialog opens, and a
// cancelled payment leaves the same cart current.
bool SettleCurrentCart(CartState& carts, QWidget* parent)
{
    MemberCart* cart = carts.Current();
    if (!cart || cart->entries.isEmpty())
        return false;
    CDlgPay pay(*cart, carts.Operator(), parent);
    if (pay.exec() != QDialog::Accepted)
        return false;
    if (pay.SettledReceipt())
        ReceiptPrint::AfterSettlement(*pay.SettledReceipt());
    carts.NextCart();
    return true;
}

// Gives the membership side a function that settles a renewal through the same dialog. False means
// unpaid, whether the member could not be loaded or the operator cancelled.
void InstallRenewalSettlement()
{
    CounterLink::Installed().settleRenewal = [](QWidget* parent, const RenewalToSettle& r) {
        // a cart of its own: the renewal alone, for the member as stored now
        MemberCart cart;
        if (!MemberStore(App::Db()).LoadMemberCartById(r.memberId, cart))
            return false;
        MemRenewal renewal;
        renewal.expiry = r.expiry;
        renewal.leftTimes = r.leftTimes;
        renewal.amount = r.amount;
        // The renewal becomes an ordinary cart entry, so totalling and settling need no separate
        // path for it.
        cart.entries << CartEntry::Extend(renewal);
        // The dialog refers to the local cart, which is declared earlier and therefore outlives
        // it. The operator is read when the renewal is settled, not when the hook is installed.
        CDlgPay pay(cart, App::Operator(), parent);
        if (pay.exec() != QDialog::Accepted)
            return false;  // left unpaid: nothing of it is kept
        if (pay.SettledReceipt())
            ReceiptPrint::AfterSettlement(*pay.SettledReceipt());
        return true;
    };
}
