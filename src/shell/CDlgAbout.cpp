/*
 * Builds the about dialog in its constructor: an icon beside the product line, with a confirm
 * button below. Child widgets get the dialog as parent, so Qt deletes them with it.
 */
#include "CDlgAbout.h"

#include "session/AppState.h"
#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CDlgAbout::CDlgAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgAbout"));
    // One title feeds both the window caption and the product line, so they agree.
    const QString product = Prompt::ProgramTitle();
    setWindowTitle(QStringLiteral("关于%1").arg(product));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    auto* line = new QLabel(QStringLiteral("%1 %2").arg(product, QString::fromLatin1(App::kVersion)), this);
    line->setObjectName(QStringLiteral("productLine"));
    auto* ok = PageLook::Button(QStringLiteral("确定"), "btnOK", this);
    // As the default button it also answers Enter, which closes the dialog through accept.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(line, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(PageLook::ButtonRow({ok}, Qt::AlignRight));
}
