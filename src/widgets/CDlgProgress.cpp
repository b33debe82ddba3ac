/*
 * Shows the progress of an import in a modal window that Notify drives. The button, Escape and the
 * close box all end in one StopRequested signal, so the operator can ask for a stop, while the
 * closing notice is what ends the dialog.
 */
#include "CDlgProgress.h"

#include "PageLook.h"

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDlgProgress::CDlgProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgProgress"));
    setWindowTitle(QStringLiteral("导入"));
    setModal(true);
    m_bar = PageLook::Named(new QProgressBar(this), "progress", QStringLiteral("导入进度"));
    m_bar->setRange(0, 0);  // busy until the rows are counted
    m_button = PageLook::Button(QStringLiteral("确定"), "btnStop", this);
    connect(m_button, &QPushButton::clicked, this, &CDlgProgress::StopRequested);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addLayout(PageLook::ButtonRow({m_button}, Qt::AlignRight));
    resize(360, 90);
}

void CDlgProgress::Notify(int first, int second)
{
    // (0, 200) gives the bar 200 steps, then (57, 0) moves it to 57.
    if (second > 0) {
        m_bar->setRange(first, second);
        m_bar->setValue(first);
        m_button->setText(QStringLiteral("停止"));
    } else if (second == 0) {
        m_bar->setValue(first);
    } else {
        // Set before accept(), so that a reject() during closing asks for no stop.
        m_closing = true;
        QDialog::accept();
    }
}

void CDlgProgress::reject()
{
    if (m_closing)
        QDialog::reject();
    else
        emit StopRequested();
}
