/*
 * Splits a bill between the member's account, one coupon and cash, and works out what is still due
 * or given back as change. The handlers for amounts and boxes store the input, refit other amounts
 * where needed and call ShowRemaining, whose result CanSettle tests and Settled uses. An amount
 * counts only while its box is on; a switched-off field may keep its value, so sums go through
 * AccountCounted and CouponCounted. Payable plus rounding stays equal to the total.
 */
#include "PayState.h"

#include "common/TextRules.h"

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

// Proposes the account first, then cash: with 23 payable and a balance of 10 the account pays 10
// and cash 13; with a balance of 30 the account pays all and cash is off.
PayState::PayState(Money total, Money balance, QList<CouponInfo> unspent)
    : m_unspent(std::move(unspent)),
      m_total(total),
      m_balance(balance),
      m_couponText(QString::fromUtf8(kCouponPrompt))
{
    m_payable = m_total.CutToYuan();
    m_rounding = m_total - m_payable;
    m_roundingText = m_rounding.Text();

    m_couponBox.on = false;
    m_couponFields = false;
    if (m_payable <= Money()) {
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
        if (m_balance > Money()) {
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

Notice PayState::BalanceEdited(Money amount)
{
    m_account = amount;
    return BalanceChanged();
}

// Cash gives way to the account here: with 23 payable, a coupon of 5 and 10 from the account, cash
// becomes 8. An account amount above the remaining 18 is cut to 18 and cash is switched off.
Notice PayState::BalanceChanged()
{
    Notice notice;
    if (m_account > m_balance) {
        notice = Notice::Note(QStringLiteral("余额付款不能大于账户余额"));
        m_account = m_balance;
    }
    // A switched-off balance pays nothing, whatever its field still holds:
    // cash then takes over the whole rest instead of leaving it unpaid.
    const Money rest = m_payable - CouponCounted();
    const Money account = AccountCounted();
    if (account > rest) {
        m_cashBox.on = false;
        m_cash = Money();
        if (m_balanceBox.on)
            m_account = rest;
    } else {
        m_cashBox.on = true;
        m_cash = rest - account;
    }
    // Cash was just fitted to the gap, so nothing is shown as due and no change as owed.
    ShowRemaining(Money());
    RefreshEnabled();
    return notice;
}

void PayState::CashClicked(bool on)
{
    m_cashBox.on = on;
    m_cashField = on;
    ShowRemaining();
}

void PayState::CashEdited(Money amount)
{
    m_cash = amount;
    ShowRemaining();
}

void PayState::CouponClicked(bool on)
{
    m_couponBox.on = on;
    CouponChanged();
}

// Value and id are cleared before the search, so a code that matches nothing cannot keep the
// previous coupon. The split is redone in either case.
void PayState::CouponCodeTyped(const QString& text)
{
    m_couponText = text;
    m_couponCode = WithoutSpaces(text);
    m_couponValue = Money();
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

// Redoes the whole split, overwriting amounts the operator typed. With 23 payable and a balance of
// 10, a coupon of 5 leaves account 10 and cash 8, one of 15 leaves account 8 and no cash, and one
// of 30 switches both off.
void PayState::CouponChanged()
{
    m_couponFields = m_couponBox.on;
    const Money rest = m_payable - CouponCounted();
    if (rest > Money() && rest > m_balance) {
        if (m_balance <= Money()) {
            m_balanceBox = {false, false};
            m_accountField = false;
        } else {
            m_balanceBox = {true, true};
            m_account = m_balance;
            m_accountField = true;
        }
        m_cashBox = {true, true};
        m_cashField = true;
        // The balance box must be set before this, since AccountCounted reads it.
        m_cash = rest - AccountCounted();
    } else if (rest > Money()) {
        m_balanceBox = {true, true};
        m_account = rest;
        m_accountField = true;
        m_cashBox = {false, true};
        m_cash = Money();
        m_cashField = false;
    } else {
        // the coupon covers the whole bill
        m_balanceBox = {false, false};
        m_accountField = false;
        m_cashBox = {false, false};
        m_cashField = false;
        m_cash = Money();
    }
    ShowRemaining(Money());
}

// Only the shown text changes; m_couponCode, the code used for matching, is not touched.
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

// The typed rounding replaces the proposed one, and payable is not cut to whole yuan again: a
// total of 23.60 with 3.60 typed gives 20.
void PayState::RoundingEdited(const QString& text)
{
    m_roundingText = text;
    m_rounding = Money::FromText(text);
    m_payable = m_total - m_rounding;

    const Money coupon = CouponCounted();
    if (m_payable < coupon) {
        m_cashBox.on = false;
        m_cash = Money();
        m_account = Money();
        m_balanceBox.on = false;
    } else {
        const Money rest = m_payable - coupon;
        if (m_balance > Money()) {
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
    const Money coupon = m_couponValue;
    m_couponBox.enabled = m_payable > Money();
    m_balanceBox.enabled = m_payable > Money() && m_payable > coupon && m_balance > Money();
    // Cash can be switched on only while coupon and account leave something to pay.
    m_cashBox.enabled = coupon + m_account < m_payable;
}

void PayState::ShowRemaining()
{
    const Money paid = AccountCounted() + (m_cashBox.on ? m_cash : Money()) + CouponCounted();
    ShowRemaining(m_payable - paid);
}

// Due and change are never both above zero: 5 remaining shows 5 due, -27 remaining shows 27
// change.
void PayState::ShowRemaining(Money remaining)
{
    m_remaining = remaining;
    if (remaining > Money()) {
        m_dueText = remaining.Text();
        m_change = Money();
        m_changeText = QStringLiteral("0");
    } else {
        m_dueText = QStringLiteral("0");
        m_change = -remaining;
        m_changeText = m_change.Text();
    }
}

SettlementPayment PayState::Settled() const
{
    SettlementPayment p;
    p.account = AccountCounted();
    if (m_couponBox.on) {
        p.couponValue = m_couponValue;
        p.couponId = m_couponId;
        p.couponCode = m_couponCode;
    }
    // the change handed back is cash that stays with the member
    if (m_cashBox.on)
        p.cash = m_cash - m_change;
    return p;
}

QString PayState::BalanceText() const { return m_balance.Text(); }
QString PayState::TotalText() const { return m_total.Text(); }
QString PayState::PayableText() const { return m_payable.Text(); }
