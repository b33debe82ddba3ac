#pragma once
#include "CModulePage.h"

class CFilterBarGridCtrl;
class CXMLWnd;

// The classroom page: an empty list with its columns and a tool strip whose
// buttons do nothing yet.
class CDlgClsRoomManage : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgClsRoomManage(QWidget* parent = nullptr);
    CFilterBarGridCtrl* Grid() const { return m_grid; }
    CXMLWnd* Tools() const { return m_tools; }

private:
    CFilterBarGridCtrl* m_grid = nullptr;
    CXMLWnd* m_tools = nullptr;
};
