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
// Money is kept in whole cents: the amounts come in as single-precision
// yuan, and whether less than one yuan is left to collect must not depend
// on how 0.1 happens to round in binary.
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
    PayState(double total, double balance, QList<CouponInfo> unspent);

    // --- operator actions -------------------------------------------------
    // The balance amount may not exceed the account; the notice says so.
    Notice BalanceClicked(bool on);
    Notice BalanceEdited(double amount);
    void CashClicked(bool on);
    void CashEdited(double amount);
    void CouponClicked(bool on);
    // The code as the operator types it (not the prompt set by the dialog).
    void CouponCodeTyped(const QString& text);
    void CouponFocusIn();
    void CouponFocusOut();
    void RoundingEdited(const QString& text);

    // --- what the dialog shows --------------------------------------------
    double Total() const { return Yuan(m_total); }
    double Payable() const { return Yuan(m_payable); }
    double Rounding() const { return Yuan(m_rounding); }
    double Balance() const { return Yuan(m_balance); }

    Switch BalanceSwitch() const { return m_balanceBox; }
    Switch CashSwitch() const { return m_cashBox; }
    Switch CouponSwitch() const { return m_couponBox; }

    double AccountAmount() const { return Yuan(m_account); }  // Ac, the field's value
    bool AccountFieldEnabled() const { return m_accountField; }
    double CashAmount() const { return Yuan(m_cash); }        // Ca, the field's value
    bool CashFieldEnabled() const { return m_cashField; }
    QString CouponText() const { return m_couponText; }       // the code field
    bool CouponFieldsEnabled() const { return m_couponFields; }
    int CouponValue() const { return m_couponValue; }         // V
    int CouponId() const { return m_couponId; }

    QString BalanceText() const;   // 当前余额
    QString TotalText() const;     // 本次合计
    QString RoundingText() const { return m_roundingText; }  // 抹零, as typed
    QString PayableText() const;   // 本次应付
    QString ChangeText() const { return m_changeText; }      // 找零
    QString DueText() const { return m_dueText; }            // 待收金额
    bool CanSettle() const { return m_remaining < 100; }     // less than one yuan left

    // What the settlement books once the operator confirms: the account
    // amount and the cash kept (less the change) of the switches that are
    // on, the coupon when ticked (id 0 when the code matched none).
    SettlementPayment Settled() const;

private:
    static qint64 Cents(double yuan);
    static double Yuan(qint64 cents) { return static_cast<double>(cents) / 100; }
    static QString Text(qint64 cents);

    qint64 CouponCounted() const { return m_couponBox.on ? qint64(m_couponValue) * 100 : 0; }
    qint64 AccountCounted() const { return m_balanceBox.on ? m_account : 0; }

    Notice BalanceChanged();
    void CouponChanged();
    void RefreshEnabled();
    void ShowRemaining();
    void ShowRemaining(qint64 remaining);

    QList<CouponInfo> m_unspent;

    qint64 m_total = 0;     // T
    qint64 m_payable = 0;   // P
    qint64 m_rounding = 0;  // R
    qint64 m_balance = 0;   // M
    qint64 m_account = 0;   // Ac
    qint64 m_cash = 0;      // Ca
    int m_couponValue = 0;  // V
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

    qint64 m_remaining = 0;  // D as last shown
    qint64 m_change = 0;     // as 找零 shows it
    QString m_changeText;
    QString m_dueText;
};
