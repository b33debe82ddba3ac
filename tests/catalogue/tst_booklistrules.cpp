/*
 * Checks BookListRules through plain calls: a count, a flag, a status or a record goes in, and the
 * numbers, texts or Notice that come out are compared with literal values. Slots ending in _data
 * declare typed columns and fill rows; Qt Test then runs the slot of the same name once per row.
 * The tests open no window or database and share no fields, so they do not depend on their order.
 */
#include "catalogue/BookListRules.h"

#include <QTest>

// The book list's decisions without widgets: paging, the texts shown and asked.
class TestBookListRules : public QObject {
    Q_OBJECT
private slots:
    void paging_data();
    void paging();
    void pageChoicesNameEachPage();
    void refusalsAreComposedTexts_data();
    void refusalsAreComposedTexts();
    void deleteQuestions();
    void failuresCarryTheReason();
    void columnsInOrderWithWidths();
    void rowTextsFollowTheColumns();
    void priceAsANumber_data();
    void priceAsANumber();
};

void TestBookListRules::paging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("usedSize");
    QTest::addColumn<int>("pageCount");
    // Pages count from 0. newPage differs from page when the requested page starts at or beyond
    // the end of a non-empty result.
    QTest::addColumn<int>("newPage");
    QTest::addColumn<int>("offset");
    QTest::newRow("120 by 50, first page") << 120 << 50 << 0 << 50 << 3 << 0 << 0;
    QTest::newRow("120 by 50, third page") << 120 << 50 << 2 << 50 << 3 << 2 << 100;
    QTest::newRow("exact multiple") << 100 << 50 << 1 << 50 << 2 << 1 << 50;
    // Page 2 would start at 2 * 50 = 100, which is not below the total of 100. The result is the
    // first page, not page 1, the last one that exists.
    QTest::newRow("offset at the total goes back") << 100 << 50 << 2 << 50 << 2 << 0 << 0;
    QTest::newRow("10 matches while on page 3") << 10 << 50 << 2 << 50 << 1 << 0 << 0;
    // The replacement size takes part in the whole calculation: 60 books by 25 make 3 pages, and
    // page 2 starts at 2 * 25 = 50.
    QTest::newRow("size 0 is used as 25") << 60 << 0 << 2 << 25 << 3 << 2 << 50;
    QTest::newRow("negative size is used as 25") << 60 << -5 << 1 << 25 << 3 << 1 << 25;
    // A total of 0 is exempt from going back to the first page: page 2 keeps its offset of 100
    // while the page count is 0.
    QTest::newRow("nothing found keeps the page") << 0 << 50 << 2 << 50 << 0 << 2 << 100;
    QTest::newRow("one book") << 1 << 50 << 0 << 50 << 1 << 0 << 0;
    // The page count rounds up: 51 books need 2 pages, and page 1 starts at offset 50 with the one
    // book left over.
    QTest::newRow("one past a full page") << 51 << 50 << 1 << 50 << 2 << 1 << 50;
}

void TestBookListRules::paging()
{
    QFETCH(int, total);
    QFETCH(int, pageSize);
    QFETCH(int, page);
    const BookListRules::Paging p = BookListRules::Page(total, pageSize, page);
    // QTEST looks up the expected value by column name in the current row, so these names must
    // match the addColumn calls exactly.
    QTEST(p.pageSize, "usedSize");
    QTEST(p.pageCount, "pageCount");
    QTEST(p.page, "newPage");
    QTEST(p.offset, "offset");
}

void TestBookListRules::pageChoicesNameEachPage()
{
    // The labels count from 1 although Page counts from 0, so the entry at index 2 reads 第3页.
    QCOMPARE(BookListRules::PageChoices(3),
             (QStringList{QStringLiteral("第1页"), QStringLiteral("第2页"), QStringLiteral("第3页")}));
    QVERIFY(BookListRules::PageChoices(0).isEmpty());
    QCOMPARE(BookListRules::PageChoices(12).last(), QStringLiteral("第12页"));
}

void TestBookListRules::refusalsAreComposedTexts_data()
{
    // The flag selects the function under test: CheckModify for true, CheckDelete for false. Both
    // refuse with the same title but with their own text.
    QTest::addColumn<bool>("modify");
    QTest::addColumn<QString>("text");
    QTest::newRow("修改") << true
                        << QStringLiteral("亲，咱不激动哈，你得先让我知道要修理谁吧！！\r\n\r\n下次咱先选中要修改的行，好吧！"
                                          "\r\n\r\n告诉你个小秘密，你也可以对准你要修改的行，猛地双击^_^");
    QTest::newRow("删除") << false
                        << QStringLiteral("亲，咱不激动哈，你得先让我知道要干掉谁吧！！\r\n\r\n下次咱先选中要删除的行，好吧！\r\n\r\n");
}

void TestBookListRules::refusalsAreComposedTexts()
{
    QFETCH(bool, modify);
    QFETCH(QString, text);
    const Notice none = modify ? BookListRules::CheckModify(false) : BookListRules::CheckDelete(false);
    QCOMPARE(none.text, text);
    QCOMPARE(none.title, QStringLiteral("粗错了"));
    // With a row selected the same check returns an empty Notice, which means there is nothing to
    // tell the user and the action may go on.
    const Notice some = modify ? BookListRules::CheckModify(true) : BookListRules::CheckDelete(true);
    QVERIFY(some.Empty());
}

void TestBookListRules::deleteQuestions()
{
    // a title with a percent sign or "%s" is shown as it is
    const Notice one = BookListRules::ConfirmDelete(QStringLiteral("100%s 的秘密"));
    QCOMPARE(one.text, QStringLiteral("确认要删除 '100%s 的秘密' 这本书么?"));
    QCOMPARE(one.title, QStringLiteral("删除后将不能恢复"));
    // The question for several books takes no argument, so it names neither titles nor a count;
    // its warning title is the same as for a single book.
    const Notice several = BookListRules::ConfirmDeleteSeveral();
    QCOMPARE(several.text, QStringLiteral("你选择了多本图书，要删除所有选定的图书吗？"));
    QCOMPARE(several.title, QStringLiteral("删除后将不能恢复"));
}

void TestBookListRules::failuresCarryTheReason()
{
    // The reason has to arrive in the notice text unchanged; AfterDelete adds only the title and
    // the kind.
    const DbStatus failed = DbStatus::Failure(QStringLiteral("《活着》还有未归还的借阅，不能删除"));
    const Notice deleted = BookListRules::AfterDelete(failed);
    QCOMPARE(deleted.text, failed.reason);
    QCOMPARE(deleted.title, QStringLiteral("删除失败"));
    QCOMPARE(deleted.kind, Notice::Kind::Error);
    // The reason already begins with its own introduction, so AfterLoad must pass it on without
    // another prefix, and it leaves the title empty.
    const Notice loaded = BookListRules::AfterLoad(DbStatus::Failure(QStringLiteral("图书信息获取失败,错误原因：\r\nx")));
    QCOMPARE(loaded.text, QStringLiteral("图书信息获取失败,错误原因：\r\nx"));
    QVERIFY(loaded.title.isEmpty());
    QVERIFY(BookListRules::AfterDelete(DbStatus::Success()).Empty());
    QVERIFY(BookListRules::AfterLoad(DbStatus::Success()).Empty());
}

void TestBookListRules::columnsInOrderWithWidths()
{
    // Titles and widths are collected in one pass, so equal positions in the two lists belong to
    // the same column.
    QStringList titles;
    QList<int> widths;
    for (const BookListRules::Column& c : BookListRules::Columns()) {
        titles << c.title;
        widths << c.width;
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("自编条码"), QStringLiteral("图书名称"), QStringLiteral("ISBN"),
                                  QStringLiteral("作者"), QStringLiteral("出版社"), QStringLiteral("定价"),
                                  QStringLiteral("总册数"), QStringLiteral("书刊分类"), QStringLiteral("所在书架"),
                                  QStringLiteral("版次"), QStringLiteral("出版日期"), QStringLiteral("语言"),
                                  QStringLiteral("开本"), QStringLiteral("录入日期")}));
    QCOMPARE(widths, (QList<int>{80, 200, 100, 100, 100, 40, 40, 80, 100, 60, 80, 60, 60, 80}));
}

void TestBookListRules::rowTextsFollowTheColumns()
{
    // The shown fields get values that differ from one another, so two swapped columns make the
    // comparison fail.
    BookRecord b;
    b.tiaoma = QStringLiteral("T-1");
    b.name = QStringLiteral("三体");
    b.isbn = QStringLiteral("9787536692930");
    b.zuozhe = QStringLiteral("刘慈欣");
    b.pubname = QStringLiteral("重庆出版社");
    b.dingjia = Money::FromYuan(23);
    b.num = 4;
    b.fenlei = QStringLiteral("I-文学");
    b.shuja = QStringLiteral("A区");
    b.banCi = QStringLiteral("第一次出版");
    b.chbanriqi = QStringLiteral("2008-01");
    b.yuyan = QStringLiteral("中文");
    b.zaiTi = QStringLiteral("32开");
    b.dengji = QStringLiteral("2026-05-20");
    // fields not shown must not leak into a column
    b.pym = QStringLiteral("ST");
    b.guancang = QStringLiteral("图书");
    b.fujian = QStringLiteral("光盘");
    // The 14 texts must stand in the order of the 14 titles that Columns gives; a column added
    // there needs its text here at the same position.
    QCOMPARE(BookListRules::RowTexts(b),
             (QStringList{QStringLiteral("T-1"), QStringLiteral("三体"), QStringLiteral("9787536692930"),
                          QStringLiteral("刘慈欣"), QStringLiteral("重庆出版社"), QStringLiteral("23"),
                          QStringLiteral("4"), QStringLiteral("I-文学"), QStringLiteral("A区"),
                          QStringLiteral("第一次出版"), QStringLiteral("2008-01"), QStringLiteral("中文"),
                          QStringLiteral("32开"), QStringLiteral("2026-05-20")}));
}

void TestBookListRules::priceAsANumber_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 39.0 << QStringLiteral("39");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    QTest::newRow("one decimal") << 32.5 << QStringLiteral("32.5");
    // Widened to double, 19.9f is about 19.8999996. The text must still be the short 19.9, without
    // the digits the float brought in.
    QTest::newRow("stored through a float") << double(19.9f) << QStringLiteral("19.9");
    QTest::newRow("two decimals") << 128.75 << QStringLiteral("128.75");
    // General formatting with six digits would turn this value into 1.23457e+07.
    QTest::newRow("large, no exponent") << 12345678.0 << QStringLiteral("12345678");
}

void TestBookListRules::priceAsANumber()
{
    QFETCH(double, price);
    QTEST(BookListRules::PriceText(Money::FromStored(price)), "text");
}

// Runs on a QCoreApplication, so no display is needed. The moc file below is included because a
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestBookListRules)
#include "tst_booklistrules.moc"
