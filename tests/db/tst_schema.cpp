/*
 * Checks the database that a new file receives: its tables and views, seed rows, version number,
 * unique keys, and what remains when creation fails partway. Each test builds its own
 * TestDataFolder, so tests share no state and may run in any order. The default folder is already
 * created and seeded. The two failure tests pass false and run the creation steps by hand, so that
 * they can plant an obstacle between them. Numbers are compared as text because Scalar hands back
 * a single value as a string.
 */
#include "TestSupport.h"

#include "db/Schema.h"

#include <QTest>

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the test of the same name by the _data suffix, so the two must be
    // renamed together.
    void newFileHasTheSeedCounts_data();
    void newFileHasTheSeedCounts();
    void newFileIsAtTheCurrentVersion();
    void bookViewColumnsInOrder();
    void seedTreesAreWired();
    void permissionListIsFinal();
    void uniqueConstraintsHold();
    void failedStepStopsCreationAndShowsNothing();
    void failedSeedLeavesNoSeedRow();
};

void TestSchema::newFileHasTheSeedCounts_data()
{
    // QFETCH looks columns up by these names and types, so they must match the variables fetched
    // in the test.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("count");
    // SQLite adds sqlite_sequence itself once a table uses AUTOINCREMENT, so it is left out of the
    // 22.
    QTest::newRow("tables") << "select count(*) from sqlite_master where type='table' and name<>'sqlite_sequence'" << "22";
    QTest::newRow("views") << "select count(*) from sqlite_master where type='view'" << "4";
    QTest::newRow("variants") << "select count(*) from variants" << "17";
    QTest::newRow("shelves") << "select count(*) from shuJia" << "5";
    QTest::newRow("publishers") << "select count(*) from publisher" << "2";
    QTest::newRow("categories") << "select count(*) from bookCls" << "275";
    QTest::newRow("operators") << "select count(*) from USERS" << "1";
    QTest::newRow("roles") << "select count(*) from ROLES" << "1";
    QTest::newRow("dbinfo") << "select count(*) from DBINFO" << "1";
    QTest::newRow("pow") << "select count(*) from pow" << "21";
    // From here on the tables must exist but start without rows; a missing table would fail the
    // query instead of giving 0.
    QTest::newRow("sysParm empty") << "select count(*) from sysParm" << "0";
    QTest::newRow("bkAsync empty") << "select count(*) from BkAsync" << "0";
    QTest::newRow("coupons empty") << "select count(*) from coupons" << "0";
    QTest::newRow("logins empty") << "select count(*) from USRLOG" << "0";
    QTest::newRow("ledger empty") << "select count(*) from liushui" << "0";
}

void TestSchema::newFileHasTheSeedCounts()
{
    QFETCH(QString, sql);
    QFETCH(QString, count);
    // The function runs once per data row, so each count is taken from a newly made database.
    TestDataFolder folder;
    QCOMPARE(folder.Scalar(sql), count);
}

void TestSchema::newFileIsAtTheCurrentVersion()
{
    TestDataFolder folder;
    int version = 0;
    QCOMPARE(folder.Db().GetVersion(version), 0);
    QCOMPARE(version, 11);
    // Upgrading to the version the file already has must succeed and leave the stored value at 11.
    QCOMPARE(folder.Db().UpgradeTo(11), 0);
    QCOMPARE(folder.Scalar(QStringLiteral("select VER from DBINFO")).toDouble(), 11.0);
    QCOMPARE(folder.Scalar(QStringLiteral("select NAME || '/' || role_id || '/' || locked from USERS where USR_ID=1")),
             QStringLiteral("admin/1/0"));

    // a file without a version row counts as version 1 and gets the row
    QCOMPARE(folder.Db().Execute(QStringLiteral("delete from DBINFO")), 0);
    // This call writes as well as reads: with DBINFO empty it reports 1 and inserts the row that
    // the next query finds.
    QCOMPARE(folder.Db().GetVersion(version), 0);
    QCOMPARE(version, 1);
    QCOMPARE(folder.Scalar(QStringLiteral("select ID || ':' || VER from DBINFO")), QStringLiteral("1:1.0"));
    QCOMPARE(folder.Db().SetVersion(7), 0);
    QCOMPARE(folder.Db().GetVersion(version), 0);
    QCOMPARE(version, 7);
}

void TestSchema::bookViewColumnsInOrder()
{
    TestDataFolder folder;
    const auto result = folder.Db().Query(QStringLiteral("SELECT * from bookView"));
    QVERIFY(result);
    QCOMPARE(result->Rows(), 0);
    const QStringList expected = {
        "id", "tiaoma", "name", "pym", "flid", "fenlei", "gclxId", "guancang", "zuozhe", "dingjia",
        "pubid", "pubname", "chbanriqi", "guanJianCi", "isbn", "cbm", "banCiId", "BanCi", "issn", "gncn",
        "cbzqId", "zhouqiName", "zbdw", "yyId", "yuyan", "ztxtId", "ZaiTi", "fujianid", "fujian", "dengji",
        "num", "borwnum", "selnum", "shujiaid", "shuja", "browTimes", "jianjie", "remark", "operid", "opername",
        "book_readage1", "book_readage2"};
    QStringList actual;
    for (int c = 0; c < result->Columns(); ++c)
        actual << result->ColumnName(c);
    // Comparing the lists checks length, names and order together, so adding, dropping or moving a
    // view column means updating the expected list.
    QCOMPARE(actual, expected);
}

void TestSchema::seedTreesAreWired()
{
    TestDataFolder folder;
    // the 22 main classes hang under the root; every subclass under a main class
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls where bookCls_fl='1'")), QStringLiteral("22"));
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls where bookCls_fl is null")), QStringLiteral("1"));
    // The self join counts categories whose parent is itself a child of the root. With the counts
    // above, 1 root + 22 main classes + 252 subclasses = 275, so no category is orphaned or nested
    // deeper.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookCls c join bookCls p on c.bookCls_fl=p.bookCls_id "
                                          "where p.bookCls_fl='1'")), QStringLiteral("252"));
    QCOMPARE(folder.Scalar(QStringLiteral("select bookCls_mc || '|' || bookCls_fl from bookCls where bookCls_id=275")),
             QStringLiteral("Z8-图书目录、文摘、索引|268"));
    QCOMPARE(folder.Scalar(QStringLiteral("select bookCls_mc from bookCls where bookCls_id=17")),
             QStringLiteral("B-4-哲学教育与普及"));
    // The top shelf has a null parent. Without ifnull its whole entry would become null and
    // group_concat would skip it.
    QCOMPARE(folder.Scalar(QStringLiteral("select group_concat(shuJia_name || ':' || ifnull(shuJia_p_id,'-'), ' ') from shuJia")),
             QStringLiteral("所有书架:- 儿童文学专区:1 001:2 002:2 003:2"));
    QCOMPARE(folder.Scalar(QStringLiteral("select var_mc from variants where var_cls_id=4 and var_id=2")), QStringLiteral("16开"));
    // the next category gets id 276
    QCOMPARE(folder.Scalar(QStringLiteral("select seq from sqlite_sequence where name='bookCls'")), QStringLiteral("275"));
}

void TestSchema::permissionListIsFinal()
{
    TestDataFolder folder;
    const auto result = folder.Db().Query(QStringLiteral("select POW_ID, DESCRIB, POW_VALUE from pow order by POW_ID"));
    QVERIFY(result);
    QCOMPARE(result->Rows(), 21);
    // Rows are numbered from 1 but columns from 0. Each permission owns one bit, the one at POW_ID
    // - 1: id 1 has value 1, id 5 has 16 and id 21 has 1048576. The qint64 cast gives both sides
    // of the comparison the same type.
    for (int r = 1; r <= 21; ++r) {
        QCOMPARE(result->Row(r)->Int(0), r);
        QCOMPARE(result->Row(r)->Int64(2), qint64(1) << (r - 1));
    }
    QCOMPARE(result->Row(20)->Text(1), QStringLiteral("设置系统参数"));
    QCOMPARE(result->Row(21)->Text(1), QStringLiteral("代金券管理"));

    // resetting again gives the same list, not a second copy
    QCOMPARE(folder.Db().ResetPermissionList(), 0);
    // The sum of 21 distinct bits is 2^21 - 1 = 2097151, so a repeated or missing bit would show
    // even if the row count were right.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) || '/' || sum(POW_VALUE) from pow")), QStringLiteral("21/2097151"));
}

void TestSchema::uniqueConstraintsHold()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    const QString book = QStringLiteral("insert into bookInfo(book_tm, book_mc) values(?, ?)");
    QCOMPARE(db.Execute(book, {QStringLiteral("B001"), QStringLiteral("one")}), 0);
    // The titles differ, so only the repeated book_tm can cause the clash.
    QVERIFY(db.Execute(book, {QStringLiteral("B001"), QStringLiteral("two")}) != 0);
    // Checking the message rules out a failure for some other reason, such as a missing column.
    QVERIFY(db.LastError().contains(QStringLiteral("UNIQUE")));
    const QString coupon = QStringLiteral("insert into coupons(co_strSN, co_uValue, co_strValDate, co_uPubUsrId) values(?, 10, '2030-01-01', 1)");
    QCOMPARE(db.Execute(coupon, {QStringLiteral("SN1")}), 0);
    QVERIFY(db.Execute(coupon, {QStringLiteral("SN1")}) != 0);
    QVERIFY(db.LastError().contains(QStringLiteral("UNIQUE")));
}

void TestSchema::failedStepStopsCreationAndShowsNothing()
{
    // Records message boxes, so the test can assert that the database layer raised none.
    Prompt::RecordingPrompt prompt;
    TestDataFolder folder(false);
    CDBLocal& db = folder.Db();
    QCOMPARE(db.CreateFile(), 0);
    // an existing table makes the last table statement fail
    QCOMPARE(db.Execute(QStringLiteral("create table sysParm(x)")), 0);
    QVERIFY(db.CreateDatabase() != 0);
    QVERIFY(db.LastError().contains(QStringLiteral("sysParm")));
    QVERIFY(prompt.boxes.isEmpty());  // the caller decides what to show
    // the table step was rolled back as a whole, and nothing ran after it
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sqlite_master where name<>'sysParm'")),
             QStringLiteral("0"));
}

void TestSchema::failedSeedLeavesNoSeedRow()
{
    Prompt::RecordingPrompt prompt;
    TestDataFolder folder(false);
    CDBLocal& db = folder.Db();
    QCOMPARE(db.CreateFile(), 0);
    QCOMPARE(db.CreateTables(), 0);
    QCOMPARE(db.CreateViews(), 0);
    // the permission list comes last in the seed transaction: fail its fifth row
    QCOMPARE(db.Execute(QStringLiteral("CREATE TEMP TRIGGER fail_pow BEFORE INSERT ON pow WHEN NEW.POW_ID=5 "
                                       "BEGIN SELECT RAISE(ABORT,'injected'); END")), 0);
    QVERIFY(db.InsertSeedData() != 0);
    QCOMPARE(db.LastError(), QStringLiteral("injected"));
    QVERIFY(prompt.boxes.isEmpty());
    // Adding the four counts gives 0 only when every one of these tables is empty, including those
    // filled before the permission list.
    QCOMPARE(folder.Scalar(QStringLiteral("select (select count(*) from bookCls) + (select count(*) from USERS)"
                                          " + (select count(*) from ROLES) + (select count(*) from pow)")),
             QStringLiteral("0"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
