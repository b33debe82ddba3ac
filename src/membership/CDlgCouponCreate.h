#pragma once
#include "CouponRules.h"

#include <QDialog>
#include <QList>

class QDateEdit;
class QLineEdit;
class QSpinBox;

// "代金券生成": stores a batch of coupons with drawn codes under one prefix.
class CDlgCouponCreate : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCouponCreate(QWidget* parent = nullptr);

    // The coupons the last "生成" stored, kept for writing them out.
    const QList<CouponInfo>& Created() const { return m_created; }

private:
    void OnGenerate();
    // The new coupons into a workbook the operator names, then opened.
    void ExportCreated();

    QLineEdit* m_prefix = nullptr;
    QSpinBox* m_count = nullptr;
    QSpinBox* m_value = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_remark = nullptr;
    QList<CouponInfo> m_created;
};
