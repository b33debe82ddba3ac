/*
 * Gathers the reference data pages in one tabbed dialog and opens it at a requested tab.
 */
#include "CDlgBaseParam.h"
#include "CDlgBaseBkCls.h"
#include "CDlgBaseOthers.h"
#include "CDlgBasePublisher.h"
#include "CDlgBaseShuJia.h"
#include "RefScreenSupport.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

CDlgBaseParam::CDlgBaseParam(int page, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgBaseParam"));
    setWindowTitle(QStringLiteral("基本参数设置"));
    PageLook::PaintBackground(this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    // Pages are created without a parent because addTab() makes them children of the tab widget.
    m_tabs->addTab(new CDlgBaseBkCls, QStringLiteral("图书分类"));
    m_tabs->addTab(new CDlgBaseShuJia, QStringLiteral("书架管理"));
    m_tabs->addTab(new CDlgBasePublisher, QStringLiteral("出版单位"));
    m_tabs->addTab(new CDlgBaseOthers, QStringLiteral("其他信息"));
    // Has to follow the addTab() calls, since count() is the upper bound: 2 opens the publisher
    // page, while -1 or 4 falls back to tab 0.
    m_tabs->setCurrentIndex(page >= 0 && page < m_tabs->count() ? page : 0);
    auto* quit = PageLook::Button(QStringLiteral("退出"), "btnQuit", this);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(PageLook::ButtonRow({quit}, Qt::AlignRight));
    resize(760, 560);
}
