#pragma once
#include "widgets/CPickerBase.h"

#include <QFrame>

class CCstmComboBox;
class QPushButton;

// The category list: a borderless floating window around one tree. It takes
// the keyboard while shown and closes when it loses the activation.
class CPopupDlgCtrl : public QFrame {
    Q_OBJECT
public:
    explicit CPopupDlgCtrl(CCstmComboBox* picker);

    QTreeWidget* Tree() const { return m_tree; }
    // Set by a press in the tree, used up by the choice it leads to.
    bool ClickedMark() const { return m_clicked; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void OnSelectionChanged(QTreeWidgetItem* current);

    CCstmComboBox* m_picker;
    QTreeWidget* m_tree;
    QPushButton* m_ok;  // "×", kept hidden
    bool m_clicked = false;
};

// The category picker's text field; behaves as the member picker's.
class CCstmEditCombo : public CMyEdit {
    Q_OBJECT
public:
    using CMyEdit::CMyEdit;
};

// The category picker: an editable field over a floating category tree that
// opens when the operator types or clicks the picker. Only a click on a
// category below the top level chooses it.
class CCstmComboBox : public CFieldPicker {
    Q_OBJECT
public:
    explicit CCstmComboBox(QWidget* parent = nullptr);
    ~CCstmComboBox() override;

    // Creates the list, hidden; false when it already exists.
    bool CreatePopup();
    CPopupDlgCtrl* Popup() const { return m_list; }
    QTreeWidget* Tree() const { return m_list ? m_list->Tree() : nullptr; }
    CCstmEditCombo* Edit() const { return m_edit; }

    // The page stores its record in the item next (SetItemRecord). None
    // before CreatePopup.
    QTreeWidgetItem* AddTreeItem(QTreeWidgetItem* parent, const QString& text);
    static QTreeWidgetItem* FindTreeItemById(QTreeWidgetItem* first, int id)
    {
        return ::FindTreeItemById(first, id);
    }

    QString GetText() const { return m_text; }  // the remembered text, not the live one

    bool IsPopupShown() const override;
    bool IsTyping() const { return m_typing; }

    // Notifies PickerCode::SelChange on every change of the tree's selection
    // while shown.
    void HandleNotify(int code) override;
    void hidePopup() override;

    int listWidth = 0;
    int listHeight = 150;

protected:
    void OnFieldKey(QKeyEvent* e) override;

private:
    void OpenList();

    CCstmEditCombo* m_edit = nullptr;
    CPopupDlgCtrl* m_list = nullptr;
    bool m_typing = true;
};
