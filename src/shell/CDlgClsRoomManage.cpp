/*
 * Lays out a page with a grid above a tool strip loaded from an XML description; only the columns
 * are set up, and no rows are added.
 */
#include "CDlgClsRoomManage.h"
#include "CXMLWnd.h"

#include "widgets/CFilterBarGridCtrl.h"

#include <QVBoxLayout>

CDlgClsRoomManage::CDlgClsRoomManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgClsRoomManage"));
    m_grid = new CFilterBarGridCtrl(this);
    m_grid->ApplyListDefaults();
    m_grid->setAccessibleName(QStringLiteral("教室管理"));
    // The array order is the column order, since `pos` counts up with it.
    const char* const columns[] = {"自编条码", "图书名称", "总册数", "借出", "售出", "现有", "定价", "所在书架", "书刊分类",
                                   "作者", "ISBN", "出版社", "版次", "出版日期", "语言", "开本", "出版社"};
    int pos = 0;
    for (const char* title : columns)
        m_grid->InsertColumn(pos++, QString::fromUtf8(title), 80);
    m_grid->AdjustLayout();

    m_tools = new CXMLWnd(QStringLiteral("ClsRoomTool.xml"), this);
    m_tools->setFixedHeight(80);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    // The stretch of 1 gives the grid all the spare height, while the strip keeps its fixed 80
    // pixels.
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_tools);
}
