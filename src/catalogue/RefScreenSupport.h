#pragma once
#include "ReferenceRules.h"

#include "widgets/CFilterBarGridCtrl.h"

#include <QColor>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPalette>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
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

// The edit dialogs' one layout: the form above, the default button and
// "取消" (which rejects) at the lower right. Returns the default button.
inline QPushButton* FormDialog(QDialog* dlg, QFormLayout* form, const QString& okText, const char* okName, int width)
{
    auto* ok = Button(okText, okName, dlg);
    ok->setDefault(true);
    auto* cancel = Button(QStringLiteral("取消"), "btnCancel", dlg);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(dlg);
    layout->addLayout(form);
    layout->addLayout(buttons);
    dlg->resize(width, 0);
    return ok;
}

// The category and shelf pages' one layout: the tree filling the page and
// "添加", "修改", "删除", "清空" beside it, wired to the page's slots; a
// double click edits.
template <class Page>
QTreeWidget* BuildTreePage(Page* page, const char* treeName, const QString& accessibleName)
{
    page->setObjectName(QString::fromLatin1(Page::staticMetaObject.className()));
    PaintBackground(page);
    auto* tree = new QTreeWidget(page);
    tree->setObjectName(QString::fromLatin1(treeName));
    tree->setAccessibleName(accessibleName);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setExpandsOnDoubleClick(false);
    auto* add = Button(QStringLiteral("添加"), "btnAdd", page);
    auto* modify = Button(QStringLiteral("修改"), "btnModify", page);
    auto* remove = Button(QStringLiteral("删除"), "btnDelete", page);
    auto* clear = Button(QStringLiteral("清空"), "btnClear", page);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, modify, remove, clear})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(tree, 1);
    layout->addLayout(buttons);

    QObject::connect(add, &QPushButton::clicked, page, &Page::Add);
    QObject::connect(modify, &QPushButton::clicked, page, &Page::Modify);
    QObject::connect(remove, &QPushButton::clicked, page, &Page::Delete);
    QObject::connect(clear, &QPushButton::clicked, page, &Page::Clear);
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, page, &Page::Modify);
    return tree;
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
