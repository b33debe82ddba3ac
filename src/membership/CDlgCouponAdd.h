#pragma once
#include "CouponRules.h"

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QSpinBox;

// "代金券添加": one coupon's code, face value, validity and remark. Closes
// with OK once the form passes its checks; the page stores the coupon.
class CDlgCouponAdd : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCouponAdd(QWidget* parent = nullptr);

    CouponForm Form() const;

private:
    void OnOk();

    QLineEdit* m_code = nullptr;
    QSpinBox* m_value = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_remark = nullptr;
};
