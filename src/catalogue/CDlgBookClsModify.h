#pragma once
#include "ReferenceStore.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "添加分类" / "修改分类": the name and both fees of a category; the parent
// is shown, not changed. "保存" checks the input; the page stores it.
class CDlgBookClsModify : public QDialog {
    Q_OBJECT
public:
    CDlgBookClsModify(const BookCls& cls, const QString& parentName, QWidget* parent = nullptr);
    // The category with the typed name (trimmed) and fees, once accepted.
    const BookCls& Category() const { return m_cls; }

private:
    void OnSave();

    BookCls m_cls;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_rent = nullptr;
    QLineEdit* m_overdueRent = nullptr;
    QPushButton* m_save = nullptr;
};
