#pragma once
#include "TimeRange.h"

#include <QDialog>

class QDateEdit;

// "时间段选择": a range of whole days; "确定" refuses an end before the start.
class CDlgFromTo : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFromTo(QWidget* parent = nullptr);

    TimeRange::Range Range() const;

private:
    void Confirm();

    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
};
