#pragma once
#include "circulation/CirculationRecords.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// "退货操作": the sale taken back, with the refund and the reason. "确定"
// refuses a refund outside 0 to the amount charged; the page then records
// the return.
class CDlgReturn : public QDialog {
    Q_OBJECT
public:
    CDlgReturn(const SaleInfo& sale, QWidget* parent = nullptr);

    Money Refund() const;
    QString Reason() const;

private:
    void Confirm();

    const Money m_charged;
    QLineEdit* m_refund = nullptr;
    QPlainTextEdit* m_reason = nullptr;
};
