#pragma once
#include "widgets/PickerCommon.h"

#include <QComboBox>
#include <QLineEdit>

// What the three pickers (member, category, shelf) share: a combo box whose
// own list is never used (each floats a list or tree of its own), the record
// the page chose last, and a mouse wheel that passes the picker by.
class CPickerBase : public QComboBox {
    Q_OBJECT
public:
    void* chosenRecord = nullptr;  // the record of the last choice; the page may set it
    template <class T>
    T* Chosen() const { return static_cast<T*>(chosenRecord); }

protected:
    using QComboBox::QComboBox;
    void wheelEvent(QWheelEvent* e) override;
};

// The text field of the member and category pickers: hands its keys to the
// picker first.
class CMyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMyEdit(QWidget* parent = nullptr);

signals:
    void keyPressed(QKeyEvent* e);  // the receiver accepts the event to consume it
    void focusLost(Qt::FocusReason reason);
    void pressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

// The member and category pickers: an editable field that holds the keyboard
// focus and meets every key first, over a list the operator opens by typing
// or with the arrow; what the field lets through goes on to the page.
class CFieldPicker : public CPickerBase {
    Q_OBJECT
public:
    void SetText(const QString& text);  // into the field, also remembered
    virtual bool IsPopupShown() const = 0;
    // The combo-box notifications (PickerCode) as the picker handles them;
    // the field's events arrive here too.
    virtual void HandleNotify(int code) = 0;

    void showPopup() override;

signals:
    void notification(int code);

protected:
    // Takes `field` (unparented) as its line edit.
    CFieldPicker(CMyEdit* field, QWidget* parent);
    // A key pressed in the field; accepting it keeps it from the field.
    virtual void OnFieldKey(QKeyEvent* e) = 0;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

    QString m_text;  // the text last set

private:
    CMyEdit* m_field;
};
