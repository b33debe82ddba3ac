/*
 * Adapts the shared tree page to shelves, with the same set of members as the category variant so
 * that one template serves both. ShelfTree holds no state; it forwards storage to ReferenceStore
 * and decisions to ReferenceRules. The page class adds Q_OBJECT, which Qt does not support in a
 * template, and inherits the constructors.
 */
#pragma once
#include "RefTreePage.h"

// What the shelf page does its own way.
struct ShelfTree {
    using Record = ShuJia;
    static constexpr const char* kPage = "CDlgBaseShuJia";
    static constexpr const char* kTree = "shelves";
    static QString TreeName() { return QStringLiteral("书架"); }
    static constexpr auto kAdd = ReferenceRules::Write::AddShelf;
    static constexpr auto kModify = ReferenceRules::Write::ModifyShelf;
    static constexpr auto kDelete = ReferenceRules::Write::DeleteShelf;
    static constexpr auto kClear = ReferenceRules::Write::ClearShelves;

    static DbStatus Load(ReferenceStore& store, QList<ShuJia>& out) { return store.LoadShuJiaList(out); }
    static DbStatus Insert(ReferenceStore& store, ShuJia& shelf) { return store.AddShuJia(shelf); }
    static DbStatus Update(ReferenceStore& store, const ShuJia& shelf) { return store.UpdateShuJia(shelf); }
    static DbStatus Remove(ReferenceStore& store, const ShuJia* shelf) { return store.DeleteShuJia(shelf); }

    static ReferenceRules::AddPlace Place(bool anySelected, bool treeEmpty)
    {
        return ReferenceRules::PlaceNewShelf(anySelected, treeEmpty);
    }
    // The shelf rule does not ask whether the first top-level entry is selected. The unnamed
    // parameter stays so that the signature matches the category variant.
    static Notice CheckModify(bool anySelected, bool) { return ReferenceRules::CheckModifyShelf(anySelected); }
    // The rule needs only whether a shelf is selected, so a null pointer becomes false.
    static Notice CheckDelete(const ShuJia* selected) { return ReferenceRules::CheckDeleteShelf(selected != nullptr); }
    static Notice ConfirmDelete(const QString& name) { return ReferenceRules::ConfirmDeleteShelf(name); }
    static Notice ConfirmClear() { return ReferenceRules::ConfirmClearShelves(); }

    static std::optional<ShuJia> Edit(const ShuJia& shelf, const QString& parentName, QWidget* parent);
    // name and description change
    static ShuJia Changed(ShuJia stored, const ShuJia& typed);
};

// Page "书架管理": the shelf tree with "添加", "修改", "删除", "清空".
class CDlgBaseShuJia : public RefTreePage<ShelfTree> {
    Q_OBJECT
public:
    using RefTreePage::RefTreePage;
};
