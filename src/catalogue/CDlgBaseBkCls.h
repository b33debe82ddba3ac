/*
 * Adapts the shared tree page to book categories. CategoryTree holds no state: it names the record
 * type, texts and write kinds, and forwards the database calls to ReferenceStore and the decisions
 * to ReferenceRules. The page is an ordinary class derived from the template instance, because Qt
 * does not support Q_OBJECT in a class template.
 */
#pragma once
#include "RefTreePage.h"

// What the category page does its own way.
struct CategoryTree {
    using Record = BookCls;
    static constexpr const char* kPage = "CDlgBaseBkCls";
    static constexpr const char* kTree = "categories";
    static QString TreeName() { return QStringLiteral("图书分类"); }
    static constexpr auto kAdd = ReferenceRules::Write::AddCategory;
    static constexpr auto kModify = ReferenceRules::Write::ModifyCategory;
    static constexpr auto kDelete = ReferenceRules::Write::DeleteCategory;
    static constexpr auto kClear = ReferenceRules::Write::ClearCategories;

    static DbStatus Load(ReferenceStore& store, QList<BookCls>& out) { return store.LoadBookClsList(out); }
    // Unlike Update, this passes the record by non-const reference, so the store is able to write
    // into it.
    static DbStatus Insert(ReferenceStore& store, BookCls& cls) { return store.AddBookCls(cls); }
    static DbStatus Update(ReferenceStore& store, const BookCls& cls) { return store.UpdateBookCls(cls); }
    static DbStatus Remove(ReferenceStore& store, const BookCls* cls) { return store.DeleteBookCls(cls); }

    static ReferenceRules::AddPlace Place(bool anySelected, bool treeEmpty)
    {
        return ReferenceRules::PlaceNewCategory(anySelected, treeEmpty);
    }
    static Notice CheckModify(bool anySelected, bool isFirstTopLevel)
    {
        return ReferenceRules::CheckModifyCategory(anySelected, isFirstTopLevel);
    }
    // The rule receives the record itself, not just whether one is selected as the shelf page
    // does.
    static Notice CheckDelete(const BookCls* selected) { return ReferenceRules::CheckDeleteCategory(selected); }
    static Notice ConfirmDelete(const QString& name) { return ReferenceRules::ConfirmDeleteCategory(name); }
    static Notice ConfirmClear() { return ReferenceRules::ConfirmClearCategories(); }

    static std::optional<BookCls> Edit(const BookCls& cls, const QString& parentName, QWidget* parent);
    // the name and fees change
    static BookCls Changed(BookCls stored, const BookCls& typed);
};

// Page "图书分类": the category tree with "添加", "修改", "删除", "清空".
class CDlgBaseBkCls : public RefTreePage<CategoryTree> {
    Q_OBJECT
public:
    using RefTreePage::RefTreePage;
};
