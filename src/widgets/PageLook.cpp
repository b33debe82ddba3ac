/*
 * Builds the shared widgets and layouts of the pages and dialogs. Each row of buttons comes from
 * ButtonRow: OkCancel asks for it on the right, while PageColumn puts it on the left over the page
 * for both ButtonsOver overloads. Widgets are owned by the parent they are given, but a row has no
 * owner until the caller installs it in a layout.
 */
#include "widgets/PageLook.h"

#include "common/TextRules.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace PageLook {

void PaintBackground(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Background());
    w->setPalette(pal);
    // A child widget does not paint its own Window colour unless this is on, so the palette change
    // alone would not show.
    w->setAutoFillBackground(true);
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

QDateTimeEdit* TimePicker(const char* name, const QString& label, const QDateTime& at, QWidget* parent)
{
    auto* picker = Named(new QDateTimeEdit(at, parent), name, label);
    picker->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    picker->setCalendarPopup(true);
    return picker;
}

QHBoxLayout* OkCancel(QDialog* dialog, QPushButton** ok)
{
    *ok = Named(new QPushButton(QStringLiteral("确定"), dialog), "btnOk", QStringLiteral("确定"));
    (*ok)->setDefault(true);
    auto* cancel = Named(new QPushButton(QStringLiteral("取消"), dialog), "btnCancel", QStringLiteral("取消"));
    // Only the cancel button is connected here; the caller must connect `*ok`, and `ok` itself
    // must not be null.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return ButtonRow({*ok, cancel}, Qt::AlignRight);
}

QHBoxLayout* ButtonRow(const QList<QPushButton*>& buttons, Qt::AlignmentFlag side)
{
    auto* row = new QHBoxLayout;
    // The stretch takes the spare width, so its place before or after the buttons decides the
    // side.
    if (side == Qt::AlignRight)
        row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    if (side != Qt::AlignRight)
        row->addStretch();
    return row;
}

namespace {

QVBoxLayout* PageColumn(QWidget* page, const QList<QPushButton*>& buttons)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(ButtonRow(buttons));
    return layout;
}

} // namespace

QBoxLayout* ButtonsOver(QWidget* page, const QList<QPushButton*>& buttons, QWidget* body)
{
    QVBoxLayout* layout = PageColumn(page, buttons);
    // The button row has stretch 0, so the body gets all the spare height.
    layout->addWidget(body, 1);
    return layout;
}

QBoxLayout* ButtonsOver(QWidget* page, const QList<QPushButton*>& buttons, QLayout* body)
{
    QVBoxLayout* layout = PageColumn(page, buttons);
    layout->addLayout(body, 1);
    return layout;
}

} // namespace PageLook
