/*
 * Drives BookStore against a newly made database for each test, and so also checks the search
 * index, the audit log and the transactions beneath it. A test writes books through the store, or
 * rows by plain SQL when it needs a state the store would not produce. It then reads them back
 * through the store's loads or by a direct query. All helpers go through the connection owned by
 * m_folder, so temp triggers, open transactions and the in-memory search carry over from one
 * short-lived store to the next. Literal ids such as 1 or 4 hold because numbering starts afresh
 * with each database, and dates hold because the clock is pinned.
 */
#include "TestSupport.h"

#include "audit/AuditLog.h"
#include "catalogue/BookSearchIndex.h"
#include "catalogue/BookStore.h"
#include "common/Clock.h"
#include "common/TextRules.h"

#include <QTest>
#include <algorithm>

// Book records over a fresh SYS.mdb: the writes of bookInfo and the loads
// over bookView, including the faults a failing statement must not leave.
class TestBookStore : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup by these names around each test function, and around each row
    // of a data-driven one.
    void init();
    void cleanup();
    void emptyBarcodeBecomesTheNewIdAndADuplicateStoresNothing();
    // QtTest pairs a slot with the one of the same name ending in _data and runs the test once per
    // row added there. Renaming only one of the two leaves QFETCH without its columns.
    void failedStepLeavesNoRow_data();
    void failedStepLeavesNoRow();
    void duplicateInsideAnOuterTransactionLetsItGoOn();
    void apostrophesAreStoredAndFound();
    void lastIdContinuesAfterDeletes();
    void keywordMatchesEachOfTheEightColumns_data();
    void keywordMatchesEachOfTheEightColumns();
    void pagesWithoutKeywordAreNewestFirst();
    void pagesAndCountsSelectWhatTheViewFilterSelects_data();
    void pagesAndCountsSelectWhatTheViewFilterSelects();
    void searchFollowsEveryChange();
    void searchReadInTheBackgroundMissesNothing();
    void deleteRefusedWhileACopyIsOut_data();
    void deleteRefusedWhileACopyIsOut();
    void deleteRefusalInsideAnOuterTransactionLetsItGoOn();
    void deletionsAreLoggedOncePerBook_data();
    void deletionsAreLoggedOncePerBook();
    void isbnLookupTakesTheNewestRealTitle();
    void missingIdLeavesTheRecord();
    void lowStockCountsUnsoldCopies();
    void addedWithinComparesTheDateWithATimeCutOff();
    void topBorrowedCountsRecentLoans();
    void updatesWriteTheirFieldsBack_data();
    void updatesWriteTheirFieldsBack();
    void barcodeClashLeavesTheStoredRow();
    void failedLoadsKeepTheListAndWrapTheReason();
    void lookupsOnAFileThatCannotBeOpened();

private:
    // Gives a new store per call over the same connection. Whatever must last between calls, such
    // as an open transaction, belongs to the connection and not to the store.
    BookStore Store() { return BookStore(m_folder->Db()); }
    // Fields other than title and barcode keep their defaults. An empty barcode asks InsertBook
    // for an automatic one.
    static BookRecord Book(const QString& title, const QString& barcode = QString())
    {
        BookRecord b;
        b.name = title;
        b.tiaoma = barcode;
        return b;
    }
    // Takes the record by value, so the id and barcode that InsertBook fills in stay in the copy
    // and only the id comes back. A failure gives -1 and a logged reason, which is why callers
    // check for > 0. Tests that need the filled record call InsertBook themselves.
    int Insert(BookRecord b)
    {
        const DbStatus st = Store().InsertBook(b);
        if (!st)
            qWarning("insert %s: %s", qPrintable(b.name), qPrintable(st.reason));
        return st.Ok() ? b.id : -1;
    }
    int Rows() { return m_folder->Scalar(QStringLiteral("select count(*) from bookInfo")).toInt(); }
    // Keeps the order of the list, so comparing two results checks their order as well as their
    // members.
    static QList<int> Ids(const QList<BookRecord>& list)
    {
        QList<int> ids;
        for (const BookRecord& b : list)
            ids.append(b.id);
        return ids;
    }
    // Every field as text, so a mismatch names the column.
    static QStringList Fields(const BookRecord& b)
    {
        const auto n = [](auto v) { return QString::number(v); };
        // The order follows the columns of bookView, so an index here is also a column number
        // there: 1 is the barcode, 11 the publisher name, 29 the registration date. The keyword
        // test relies on this, and a field put in the middle would shift its numbers.
        return {n(b.id),        b.tiaoma,     b.name,      b.pym,       b.flid,      b.fenlei,     n(b.gclxId),
                b.guancang,     b.zuozhe,     b.dingjia.Text(), n(b.pubid), b.pubname,   b.chbanriqi,  b.guanJianCi,
                b.isbn,         b.cbm,        n(b.banCiId), b.banCi,    b.issn,      b.gncn,       n(b.cbzqId),
                b.zhouqiName,   b.zbdw,       n(b.yyId),   b.yuyan,     n(b.ztxtId), b.zaiTi,      n(b.fujianid),
                b.fujian,       b.dengji,     n(b.num),    n(b.borwnum), n(b.selnum), n(b.shujiaid), b.shuja,
                n(b.browTimes), b.jianjie,    b.remark,    n(b.operid), b.opername,  b.readAge1,   n(b.readAge2)};
    }

    // Owns the data folder and the connection in it. It is a pointer so that init can start each
    // run with a new one.
    std::unique_ptr<TestDataFolder> m_folder;
};

// The clock is pinned because registration dates and the day cut-offs of the loads are taken from
// it. Tests that need other days move it themselves.
void TestBookStore::init()
{
    Clock::SetNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    m_folder = std::make_unique<TestDataFolder>();
}

// Runs after a failed test too, so neither the database nor a moved clock reaches the next one.
void TestBookStore::cleanup()
{
    m_folder.reset();
    Clock::Reset();
}

void TestBookStore::emptyBarcodeBecomesTheNewIdAndADuplicateStoresNothing()
{
    BookRecord b = Book(QStringLiteral("活着"));
    b.dengji = QStringLiteral("1999-01-01 08:00:00");  // replaced: registration is today
    QVERIFY(Store().InsertBook(b).Ok());
    QVERIFY(b.id > 0);
    // Width 8, base 10, filled with zeros: id 1 becomes 00000001.
    QCOMPARE(b.tiaoma, QStringLiteral("%1").arg(b.id, 8, 10, QLatin1Char('0')));
    QCOMPARE(b.dengji, QStringLiteral("2026-05-20"));
    // Asks the table itself, since the checks above only show that the record in memory was
    // filled.
    QCOMPARE(m_folder->Scalar(QStringLiteral("select book_tm from bookInfo where book_id=?"), {b.id}), b.tiaoma);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select book_ddjrq from bookInfo where book_id=?"), {b.id}),
             QStringLiteral("2026-05-20"));

    // A barcode already taken gives kExists, a status of its own, and leaves the caller's record
    // as it was, with id 0.
    BookRecord again = Book(QStringLiteral("另一本"), b.tiaoma);
    const DbStatus st = Store().InsertBook(again);
    QCOMPARE(st.code, DbStatus::kExists);
    QCOMPARE(again.id, 0);
    QCOMPARE(again.name, QStringLiteral("另一本"));
    QCOMPARE(Rows(), 1);
    int last = 0;
    QVERIFY(Store().GetLastBookId(last).Ok());
    QCOMPARE(last, b.id);  // not even an id was used up

    // a record that is already stored is not stored twice
    QCOMPARE(Store().InsertBook(b).code, DbStatus::kExists);
    QCOMPARE(Rows(), 1);
}

// InsertBook first inserts the title and then updates the row with the remaining fields. There is
// one row here for a failure in each step. An error of the first step carries a prefix, while the
// second passes the database's text on unchanged.
void TestBookStore::failedStepLeavesNoRow_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("reason");
    QTest::newRow("title insert") << QStringLiteral("INSERT") << QStringLiteral("Insert Error: boom");
    QTest::newRow("update of the rest") << QStringLiteral("UPDATE") << QStringLiteral("boom");
}

void TestBookStore::failedStepLeavesNoRow()
{
    QFETCH(QString, event);
    QFETCH(QString, reason);
    CDBLocal& db = m_folder->Db();
    // RAISE(ABORT) takes back only the statement that hit it and leaves the transaction open. When
    // the UPDATE fails, the row from the title insert is therefore still there, and the store has
    // to roll it back. The trigger is temporary, so it belongs to this connection and is not
    // written to the file.
    QCOMPARE(db.Execute(QStringLiteral("CREATE TEMP TRIGGER failing BEFORE %1 ON bookInfo "
                                       "BEGIN SELECT RAISE(ABORT,'boom'); END")
                            .arg(event)),
             0);
    BookRecord b = Book(QStringLiteral("围城"));
    const DbStatus st = Store().InsertBook(b);
    QVERIFY(!st.Ok());
    QCOMPARE(st.reason, reason);
    QCOMPARE(Rows(), 0);
    // After a failure the record must look unsaved again. A leftover id or automatic barcode would
    // point at a row that does not exist.
    QCOMPARE(b.id, 0);
    QVERIFY(b.tiaoma.isEmpty());

    // inside an outer transaction the failure undoes the caller's work too
    QCOMPARE(db.Execute(QStringLiteral("DROP TRIGGER temp.failing")), 0);
    // The WHEN clause spares the first book, so the outer transaction holds finished work by the
    // time the second one fails.
    QCOMPARE(db.Execute(QStringLiteral("CREATE TEMP TRIGGER failing BEFORE %1 ON bookInfo WHEN NEW.book_mc='坏' "
                                       "BEGIN SELECT RAISE(ABORT,'boom'); END")
                            .arg(event)),
             0);
    {
        DbTransaction outer(db);
        QVERIFY(outer.Ok());
        QVERIFY(Insert(Book(QStringLiteral("好"))) > 0);
        BookRecord bad = Book(QStringLiteral("坏"));
        QVERIFY(!Store().InsertBook(bad).Ok());
        // The failed insert has rolled back the whole transaction, so the commit has to report an
        // error. A 0 here would tell the caller that the first book was stored.
        QVERIFY(outer.Commit() != 0);
    }
    QCOMPARE(Rows(), 0);
}

// The counterpart of the failing statement above: a duplicate is an answer and not a failed write,
// so it must not roll back what the caller has begun.
void TestBookStore::duplicateInsideAnOuterTransactionLetsItGoOn()
{
    const int first = Insert(Book(QStringLiteral("红楼梦"), QStringLiteral("HL-1")));
    QVERIFY(first > 0);
    {
        DbTransaction outer(m_folder->Db());
        QVERIFY(outer.Ok());
        BookRecord dup = Book(QStringLiteral("红楼梦"), QStringLiteral("HL-1"));
        QCOMPARE(Store().InsertBook(dup).code, DbStatus::kExists);
        // A further insert and the commit both have to work after the refusal, which leaves two
        // books in all.
        QVERIFY(Insert(Book(QStringLiteral("水浒传"), QStringLiteral("SH-1"))) > 0);
        QCOMPARE(outer.Commit(), 0);
    }
    QCOMPARE(Rows(), 2);
}

// An apostrophe pasted into SQL text would end the string literal early. The test sends one
// through the insert, both lookups, the duplicate check and the keyword search.
void TestBookStore::apostrophesAreStoredAndFound()
{
    BookRecord b = Book(QStringLiteral("Alice's Adventures"), QStringLiteral("O'1"));
    b.isbn = QStringLiteral("978'0'14");
    b.readAge1 = QStringLiteral("3'6");
    QVERIFY(Store().InsertBook(b).Ok());

    // The lookups take their key from the record passed in and fill that same record.
    BookRecord byBarcode;
    byBarcode.tiaoma = QStringLiteral("O'1");
    QVERIFY(Store().FindBookByBarcode(byBarcode).Ok());
    QCOMPARE(byBarcode.id, b.id);
    QCOMPARE(byBarcode.name, QStringLiteral("Alice's Adventures"));
    QCOMPARE(byBarcode.readAge1, QStringLiteral("3'6"));

    BookRecord byIsbn;
    byIsbn.isbn = QStringLiteral("978'0'14");
    // The status is Ok whether or not a book has the ISBN, so the hit is reported separately.
    bool found = false;
    QVERIFY(Store().FindBookByIsbn(byIsbn, found).Ok());
    QVERIFY(found);
    QCOMPARE(byIsbn.tiaoma, QStringLiteral("O'1"));

    // and a second insert with that barcode is found as the duplicate it is
    BookRecord dup = Book(QStringLiteral("x"), QStringLiteral("O'1"));
    QCOMPARE(Store().InsertBook(dup).code, DbStatus::kExists);
    QList<BookRecord> hits;
    QVERIFY(Store().SearchBooks(hits, QStringLiteral("'s Adv")).Ok());
    QCOMPARE(Ids(hits), QList<int>{b.id});
}

// The last id is the highest one ever given out, not the highest still stored. Automatic barcodes
// are built from it, so a deleted book's number does not come back for a new book.
void TestBookStore::lastIdContinuesAfterDeletes()
{
    int last = -1;
    QVERIFY(Store().GetLastBookId(last).Ok());
    QCOMPARE(last, 0);  // the first automatic barcode offered is 00000001
    QCOMPARE(BookStore::AutoBarcode(last + 1), QStringLiteral("00000001"));

    // A new database numbers these 1 to 4, which the deletes below rely on.
    for (const char* title : {"一", "二", "三", "四"})
        QVERIFY(Insert(Book(QString::fromUtf8(title))) > 0);
    // An empty list deletes nothing and still succeeds. This must stay distinct from DeleteBook
    // without an argument, which deletes every book.
    QVERIFY(Store().DeleteBooks({}).Ok());
    QCOMPARE(Rows(), 4);
    QVERIFY(Store().DeleteBooks({1, 3}).Ok());
    QCOMPARE(m_folder->Scalar(QStringLiteral("select group_concat(book_id) from bookInfo")), QStringLiteral("2,4"));
    // The id is all that DeleteBook needs from the record.
    BookRecord two;
    two.id = 2;
    QVERIFY(Store().DeleteBook(&two).Ok());
    QCOMPARE(Rows(), 1);
    // No argument means the whole table.
    QVERIFY(Store().DeleteBook().Ok());
    QCOMPARE(Rows(), 0);

    QVERIFY(Store().GetLastBookId(last).Ok());
    // The table is empty, yet the answer is still 4, so the next book gets id 5 and barcode
    // 00000005.
    QCOMPARE(last, 4);
    BookRecord next = Book(QStringLiteral("五"));
    QVERIFY(Store().InsertBook(next).Ok());
    QCOMPARE(next.tiaoma, QStringLiteral("00000005"));
}

// Each keyword occurs in just one column of the target book. The class and publisher names are not
// stored with the book but come from the tables its ids point at.
void TestBookStore::keywordMatchesEachOfTheEightColumns_data()
{
    QTest::addColumn<int>("column");  // its position in bookView
    QTest::addColumn<QString>("keyword");
    QTest::newRow("tiaoma, any letter case") << 1 << QStringLiteral("zx-99");
    QTest::newRow("pym") << 3 << QStringLiteral("QWXY");
    QTest::newRow("name") << 2 << QStringLiteral("穿越");
    QTest::newRow("fenlei") << 5 << QStringLiteral("文学理论");
    QTest::newRow("zuozhe") << 8 << QStringLiteral("慈欣");
    QTest::newRow("pubname") << 11 << QStringLiteral("北京大学");
    QTest::newRow("isbn") << 14 << QStringLiteral("7111");
    // The target is registered on 2025-01-02 and the other book on the pinned day in May 2026, so
    // part of a date is enough to tell them apart.
    QTest::newRow("dengji") << 29 << QStringLiteral("2025-01");
}

// Two books differ in every searched column; the keyword hits one column of
// the target only.
void TestBookStore::keywordMatchesEachOfTheEightColumns()
{
    QFETCH(int, column);
    QFETCH(QString, keyword);
    // Inserted before the clock is moved, so it keeps the registration date set in init.
    BookRecord plain = Book(QStringLiteral("平凡的世界"), QStringLiteral("A1"));
    plain.pym = QStringLiteral("PFDSJ");
    plain.zuozhe = QStringLiteral("路遥");
    plain.pubid = 2;
    plain.isbn = QStringLiteral("9780000000001");
    QVERIFY(Insert(plain) > 0);

    // InsertBook takes the registration date from the clock and ignores the one in the record, so
    // a different date needs a different clock.
    Clock::SetNow(QDateTime(QDate(2025, 1, 2), QTime(9, 0, 0)));
    BookRecord target = Book(QStringLiteral("星际穿越"), QStringLiteral("ZX-991"));
    target.pym = QStringLiteral("QWXY");
    target.flid = QStringLiteral("112");  // "I0-文学理论"
    target.zuozhe = QStringLiteral("刘慈欣");
    target.pubid = 1;                     // "北京大学出版社"
    target.isbn = QStringLiteral("9787111");
    const int id = Insert(target);
    QVERIFY(id > 0);

    QList<BookRecord> all;
    QVERIFY(Store().LoadBookList(all, QStringLiteral("select * from bookView where id=?"), {id}));
    QCOMPARE(all.size(), 1);
    // the keyword is in that column of the view (and no other book has it)
    const QString value = Fields(all.first()).at(column);
    // Checks the data row itself: with a wrong column number the searches below could pass while
    // testing another column than the one named.
    QVERIFY2(value.contains(keyword, Qt::CaseInsensitive), qPrintable(value));

    // Starts at a value no count can have, so a result that was not written cannot pass.
    int count = -1;
    QVERIFY(Store().CountBooks(keyword, count).Ok());
    QCOMPARE(count, 1);
    QList<BookRecord> hits;
    QVERIFY(Store().SearchBooks(hits, keyword).Ok());
    QCOMPARE(Ids(hits), QList<int>{id});
    // Emptied so that the hits of the search cannot stand in for those of the page.
    hits.clear();
    QVERIFY(Store().LoadBookPage(hits, keyword, 0, 25).Ok());
    QCOMPARE(Ids(hits), QList<int>{id});

    // A null keyword sets no filter and counts both books.
    QVERIFY(Store().CountBooks(QString(), count).Ok());
    QCOMPARE(count, 2);
    QVERIFY(Store().CountBooks(QStringLiteral("没有这本书"), count).Ok());
    QCOMPARE(count, 0);
}

// The two kinds of page run in opposite directions: without a keyword by falling id, with one by
// rising id.
void TestBookStore::pagesWithoutKeywordAreNewestFirst()
{
    // Pins the ids to 1 to 5, so the expected pages can be written as plain numbers.
    for (int i = 1; i <= 5; ++i)
        QVERIFY(Insert(Book(QStringLiteral("丛书%1").arg(i))) == i);
    // A failed load becomes the list {-1}, which no page of real ids can equal, so it cannot be
    // taken for an empty page.
    const auto page = [this](const QString& keyword, int offset, int limit) {
        QList<BookRecord> out;
        if (!Store().LoadBookPage(out, keyword, offset, limit))
            return QList<int>{-1};
        return Ids(out);
    };
    QCOMPARE(page(QString(), 0, 2), (QList<int>{5, 4}));
    // From 5, 4, 3, 2, 1 skip two and take two: 3 and 2.
    QCOMPARE(page(QString(), 2, 2), (QList<int>{3, 2}));
    // The last page is short, as only one book is left after four.
    QCOMPARE(page(QString(), 4, 2), QList<int>{1});
    QCOMPARE(page(QStringLiteral("丛书"), 0, 2), (QList<int>{1, 2}));
    // A limit beyond the end is no error; the page stops at the last match.
    QCOMPARE(page(QStringLiteral("丛书"), 3, 25), (QList<int>{4, 5}));

    QList<BookRecord> latest;
    QVERIFY(Store().LoadLatestBooks(latest, 3).Ok());
    QCOMPARE(Ids(latest), (QList<int>{5, 4, 3}));
}

// The statements the list ran over the whole view, kept here as the measure
// of what the pages over bookInfo must list: same rows, same order.
namespace {
// A typed % or _ is a character like any other: the pattern escapes them.
const QString kViewFilter = QStringLiteral(
    "tiaoma like ?1 escape '\\' or name like ?1 escape '\\' or pym like ?1 escape '\\' "
    "or fenlei like ?1 escape '\\' or zuozhe like ?1 escape '\\' or pubname like ?1 escape '\\' "
    "or isbn like ?1 escape '\\' or dengji like ?1 escape '\\'");

// The added % at both ends stay unescaped and let the keyword match anywhere in a column.
QString EscapedPattern(QString keyword)
{
    // The backslash has to be doubled first. The keyword a_b becomes a\_b, an underscore taken
    // literally. If backslashes were doubled last, it would become a\\_b, which asks for a
    // backslash followed by any one character.
    keyword.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    return u'%' + keyword + u'%';
}
} // namespace

// The keywords aim at places where a search in memory could part from LIKE: names reached through
// an id, ids that point at nothing, wildcard characters and letter case.
void TestBookStore::pagesAndCountsSelectWhatTheViewFilterSelects_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::newRow("category name") << QStringLiteral("文学");
    QTest::newRow("publisher name") << QStringLiteral("大学");
    QTest::newRow("registration date") << QStringLiteral("2025-01");
    QTest::newRow("barcode, other case") << QStringLiteral("zx");
    // 999 occurs in the category and publisher ids of one book and in the names of a category and
    // a publisher that have no book. None of these is a searched column of a book.
    QTest::newRow("digits of a dangling id") << QStringLiteral("999");
    // Taken as a wildcard, it would match nearly everything. Only one title below really contains
    // it.
    QTest::newRow("a typed percent") << QStringLiteral("%");
    QTest::newRow("a typed underscore") << QStringLiteral("_");
    QTest::newRow("a typed backslash") << QStringLiteral("\\");
    QTest::newRow("latin letters, mixed case") << QStringLiteral("Zx");
    // LIKE in SQLite ignores case for ASCII letters only. The full-width capital must therefore
    // not find the title with the small one, although a Unicode-aware comparison would.
    QTest::newRow("full-width letters keep their case") << QStringLiteral("Ａ");
    QTest::newRow("nothing") << QStringLiteral("没有这本书");
    QTest::newRow("no keyword") << QString();
}

// Books whose category or publisher id points at nothing, rows with NULL
// columns, names matching without books: the page, count and search over
// bookInfo list what the old statements over the view listed.
void TestBookStore::pagesAndCountsSelectWhatTheViewFilterSelects()
{
    QFETCH(QString, keyword);
    CDBLocal& db = m_folder->Db();
    // Moves the clock to the wanted day before inserting, as the registration date comes from
    // there. The class is passed as text, so it can also be empty or no number at all.
    const auto add = [this](const char* title, const char* barcode, const char* cls, int pub, QDate day) {
        Clock::SetNow(QDateTime(day, QTime(9, 0, 0)));
        BookRecord b = Book(QString::fromUtf8(title), QString::fromLatin1(barcode));
        b.flid = QString::fromLatin1(cls);
        b.pubid = pub;
        return Insert(b);
    };
    QVERIFY(add("诗经", "ZX-1", "112", 1, QDate(2025, 1, 3)) > 0);     // I0-文学理论, 北京大学出版社
    // No barcode is given, so as the second book it gets 00000002.
    QVERIFY(add("楚辞", "", "112", 2, QDate(2025, 2, 3)) > 0);
    QVERIFY(add("论语", "LY_1", "9999", 999, QDate(2025, 1, 9)) > 0);  // both ids dangling
    QVERIFY(add("孟子", "MZ-1", "", 0, QDate(2024, 12, 30)) > 0);
    // For the keyword 大学 this book matches twice, by its title and by its publisher's name, and
    // must still be listed and counted once.
    QVERIFY(add("大学", "DX-1", "abc", 1, QDate(2026, 5, 1)) > 0);
    // written without the store: NULL in every searched column it can hold
    QCOMPARE(db.Execute(QStringLiteral("insert into bookInfo(book_tm,book_mc,book_pym,book_fl,book_zz,book_cbs,"
                                       "book_isbn,book_ddjrq) values(NULL,NULL,NULL,NULL,NULL,NULL,NULL,'2025-01-05')")),
             0);
    // Found by its title or barcode even though its category and publisher are NULL. A NULL column
    // does not match, but it must not hide the row either.
    QCOMPARE(db.Execute(QStringLiteral("insert into bookInfo(book_tm,book_mc,book_fl,book_cbs) "
                                       "values('ZX-9','文学概论',NULL,NULL)")),
             0);
    QVERIFY(add("史记", "SJ-1", "112", 2, QDate(2025, 1, 20)) > 0);
    QVERIFY(add("100%\\纯_Ａ", "PC-1", "112", 2, QDate(2025, 1, 21)) > 0);
    QVERIFY(add("ａ小写", "PC-2", "112", 2, QDate(2025, 1, 22)) > 0);
    // a category and a publisher that match but hold no book
    QCOMPARE(db.Execute(QStringLiteral("insert into bookCls(bookCls_mc,bookCls_fl) values('999-文学空类',1)")), 0);
    QCOMPARE(db.Execute(QStringLiteral("insert into publisher(publish_mc) values('999大学空社')")), 0);

    // Runs a reference statement and collects the ids. Result rows are counted from 1 and columns
    // from 0, and the id is column 0 of the view. A failing statement gives {-1}, which no correct
    // page equals.
    const auto viewIds = [&db](const QString& sql, const QVariantList& values) {
        QList<int> ids;
        const auto r = db.Query(sql, values);
        if (!r)
            return QList<int>{-1};
        for (int i = 1; i <= r->Rows(); ++i)
            ids.append(r->Cell(i, 0).toInt());
        return ids;
    };
    // The filter names ?1 eight times, so binding the pattern once serves all eight columns; the
    // page size and offset follow as ?2 and ?3.
    const QString pattern = EscapedPattern(keyword);
    int total = -1;
    QVERIFY(Store().CountBooks(keyword, total).Ok());
    // With a keyword the reference has no ORDER BY, so the order in which the view returns its
    // rows is the one the store has to reproduce.
    const QList<int> all = keyword.isEmpty()
        ? viewIds(QStringLiteral("SELECT * from bookView order by id desc"), {})
        : viewIds(QStringLiteral("select * from bookView where ") + kViewFilter, {pattern});
    QCOMPARE(total, all.size());

    // Two page sizes put the page borders in different places.
    for (int size : {2, 3}) {
        // The bound includes the total itself. Four hits read by twos are asked for at 0, 2 and 4,
        // and the last page must come back empty. With no hits at all, offset 0 is still tried
        // once.
        for (int offset = 0; offset <= all.size(); offset += size) {
            QList<BookRecord> page;
            QVERIFY(Store().LoadBookPage(page, keyword, offset, size).Ok());
            const QList<int> expected = keyword.isEmpty()
                ? viewIds(QStringLiteral("SELECT * from bookView order by id desc limit ? offset ?; "), {size, offset})
                : viewIds(QStringLiteral("select * from bookView where ") + kViewFilter
                              + QStringLiteral("  limit ?2 offset ?3;"),
                          {pattern, size, offset});
            QCOMPARE(Ids(page), expected);
        }
    }
    // SearchBooks returns all hits at once, so it has to equal the unpaged reference, order
    // included.
    if (!keyword.isEmpty()) {
        QList<BookRecord> hits;
        QVERIFY(Store().SearchBooks(hits, keyword).Ok());
        QCOMPARE(Ids(hits), all);
    }
}

// The keyword search is kept in memory: whoever changes the books, it finds
// what the table holds at the moment of the search.
void TestBookStore::searchFollowsEveryChange()
{
    CDBLocal& db = m_folder->Db();
    // Builds a new store per call. What the search remembers is therefore tied to the connection,
    // and that is what has to notice each change below. A failed count gives -1.
    const auto found = [this](const char* keyword) {
        int n = -1;
        const DbStatus st = Store().CountBooks(QString::fromUtf8(keyword), n);
        return st ? n : -1;
    };
    const int first = Insert(Book(QStringLiteral("甲书")));
    QCOMPARE(found("甲"), 1);
    QVERIFY(Insert(Book(QStringLiteral("甲乙"))) > 0);
    QCOMPARE(found("甲"), 2);
    // a statement of any store on this connection
    QCOMPARE(db.Execute(QStringLiteral("update bookInfo set book_mc='丙' where book_id=?"), {first}), 0);
    // The first book has lost its old title, so only 甲乙 still matches 甲.
    QCOMPARE(found("甲"), 1);
    QCOMPARE(found("丙"), 1);
    // a category renamed finds its books under the new name
    QCOMPARE(db.Execute(QStringLiteral("update bookInfo set book_fl=112 where book_id=?"), {first}), 0);
    // Searching for the name before it exists makes sure the old category name has been read
    // already, so the rename has to replace it.
    QCOMPARE(found("丁类"), 0);
    QCOMPARE(db.Execute(QStringLiteral("update bookCls set bookCls_mc='丁类' where bookCls_id=112")), 0);
    QCOMPARE(found("丁类"), 1);
    {
        // seen inside the transaction, gone with its rollback
        DbTransaction tx(db);
        // The transaction is never committed, so it is rolled back at the end of this block and
        // the count falls from 2 to 1.
        QVERIFY(tx.Ok());
        QVERIFY(Insert(Book(QStringLiteral("甲三"))) > 0);
        QCOMPARE(found("甲"), 2);
    }
    QCOMPARE(found("甲"), 1);
    // another counter's commit
    CDBLocal other;
    // A second connection to the same file. Its writes do not pass through db, so the search on db
    // has to learn of them in another way than from its own statements.
    other.SetConnection(App::DatabasePath());
    QCOMPARE(other.Open(), 0);
    BookRecord theirs = Book(QStringLiteral("甲四"));
    QVERIFY(BookStore(other).InsertBook(theirs));
    QCOMPARE(found("甲"), 2);
    // emptied at once
    QVERIFY(Store().DeleteBook(nullptr));
    // A null pointer means every book, including the one the other connection added.
    QCOMPARE(found("甲"), 0);
    QCOMPARE(found("丙"), 0);
}

// Read by a worker at start: what this connection or another writes while
// the worker reads is found all the same, whichever comes first.
void TestBookStore::searchReadInTheBackgroundMissesNothing()
{
    QVERIFY(Insert(Book(QStringLiteral("甲一"))) > 0);
    const QString path = App::DatabasePath();
    // Takes the connection as an argument because each one has its own search index.
    const auto found = [](CDBLocal& db) {
        int n = -1;
        return BookStore(db).CountBooks(QStringLiteral("甲"), n) ? n : -1;
    };
    // A connection that has not searched yet, so its index is still to be read when the worker
    // starts.
    CDBLocal counter;
    counter.SetConnection(path);
    QCOMPARE(counter.Open(), 0);
    BookSearchIndex::Of(counter).LoadInBackground(path);
    BookRecord own = Book(QStringLiteral("甲二"));
    // Nothing waits for the worker. The insert may land before, during or after its reading, and
    // the count has to be 2 in each case.
    QVERIFY(BookStore(counter).InsertBook(own));
    QCOMPARE(found(counter), 2);

    // The second round needs a connection of its own, as the index of the first has been read by
    // now. This time the write comes from m_folder's connection while the worker reads for this
    // one.
    CDBLocal later;
    later.SetConnection(path);
    QCOMPARE(later.Open(), 0);
    BookSearchIndex::Of(later).LoadInBackground(path);
    QVERIFY(Insert(Book(QStringLiteral("甲三"))) > 0);  // another counter
    QCOMPARE(found(later), 3);
}

// The statuses are those of a loan row. A book counts as out with 2 or 3, and a returned loan, 1,
// does not hold it back.
void TestBookStore::deleteRefusedWhileACopyIsOut_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refused");
    QTest::newRow("on loan") << 2 << true;
    QTest::newRow("renewed") << 3 << true;
    QTest::newRow("returned") << 1 << false;
}

void TestBookStore::deleteRefusedWhileACopyIsOut()
{
    QFETCH(int, status);
    QFETCH(bool, refused);
    const int a = Insert(Book(QStringLiteral("甲")));
    const int b = Insert(Book(QStringLiteral("乙")));
    const int c = Insert(Book(QStringLiteral("丙")));
    // QCOMPARE in a lambda returns only from the lambda. A failed insert is still recorded as a
    // failure, but the test runs on.
    const auto lend = [this](int book, int state) {
        QCOMPARE(m_folder->Db().Execute(
                     QStringLiteral("insert into bookBrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(1,?,?)"),
                     {book, state}),
                 0);
    };
    // Books a and b have loan histories too, so merely having a loan row must not be enough for a
    // refusal.
    lend(a, 1);  // an old loan, returned
    lend(c, status);
    lend(b, 1);
    const QString message = QStringLiteral("《丙》还有未归还的借阅，不能删除");

    // several: the whole request is refused, naming the first book out
    DbStatus st = Store().DeleteBooks({a, b, c});
    if (refused) {
        QCOMPARE(st.code, DbStatus::kFailed);
        QCOMPARE(st.reason, message);
        // Books a and b could have been deleted, but the request is all or nothing.
        QCOMPARE(Rows(), 3);
        lend(b, status);  // now two of them are out: the first asked for is named
        // With b and c both out, the order of the request decides which is named: c when it is
        // asked for first, b in the next call.
        st = Store().DeleteBooks({c, a, b});
        QCOMPARE(st.reason, message);
        st = Store().DeleteBooks({a, b, c});
        QCOMPARE(st.reason, QStringLiteral("《乙》还有未归还的借阅，不能删除"));
        QCOMPARE(Rows(), 3);

        BookRecord one;
        one.id = c;
        st = Store().DeleteBook(&one);
        QCOMPARE(st.reason, message);
        one.id = a;
        QVERIFY(Store().DeleteBook(&one).Ok());  // its loan came back
        // every book: refused while any is out, naming the lowest id
        st = Store().DeleteBook();
        // Here no order is given, and 乙 with id 2 comes before 丙 with id 3.
        QCOMPARE(st.reason, QStringLiteral("《乙》还有未归还的借阅，不能删除"));
        QCOMPARE(Rows(), 2);
        // With all loans marked as returned the same call goes through. The loan rows stay and do
        // not stand in the way.
        QVERIFY(m_folder->Db().Execute(QStringLiteral("update bookBrow set bookbor_bookstau=1")) == 0);
        QVERIFY(Store().DeleteBook().Ok());
        QCOMPARE(Rows(), 0);
    } else {
        QVERIFY(st.Ok());
        QCOMPARE(Rows(), 0);
    }
}

// A refusal is an answer, like a duplicate on insert: the transaction around it stays open, and
// the delete that follows is committed with it.
void TestBookStore::deleteRefusalInsideAnOuterTransactionLetsItGoOn()
{
    const int lent = Insert(Book(QStringLiteral("借出")));
    const int other = Insert(Book(QStringLiteral("在架")));
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("insert into bookBrow(bookbor_tsid,bookbor_bookstau) values(?,2)"),
                                    {lent}),
             0);
    {
        DbTransaction outer(m_folder->Db());
        QVERIFY(outer.Ok());
        QVERIFY(!Store().DeleteBooks({lent}).Ok());
        QVERIFY(Store().DeleteBooks({other}).Ok());
        QCOMPARE(outer.Commit(), 0);
    }
    QCOMPARE(m_folder->Scalar(QStringLiteral("select group_concat(book_id) from bookInfo")), QString::number(lent));
}

void TestBookStore::deletionsAreLoggedOncePerBook_data()
{
    // the books: 1 甲 (two copies), 2 乙, 3 丙 (out on loan when `lent`)
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("logged");  // "action record changes" per row
    QTest::addColumn<int>("left");
    // A deletion is logged as each field going from its value to nothing. Empty fields are listed
    // too, as the ISBN and author of 乙 show, and the copies of a book that sets none are 1.
    const QString ka = QStringLiteral("删除图书 1 条码: A1 → ；书名: 甲 → ；ISBN: 978-7 → ；作者: 某甲 → ；册数: 2 → ");
    const QString kb = QStringLiteral("删除图书 2 条码: 00000002 → ；书名: 乙 → ；ISBN:  → ；作者:  → ；册数: 1 → ");
    QTest::newRow("one") << "one" << QStringList{ka} << 2;
    // The request is 2, 9, 1, 2. Id 9 has no book and the second 2 is already dealt with, so two
    // entries remain, in the order 2, 1.
    QTest::newRow("several, in the order asked, a missing id skipped") << "several" << QStringList{kb, ka} << 1;
    // Clearing the table writes one entry for all books and names no record, hence the two spaces
    // in a row.
    QTest::newRow("every book") << "every" << QStringList{QStringLiteral("清空图书  图书数: 3 → 0")} << 0;
    QTest::newRow("refused while one is out") << "lent" << QStringList{} << 3;
    QTest::newRow("the delete fails") << "trigger" << QStringList{} << 3;
    QTest::newRow("rolled back with an outer transaction") << "outer" << QStringList{} << 3;
}

void TestBookStore::deletionsAreLoggedOncePerBook()
{
    QFETCH(QString, how);
    QFETCH(QStringList, logged);
    QFETCH(int, left);
    // The log takes the operator from this global. It is reset first, so no other value set
    // earlier can remain.
    App::Operator() = CurrentOperator{};
    App::Operator().id = 2;
    App::Operator().name = QStringLiteral("小李");
    BookRecord a = Book(QStringLiteral("甲"), QStringLiteral("A1"));
    a.isbn = QStringLiteral("978-7");
    a.zuozhe = QStringLiteral("某甲");
    a.num = 2;
    // The expected log texts contain the ids, so these are pinned to 1, 2 and 3.
    QCOMPARE(Insert(a), 1);
    QCOMPARE(Insert(Book(QStringLiteral("乙"))), 2);
    QCOMPARE(Insert(Book(QStringLiteral("丙"))), 3);
    CDBLocal& db = m_folder->Db();
    BookRecord one;
    one.id = 1;
    if (how == "one") {
        QVERIFY(Store().DeleteBook(&one));
    } else if (how == "several") {
        QVERIFY(Store().DeleteBooks({2, 9, 1, 2}));
    } else if (how == "every") {
        QVERIFY(Store().DeleteBook());
    } else if (how == "lent") {
        QCOMPARE(db.Execute(QStringLiteral("insert into bookBrow(bookbor_tsid,bookbor_bookstau) values(3,2)")), 0);
        // Both forms of delete are refused because of book 3, and neither may leave an entry, not
        // even for book 1, which was free to go.
        QVERIFY(!Store().DeleteBooks({1, 3}));
        QVERIFY(!Store().DeleteBook());
    } else if (how == "trigger") {
        // Here the delete statement itself fails, so an entry must not remain for a book that is
        // still there.
        QCOMPARE(db.Execute(QStringLiteral(
                     "CREATE TEMP TRIGGER boom BEFORE DELETE ON bookInfo BEGIN SELECT RAISE(ABORT,'boom'); END;")),
                 0);
        QVERIFY(!Store().DeleteBook(&one));
        QVERIFY(!Store().DeleteBooks({1, 2}));
    } else {
        DbTransaction outer(db);
        QVERIFY(outer.Ok());
        QVERIFY(Store().DeleteBook(&one));
        // The delete had succeeded and was logged within the outer transaction. The rollback has
        // to take the entry away together with the change it describes.
        outer.Rollback();
    }
    QStringList rows;
    for (const AuditEntry& e : LoggedActions()) {
        QCOMPARE(e.operId, 2);
        QCOMPARE(e.operName, QStringLiteral("小李"));
        QCOMPARE(e.table, QStringLiteral("bookInfo"));
        rows << QStringLiteral("%1 %2 %3").arg(e.action, e.record, e.ChangesText());
    }
    QCOMPARE(rows, logged);
    QCOMPARE(Rows(), left);
}

// Several books may share an ISBN, and the one stored last decides the answer.
void TestBookStore::isbnLookupTakesTheNewestRealTitle()
{
    BookRecord first = Book(QStringLiteral("第一版"));
    first.isbn = QStringLiteral("9787020002207");
    first.zuozhe = QStringLiteral("钱锺书");
    QVERIFY(Insert(first) > 0);
    BookRecord second = Book(QStringLiteral("第二版"));
    second.isbn = first.isbn;
    second.dingjia = Money::FromText(QStringLiteral("39.5"));
    QVERIFY(Insert(second) > 0);

    BookRecord query;
    // Stands for the record the caller is filling in. The lookup copies the book's data but must
    // leave this id alone, or the caller would go on to change the book found.
    query.id = 77;
    query.isbn = first.isbn;
    bool found = false;
    QVERIFY(Store().FindBookByIsbn(query, found).Ok());
    QVERIFY(found);
    QCOMPARE(query.id, 77);  // everything but the id
    QCOMPARE(query.name, QStringLiteral("第二版"));
    QCOMPARE(query.dingjia, Money::FromText(QStringLiteral("39.5")));
    // The older edition has an author and the newer has none. An empty field shows that the answer
    // is one row and not a blend of both.
    QVERIFY(query.zuozhe.isEmpty());

    // the lookup's placeholder as the newest title counts as nothing found
    BookRecord placeholder = Book(QStringLiteral("未搜索到,请手动录入"));
    // Being the newest, this title decides the result: the two real editions behind it are not
    // used instead.
    placeholder.isbn = first.isbn;
    QVERIFY(Insert(placeholder) > 0);
    BookRecord again;
    again.isbn = first.isbn;
    again.remark = QStringLiteral("kept");
    QVERIFY(Store().FindBookByIsbn(again, found).Ok());
    QVERIFY(!found);
    // Compares all fields at once with a record that holds only what the caller had set, so a miss
    // may not change even one of them.
    QCOMPARE(Fields(again), [&] {
        BookRecord unchanged;
        unchanged.isbn = first.isbn;
        unchanged.remark = QStringLiteral("kept");
        return Fields(unchanged);
    }());

    BookRecord unknown;
    unknown.isbn = QStringLiteral("0000");
    // Set to true beforehand to show that a miss writes false and does not just leave the flag
    // alone.
    found = true;
    QVERIFY(Store().FindBookByIsbn(unknown, found).Ok());
    QVERIFY(!found);
}

// Finding nothing is no error: the status is Ok and the record stays as passed. The caller cannot
// tell a miss from the status alone.
void TestBookStore::missingIdLeavesTheRecord()
{
    QVERIFY(Insert(Book(QStringLiteral("存在"))) > 0);
    BookRecord b = Book(QStringLiteral("不存在"), QStringLiteral("X"));
    b.id = 999;
    b.num = 7;
    const QStringList before = Fields(b);
    QVERIFY(Store().FindBookById(b).Ok());
    QCOMPARE(Fields(b), before);

    BookRecord byBarcode = Book(QString(), QStringLiteral("no-such"));
    QVERIFY(Store().FindBookByBarcode(byBarcode).Ok());
    // A barcode lookup starts with id 0, so an id that is still 0 afterwards shows the miss.
    QCOMPARE(byBarcode.id, 0);
}

// What counts is the copies minus those sold, and a book is listed when that number is at or below
// the threshold.
void TestBookStore::lowStockCountsUnsoldCopies()
{
    struct Stock { const char* title; int num; int selnum; };
    // The copies left are 0, 0, 1 and 5. Threshold 0 lists the first two, and threshold 1 adds the
    // third.
    const Stock stock[] = {{"全部售出", 3, 3}, {"没有册数", 0, 0}, {"剩一本", 3, 2}, {"很多", 5, 0}};
    QMap<QString, int> ids;
    for (const Stock& s : stock) {
        BookRecord b = Book(QString::fromUtf8(s.title));
        b.num = s.num;
        b.selnum = s.selnum;
        ids[b.name] = Insert(b);
    }
    // A failed load returns a marker in place of titles, so it cannot be mistaken for an empty
    // result.
    const auto titles = [this](int threshold) {
        QList<BookRecord> out;
        if (!Store().LoadLowStockBooks(out, threshold))
            return QStringList{QStringLiteral("<failed>")};
        QStringList names;
        for (const BookRecord& b : out)
            names.append(b.name);
        return names;
    };
    QCOMPARE(titles(0), (QStringList{QStringLiteral("全部售出"), QStringLiteral("没有册数")}));
    QCOMPARE(titles(1), (QStringList{QStringLiteral("全部售出"), QStringLiteral("没有册数"), QStringLiteral("剩一本")}));
}

void TestBookStore::addedWithinComparesTheDateWithATimeCutOff()
{
    // One book per day. The clock has to move before each insert, since that is where the
    // registration date comes from.
    for (int day : {17, 18, 19, 20}) {
        Clock::SetNow(QDateTime(QDate(2026, 5, day), QTime(10, 0, 0)));
        QVERIFY(Insert(Book(QStringLiteral("5月%1日").arg(day))) > 0);
    }
    Clock::SetNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    const auto within = [this](int days) {
        QList<BookRecord> out;
        if (!Store().LoadBooksAddedWithin(out, days))
            return QStringList{QStringLiteral("<failed>")};
        QStringList dates;
        for (const BookRecord& b : out)
            dates.append(b.dengji);
        return dates;
    };
    // cut-off 2026-05-19 10:00:00: the book of the 19th is before it as text
    QCOMPARE(within(1), QStringList{QStringLiteral("2026-05-20")});
    // The cut-off is 2026-05-18 10:00:00. The text 2026-05-18 is a prefix of it and sorts before
    // it, so the 18th drops out and the 19th and 20th stay.
    QCOMPARE(within(2), (QStringList{QStringLiteral("2026-05-19"), QStringLiteral("2026-05-20")}));
    // With 0 days the cut-off is 10:00 today, and today's bare date sorts before that, so even a
    // book added today is not listed.
    QCOMPARE(within(0).size(), 0);
}

void TestBookStore::topBorrowedCountsRecentLoans()
{
    const int a = Insert(Book(QStringLiteral("甲")));
    const int b = Insert(Book(QStringLiteral("乙")));
    const int c = Insert(Book(QStringLiteral("丙")));
    // Writes the loans straight into the table, as only their number and date matter here.
    const auto lend = [this](int book, const char* when, int times) {
        for (int i = 0; i < times; ++i)
            QCOMPARE(m_folder->Db().Execute(
                         QStringLiteral("insert into bookBrow(bookbor_dzid,bookbor_tsid,bookbor_djcrq) values(1,?,?)"),
                         {book, QString::fromLatin1(when)}),
                     0);
    };
    lend(a, "2026-05-10 09:00:00", 2);
    lend(b, "2026-05-19 18:30:00", 3);
    lend(c, "2026-05-01 09:00:00", 1);
    // Over its whole history this book leads with 6 loans. Counting without the cut-off would
    // therefore put it in the first result.
    lend(c, "2026-03-01 09:00:00", 5);  // before the 30-day cut-off

    QList<BookRecord> out;
    QVERIFY(Store().LoadTopBorrowedBooks(out, 30, 2).Ok());
    QList<int> ids = Ids(out);
    // Sorted because only the choice of the two books is checked here, not which of them comes
    // first.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{a, b}));
    for (const BookRecord& rec : out)
        QCOMPARE(rec.name, rec.id == a ? QStringLiteral("甲") : QStringLiteral("乙"));

    out.clear();
    // 120 days reach back to January, so the March loans count: 6 for c against 3 for b and 2 for
    // a.
    QVERIFY(Store().LoadTopBorrowedBooks(out, 120, 1).Ok());
    QCOMPARE(Ids(out), QList<int>{c});
}

// UpdateBook writes the whole record, while UpdateBookDetails leaves out the counters for copies
// lent, copies sold and times borrowed.
void TestBookStore::updatesWriteTheirFieldsBack_data()
{
    QTest::addColumn<bool>("details");
    QTest::newRow("every field") << false;
    QTest::newRow("details: the counters stay") << true;
}

void TestBookStore::updatesWriteTheirFieldsBack()
{
    QFETCH(bool, details);
    BookRecord b = Book(QStringLiteral("三体"), QStringLiteral("ST-1"));
    QVERIFY(Store().InsertBook(b).Ok());
    // a loan and a sale settled after the record was loaded
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("update bookInfo set book_ijcs=book_ijcs+1,book_iscs=book_iscs+1,"
                                                   "book_ijccs=book_ijccs+1 where book_id=?"),
                                    {b.id}),
             0);

    // The record still holds the counters from before the loan and the sale. From here on the
    // fields get values unlike those just inserted, so one that is not written back shows in the
    // comparison.
    b.tiaoma = QStringLiteral("ST-2");
    b.name = QStringLiteral("三体II 黑暗森林");
    b.pym = QStringLiteral("STIIHASL");
    b.flid = QStringLiteral("3");
    b.gclxId = 2;
    b.zuozhe = QStringLiteral("刘慈欣");
    b.dingjia = Money::FromText(QStringLiteral("32.5"));
    b.pubid = 2;
    b.chbanriqi = QStringLiteral("2008-05");
    b.guanJianCi = QStringLiteral("科幻");
    b.isbn = QStringLiteral("9787536692930");
    b.cbm = QStringLiteral("中国科幻基石丛书");
    b.banCiId = 2;
    b.issn = QStringLiteral("1234-5678");
    b.gncn = QStringLiteral("11-1234");
    b.cbzqId = 1;
    b.zbdw = QStringLiteral("科幻世界");
    b.yyId = 2;
    b.ztxtId = 3;
    b.fujianid = 1;
    b.dengji = QStringLiteral("2026-04-01");
    b.num = 6;
    b.borwnum = 2;
    b.selnum = 1;
    b.shujiaid = 3;
    b.browTimes = 40;
    b.jianjie = QStringLiteral("面壁计划");
    b.remark = QStringLiteral("第二部");
    b.operid = 1;
    b.readAge1 = QStringLiteral("12岁以上");
    QVERIFY((details ? Store().UpdateBookDetails(b) : Store().UpdateBook(b)).Ok());

    // Only the id is set, so everything compared below has come from the database.
    BookRecord read;
    read.id = b.id;
    QVERIFY(Store().FindBookById(read).Ok());
    // the view adds the names of what the ids point at
    b.fenlei = QStringLiteral("A1-马克思、恩格斯著作");
    b.guancang = QStringLiteral("期刊");
    b.pubname = QStringLiteral("清华大学出版社");
    b.banCi = QStringLiteral("第二次出版");
    b.zhouqiName = QStringLiteral("周刊");
    b.yuyan = QStringLiteral("英文");
    b.zaiTi = QStringLiteral("24开");
    b.fujian = QStringLiteral("光盘");
    b.shuja = QStringLiteral("001");
    b.opername = QStringLiteral("admin");
    b.readAge2 = 1;  // the column's default; never written
    // Each counter went from 0 to 1 in the statement above, and that must survive. The 2, 1 and 40
    // set in the record are not written. The number of copies is not among them: 6 is expected in
    // both rows.
    if (details)
        b.borwnum = b.selnum = b.browTimes = 1;
    QCOMPARE(Fields(read), Fields(b));
}

// On an update the clash is caught by the unique constraint of the table, so it comes back as
// kFailed with the database's message, and not as kExists as on insert.
void TestBookStore::barcodeClashLeavesTheStoredRow()
{
    const int first = Insert(Book(QStringLiteral("甲"), QStringLiteral("T-1")));
    BookRecord second = Book(QStringLiteral("乙"), QStringLiteral("T-2"));
    QVERIFY(Store().InsertBook(second).Ok());
    QVERIFY(first > 0);

    // The title is changed along with the barcode to show that a refused update writes no part of
    // the record.
    BookRecord changed = second;
    changed.tiaoma = QStringLiteral("T-1");
    changed.name = QStringLiteral("乙（改）");
    const DbStatus st = Store().UpdateBook(changed);
    QCOMPARE(st.code, DbStatus::kFailed);
    QVERIFY2(st.reason.contains(QStringLiteral("UNIQUE")), qPrintable(st.reason));

    BookRecord stored;
    stored.id = second.id;
    QVERIFY(Store().FindBookById(stored).Ok());
    QCOMPARE(stored.tiaoma, QStringLiteral("T-2"));
    QCOMPARE(stored.name, QStringLiteral("乙"));
}

void TestBookStore::failedLoadsKeepTheListAndWrapTheReason()
{
    QVERIFY(Insert(Book(QStringLiteral("已有"))) > 0);
    QList<BookRecord> list;
    QVERIFY(Store().LoadLatestBooks(list, 10).Ok());
    QCOMPARE(list.size(), 1);

    DbStatus st = Store().LoadBookList(list, QStringLiteral("select * from noSuchTable"));
    QCOMPARE(st.code, DbStatus::kFailed);
    // The reason is a fixed headline, a CR LF and then the database's own message.
    QCOMPARE(st.reason, QStringLiteral("图书信息获取失败,错误原因：\r\nno such table: noSuchTable"));
    // The book loaded earlier is still there: a failed load leaves the caller's list as it was.
    QCOMPARE(list.size(), 1);

    // without the view every load fails; the keyword count reads bookInfo
    // and the name tables, so only losing one of those fails it (once it
    // reads them again: the file opened anew)
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("DROP VIEW bookView")), 0);
    st = Store().SearchBooks(list, QStringLiteral("已"));
    QVERIFY(st.reason.startsWith(QStringLiteral("图书信息获取失败,错误原因：\r\n")));
    QCOMPARE(list.size(), 1);
    // A value the count cannot reach here, so it shows whether the variable was written.
    int count = 42;
    QVERIFY(Store().CountBooks(QStringLiteral("已"), count).Ok());
    QCOMPARE(count, 1);
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("DROP TABLE publisher")), 0);
    // Closing makes the next call open the file again and read the names anew. Until then, the
    // ones already read would hide that the table is gone.
    QCOMPARE(m_folder->Db().Close(), 0);
    count = 42;
    st = Store().CountBooks(QStringLiteral("已"), count);
    QCOMPARE(st.code, DbStatus::kFailed);
    QCOMPARE(st.reason, QStringLiteral("图书数量获取失败,错误原因：\r\nno such table: publisher"));
    // A failed count leaves the caller's variable alone.
    QCOMPARE(count, 42);
    // Without a keyword no names are needed, so the loss of the publisher table does not matter.
    QVERIFY(Store().CountBooks(QString(), count).Ok());
    QCOMPARE(count, 1);
    // Unlike the count above, the flag is written on failure: it has to turn from true to false.
    bool found = true;
    BookRecord b;
    b.isbn = QStringLiteral("1");
    QVERIFY(!Store().FindBookByIsbn(b, found).Ok());
    QVERIFY(!found);
    // the duplicate check reads the table itself, not the lost view
    BookRecord withBarcode = Book(QStringLiteral("新"), QStringLiteral("N-1"));
    QVERIFY(Store().InsertBook(withBarcode).Ok());
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("2"));
    BookRecord again = Book(QStringLiteral("又一本"), QStringLiteral("N-1"));
    QCOMPARE(Store().InsertBook(again).code, DbStatus::kExists);
}

void TestBookStore::lookupsOnAFileThatCannotBeOpened()
{
    // Only the path is set here. Opening is left to the store's first statement, which is where
    // the error has to appear.
    CDBLocal missing;
    missing.SetConnection(m_folder->File(QStringLiteral("gone.mdb")));
    BookStore store(missing);
    BookRecord b;
    b.id = 1;
    b.tiaoma = QStringLiteral("x");
    DbStatus st = store.FindBookById(b);
    QCOMPARE(st.code, DbStatus::kFailed);
    // A lookup of one book returns the plain reason, while loading a list puts its own headline in
    // front, as checked below.
    QCOMPARE(st.reason, QStringLiteral("数据库打开失败！"));
    st = store.FindBookByBarcode(b);
    QCOMPARE(st.reason, QStringLiteral("数据库打开失败！"));
    QList<BookRecord> list;
    st = store.LoadLatestBooks(list, 5);
    QCOMPARE(st.reason, QStringLiteral("图书信息获取失败,错误原因：\r\n数据库打开失败！"));
    // SQLite can create a file that does not exist when it opens it. That must not happen here, or
    // a wrong path would look like an empty library.
    QVERIFY(!QFile::exists(m_folder->File(QStringLiteral("gone.mdb"))));
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include that follows
// is required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBookStore)
#include "tst_bookstore.moc"
