#pragma once
#include "ReferenceStore.h"

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// Page "图书分类": the category tree with "添加", "修改", "删除", "清空".
class CDlgBaseBkCls : public QWidget {
    Q_OBJECT
public:
    explicit CDlgBaseBkCls(QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return m_tree; }
    void Add();
    void Modify();
    void Delete();
    void Clear();

private:
    void Load();
    BookCls& Record(const QTreeWidgetItem* item);

    QTreeWidget* m_tree = nullptr;
    // the loaded categories and those added since; items hold their index
    QList<BookCls> m_records;
};
