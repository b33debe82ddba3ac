#pragma once
#include "PayState.h"

#include "audit/Receipt.h"

#include "session/AppState.h"

#include <QDialog>
#include <memory>
#include <optional>

class CartState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "结算": takes the payment for a cart and records it. Closes with OK once
// the cart is settled (its entries are gone then); "取消" leaves it as it was.
// Gives the member list the payment of a renewal (see CounterLink). Called
// once at start-up, beside InstallCounterLink.
void InstallRenewalSettlement();

class CDlgPay : public QDialog {
    Q_OBJECT
public:
    // `serving`: the operator the settlement is booked to.
    CDlgPay(MemberCart& cart, const CurrentOperator& serving, QWidget* parent = nullptr);
    ~CDlgPay() override;

    const PayState& State() const { return *m_state; }
    // The receipt of the settlement once it is done (stored, or tried to be).
    const std::optional<Receipt>& SettledReceipt() const { return m_receipt; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show();  // every field and box from the state
    void Settle();

    MemberCart& m_cart;
    const CurrentOperator& m_serving;
    std::unique_ptr<PayState> m_state;
    std::optional<Receipt> m_receipt;

    QLabel* m_card = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_type = nullptr;
    QLabel* m_balance = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_rounding = nullptr;
    QLabel* m_payable = nullptr;
    QLabel* m_change = nullptr;
    QLabel* m_due = nullptr;
    QCheckBox* m_useCoupon = nullptr;
    QLineEdit* m_couponCode = nullptr;
    QLabel* m_couponValue = nullptr;
    QCheckBox* m_useBalance = nullptr;
    QLineEdit* m_account = nullptr;
    QCheckBox* m_useCash = nullptr;
    QLineEdit* m_cash = nullptr;
    QPushButton* m_settle = nullptr;
    QLineEdit* m_editing = nullptr;  // the field whose typing is being handled
};

// Settles the current cart through the dialog; once it is settled its receipt
// is printed as the settings say and the next waiting member is served.
// False when there was nothing to settle or the operator went back.
bool SettleCurrentCart(CartState& carts, QWidget* parent);
