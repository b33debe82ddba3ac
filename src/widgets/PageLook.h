#pragma once
#include <QColor>
#include <QList>
#include <QString>

class QBoxLayout;
class QDateTime;
class QDateTimeEdit;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QWidget;

// The look every page and its dialogs share: the sky-blue background and the
// row of command buttons over the page's list.
namespace PageLook {

inline QColor Background() { return QColor(135, 206, 235); }

// Fills `w` with the page background.
void PaintBackground(QWidget* w);

// A control that tests and automation find by `objectName`, named for a
// screen reader.
template <class W>
W* Named(W* widget, const char* objectName, const QString& accessibleName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setAccessibleName(accessibleName);
    return widget;
}

// A command button that tests and automation find by `name`.
QPushButton* Button(const QString& text, const char* name, QWidget* parent);

// A field's caption, tied to it so that a screen reader names the field.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent);

// A moment picker showing "yyyy-MM-dd HH:mm:ss", with a calendar.
QDateTimeEdit* TimePicker(const char* name, const QString& label, const QDateTime& at, QWidget* parent);

// The buttons in a row, pushed to the left (or, for a dialog's closing
// buttons, to the right).
QHBoxLayout* ButtonRow(const QList<QPushButton*>& buttons, Qt::AlignmentFlag side = Qt::AlignLeft);

// A dialog's closing buttons to the right: "确定" (`*ok`, the default
// button: the dialog decides what it does) and "取消", which rejects it.
QHBoxLayout* OkCancel(QDialog* dialog, QPushButton** ok);

// The list pages' one layout: the buttons in a row over `body`, which takes
// the rest of the page, 8 from its edges.
QBoxLayout* ButtonsOver(QWidget* page, const QList<QPushButton*>& buttons, QWidget* body);
QBoxLayout* ButtonsOver(QWidget* page, const QList<QPushButton*>& buttons, QLayout* body);

} // namespace PageLook
