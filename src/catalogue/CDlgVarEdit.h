#pragma once
#include <QDialog>

class QLineEdit;

// Adds an entry to one of the six other lists, or renames one: a single
// name field; the entry's number is never shown.
class CDlgVarEdit : public QDialog {
    Q_OBJECT
public:
    // `name` null: add mode.
    CDlgVarEdit(int list, const QString* name, QWidget* parent = nullptr);
    QString Name() const { return m_typed; }

private:
    QString m_typed;
    QLineEdit* m_name = nullptr;
};
