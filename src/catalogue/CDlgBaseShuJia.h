#pragma once
#include "ReferenceStore.h"

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// Page "书架管理": the shelf tree with "添加", "修改", "删除", "清空".
class CDlgBaseShuJia : public QWidget {
    Q_OBJECT
public:
    explicit CDlgBaseShuJia(QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return m_tree; }
    void Add();
    void Modify();
    void Delete();
    void Clear();

private:
    void Load();
    ShuJia& Record(const QTreeWidgetItem* item);

    QTreeWidget* m_tree = nullptr;
    QList<ShuJia> m_records;  // items hold their index
};
