#pragma once
#include "widgets/CPickerBase.h"

#include <QTreeWidget>

class CComboBoxTree;

// The shelf tree: a floating tree under the shelf picker. The item under the
// pointer is selected as the pointer moves; a press on an item (not on its
// expand button) or Enter picks the item and closes the tree.
class CMyTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CMyTreeCtrl(CComboBoxTree* picker);

    // The item last picked by a press, Enter or the picker's arrow keys; none
    // until then, and kept from one opening to the next.
    QTreeWidgetItem* PickedItem() const { return m_picked; }
    void SetPickedItem(QTreeWidgetItem* item) { m_picked = item; }

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void PickAndClose(QTreeWidgetItem* item);
    bool OverPicker(const QPoint& global) const;

    CComboBoxTree* m_picker;
    QTreeWidgetItem* m_picked = nullptr;
};

// The shelf picker: a field that shows the chosen shelf's name; a click opens
// or closes the shelf tree, and the arrow keys step through the shelves once
// one has been picked.
class CComboBoxTree : public CPickerBase {
    Q_OBJECT
public:
    explicit CComboBoxTree(QWidget* parent = nullptr);
    ~CComboBoxTree() override;

    // Creates the tree, hidden; width <= 0 means the picker's own width.
    void CreateTree(int width, int height);
    CMyTreeCtrl* Tree() const { return m_tree; }
    int TreeWidth() const { return m_treeWidth; }
    int TreeHeight() const { return m_treeHeight; }

    // The page stores its record in the item next (SetItemRecord). None
    // before CreateTree.
    QTreeWidgetItem* AddTreeItem(QTreeWidgetItem* parent, const QString& text);
    static QTreeWidgetItem* FindTreeItemById(QTreeWidgetItem* first, int id)
    {
        return ::FindTreeItemById(first, id);
    }

    void SetText(const QString& text);
    QString GetText() const { return m_text; }

    void ShowTree();
    void HideTree();
    bool IsTreeShown() const;

    // Tells the page which shelf was picked (the item's record, null when it
    // holds none), then gives the keyboard to the picker.
    void Choose();

signals:
    // "Shelf chosen". Delivered at once: the page sets the text and
    // chosenRecord before the picker takes the focus back.
    void shelfChosen(void* record);

public:
    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Step(bool forward);

    CMyTreeCtrl* m_tree = nullptr;
    int m_treeWidth = 0;
    int m_treeHeight = 100;
    QString m_text;
};
