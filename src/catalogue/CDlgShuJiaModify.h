#pragma once
#include "ReferenceStore.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "添加书架" / "修改书架": name and description; the parent is shown, not
// changed. The page stores what "保存" accepts.
class CDlgShuJiaModify : public QDialog {
    Q_OBJECT
public:
    CDlgShuJiaModify(const ShuJia& shelf, const QString& parentName, QWidget* parent = nullptr);
    const ShuJia& Shelf() const { return m_shelf; }

private:
    ShuJia m_shelf;
    QLineEdit* m_name = nullptr;
    QPlainTextEdit* m_desc = nullptr;
    QPushButton* m_save = nullptr;
};
