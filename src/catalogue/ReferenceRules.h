#pragma once
#include "ReferenceStore.h"

#include "common/Notice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One item of a category or shelf tree: the index of its record in the
// loaded list, and its children in order.
struct RefTreeNode {
    int index = -1;
    QList<RefTreeNode> children;
};

// One column of a reference grid.
struct RefGridColumn {
    QString title;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The decisions of the reference-data pages and their edit dialogs: how the
// trees are built, what is refused, what is asked and what the operator is
// told after each write. Notices with an empty title are boxes without one.
class ReferenceRules {
public:
    // --- trees ----------------------------------------------------------
    // Records in table order. parentId 0 starts a top-level item; any other
    // record goes under the first item, depth first from the first top-level
    // item, whose record has that id. A record whose parent is not (yet) in
    // the tree is left out, so a child stored before its parent is not shown.
    static QList<RefTreeNode> BuildTree(const QList<BookCls>& list);
    static QList<RefTreeNode> BuildTree(const QList<ShuJia>& list);

    // Where "添加" puts a new category or shelf.
    enum class AddUnder { Selected, FirstTopLevel, TopLevel };
    struct AddPlace {
        AddUnder under = AddUnder::TopLevel;
        Notice refusal;  // not empty: nothing is added
    };
    // Under the selected category, else under the first top-level one; an
    // empty tree means the root is missing.
    static AddPlace PlaceNewCategory(bool anySelected, bool treeEmpty);
    // Under the selected shelf, else under the first top-level one; in an
    // empty tree the new shelf is a top-level one.
    static AddPlace PlaceNewShelf(bool anySelected, bool treeEmpty);

    // --- refusals before a dialog or a question ---------------------------
    static Notice CheckModifyCategory(bool anySelected, bool isFirstTopLevel);
    static Notice CheckDeleteCategory(const BookCls* selected);
    static Notice CheckModifyShelf(bool anySelected);
    static Notice CheckDeleteShelf(bool anySelected);
    static Notice CheckModifyPublisher(bool anySelected);
    static Notice CheckDeletePublisher(bool anySelected);
    static Notice CheckModifyVariant(bool anySelected);
    static Notice CheckDeleteVariant(bool anySelected);

    // --- questions (Yes goes on) ------------------------------------------
    static Notice ConfirmDeleteCategory(const QString& name);
    static Notice ConfirmClearCategories();
    static Notice ConfirmDeleteShelf(const QString& name);
    static Notice ConfirmClearShelves();
    static Notice ConfirmDeletePublisher(const QString& name);
    static Notice ConfirmDeleteVariant(const QString& name);

    // --- what a write's status tells the operator (empty: nothing) --------
    enum class Write {
        AddCategory,
        ModifyCategory,
        DeleteCategory,
        ClearCategories,
        AddShelf,
        ModifyShelf,
        DeleteShelf,
        ClearShelves,
        AddPublisher,
        ModifyPublisher,
        DeletePublisher,
        AddVariant,
        ModifyVariant,
        DeleteVariant,
    };
    static Notice AfterWrite(Write write, const DbStatus& status);
    // A list that could not be loaded: the load's reason.
    static Notice AfterLoad(const DbStatus& status);

    // --- CDlgBookClsModify ------------------------------------------------
    static QString CategoryDialogTitle(const BookCls& cls);
    // "保存" at opening.
    static bool CategorySaveEnabledAtOpening(const QString& heldName) { return !heldName.isEmpty(); }
    // After an edit of the name: it differs from the name the dialog holds.
    static bool SaveEnabledAfterTextEdit(const QString& typed, const QString& held) { return typed != held; }
    // After an edit of a fee: the typed value differs from the held one
    // (text that is no number differs from every value).
    static bool SaveEnabledAfterFeeEdit(const QString& typed, double held);
    // A fee as the field shows it, and the value of a typed one (none when
    // the text is no number).
    static QString FeeText(double fee);
    static std::optional<double> ParseFee(const QString& text);
    static Notice FeeNotANumber();
    struct NameCheck {
        QString name;    // trimmed
        Notice refusal;  // not empty: the dialog stays open
    };
    static NameCheck CheckCategoryName(const QString& typed);

    // --- CDlgShuJiaModify -------------------------------------------------
    static QString ShelfDialogTitle(const ShuJia& shelf);
    static bool ShelfSaveEnabledAtOpening() { return false; }

    // --- publishers -------------------------------------------------------
    static QString PublisherDialogTitle(const Publisher& pub);
    static QList<RefGridColumn> PublisherColumns();
    static QStringList PublisherRow(const Publisher& pub);
    // The record a modification stores: the typed texts, the pinyin of the new name.
    static Publisher ModifiedPublisher(const Publisher& old, const QString& name, const QString& isbnPrefix,
                                       const QString& city);

    // --- the six other lists ----------------------------------------------
    // "新增"/"修改" followed by the list's word.
    static QString VariantDialogTitle(int list, bool adding);
    static QString VariantNameLabel(int list);
    static QString VariantListName(int list);
    static RefGridColumn VariantColumn(int list);
};
