#pragma once
#include "ReferenceStore.h"

#include <QDialog>

class QLineEdit;

// "添加出版社" / "修改出版社信息": name, ISBN group and city, any text. The
// number is shown only when modifying.
class CDlgPublish : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPublish(const Publisher& pub, QWidget* parent = nullptr);
    // The record with the typed texts, once accepted.
    const Publisher& Result() const { return m_pub; }

private:
    Publisher m_pub;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_isbn = nullptr;
    QLineEdit* m_city = nullptr;
};
