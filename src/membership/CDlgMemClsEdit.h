#pragma once
#include "MemTypeStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// "添加会员类型" / "修改会员类型": every field of a membership type. Closes
// with OK only once the type is stored.
class CDlgMemClsEdit : public QDialog {
    Q_OBJECT
public:
    // `record` null adds a new type; else that record is modified, and
    // rewritten in place once the change is stored.
    explicit CDlgMemClsEdit(MemTypeInfo* record, QWidget* parent = nullptr);

    // The stored type (an added one with its new id), once accepted.
    const MemTypeInfo& Result() const { return m_result; }

private:
    void OnOk();
    // Enables "次数" for a count card only.
    void OnFeeModeChanged(int mode);

    MemTypeInfo* m_record = nullptr;
    MemTypeInfo m_result;
    QLineEdit* m_name = nullptr;
    QComboBox* m_feeMode = nullptr;
    QLineEdit* m_validMonths = nullptr;
    QLineEdit* m_deposit = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_loanFee = nullptr;
    QLineEdit* m_overdueFee = nullptr;
    QLineEdit* m_fineMultiplier = nullptr;
    QLineEdit* m_renewals = nullptr;
    QLineEdit* m_loanDays = nullptr;
    QLineEdit* m_totalCount = nullptr;
    QLineEdit* m_bookLimit = nullptr;
    QLineEdit* m_discount = nullptr;
    QCheckBox* m_holiday = nullptr;
};
