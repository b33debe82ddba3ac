#pragma once
#include "circulation/Settlement.h"
#include "membership/CouponStore.h"

#include "common/Notice.h"

#include <QList>
#include <QString>

// The settlement dialog's payment: how the bill is split between the
// member's account, cash and one coupon, and what each field and box shows.
// The dialog mirrors this state one to one and hands every operator action
// to the matching handler.
//
class PayState {
public:
    static constexpr const char* kCouponPrompt = "输入代金券编码";

    struct Switch {
        bool on = false;
        bool enabled = true;
    };

    // `total` is the bill (already rounded to cents), `balance` the member's
    // account as just reloaded, `unspent` the coupons nobody has used yet.
    // Proposes the default split.
    PayState(Money total, Money balance, QList<CouponInfo> unspent);

    // --- operator actions -------------------------------------------------
    // The balance amount may not exceed the account; the notice says so.
    Notice BalanceClicked(bool on);
    Notice BalanceEdited(Money amount);
    void CashClicked(bool on);
    void CashEdited(Money amount);
    void CouponClicked(bool on);
    // The code as the operator types it (not the prompt set by the dialog).
    void CouponCodeTyped(const QString& text);
    void CouponFocusIn();
    void CouponFocusOut();
    void RoundingEdited(const QString& text);

    // --- what the dialog shows --------------------------------------------
    Money Total() const { return m_total; }
    Money Payable() const { return m_payable; }
    Money Rounding() const { return m_rounding; }
    Money Balance() const { return m_balance; }
    Money Change() const { return m_change; }     // handed back, as 找零 shows it

    Switch BalanceSwitch() const { return m_balanceBox; }
    Switch CashSwitch() const { return m_cashBox; }
    Switch CouponSwitch() const { return m_couponBox; }

    Money AccountAmount() const { return m_account; }  // Ac, the field's value
    bool AccountFieldEnabled() const { return m_accountField; }
    Money CashAmount() const { return m_cash; }        // Ca, the field's value
    bool CashFieldEnabled() const { return m_cashField; }
    QString CouponText() const { return m_couponText; }       // the code field
    bool CouponFieldsEnabled() const { return m_couponFields; }
    Money CouponValue() const { return m_couponValue; }         // V
    int CouponId() const { return m_couponId; }

    QString BalanceText() const;   // 当前余额
    QString TotalText() const;     // 本次合计
    QString RoundingText() const { return m_roundingText; }  // 抹零, as typed
    QString PayableText() const;   // 本次应付
    QString ChangeText() const { return m_changeText; }      // 找零
    QString DueText() const { return m_dueText; }            // 待收金额
    bool CanSettle() const { return m_remaining < Money::FromYuan(1); }     // less than one yuan left

    // What the settlement books once the operator confirms: the account
    // amount and the cash kept (less the change) of the switches that are
    // on, the coupon when ticked (id 0 when the code matched none).
    SettlementPayment Settled() const;

private:
    Money CouponCounted() const { return m_couponBox.on ? m_couponValue : Money(); }
    Money AccountCounted() const { return m_balanceBox.on ? m_account : Money(); }

    Notice BalanceChanged();
    void CouponChanged();
    void RefreshEnabled();
    void ShowRemaining();
    void ShowRemaining(Money remaining);

    QList<CouponInfo> m_unspent;

    Money m_total;       // T
    Money m_payable;     // P
    Money m_rounding;    // R
    Money m_balance;     // M
    Money m_account;     // Ac
    Money m_cash;        // Ca
    Money m_couponValue;    // V
    int m_couponId = 0;
    QString m_couponCode;   // the typed code without its spaces

    Switch m_balanceBox;
    Switch m_cashBox;
    Switch m_couponBox;
    bool m_accountField = true;
    bool m_cashField = true;
    bool m_couponFields = true;
    QString m_couponText;
    QString m_roundingText;

    Money m_remaining;    // D as last shown
    Money m_change;       // as 找零 shows it
    QString m_changeText;
    QString m_dueText;
};
