#include "PayState.h"

#include "common/TextRules.h"

#include <cmath>

namespace {

QString WithoutSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())  // the ideographic space of a Chinese input method too
            out.append(c);
    }
    return out;
}

} // namespace

PayState::PayState(double total, double balance, QList<CouponInfo> unspent)
    : m_unspent(std::move(unspent)),
      m_total(Cents(total)),
      m_balance(Cents(balance)),
      m_couponText(QString::fromUtf8(kCouponPrompt))
{
    m_payable = m_total / 100 * 100;  // whole yuan, cut toward zero
    m_rounding = m_total - m_payable;
    m_roundingText = Text(m_rounding);

    m_couponBox.on = false;
    m_couponFields = false;
    if (m_payable <= 0) {
        // nothing to pay: no way of paying is offered
        m_balanceBox = {false, false};
        m_cashBox = {false, false};
        m_couponBox.enabled = false;
        m_accountField = false;
        m_cashField = false;
    } else if (m_balance >= m_payable) {
        m_balanceBox.on = true;
        m_account = m_payable;
        m_cashBox.on = false;
        m_cashField = false;
    } else {
        // an empty (or overdrawn) account pays nothing; cash pays the rest
        if (m_balance > 0) {
            m_balanceBox.on = true;
            m_account = m_balance;
        } else {
            m_balanceBox = {false, false};
            m_accountField = false;
        }
        m_cashBox.on = true;
        m_cashField = true;
        m_cash = m_payable - m_account;
    }
    ShowRemaining();
}

Notice PayState::BalanceClicked(bool on)
{
    m_balanceBox.on = on;
    return BalanceChanged();
}

Notice PayState::BalanceEdited(double amount)
{
    m_account = Cents(amount);
    return BalanceChanged();
}

Notice PayState::BalanceChanged()
{
    Notice notice;
    if (m_account > m_balance) {
        notice = Notice::Note(QStringLiteral("余额付款不能大于账户余额"));
        m_account = m_balance;
    }
    // A switched-off balance pays nothing, whatever its field still holds:
    // cash then takes over the whole rest instead of leaving it unpaid.
    const qint64 rest = m_payable - CouponCounted();
    const qint64 account = AccountCounted();
    if (account > rest) {
        m_cashBox.on = false;
        m_cash = 0;
        if (m_balanceBox.on)
            m_account = rest;
    } else {
        m_cashBox.on = true;
        m_cash = rest - account;
    }
    ShowRemaining(0);
    RefreshEnabled();
    return notice;
}

void PayState::CashClicked(bool on)
{
    m_cashBox.on = on;
    m_cashField = on;
    ShowRemaining();
}

void PayState::CashEdited(double amount)
{
    m_cash = Cents(amount);
    ShowRemaining();
}

void PayState::CouponClicked(bool on)
{
    m_couponBox.on = on;
    CouponChanged();
}

void PayState::CouponCodeTyped(const QString& text)
{
    m_couponText = text;
    m_couponCode = WithoutSpaces(text);
    m_couponValue = 0;
    m_couponId = 0;
    for (const CouponInfo& c : m_unspent) {
        if (c.code == m_couponCode) {
            m_couponValue = c.value;
            m_couponId = c.id;
            break;
        }
    }
    CouponChanged();
}

void PayState::CouponChanged()
{
    m_couponFields = m_couponBox.on;
    const qint64 rest = m_payable - CouponCounted();
    if (rest > 0 && rest > m_balance) {
        if (m_balance <= 0) {
            m_balanceBox = {false, false};
            m_accountField = false;
        } else {
            m_balanceBox = {true, true};
            m_account = m_balance;
            m_accountField = true;
        }
        m_cashBox = {true, true};
        m_cashField = true;
        m_cash = rest - AccountCounted();
    } else if (rest > 0) {
        m_balanceBox = {true, true};
        m_account = rest;
        m_accountField = true;
        m_cashBox = {false, true};
        m_cash = 0;
        m_cashField = false;
    } else {
        // the coupon covers the whole bill
        m_balanceBox = {false, false};
        m_accountField = false;
        m_cashBox = {false, false};
        m_cashField = false;
        m_cash = 0;
    }
    ShowRemaining(0);
}

void PayState::CouponFocusIn()
{
    m_couponText = WithoutSpaces(m_couponText);
    if (m_couponText == QString::fromUtf8(kCouponPrompt))
        m_couponText.clear();
}

void PayState::CouponFocusOut()
{
    m_couponText = WithoutSpaces(m_couponText);
    if (m_couponText.isEmpty())
        m_couponText = QString::fromUtf8(kCouponPrompt);
}

void PayState::RoundingEdited(const QString& text)
{
    m_roundingText = text;
    m_rounding = Cents(DecimalText(text));
    m_payable = m_total - m_rounding;

    const qint64 coupon = CouponCounted();
    if (m_payable < coupon) {
        m_cashBox.on = false;
        m_cash = 0;
        m_account = 0;
        m_balanceBox.on = false;
    } else {
        const qint64 rest = m_payable - coupon;
        if (m_balance > 0) {
            m_balanceBox.on = true;
            if (rest < m_balance) {
                m_cashBox.on = false;
                m_account = rest;
            } else {
                m_cashBox.on = true;
                m_account = m_balance;
                m_cash = rest - m_balance;
            }
        } else {
            m_cash = rest;
            m_balanceBox.on = false;
        }
    }
    RefreshEnabled();
    ShowRemaining();
}

void PayState::RefreshEnabled()
{
    m_accountField = m_balanceBox.on;
    m_cashField = m_cashBox.on;
    m_couponFields = m_couponBox.on;
    // the coupon's value as typed and the balance field as shown, switched on or not
    const qint64 coupon = qint64(m_couponValue) * 100;
    m_couponBox.enabled = m_payable > 0;
    m_balanceBox.enabled = m_payable > 0 && m_payable > coupon && m_balance > 0;
    m_cashBox.enabled = coupon + m_account < m_payable;
}

void PayState::ShowRemaining()
{
    const qint64 paid = AccountCounted() + (m_cashBox.on ? m_cash : 0) + CouponCounted();
    ShowRemaining(m_payable - paid);
}

void PayState::ShowRemaining(qint64 remaining)
{
    m_remaining = remaining;
    if (remaining > 0) {
        m_dueText = Text(remaining);
        m_change = 0;
        m_changeText = QStringLiteral("0");
    } else {
        m_dueText = QStringLiteral("0");
        m_change = -remaining;
        m_changeText = Text(m_change);
    }
}

SettlementPayment PayState::Settled() const
{
    SettlementPayment p;
    p.account = Yuan(AccountCounted());
    if (m_couponBox.on) {
        p.couponValue = m_couponValue;
        p.couponId = m_couponId;
        p.couponCode = m_couponCode;
    }
    // the change handed back is cash that stays with the member
    if (m_cashBox.on)
        p.cash = Yuan(m_cash - m_change);
    return p;
}

QString PayState::BalanceText() const { return Text(m_balance); }
QString PayState::TotalText() const { return Text(m_total); }
QString PayState::PayableText() const { return Text(m_payable); }

qint64 PayState::Cents(double yuan)
{
    return std::llround(yuan * 100);
}

QString PayState::Text(qint64 cents)
{
    return MoneyText(Yuan(cents));
}
