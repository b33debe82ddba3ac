/*
 * Stateless decisions and display texts for maintaining the catalogue's reference data:
 * categories, shelves, publishers and the numbered lists. Records loaded by ReferenceStore become
 * index trees here, and a DbStatus from a load or write becomes the Notice shown to the operator.
 * The checks and the place for a new item come before a dialog or question, where an empty Notice
 * lets the caller go on; AfterWrite follows once the store has answered. Nothing here touches the
 * database or keeps anything between calls.
 */
#include "ReferenceRules.h"

#include "common/PinyinInitials.h"

#include <array>
#include <cmath>

namespace {

// Pre-order search: an item, then its children, then its next sibling.
RefTreeNode* FindById(QList<RefTreeNode>& nodes, const QList<int>& ids, int id)
{
    // Nodes carry no id, so it is read through node.index. The result points into the list itself
    // and holds only until that list changes; Build uses it at once and does not keep it.
    for (RefTreeNode& node : nodes) {
        if (ids[node.index] == id)
            return &node;
        if (RefTreeNode* found = FindById(node.children, ids, id))
            return found;
    }
    return nullptr;
}

// Places the records in one pass over two lists of equal length. With ids 1, 2, 3 and parents 0,
// 1, 2 the result is a chain of three levels; with parents 0, 3, 1 record 2 finds no 3 yet and is
// dropped, while 3 still goes under 1. A record naming itself as parent is dropped the same way,
// so no cycle can form.
QList<RefTreeNode> Build(const QList<int>& ids, const QList<int>& parents)
{
    QList<RefTreeNode> top;
    for (int i = 0; i < ids.size(); ++i) {
        if (parents[i] == 0) {
            top.append(RefTreeNode{i, {}});
            continue;
        }
        if (RefTreeNode* parent = FindById(top, ids, parents[i]))
            parent->children.append(RefTreeNode{i, {}});
    }
    return top;
}

Notice Note(const char* text, const char* title = Notice::kTitle)
{
    return Notice::Note(QString::fromUtf8(text), QString::fromUtf8(title));
}

Notice Refused(const char* text, const char* title = Notice::kTitle)
{
    return Notice::Refusal(QString::fromUtf8(text), QString::fromUtf8(title));
}

// Takes a finished QString because a record's name may already be inserted; it yields the same
// kind of Notice as Note does.
Notice Question(const QString& text, const char* title = Notice::kTitle)
{
    return Notice::Note(text, QString::fromUtf8(title));
}

struct ListTexts {
    const char* word;   // list name and dialog title word
    const char* label;  // the name field's label in CDlgVarEdit
    const char* column; // the grid's column title
};

// The row is the list number, in the same order as kListNames in ReferenceStore.cpp, so a
// reordering has to be done in both. Too few rows would still compile and leave null texts.
constexpr std::array<ListTexts, ReferenceStore::kListCount> kLists{{
    {"馆藏类型", "馆藏类型名称:", "类型名称"},
    {"出版周期", "出版周期名称", "周期名称"},
    {"书刊语言", "书刊语言名称:", "语言名称"},
    {"附件类型", "附件类型名称:", "附件类型"},
    {"载体形态", "载体形态名称:", "载体形态"},
    {"出版版次", "出版版次", "版次描述"},
}};

// Null for a number outside the table; the Variant functions below turn that into empty text
// instead of reading past the end.
const ListTexts* List(int list)
{
    return list >= 0 && list < int(kLists.size()) ? &kLists[list] : nullptr;
}

} // namespace

QList<RefTreeNode> ReferenceRules::BuildTree(const QList<BookCls>& list)
{
    QList<int> ids, parents;
    // Both lists grow in step, so a node's index is also the record's position in the caller's
    // list. The tree is stale once that list is reordered or reloaded.
    for (const BookCls& c : list) {
        ids << c.id;
        parents << c.parentId;
    }
    return Build(ids, parents);
}

QList<RefTreeNode> ReferenceRules::BuildTree(const QList<ShuJia>& list)
{
    QList<int> ids, parents;
    for (const ShuJia& s : list) {
        ids << s.id;
        parents << s.parentId;
    }
    return Build(ids, parents);
}

ReferenceRules::AddPlace ReferenceRules::PlaceNewCategory(bool anySelected, bool treeEmpty)
{
    // ReferenceStore::LoadBookClsList puts a root into an empty table, so an empty tree is treated
    // as a database error and not as a place for a first category.
    if (treeEmpty)
        return {AddUnder::TopLevel, Refused("数据库出错，请关闭程序再尝试该操作")};
    return {anySelected ? AddUnder::Selected : AddUnder::FirstTopLevel, {}};
}

ReferenceRules::AddPlace ReferenceRules::PlaceNewShelf(bool anySelected, bool treeEmpty)
{
    // LoadShuJiaList adds no root, so an empty tree is a normal start here.
    if (treeEmpty)
        return {AddUnder::TopLevel, {}};
    return {anySelected ? AddUnder::Selected : AddUnder::FirstTopLevel, {}};
}

Notice ReferenceRules::CheckModifyCategory(bool anySelected, bool isFirstTopLevel)
{
    if (!anySelected)
        return Refused("请先选中要修改的分类");
    // The root is recognised by its position here, while CheckDeleteCategory goes by id 1.
    if (isFirstTopLevel)
        return Refused(" '所有分类'  不可更改", "错误");
    return {};
}

Notice ReferenceRules::CheckDeleteCategory(const BookCls* selected)
{
    if (!selected)
        return Refused("请先选中要删除的分类");
    // Id 1 is the root that LoadBookClsList inserts and that DeleteBookCls spares when it clears
    // the table. The null test has to come first.
    if (selected->id == 1)
        return Refused("【所有分类】这个根不能删除");
    return {};
}

Notice ReferenceRules::CheckModifyShelf(bool anySelected)
{
    return anySelected ? Notice{} : Refused("请先选中要修改的书架");
}

Notice ReferenceRules::CheckDeleteShelf(bool anySelected)
{
    return anySelected ? Notice{} : Refused("请先选中要删除的书架");
}

Notice ReferenceRules::CheckModifyPublisher(bool anySelected)
{
    return anySelected ? Notice{} : Refused("请先选中要修改的出版社");
}

Notice ReferenceRules::CheckDeletePublisher(bool anySelected)
{
    return anySelected ? Notice{} : Refused("请先选中要删除的出版社");
}

Notice ReferenceRules::CheckModifyVariant(bool anySelected)
{
    return anySelected ? Notice{} : Refused("请先选中要修改的行吧！", "主人，俺不知道修改谁啊");
}

Notice ReferenceRules::CheckDeleteVariant(bool anySelected)
{
    return anySelected ? Notice{} : Refused("请先选中要删除的行吧！", "主人，俺不知道干掉谁啊");
}

Notice ReferenceRules::ConfirmDeleteCategory(const QString& name)
{
    return Question(QStringLiteral("确认要删除'%1'这个分类么").arg(name));
}

Notice ReferenceRules::ConfirmClearCategories()
{
    return Question(QStringLiteral("是否真的要删除所有的图书分类？"));
}

Notice ReferenceRules::ConfirmDeleteShelf(const QString& name)
{
    return Question(QStringLiteral("确认要删除'%1'这个书架么").arg(name));
}

Notice ReferenceRules::ConfirmClearShelves()
{
    return Question(QStringLiteral("正式启用后的系统删除所有书架是很危险的操作\r\n可能会因此造成系统崩溃等不良后果\r\n是否真的要删除所有书架"));
}

Notice ReferenceRules::ConfirmDeletePublisher(const QString& name)
{
    return Question(QStringLiteral("是否真的要删除'%1'这个出版社信息，删除后将无法恢复").arg(name), "提醒");
}

Notice ReferenceRules::ConfirmDeleteVariant(const QString& name)
{
    return Question(QStringLiteral("主人，你确定要干掉'%1',且不后悔吗？").arg(name), "");
}

Notice ReferenceRules::AfterWrite(Write write, const DbStatus& status)
{
    const bool ok = status.Ok();
    // Shows the status's own reason. The two clear cases bypass it with a fixed text, so the
    // database's reason does not reach the operator there.
    const auto failed = [&status](const char* title) {
        return Notice::Failure(status.reason, QString::fromUtf8(title));
    };
    switch (write) {
    case Write::AddCategory:
        return ok ? Notice{} : Notice::Failure(QStringLiteral("添加分类失败：") + status.reason, QStringLiteral("失败"));
    case Write::ModifyCategory:
        return ok ? Notice{} : failed("");
    case Write::DeleteCategory:
        return ok ? Note("恭喜你删除成功！") : failed("删除图书分类出错");
    case Write::ClearCategories:
        return ok ? Note("删除所有分类成功", "") : Notice::Failure(QStringLiteral("删除所有分类失败"), QString());
    case Write::AddShelf:
    case Write::ModifyShelf:
        return ok ? Notice{} : failed("");
    case Write::DeleteShelf:
        return ok ? Note("删除成功") : failed("删除书架出错");
    case Write::ClearShelves:
        return ok ? Note("删除所有书架成功") : Notice::Failure(QStringLiteral("删除所有书架失败"), QStringLiteral("提示"));
    case Write::AddPublisher:
    case Write::ModifyPublisher:
    case Write::DeletePublisher:
    case Write::AddVariant:
        return ok ? Notice{} : failed("");
    case Write::ModifyVariant:
        return ok ? Note("恭喜你，修改成功！") : failed("修改粗错了哦");
    case Write::DeleteVariant:
        return ok ? Note("恭喜你，删除成功！") : failed("干掉过程粗错了 ");
    }
    // Reached only by a value outside the enum, as each case above returns. With no default label,
    // compilers can warn when a new Write has no case.
    return {};
}

Notice ReferenceRules::AfterLoad(const DbStatus& status)
{
    return status.Ok() ? Notice{} : Notice::Failure(status.reason, QString::fromUtf8(Notice::kTitle));
}

// An id of 0 marks a record that is not stored yet; the store's add methods set the id after the
// insert.
QString ReferenceRules::CategoryDialogTitle(const BookCls& cls)
{
    return cls.id == 0 ? QStringLiteral("添加分类") : QStringLiteral("修改分类");
}

// Compares numbers, not texts: with 0.5 held, typing 0.50 leaves saving off and 0.6 turns it on.
// The comparison is exact, so a held value that FeeText had to round counts as changed once its
// own text is parsed.
bool ReferenceRules::SaveEnabledAfterFeeEdit(const QString& typed, double held)
{
    const std::optional<double> value = ParseFee(typed);
    return !value || *value != held;
}

// Fifteen significant digits keep binary rounding noise out of the field: 0.1 + 0.2 shows as 0.3.
// Trailing zeros go too, so 2.50 shows as 2.5.
QString ReferenceRules::FeeText(double fee)
{
    return QString::number(fee, 'g', 15);
}

std::optional<double> ReferenceRules::ParseFee(const QString& text)
{
    bool ok = false;
    // The conversion uses the C locale whatever the system setting: 1.5 is a number, while 1,5 and
    // empty text are not.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))  // "inf" and "nan" convert, but are no fee
        return std::nullopt;
    return value;
}

Notice ReferenceRules::FeeNotANumber()
{
    return Refused("请输入一个数字。");
}

ReferenceRules::NameCheck ReferenceRules::CheckCategoryName(const QString& typed)
{
    // A name of blanks alone trims to nothing and is refused.
    NameCheck check{typed.trimmed(), {}};
    if (check.name.isEmpty())
        check.refusal = Refused("分类名称不能为空");
    return check;
}

QString ReferenceRules::ShelfDialogTitle(const ShuJia& shelf)
{
    return shelf.id == 0 ? QStringLiteral("添加书架") : QStringLiteral("修改书架");
}

QString ReferenceRules::PublisherDialogTitle(const Publisher& pub)
{
    return pub.id == 0 ? QStringLiteral("添加出版社") : QStringLiteral("修改出版社信息");
}

QList<RefGridColumn> ReferenceRules::PublisherColumns()
{
    return {
        {QStringLiteral("编号"), 60, Qt::AlignCenter},
        {QStringLiteral("名称"), 150, Qt::AlignLeft},
        {QStringLiteral("拼音码"), 80, Qt::AlignLeft},
        {QStringLiteral("出版社代码"), 80, Qt::AlignRight},
        {QStringLiteral("城市"), 50, Qt::AlignLeft},
    };
}

QStringList ReferenceRules::PublisherRow(const Publisher& pub)
{
    // The cells follow the order of PublisherColumns, so a change to one needs the same change in
    // the other.
    return {QString::number(pub.id), pub.name, pub.pinyin, pub.isbnPrefix, pub.city};
}

Publisher ReferenceRules::ModifiedPublisher(const Publisher& old, const QString& name, const QString& isbnPrefix,
                                            const QString& city)
{
    // Starting from the old record keeps the id, by which UpdatePublisher finds the row. That
    // method writes the pinyin as given, so it has to be rebuilt here from the new name.
    Publisher pub = old;
    pub.name = name;
    pub.pinyin = PinyinInitials(name);
    pub.isbnPrefix = isbnPrefix;
    pub.city = city;
    return pub;
}

QString ReferenceRules::VariantDialogTitle(int list, bool adding)
{
    // An unknown list leaves just the verb, as VariantListName is then empty.
    return (adding ? QStringLiteral("新增") : QStringLiteral("修改")) + VariantListName(list);
}

QString ReferenceRules::VariantNameLabel(int list)
{
    const ListTexts* texts = List(list);
    return texts ? QString::fromUtf8(texts->label) : QString();
}

QString ReferenceRules::VariantListName(int list)
{
    const ListTexts* texts = List(list);
    return texts ? QString::fromUtf8(texts->word) : QString();
}

RefGridColumn ReferenceRules::VariantColumn(int list)
{
    const ListTexts* texts = List(list);
    return {texts ? QString::fromUtf8(texts->column) : QString(), 150, Qt::AlignLeft};
}
