#pragma once
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

// What the three pickers share: the notification codes their pages receive,
// the item roles that carry the page's records, and the tree helpers.

// The codes of a combo box's notifications. Pages switch on these numbers, so
// they stay as data rather than one signal per event.
namespace PickerCode {
enum : int {
    SelChange = 1,     // selection changed
    KillFocus = 4,     // the text field lost the keyboard focus
    EditChange = 5,    // the operator changed the text
    DropDown = 7,      // the list opened (or was filtered again)
    CloseUp = 8,       // the list is to close
    SelEndOk = 9,      // a row was accepted
    SelEndCancel = 10, // the choice was abandoned
};
}

// Message number of "shelf chosen" as older pages knew it.
inline constexpr int kShelfChosenMessage = 0x466;

// Item data roles. The page owns every record; pickers only point at them.
inline constexpr int kRecordRole = Qt::UserRole + 0x100;   // void*
inline constexpr int kRecordIdRole = Qt::UserRole + 0x101; // int, the record's id

inline void* ItemRecord(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kRecordRole).value<void*>() : nullptr;
}

// Stores the page's record in a tree item together with its id, which
// FindTreeItemById compares (a category's or shelf's number).
inline void SetItemRecord(QTreeWidgetItem* item, void* record, int id)
{
    item->setData(0, kRecordRole, QVariant::fromValue(record));
    item->setData(0, kRecordIdRole, id);
}

// Appends `text` as the last child of `parent`, or at the top level of `tree`.
inline QTreeWidgetItem* AppendTreeItem(QTreeWidget* tree, QTreeWidgetItem* parent,
                                       const QString& text)
{
    if (!tree)
        return nullptr;
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    return item;
}

// Depth first from `first`: the item itself, its children, then its next
// sibling and so on along the siblings. Items without a record never match.
inline QTreeWidgetItem* FindTreeItemById(QTreeWidgetItem* first, int id)
{
    if (!first)
        return nullptr;
    QTreeWidgetItem* parent = first->parent();
    QTreeWidget* tree = first->treeWidget();
    const int count = parent ? parent->childCount() : (tree ? tree->topLevelItemCount() : 1);
    int index = parent ? parent->indexOfChild(first) : (tree ? tree->indexOfTopLevelItem(first) : 0);
    for (; index < count; ++index) {
        QTreeWidgetItem* item = parent ? parent->child(index) : (tree ? tree->topLevelItem(index) : first);
        const QVariant itemId = item->data(0, kRecordIdRole);
        if (itemId.isValid() && itemId.toInt() == id)
            return item;
        if (item->childCount() > 0) {
            if (QTreeWidgetItem* found = FindTreeItemById(item->child(0), id))
                return found;
        }
    }
    return nullptr;
}
