/*
 * Runs ReferenceStore against a database filled with seed data, and checks both what its calls
 * return and what they leave in the tables. Each test gets a folder object of its own from init,
 * which cleanup releases, so a test may drop tables or clear lists without disturbing the next.
 * Changes mostly go through the store, while Count and Scalar read the tables with plain SQL
 * beside it. Store() makes a new store object for each call; the test of the lookup maps keeps one
 * object instead, since it checks what that object remembers.
 */
#include "TestSupport.h"

#include "catalogue/ReferenceStore.h"

#include <QTest>

// Categories, shelves, publishers and the other lists on a seeded file.
class TestReferenceStore : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init and cleanup around each test function and each data row, so every row
    // starts from the seed data again.
    void init() { m_folder = std::make_unique<TestDataFolder>(); }
    void cleanup() { m_folder.reset(); }

    void emptyCategoryTableGetsItsRoot();
    void clearingKeepsTheRoots();
    void variantsAreNumberedAfterTheHighest();
    void publisherMatchesTheWholeName_data();
    void publisherMatchesTheWholeName();
    void lookupsOfUnknownNames();
    void lookupsFollowRenamesAndDeletes();
    void apostrophesAreData();
    void failedLoadNamesItsKind_data();
    void failedLoadNamesItsKind();
    void unversionedFileNamesTheCategoryId();

private:
    ReferenceStore Store() { return ReferenceStore(m_folder->Db()); }
    int Count(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values).toInt(); }
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestReferenceStore::emptyCategoryTableGetsItsRoot()
{
    // Execute returns 0 on success. The plain delete takes the root as well, which DeleteBookCls
    // would keep.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("delete from bookCls")), 0);
    QList<BookCls> list{BookCls{}};  // replaced, not appended to
    QVERIFY(Store().LoadBookClsList(list));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].id, 1);
    QCOMPARE(list[0].name, QStringLiteral("-所有分类"));
    QCOMPARE(list[0].parentId, 0);
    // The root's parent is null in the table but 0 in the loaded record, so a query on this column
    // must test for null and not for 0.
    QCOMPARE(Count(QStringLiteral("select count(*) from bookCls where bookCls_id=1 and bookCls_fl is null")), 1);

    // a second load finds the stored root and adds nothing
    QVERIFY(Store().LoadBookClsList(list));
    QCOMPARE(list.size(), 1);
    QCOMPARE(Count(QStringLiteral("select count(*) from bookCls")), 1);
}

void TestReferenceStore::clearingKeepsTheRoots()
{
    // Guards the test: with only the root stored, the clearing below would prove nothing.
    QVERIFY(Count(QStringLiteral("select count(*) from bookCls")) > 200);
    // Without an argument the whole table is cleared down to the root; with a record, as further
    // down, just that row is deleted.
    QVERIFY(Store().DeleteBookCls());
    QList<BookCls> cls;
    QVERIFY(Store().LoadBookClsList(cls));
    QCOMPARE(cls.size(), 1);
    QCOMPARE(cls[0].id, 1);

    QVERIFY(Count(QStringLiteral("select count(*) from shuJia")) > 1);
    QVERIFY(Store().DeleteShuJia());
    QList<ShuJia> shelves;
    QVERIFY(Store().LoadShuJiaList(shelves));
    QCOMPARE(shelves.size(), 1);
    QCOMPARE(shelves[0].id, 1);
    QCOMPARE(shelves[0].name, QStringLiteral("所有书架"));

    // one category goes alone: its children stay stored
    BookCls parent{0, QStringLiteral("父"), 1, 0, 0};
    // AddBookCls writes the new id into the record, which is why the parent must be stored before
    // the child takes parent.id.
    QVERIFY(Store().AddBookCls(parent));
    BookCls child{0, QStringLiteral("子"), parent.id, 1.5, 2.5};
    QVERIFY(Store().AddBookCls(child));
    QVERIFY(Store().DeleteBookCls(&parent));
    QVERIFY(Store().LoadBookClsList(cls));
    QCOMPARE(cls.size(), 2);
    // Root and child are left. The child still names the deleted parent, so a loaded list can hold
    // a parent id that no record has.
    QCOMPARE(cls[1].id, child.id);
    QCOMPARE(cls[1].parentId, parent.id);
    QCOMPARE(cls[1].rent, 1.5);
    QCOMPARE(cls[1].overdueRent, 2.5);
}

void TestReferenceStore::variantsAreNumberedAfterTheHighest()
{
    QList<Variant> list;
    QVERIFY(Store().LoadVariantList(4, list));
    QCOMPARE(list.size(), 4);  // 8开 … 32开
    QCOMPARE(list.last().name, QStringLiteral("32开"));

    // a free lower number is not reused
    Variant second = list[1];
    QVERIFY(Store().DeleteVariant(second));
    Variant added{0, QStringLiteral("64开"), 4};
    QVERIFY(Store().AddVariant(added));
    // The highest number left in list 4 is 4, which gives 4 + 1 = 5.
    QCOMPARE(added.id, 5);

    // the other lists keep their own numbers; an empty list starts at 1
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("delete from variants where var_cls_id=3")), 0);
    Variant first{0, QStringLiteral("磁带"), 3};
    QVERIFY(Store().AddVariant(first));
    QCOMPARE(first.id, 1);
    QVERIFY(Store().LoadVariantList(4, list));
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.last().id, 5);

    Variant renamed = first;
    renamed.name = QStringLiteral("录音带");
    QVERIFY(Store().UpdateVariant(renamed));
    // An entry is identified by list and number together. This one is number 1 of list 3, and an
    // update by number alone would also rename number 1 of list 2.
    QCOMPARE(m_folder->Scalar(QStringLiteral("select var_mc from variants where var_cls_id=3 and var_id=1")),
             QStringLiteral("录音带"));
    // the same number in another list is another entry
    QCOMPARE(m_folder->Scalar(QStringLiteral("select var_mc from variants where var_cls_id=2 and var_id=1")),
             QStringLiteral("中文"));
}

void TestReferenceStore::publisherMatchesTheWholeName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("existing");  // gives the seeded publisher's id
    QTest::addColumn<bool>("added");

    QTest::newRow("same name") << QStringLiteral("北京大学出版社") << true << false;
    QTest::newRow("blanks around") << QStringLiteral("  北京大学出版社 ") << true << false;
    // A match needs the whole name after trimming: neither a part of a stored name nor a name that
    // contains one may return the seeded id.
    QTest::newRow("part of a name") << QStringLiteral("北京大学") << false << true;
    QTest::newRow("longer name") << QStringLiteral("北京大学出版社分社") << false << true;
    // A missing name is no error: the call succeeds, gives id 0 and adds no row.
    QTest::newRow("empty") << QString() << false << false;
    QTest::newRow("blank") << QStringLiteral("   ") << false << false;
}

void TestReferenceStore::publisherMatchesTheWholeName()
{
    QFETCH(QString, typed);
    QFETCH(bool, existing);
    QFETCH(bool, added);
    const int seeded = Count(QStringLiteral("select publish_id from publisher where publish_mc='北京大学出版社'"));
    const int before = Count(QStringLiteral("select count(*) from publisher"));

    Publisher pub;
    pub.name = typed;
    pub.city = QStringLiteral("北京");
    QVERIFY(Store().FindOrAddPublisher(pub));
    QCOMPARE(pub.name, typed.trimmed());
    QCOMPARE(Count(QStringLiteral("select count(*) from publisher")), before + (added ? 1 : 0));
    if (existing)
        QCOMPARE(pub.id, seeded);
    else if (added) {
        QVERIFY(pub.id > seeded);
        QCOMPARE(m_folder->Scalar(QStringLiteral("select publish_mc||'|'||publish_pym||'|'||publish_city from publisher where publish_id=?"),
                                  {pub.id}),
                 pub.name + QLatin1Char('|') + pub.pinyin + QStringLiteral("|北京"));
        // Both added names begin with 北京大学, so their pinyin begins with BJDX whatever follows.
        QVERIFY(pub.pinyin.startsWith(QStringLiteral("BJDX")));
    } else
        QCOMPARE(pub.id, 0);
}

void TestReferenceStore::lookupsOfUnknownNames()
{
    // The outputs start with values that are no valid answer, so the test sees that an unknown
    // name resets them: to an empty string for a category, to 0 for a shelf. The call itself still
    // succeeds.
    QString clsId = QStringLiteral("x");
    QVERIFY(Store().LookupBookClsId(QStringLiteral("没有这个分类"), clsId));
    QVERIFY(clsId.isEmpty());
    QVERIFY(Store().LookupBookClsId(QStringLiteral("-所有分类"), clsId));
    QCOMPARE(clsId, QStringLiteral("1"));

    int shelf = -1;
    QVERIFY(Store().LookupShuJiaId(QStringLiteral("没有这个书架"), shelf));
    QCOMPARE(shelf, 0);
    QVERIFY(Store().LookupShuJiaId(QStringLiteral("儿童文学专区"), shelf));
    QCOMPARE(shelf, 2);
    QCOMPARE(Count(QStringLiteral("select count(*) from shuJia where shuJia_name='没有这个书架'")), 0);

    // unknown publishers and list entries are created once
    const int publishers = Count(QStringLiteral("select count(*) from publisher"));
    int pub1 = 0, pub2 = 0;
    QVERIFY(Store().LookupPublisherId(QStringLiteral("新星出版社"), pub1));
    // Asked through a second store object, which must find the row the first one stored and not
    // add another.
    QVERIFY(Store().LookupPublisherId(QStringLiteral("新星出版社"), pub2));
    QVERIFY(pub1 > 0);
    QCOMPARE(pub2, pub1);
    QCOMPARE(Count(QStringLiteral("select count(*) from publisher")), publishers + 1);

    int lang1 = 0, lang2 = 0;
    QVERIFY(Store().LookupVariantId(2, QStringLiteral("日文"), lang1));
    QVERIFY(Store().LookupVariantId(2, QStringLiteral("日文"), lang2));
    // 中文 and 英文 hold 1 and 2, so the created entry gets 3, and asking again gives 3 without a new
    // row.
    QCOMPARE(lang1, 3);
    QCOMPARE(lang2, 3);
    int known = 0;
    QVERIFY(Store().LookupVariantId(2, QStringLiteral("英文"), known));
    QCOMPARE(known, 2);
    QCOMPARE(Count(QStringLiteral("select count(*) from variants where var_cls_id=2")), 3);
}

// The maps are kept for speed, but never answer with a stale or deleted id.
void TestReferenceStore::lookupsFollowRenamesAndDeletes()
{
    // One object serves the whole test: renames and deletes follow lookups that have filled its
    // maps, so a write that leaves an old name in a map shows up.
    ReferenceStore store = Store();
    BookCls cls{0, QStringLiteral("旧名"), 1, 0, 0};
    QVERIFY(store.AddBookCls(cls));
    QString id;
    QVERIFY(store.LookupBookClsId(QStringLiteral("旧名"), id));  // loads the map
    QCOMPARE(id, QString::number(cls.id));
    BookCls later{0, QStringLiteral("后来"), 1, 0, 0};
    QVERIFY(store.AddBookCls(later));  // added after the map was loaded
    QVERIFY(store.LookupBookClsId(QStringLiteral("后来"), id));
    QCOMPARE(id, QString::number(later.id));
    cls.name = QStringLiteral("新名");
    QVERIFY(store.UpdateBookCls(cls));
    QVERIFY(store.LookupBookClsId(QStringLiteral("旧名"), id));
    QVERIFY(id.isEmpty());
    QVERIFY(store.LookupBookClsId(QStringLiteral("新名"), id));
    QCOMPARE(id, QString::number(cls.id));

    int shelf = 0;
    QVERIFY(store.LookupShuJiaId(QStringLiteral("001"), shelf));
    QCOMPARE(shelf, 3);
    ShuJia s{3, QStringLiteral("001"), 2, QString()};
    QVERIFY(store.DeleteShuJia(&s));
    QVERIFY(store.LookupShuJiaId(QStringLiteral("001"), shelf));
    QCOMPARE(shelf, 0);

    int pub = 0;
    QVERIFY(store.LookupPublisherId(QStringLiteral("清华大学出版社"), pub));
    Publisher p;
    // The id alone is set, so the delete has to go by id and not by name.
    p.id = pub;
    QVERIFY(store.DeletePublisher(p));
    int again = 0;
    // The lookup adds the publisher again because its name is gone. A stale map would return the
    // old id with no row behind it.
    QVERIFY(store.LookupPublisherId(QStringLiteral("清华大学出版社"), again));
    QVERIFY(again != pub);  // added anew, not the deleted row
    QCOMPARE(Count(QStringLiteral("select count(*) from publisher where publish_id=?"), {again}), 1);

    int lang = 0;
    QVERIFY(store.LookupVariantId(2, QStringLiteral("中文"), lang));
    QCOMPARE(lang, 1);
    QVERIFY(store.UpdateVariant({1, QStringLiteral("汉语"), 2}));
    QVERIFY(store.LookupVariantId(2, QStringLiteral("汉语"), lang));
    QCOMPARE(lang, 1);
    // Still two: had 汉语 not been found, the lookup would have created a third entry and returned
    // its number.
    QCOMPARE(Count(QStringLiteral("select count(*) from variants where var_cls_id=2")), 2);
}

void TestReferenceStore::apostrophesAreData()
{
    const QString name = QStringLiteral("O'Reilly 出版社");
    Publisher pub;
    pub.name = name;
    pub.isbnPrefix = QStringLiteral("978'");
    QVERIFY(Store().FindOrAddPublisher(pub));
    Publisher again;
    again.name = name;
    // The second call has to find the first row, so the quote must survive both the insert and the
    // search. Text joined into the SQL would end the literal after the O.
    QVERIFY(Store().FindOrAddPublisher(again));
    QCOMPARE(again.id, pub.id);

    ShuJia shelf{0, QStringLiteral("A'区"), 1, QStringLiteral("it's")};
    QVERIFY(Store().AddShuJia(shelf));
    QList<ShuJia> shelves;
    QVERIFY(Store().LoadShuJiaList(shelves));
    QCOMPARE(shelves.last().name, shelf.name);
    QCOMPARE(shelves.last().desc, shelf.desc);
    QCOMPARE(shelves.last().parentId, 1);
}

void TestReferenceStore::failedLoadNamesItsKind_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("kind");  // -3 categories, -2 shelves, -1 publishers, else a list
    QTest::addColumn<QString>("message");
    QTest::newRow("categories") << "bookCls" << -3 << QStringLiteral("图书分类获取失败,错误原因：\r\n");
    QTest::newRow("shelves") << "shuJia" << -2 << QStringLiteral("书架信息获取失败,错误原因：\r\n");
    QTest::newRow("publishers") << "publisher" << -1 << QStringLiteral("出版社信息获取失败,错误原因：\r\n");
    QTest::newRow("languages") << "variants" << 2 << QStringLiteral("语言获取失败,错误原因：\r\n");
    QTest::newRow("editions") << "variants" << 5 << QStringLiteral("出版版次获取失败,错误原因：\r\n");
}

void TestReferenceStore::failedLoadNamesItsKind()
{
    QFETCH(QString, table);
    QFETCH(int, kind);
    QFETCH(QString, message);
    // Dropping the table makes the load fail inside the database. A table name cannot be bound as
    // a value, so it is joined to the statement.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("drop table ") + table), 0);
    DbStatus status;
    int size = -1;
    if (kind == -3) {
        QList<BookCls> list;
        status = Store().LoadBookClsList(list);
        size = list.size();
    } else if (kind == -2) {
        QList<ShuJia> list;
        status = Store().LoadShuJiaList(list);
        size = list.size();
    } else if (kind == -1) {
        QList<Publisher> list;
        status = Store().LoadPublisherList(list);
        size = list.size();
    } else {
        QList<Variant> list;
        status = Store().LoadVariantList(kind, list);
        size = list.size();
    }
    QCOMPARE(status.code, DbStatus::kFailed);
    // The reason is the heading of the kind, then a line break and the database's own text. The
    // heading alone would hide which table is missing.
    QVERIFY2(status.reason.startsWith(message), qPrintable(status.reason));
    QVERIFY(status.reason.contains(QStringLiteral("no such table")));
    QCOMPARE(size, 0);
}

void TestReferenceStore::unversionedFileNamesTheCategoryId()
{
    // Version 0 changes who numbers the row: the caller's 900 is stored as given, whereas the
    // tests above pass 0 and get an id back.
    QCOMPARE(m_folder->Db().SetVersion(0), 0);
    BookCls cls{900, QStringLiteral("旧文件"), 1, 0, 0};
    QVERIFY(Store().AddBookCls(cls));
    QCOMPARE(cls.id, 900);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select bookCls_mc from bookCls where bookCls_id=900")), QStringLiteral("旧文件"));
}

QTEST_GUILESS_MAIN(TestReferenceStore)
#include "tst_referencestore.moc"
