/*
 * Runs the static functions of ReferenceRules on hand-made records and compares the texts, titles,
 * flags and trees they return, with no database involved. The table-driven tests come in pairs: a
 * slot ending in _data adds rows, and QtTest calls the slot of the same name without that ending
 * once per row, which reads its columns back by name with QFETCH. Column names and types must
 * therefore agree between the two. Shape and Rows turn trees and tables into short strings, so
 * that a whole tree is compared at once. No state passes from one test to the next.
 */
#include "catalogue/ReferenceRules.h"

#include <QTest>

// addColumn and QFETCH handle values by meta type, so the two types used as columns are declared
// here. The macro has to stand at global scope.
Q_DECLARE_METATYPE(ReferenceRules::Write)
Q_DECLARE_METATYPE(ReferenceRules::AddUnder)

namespace {

using Rules = ReferenceRules;

// "1(2(4) 3) 5": ids of the shown records, children in brackets.
QString Shape(const QList<RefTreeNode>& nodes, const QList<int>& ids)
{
    QStringList parts;
    for (const RefTreeNode& n : nodes) {
        // A node holds a position in the loaded list, not an id, so ids must be in the order of
        // the list that was given to BuildTree. For "3:0 1:0 2:0" index 0 prints as 3.
        QString part = QString::number(ids[n.index]);
        if (!n.children.isEmpty())
            part += u'(' + Shape(n.children, ids) + u')';
        parts << part;
    }
    return parts.join(u' ');
}

// "id:parent" pairs in table order.
QList<QPair<int, int>> Rows(const QString& pairs)
{
    QList<QPair<int, int>> rows;
    // SkipEmptyParts makes the empty table possible: without it an empty string would split into
    // one empty pair, and p[1] below would be out of range.
    for (const QString& pair : pairs.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList p = pair.split(u':');
        rows.append({p[0].toInt(), p[1].toInt()});
    }
    return rows;
}

} // namespace

// The decisions of the reference-data pages, without any window.
class TestReferenceRules : public QObject {
    Q_OBJECT
private slots:
    void treeFollowsTableOrder_data();
    void treeFollowsTableOrder();
    void placeOfANewItem_data();
    void placeOfANewItem();
    void refusals_data();
    void refusals();
    void questions_data();
    void questions();
    void afterWrite_data();
    void afterWrite();
    void loadFailureShowsItsReason();
    void categorySaveButton();
    void feesAreDecimalNumbers_data();
    void feesAreDecimalNumbers();
    void categoryNameIsTrimmed_data();
    void categoryNameIsTrimmed();
    void dialogTitles();
    void publisherGrid();
    void modifiedPublisherGetsThePinyinOfItsNewName();
    void variantTexts_data();
    void variantTexts();
};

// The expected trees follow from one pass over the rows: parent 0 makes a top-level item, another
// row goes last under a parent already placed, and a row whose parent is not there yet is dropped
// for good. In "1:0 3:2 2:1" the 3 asks for 2 too early, so only 1(2) remains.
void TestReferenceRules::treeFollowsTableOrder_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("shape");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("tops in order") << "3:0 1:0 2:0" << "3 1 2";
    QTest::newRow("children appended last") << "1:0 2:1 3:1 4:2" << "1(2(4) 3)";
    QTest::newRow("child before its parent is left out") << "1:0 3:2 2:1" << "1(2)";
    // Dropping spreads downwards: 3 has no parent yet, so 4 finds no 3, although 2 arrives in the
    // end.
    QTest::newRow("grandchild of a left-out child too") << "1:0 3:2 4:3 2:1" << "1(2)";
    QTest::newRow("unknown parent") << "1:0 2:9" << "1";
    QTest::newRow("parent under a later top-level item") << "1:0 2:0 3:2 4:3 5:1" << "1(5) 2(3(4))";
    // 2 goes under 1 and 3 under 2; 4 returns to 1 and stands after 2; 5 and 6 then go below 3 and
    // 4. A parent must be found at these depths too, and growing one branch must leave the others
    // intact.
    QTest::newRow("deep first, then siblings") << "1:0 2:1 3:2 4:1 5:3 6:4" << "1(2(3(5)) 4(6))";
    // 2 is not in the tree while its own parent is looked up, so it is dropped like a row with an
    // unknown parent and no cycle arises.
    QTest::newRow("own parent is not found") << "1:0 2:2" << "1";
}

// Categories and shelves are built alike.
void TestReferenceRules::treeFollowsTableOrder()
{
    QFETCH(QString, rows);
    QFETCH(QString, shape);
    QList<BookCls> categories;
    QList<ShuJia> shelves;
    QList<int> ids;
    // One row feeds all three lists, which keeps them parallel: the index in a node then means the
    // same record in categories, shelves and ids.
    for (const auto& [id, parent] : Rows(rows)) {
        categories.append(BookCls{id, QString::number(id), parent, 0, 0});
        shelves.append(ShuJia{id, QString::number(id), parent, {}});
        ids << id;
    }
    QCOMPARE(Shape(Rules::BuildTree(categories), ids), shape);
    QCOMPARE(Shape(Rules::BuildTree(shelves), ids), shape);
}

// With a selection the new item goes under it; without one it goes under the first top-level item.
// The two kinds differ for an empty tree, where a category is refused and a shelf becomes
// top-level.
void TestReferenceRules::placeOfANewItem_data()
{
    QTest::addColumn<bool>("shelf");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<ReferenceRules::AddUnder>("under");
    QTest::addColumn<QString>("refusal");
    using U = ReferenceRules::AddUnder;
    const QString broken = QStringLiteral("数据库出错，请关闭程序再尝试该操作");
    QTest::newRow("category under the selected") << false << true << false << U::Selected << QString();
    QTest::newRow("category under the root") << false << false << false << U::FirstTopLevel << QString();
    QTest::newRow("category tree empty") << false << false << true << U::TopLevel << broken;
    QTest::newRow("shelf under the selected") << true << true << false << U::Selected << QString();
    QTest::newRow("shelf under the first") << true << false << false << U::FirstTopLevel << QString();
    QTest::newRow("shelf tree empty: top level") << true << false << true << U::TopLevel << QString();
}

void TestReferenceRules::placeOfANewItem()
{
    QFETCH(bool, shelf);
    QFETCH(bool, selected);
    QFETCH(bool, empty);
    QFETCH(ReferenceRules::AddUnder, under);
    QFETCH(QString, refusal);
    const Rules::AddPlace place = shelf ? Rules::PlaceNewShelf(selected, empty) : Rules::PlaceNewCategory(selected, empty);
    QCOMPARE(place.refusal.text, refusal);
    // The expected refusal decides which half of the result counts: the place when it is empty,
    // the title of the message when it is not. The place given in the refused row is therefore a
    // filler.
    if (refusal.isEmpty())
        QCOMPARE(place.under, under);
    else
        QCOMPARE(place.refusal.title, QStringLiteral("提示"));
}

// The rules are called while the table is being built, and only the resulting text and title go
// into the rows. An empty text stands for permission.
void TestReferenceRules::refusals_data()
{
    QTest::addColumn<QString>("gotText");
    QTest::addColumn<QString>("gotTitle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const auto row = [](const char* tag, const Notice& n, const char* text, const char* title) {
        QTest::newRow(tag) << n.text << n.title << QString::fromUtf8(text) << QString::fromUtf8(title);
    };
    const BookCls root{1, QStringLiteral("-所有分类"), 0, 0, 0};
    const BookCls other{2, QStringLiteral("A"), 1, 0, 0};
    const BookCls topButNotRoot{7, QStringLiteral("X"), 0, 0, 0};
    row("modify category, none selected", Rules::CheckModifyCategory(false, false), "请先选中要修改的分类", "提示");
    // The second argument says that the selected category is the first top-level one. Modification
    // is refused by that position, while deletion below goes by the id.
    row("modify first top-level category", Rules::CheckModifyCategory(true, true), " '所有分类'  不可更改", "错误");
    row("modify other category", Rules::CheckModifyCategory(true, false), "", "提示");
    row("delete category, none selected", Rules::CheckDeleteCategory(nullptr), "请先选中要删除的分类", "提示");
    row("delete category 1", Rules::CheckDeleteCategory(&root), "【所有分类】这个根不能删除", "提示");
    row("delete other category", Rules::CheckDeleteCategory(&other), "", "提示");
    // only id 1 is the protected root of a delete, not the tree's first item
    row("delete a top-level category", Rules::CheckDeleteCategory(&topButNotRoot), "", "提示");
    row("modify shelf, none selected", Rules::CheckModifyShelf(false), "请先选中要修改的书架", "提示");
    row("modify shelf", Rules::CheckModifyShelf(true), "", "提示");
    row("delete shelf, none selected", Rules::CheckDeleteShelf(false), "请先选中要删除的书架", "提示");
    row("delete shelf", Rules::CheckDeleteShelf(true), "", "提示");
    row("modify publisher, none selected", Rules::CheckModifyPublisher(false), "请先选中要修改的出版社", "提示");
    row("delete publisher, none selected", Rules::CheckDeletePublisher(false), "请先选中要删除的出版社", "提示");
    row("delete publisher", Rules::CheckDeletePublisher(true), "", "提示");
    row("modify entry, none selected", Rules::CheckModifyVariant(false), "请先选中要修改的行吧！",
        "主人，俺不知道修改谁啊");
    row("delete entry, none selected", Rules::CheckDeleteVariant(false), "请先选中要删除的行吧！",
        "主人，俺不知道干掉谁啊");
    row("modify entry", Rules::CheckModifyVariant(true), "", "提示");
}

void TestReferenceRules::refusals()
{
    QFETCH(QString, gotText);
    QFETCH(QString, gotTitle);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(gotText, text);
    // The title matters only with a text to show, so the title given in the permitted rows is not
    // compared.
    if (!text.isEmpty())
        QCOMPARE(gotTitle, title);
}

void TestReferenceRules::questions_data()
{
    QTest::addColumn<QString>("gotText");
    QTest::addColumn<QString>("gotTitle");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    const auto row = [](const char* tag, const Notice& n, const char* text, const char* title) {
        QTest::newRow(tag) << n.text << n.title << QString::fromUtf8(text) << QString::fromUtf8(title);
    };
    row("delete category", Rules::ConfirmDeleteCategory(QStringLiteral("B-哲学")), "确认要删除'B-哲学'这个分类么", "提示");
    row("clear categories", Rules::ConfirmClearCategories(), "是否真的要删除所有的图书分类？", "提示");
    row("delete shelf", Rules::ConfirmDeleteShelf(QStringLiteral("一号架")), "确认要删除'一号架'这个书架么", "提示");
    row("clear shelves", Rules::ConfirmClearShelves(),
        "正式启用后的系统删除所有书架是很危险的操作\r\n可能会因此造成系统崩溃等不良后果\r\n是否真的要删除所有书架", "提示");
    row("delete publisher", Rules::ConfirmDeletePublisher(QStringLiteral("中华书局")),
        "是否真的要删除'中华书局'这个出版社信息，删除后将无法恢复", "提醒");
    row("delete entry", Rules::ConfirmDeleteVariant(QStringLiteral("英语")), "主人，你确定要干掉'英语',且不后悔吗？", "");
    // a name with a placeholder of its own is shown as typed
    row("name with %1", Rules::ConfirmDeleteCategory(QStringLiteral("%1%2")), "确认要删除'%1%2'这个分类么", "提示");
}

void TestReferenceRules::questions()
{
    QFETCH(QString, gotText);
    QFETCH(QString, gotTitle);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(gotText, text);
    // Compared without a condition, unlike in refusals(), so the empty title of the entry question
    // is checked as well.
    QCOMPARE(gotTitle, title);
}

// Each row is one write with its outcome. An empty text means that nothing is reported, as after a
// successful addition; the title and kind in such a row are not compared.
void TestReferenceRules::afterWrite_data()
{
    QTest::addColumn<ReferenceRules::Write>("write");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");  // "%r": the status's reason
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("kind");
    using W = ReferenceRules::Write;
    // The kind travels as an int, as only Write and AddUnder are declared as meta types above.
    const int info = int(Notice::Kind::Information), error = int(Notice::Kind::Error);
    const QString r = QStringLiteral("%r");
    const auto row = [](const char* tag, W w, bool ok, const QString& text, const char* title, int kind) {
        QTest::newRow(tag) << w << ok << text << QString::fromUtf8(title) << kind;
    };
    row("add category ok", W::AddCategory, true, {}, "", info);
    row("add category failed", W::AddCategory, false, QStringLiteral("添加分类失败：%r"), "失败", error);
    row("modify category ok", W::ModifyCategory, true, {}, "", info);
    row("modify category failed", W::ModifyCategory, false, r, "", error);
    row("delete category ok", W::DeleteCategory, true, QStringLiteral("恭喜你删除成功！"), "提示", info);
    row("delete category failed", W::DeleteCategory, false, r, "删除图书分类出错", error);
    row("clear categories ok", W::ClearCategories, true, QStringLiteral("删除所有分类成功"), "", info);
    // Clearing reports a fixed sentence without the status's reason, for categories and shelves
    // alike; the other failures in this table pass the reason on.
    row("clear categories failed", W::ClearCategories, false, QStringLiteral("删除所有分类失败"), "", error);
    row("add shelf ok", W::AddShelf, true, {}, "", info);
    row("add shelf failed", W::AddShelf, false, r, "", error);
    row("modify shelf failed", W::ModifyShelf, false, r, "", error);
    row("delete shelf ok", W::DeleteShelf, true, QStringLiteral("删除成功"), "提示", info);
    row("delete shelf failed", W::DeleteShelf, false, r, "删除书架出错", error);
    row("clear shelves ok", W::ClearShelves, true, QStringLiteral("删除所有书架成功"), "提示", info);
    row("clear shelves failed", W::ClearShelves, false, QStringLiteral("删除所有书架失败"), "提示", error);
    row("add publisher ok", W::AddPublisher, true, {}, "", info);
    row("add publisher failed", W::AddPublisher, false, r, "", error);
    row("modify publisher ok", W::ModifyPublisher, true, {}, "", info);
    row("modify publisher failed", W::ModifyPublisher, false, r, "", error);
    row("delete publisher ok", W::DeletePublisher, true, {}, "", info);
    row("delete publisher failed", W::DeletePublisher, false, r, "", error);
    row("add entry ok", W::AddVariant, true, {}, "", info);
    row("add entry failed", W::AddVariant, false, r, "", error);
    row("modify entry ok", W::ModifyVariant, true, QStringLiteral("恭喜你，修改成功！"), "提示", info);
    row("modify entry failed", W::ModifyVariant, false, r, "修改粗错了哦", error);
    row("delete entry ok", W::DeleteVariant, true, QStringLiteral("恭喜你，删除成功！"), "提示", info);
    row("delete entry failed", W::DeleteVariant, false, r, "干掉过程粗错了 ", error);
}

void TestReferenceRules::afterWrite()
{
    QFETCH(ReferenceRules::Write, write);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, kind);
    const QString reason = QStringLiteral("constraint failed");
    const Notice n = Rules::AfterWrite(write, ok ? DbStatus::Success() : DbStatus::Failure(reason));
    // Puts the reason in place of the marker in a copy of the expected text: 添加分类失败：%r becomes
    // 添加分类失败：constraint failed. A text without the marker stays as it is, which proves that the
    // reason is left out.
    QCOMPARE(n.text, QString(text).replace(QStringLiteral("%r"), reason));
    // A notice that is empty by mistake has already failed at the text above, so only the intended
    // silence returns here.
    if (n.Empty())
        return;
    QCOMPARE(n.title, title);
    QCOMPARE(int(n.kind), kind);
}

void TestReferenceRules::loadFailureShowsItsReason()
{
    QVERIFY(Rules::AfterLoad(DbStatus::Success()).Empty());
    const QString reason = QStringLiteral("图书分类获取失败,错误原因：\r\nno such table: bookCls");
    const Notice n = Rules::AfterLoad(DbStatus::Failure(reason));
    // The reason already holds its heading and a line break, so AfterLoad must pass it on
    // unchanged and add no second heading.
    QCOMPARE(n.text, reason);
    QCOMPARE(n.title, QStringLiteral("提示"));
}

// "保存" of the category dialog: each edit decides on its own field.
void TestReferenceRules::categorySaveButton()
{
    QVERIFY(!Rules::CategorySaveEnabledAtOpening(QString()));
    QVERIFY(Rules::CategorySaveEnabledAtOpening(QStringLiteral("A-马列")));
    QVERIFY(!Rules::SaveEnabledAfterTextEdit(QStringLiteral("A"), QStringLiteral("A")));
    // The comparison is exact: one trailing blank counts as a change, although CheckCategoryName
    // would trim it away. Emptying the field counts as well; refusing an empty name is left to
    // CheckCategoryName.
    QVERIFY(Rules::SaveEnabledAfterTextEdit(QStringLiteral("A "), QStringLiteral("A")));
    QVERIFY(Rules::SaveEnabledAfterTextEdit(QString(), QStringLiteral("A")));
    QVERIFY(!Rules::SaveEnabledAfterTextEdit(QString(), QString()));
    QVERIFY(!Rules::SaveEnabledAfterFeeEdit(QStringLiteral("1.5"), 1.5));
    // Fees are compared as numbers, not as text: 1.50 reads as 1.5 and is no change.
    QVERIFY(!Rules::SaveEnabledAfterFeeEdit(QStringLiteral("1.50"), 1.5));
    QVERIFY(Rules::SaveEnabledAfterFeeEdit(QStringLiteral("1.6"), 1.5));
    // Text that is no number counts as a change even against 0; a conversion that turns bad input
    // into 0 would see none.
    QVERIFY(Rules::SaveEnabledAfterFeeEdit(QStringLiteral("x"), 0));
    QVERIFY(!Rules::ShelfSaveEnabledAtOpening());
}

void TestReferenceRules::feesAreDecimalNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("whole") << "3" << true << 3.0;
    QTest::newRow("decimal") << "0.25" << true << 0.25;
    // Blanks around the number are ignored, but the rest must be a number as a whole: 3元 is
    // refused and not read as 3, and a comma is not accepted as a decimal sign.
    QTest::newRow("blanks around") << " 2.5 " << true << 2.5;
    QTest::newRow("negative") << "-1" << true << -1.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("number then letters") << "3元" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestReferenceRules::feesAreDecimalNumbers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> fee = Rules::ParseFee(text);
    QCOMPARE(fee.has_value(), valid);
    if (valid) {
        QCOMPARE(*fee, value);
        // -99 occurs in no row, so a fee text that cannot be read back fails the comparison.
        QCOMPARE(Rules::ParseFee(Rules::FeeText(value)).value_or(-99), value);  // shown as it reads back
    }
}

void TestReferenceRules::categoryNameIsTrimmed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "A1-马克思" << "A1-马克思" << false;
    QTest::newRow("blanks and tabs") << " \tA1 \r\n" << "A1" << false;
    QTest::newRow("inner blank kept") << " A 1 " << "A 1" << false;
    QTest::newRow("blank only") << "   " << "" << true;
    QTest::newRow("empty") << "" << "" << true;
}

void TestReferenceRules::categoryNameIsTrimmed()
{
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    // One call gives both results, the trimmed name and the refusal. Emptiness is judged after
    // trimming, so blanks alone are refused like no input.
    const Rules::NameCheck check = Rules::CheckCategoryName(typed);
    QCOMPARE(check.name, name);
    QCOMPARE(check.refusal.text, refused ? QStringLiteral("分类名称不能为空") : QString());
    if (refused)
        QCOMPARE(check.refusal.title, QStringLiteral("提示"));
}

void TestReferenceRules::dialogTitles()
{
    // A default record stands for a new one and gets the adding title, a record with an id the
    // modifying one. For the publisher only the id is set, so the id alone must switch the title.
    QCOMPARE(Rules::CategoryDialogTitle(BookCls{}), QStringLiteral("添加分类"));
    QCOMPARE(Rules::CategoryDialogTitle(BookCls{5, {}, 1, 0, 0}), QStringLiteral("修改分类"));
    QCOMPARE(Rules::ShelfDialogTitle(ShuJia{}), QStringLiteral("添加书架"));
    QCOMPARE(Rules::ShelfDialogTitle(ShuJia{1, {}, 0, {}}), QStringLiteral("修改书架"));
    QCOMPARE(Rules::PublisherDialogTitle(Publisher{}), QStringLiteral("添加出版社"));
    Publisher pub;
    pub.id = 2;
    QCOMPARE(Rules::PublisherDialogTitle(pub), QStringLiteral("修改出版社信息"));
}

void TestReferenceRules::publisherGrid()
{
    const QList<RefGridColumn> columns = Rules::PublisherColumns();
    QStringList titles;
    QList<int> widths;
    for (const RefGridColumn& c : columns) {
        titles << c.title;
        widths << c.width;
    }
    // Titles and widths are matched by position, and PublisherRow below must return its cells in
    // this same order: the first belongs to 编号, the last to 城市.
    QCOMPARE(titles, (QStringList{"编号", "名称", "拼音码", "出版社代码", "城市"}));
    QCOMPARE(widths, (QList<int>{60, 150, 80, 80, 50}));
    QCOMPARE(columns[0].alignment, Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(columns[3].alignment, Qt::Alignment(Qt::AlignRight));
    const Publisher pub{12, QStringLiteral("中华书局"), QStringLiteral("ZHSJ"), QStringLiteral("7-101"),
                        QStringLiteral("北京")};
    QCOMPARE(Rules::PublisherRow(pub), (QStringList{"12", "中华书局", "ZHSJ", "7-101", "北京"}));
}

void TestReferenceRules::modifiedPublisherGetsThePinyinOfItsNewName()
{
    const Publisher old{3, QStringLiteral("中华书局"), QStringLiteral("ZHSJ"), QStringLiteral("7-101"),
                        QStringLiteral("北京")};
    // The old record gives the id, the arguments give name, prefix and city. The pinyin is no
    // argument: it has to be derived again, or ZHSJ would stay beside the new name. 商务印书馆 gives
    // SWYSG, one letter for each character.
    const Publisher pub = Rules::ModifiedPublisher(old, QStringLiteral("商务印书馆"), QStringLiteral("7-100"),
                                                   QStringLiteral("上海"));
    QCOMPARE(pub.id, 3);
    QCOMPARE(pub.name, QStringLiteral("商务印书馆"));
    QCOMPARE(pub.pinyin, QStringLiteral("SWYSG"));
    QCOMPARE(pub.isbnPrefix, QStringLiteral("7-100"));
    QCOMPARE(pub.city, QStringLiteral("上海"));
}

void TestReferenceRules::variantTexts_data()
{
    // Labels and column titles are spelled out for each list because they follow no single
    // pattern: lists 1 and 5 have no colon in the label, and lists 3 and 4 use the list's word
    // itself as the column title.
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("column");
    QTest::newRow("0") << 0 << "馆藏类型" << "馆藏类型名称:" << "类型名称";
    QTest::newRow("1") << 1 << "出版周期" << "出版周期名称" << "周期名称";
    QTest::newRow("2") << 2 << "书刊语言" << "书刊语言名称:" << "语言名称";
    QTest::newRow("3") << 3 << "附件类型" << "附件类型名称:" << "附件类型";
    QTest::newRow("4") << 4 << "载体形态" << "载体形态名称:" << "载体形态";
    QTest::newRow("5") << 5 << "出版版次" << "出版版次" << "版次描述";
}

void TestReferenceRules::variantTexts()
{
    QFETCH(int, list);
    QFETCH(QString, word);
    QFETCH(QString, label);
    QFETCH(QString, column);
    QCOMPARE(Rules::VariantListName(list), word);
    // The flag is true for a new entry and false for an existing one. The title is the verb
    // followed by the list's word, 新增馆藏类型 for list 0.
    QCOMPARE(Rules::VariantDialogTitle(list, true), QStringLiteral("新增") + word);
    QCOMPARE(Rules::VariantDialogTitle(list, false), QStringLiteral("修改") + word);
    QCOMPARE(Rules::VariantNameLabel(list), label);
    QCOMPARE(Rules::VariantColumn(list).title, column);
    QCOMPARE(Rules::VariantColumn(list).width, 150);
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReferenceRules)
#include "tst_referencerules.moc"
