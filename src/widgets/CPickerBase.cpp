#include "widgets/CPickerBase.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

void CPickerBase::wheelEvent(QWheelEvent* e)
{
    e->ignore();
}

// ---------------------------------------------------------------- field

CMyEdit::CMyEdit(QWidget* parent) : QLineEdit(parent) {}

void CMyEdit::keyPressEvent(QKeyEvent* e)
{
    e->ignore();
    emit keyPressed(e);
    if (e->isAccepted())
        return;
    e->accept();
    QLineEdit::keyPressEvent(e);
}

void CMyEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    emit focusLost(e->reason());
}

void CMyEdit::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        emit pressed();
}

// ---------------------------------------------------------------- picker

CFieldPicker::CFieldPicker(CMyEdit* field, QWidget* parent) : CPickerBase(parent), m_field(field)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setLineEdit(field);
    setCompleter(nullptr);
    // The field, not the combo box, holds the keyboard focus, so every key
    // meets the field's hook first.
    field->setFocusProxy(nullptr);
    setFocusProxy(field);
    connect(field, &CMyEdit::keyPressed, this, [this](QKeyEvent* e) { OnFieldKey(e); });
    // Only the operator's edits: a text put in by SetText leaves the list closed.
    connect(field, &QLineEdit::textEdited, this, [this] { HandleNotify(PickerCode::EditChange); });
}

void CFieldPicker::SetText(const QString& text)
{
    m_field->setText(text);
    m_text = text;
}

void CFieldPicker::showPopup()
{
    HandleNotify(PickerCode::DropDown);
}

void CFieldPicker::keyPressEvent(QKeyEvent* e)
{
    // Keys the field let through belong to the page, not to the combo box's
    // own list handling.
    e->ignore();
}

void CFieldPicker::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QComboBox::mousePressEvent(e);
        return;
    }
    // The arrow: opens (and filters) when closed, closes when open.
    m_field->setFocus(Qt::MouseFocusReason);
    HandleNotify(IsPopupShown() ? PickerCode::CloseUp : PickerCode::DropDown);
    e->accept();
}
