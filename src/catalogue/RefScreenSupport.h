#pragma once
#include "ReferenceRules.h"

#include "widgets/CFilterBarGridCtrl.h"

#include <QColor>
#include <QItemSelectionModel>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

// What the reference-data pages and their dialogs share on screen.
namespace RefScreen {

inline void PaintBackground(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(135, 206, 235));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

inline QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Tree items hold the index of their record in the page's list.
inline int RecordIndex(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toInt(); }

inline QTreeWidgetItem* NewItem(const QString& name, int index)
{
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, Qt::UserRole, index);
    return item;
}

template <class Record>
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const QList<Record>& records, const QList<RefTreeNode>& nodes)
{
    for (const RefTreeNode& node : nodes) {
        QTreeWidgetItem* item = NewItem(records[node.index].name, node.index);
        if (parent)
            parent->addChild(item);
        else
            tree->addTopLevelItem(item);
        AddNodes(item, tree, records, node.children);
    }
}

// The tree as the rules build it, its first top-level item expanded.
template <class Record>
void FillTree(QTreeWidget* tree, const QList<Record>& records)
{
    tree->clear();
    AddNodes<Record>(nullptr, tree, records, ReferenceRules::BuildTree(records));
    if (QTreeWidgetItem* first = tree->topLevelItem(0))
        first->setExpanded(true);
}

// The selected item, or null.
inline QTreeWidgetItem* SelectedItem(const QTreeWidget* tree)
{
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The selected row in the order of adding, or -1.
inline int SelectedRow(const CFilterBarGridCtrl* grid)
{
    const int row = grid->CurrentRow();
    return row >= 0 && grid->selectionModel()->hasSelection() ? row : -1;
}

} // namespace RefScreen
