#pragma once
#include <QDialog>

class QTabWidget;

// "基本参数设置": the catalogue's reference data on four pages, "图书分类",
// "书架管理", "出版单位", "其他信息"; opened at one of them.
class CDlgBaseParam : public QDialog {
    Q_OBJECT
public:
    explicit CDlgBaseParam(int page = 0, QWidget* parent = nullptr);
    QTabWidget* Tabs() const { return m_tabs; }

private:
    QTabWidget* m_tabs = nullptr;
};
