/*
 * Builds database files of older versions, upgrades them and compares their contents before and
 * after. The usual path is an OldFolder holding such a file, a Dump() of the tables in the old
 * file's terms, Startup::UpgradeDatabase() or a direct call into CDBLocal, then a second Dump()
 * and a look at the stored version. Because Dump() keeps the type of a value visible, a number
 * that turned into text counts as a change. Other tests make a step or the safety copy fail on
 * purpose and check that the file stays at the last version it fully reached.
 */
#include "OldFiles.h"
#include "TestSupport.h"

#include "app/Startup.h"
#include "db/Schema.h"
#include "session/Config.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

namespace {

// A file of the given version in a fresh data folder, opened as start-up opens it.
struct OldFolder {
    // The folder member exists before this body runs, so App::DatabasePath() is asked for only
    // then, and the file is written before the connection opens it. A failure of either ends up in
    // error, which the tests require to be empty before they go on.
    explicit OldFolder(int version, const OldFiles::Rows& rows = OldFiles::Rows()) : folder(false)
    {
        error = OldFiles::Build(App::DatabasePath(), version, rows);
        if (error.isEmpty() && Db().Open() != 0)
            error = Db().LastError();
    }
    CDBLocal& Db() { return folder.Db(); }
    QString Scalar(const QString& sql) { return folder.Scalar(sql); }
    int Version()
    {
        // A version that cannot be read comes back as -1, so a comparison with the expected number
        // fails instead of passing by chance.
        int v = -1;
        return Db().GetVersion(v) == 0 ? v : -1;
    }
    QStringList BackupFiles() const
    {
        return QDir(folder.Folder() + QStringLiteral("backup")).entryList(QDir::Files);
    }
    TestDataFolder folder;
    QString error;
};

// Rows of a query as "quote(a)|quote(b)|…" lines: types show (1001 is not '1001').
QStringList Dump(CDBLocal& db, const QString& exprs, const QString& from)
{
    QStringList quoted;
    // The list is cut at every comma, so no expression may contain one: a CASE or CAST works,
    // ifnull(a,b) does not. "a,b" becomes quote(a)||'|'||quote(b). As quote() turns NULL into the
    // word NULL, one empty column does not make the whole line NULL.
    for (const QString& e : exprs.split(u','))
        quoted << QStringLiteral("quote(%1)").arg(e.trimmed());
    const auto r = db.Query(QStringLiteral("select %1 from %2").arg(quoted.join(QStringLiteral("||'|'||")), from));
    // A failed query yields one marker line with the engine's message, so the reason appears in
    // the output of the comparison that fails.
    if (!r)
        return {QStringLiteral("<failed: %1>").arg(db.LastError())};
    QStringList out;
    // Result rows count from 1, columns from 0.
    for (int i = 1; i <= r->Rows(); ++i)
        out << r->Cell(i, 0);
    return out;
}

QString Columns(CDBLocal& db, const QString& table)
{
    QStringList names;
    const auto r = db.Query(QStringLiteral("select name from pragma_table_info(?)"), {table});
    for (int i = 1; r && i <= r->Rows(); ++i)
        names << r->Cell(i, 0);
    return names.join(u',');
}

// Every statement the connection runs, as the engine saw it.
int Trace(unsigned, void* context, void* statement, void*)
{
    // The context is the list handed to sqlite3_trace_v2(), and for SQLITE_TRACE_STMT the third
    // argument is the prepared statement. sqlite3_sql() returns the text with its placeholders
    // unfilled.
    static_cast<QStringList*>(context)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))));
    return 0;
}

// Member columns expected to come through with the same value and type. The card number, status,
// mem_asy and mem_operDate are left out, as what they must hold depends on the old version;
// oldFileReachesCurrentWithEveryRow() appends them.
const QString kMemberColumns = QStringLiteral(
    "mem_id,mem_xm,mem_srm,mem_birth,mem_xb,mem_sfzh,mem_lxdh,mem_dzyj,mem_type_id,mem_zcrq,mem_dgqsj,mem_jycs,"
    "mem_zhye,mem_zsye,mem_yaJin,mem_huifei,mem_leftTimes,mem_czy,mem_mbz,mem_mm");
// The two columns missing here, mem_type_fZheKou and mem_type_uHoliday, are in files from version
// 7 on; for older ones the test expects their defaults.
const QString kMemberTypeColumns = QStringLiteral(
    "mem_type_id,mem_type_mc,mem_type_iyxsj,mem_type_yajin,mem_type_huifei,mem_type_xianzhi,mem_type_sfmoshi,"
    "mem_type_feiyong,mem_type_totalCount,mem_type_cqjs,mem_type_slxzmoshi,mem_type_ikjsl,mem_type_xjcs,mem_type_cssj,"
    "mem_type_fjbs");
// book_fl is left out on purpose: the step to version 11 renumbers the categories, so its raw
// value changes. Books are compared through the label of their category instead.
const QString kBookColumns = QStringLiteral(
    "book_id,book_tm,book_mc,book_pym,book_gclxid,book_zz,book_dj,book_cbs,book_dcbrq,book_ztc,book_isbn,book_cbm,"
    "book_cbbc,book_gjissn,book_gncn,book_cbzq,book_zbdw,book_skyyID,book_ztxtID,book_skfj,book_ddjrq,book_izcs,"
    "book_ijcs,book_iscs,book_szss,book_szsj,book_ijccs,book_mnrjj,book_mbz,book_lrczyid");
// Tables no step rebuilds: every row and column stays as it was.
const QStringList kUntouchedTables = {"bookBrow", "BookSale", "liushui", "YaJin", "USERS", "ROLES", "USRLOG",
                                      "publisher", "shuJia", "variants", "bookImage", "book_lost", "book_demage"};

} // namespace

// Qt Test runs the private slots as tests and calls a slot once for each row its "_data" partner
// adds. The tests build their own folder and file, so none depends on what another one left
// behind.
class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    void currentOrNewerFileRunsNothing_data();
    void currentOrNewerFileRunsNothing();
    void oldFileReachesCurrentWithEveryRow_data();
    void oldFileReachesCurrentWithEveryRow();
    void categoriesRenumberedInQueryOrder();
    void integerOrNoCategoriesOnlyGetTheVersion_data();
    void integerOrNoCategoriesOnlyGetTheVersion();
    void memberCardRepairKeepsCards_data();
    void memberCardRepairKeepsCards();
    void failedStepKeepsThePreviousVersion_data();
    void failedStepKeepsThePreviousVersion();
    void withoutSafetyCopyNoStepRuns();
};

void TestUpgrade::currentOrNewerFileRunsNothing_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("current") << 11;
    // A file newer than the program must keep its number and not be set back to 11.
    QTest::newRow("newer") << 12;
}

void TestUpgrade::currentOrNewerFileRunsNothing()
{
    QFETCH(int, version);
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.SetVersion(version), 0);
    const QString schema = folder.Scalar(QStringLiteral("select group_concat(sql, ';') from sqlite_master"));

    // Tracing starts after the schema was read and ends before it is read again. Otherwise the
    // test's own queries would land in the list and the exact comparison below would fail.
    QStringList statements;
    sqlite3_trace_v2(db.Handle(), SQLITE_TRACE_STMT, Trace, &statements);
    const DbStatus status = Startup::UpgradeDatabase(db, App::Cfg());
    QCOMPARE(db.UpgradeTo(11), 0);
    sqlite3_trace_v2(db.Handle(), 0, nullptr, nullptr);

    QVERIFY2(status.Ok(), qPrintable(status.reason));
    // only the version is read, by start-up and by the upgrade itself
    QCOMPARE(statements, QStringList({"SELECT * from DBINFO ", "SELECT * from DBINFO "}));
    QCOMPARE(folder.Scalar(QStringLiteral("select group_concat(sql, ';') from sqlite_master")), schema);
    // With no step to run, no safety copy is made either.
    QVERIFY(!QDir(folder.Folder() + QStringLiteral("backup")).exists());
    int after = 0;
    QCOMPARE(db.GetVersion(after), 0);
    QCOMPARE(after, version);
}

void TestUpgrade::oldFileReachesCurrentWithEveryRow_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("textFirstCard");
    QTest::newRow("1") << 1 << false;
    // Version 5 appears twice because the card repair decides by the first card: integer means a
    // rebuild of the member table, text means none. Both ways must end in the same current file.
    QTest::newRow("5, integer cards") << 5 << false;
    QTest::newRow("5, text first card") << 5 << true;
    QTest::newRow("6") << 6 << false;
    QTest::newRow("10") << 10 << false;
}

void TestUpgrade::oldFileReachesCurrentWithEveryRow()
{
    QFETCH(int, version);
    QFETCH(bool, textFirstCard);
    OldFiles::Rows rows;
    rows.textFirstCard = textFirstCard;
    OldFolder old(version, rows);
    QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
    CDBLocal& db = old.Db();

    // What each table must hold afterwards, in the old file's terms: the
    // columns a step copies, the defaults of those it adds, the status and
    // card fixes of files up to version 5.
    const QString card = version >= 3 ? QStringLiteral("CAST(mem_cId AS TEXT)") : QStringLiteral("NULL");
    // Files up to version 5 have status 3 turned into 9. Writing the change into the expected side
    // lets one comparison cover changed and unchanged rows alike.
    const QString status = version <= 5 ? QStringLiteral("CASE mem_zhuangtai WHEN 3 THEN 9 ELSE mem_zhuangtai END")
                                        : QStringLiteral("mem_zhuangtai");
    const QString asy = version >= 8 ? QStringLiteral("mem_asy") : QStringLiteral("0");
    const QString operDate = version >= 6 ? QStringLiteral("mem_operDate") : QStringLiteral("NULL");
    // Old expressions and new columns are matched by position, so both lists need the same order
    // and length. For version 1 the old line ends with NULL, the status, 0 and NULL, which must
    // equal mem_cId, mem_zhuangtai, mem_asy and mem_operDate after the upgrade.
    const QString memberOld = QStringList{kMemberColumns, card, status, asy, operDate}.join(u',');
    const QString memberNew = kMemberColumns + QStringLiteral(",mem_cId,mem_zhuangtai,mem_asy,mem_operDate");
    // The default is written as 0.0 and not 0, since quote() shows a real number differently from
    // an integer.
    const QString typesOld = kMemberTypeColumns + (version >= 7 ? QStringLiteral(",mem_type_fZheKou,mem_type_uHoliday")
                                                                : QStringLiteral(",0.0,1"));
    const QString typesNew = kMemberTypeColumns + QStringLiteral(",mem_type_fZheKou,mem_type_uHoliday");
    const QString booksOld = kBookColumns + (version >= 10 ? QStringLiteral(",book_pubid,book_readage1,book_readage2")
                                                           : QStringLiteral(",0,NULL,1"));
    const QString booksNew = kBookColumns + QStringLiteral(",book_pubid,book_readage1,book_readage2");
    // categories by code and label; after the step the label carries the code
    const QString categoriesOld = QStringLiteral("c.bookCls_id||c.bookCls_mc,p.bookCls_id||p.bookCls_mc,c.bookCls_sfbz,c.bookCls_cqsfbz");
    const QString categoriesNew = QStringLiteral("c.bookCls_mc,p.bookCls_mc,c.bookCls_sfbz,c.bookCls_cqsfbz");
    // The left joins keep a category without a parent and a book without a category in the list,
    // with NULL on the other side. Rows are ordered by rowid because the category ids themselves
    // change.
    const QString categoryJoin = QStringLiteral("bookCls c left join bookCls p on p.bookCls_id=c.bookCls_fl order by c.rowid");
    const QString bookCategory = QStringLiteral("bookInfo b left join bookCls c on c.bookCls_id=b.book_fl order by b.book_id");

    const QStringList members = Dump(db, memberOld, QStringLiteral("member order by mem_id"));
    const QStringList types = Dump(db, typesOld, QStringLiteral("membertype order by mem_type_id"));
    const QStringList books = Dump(db, booksOld, QStringLiteral("bookInfo order by book_id"));
    const QStringList categories = Dump(db, categoriesOld, categoryJoin);
    const QStringList bookCategories = Dump(db, QStringLiteral("b.book_id,c.bookCls_id||c.bookCls_mc"), bookCategory);
    // The column list is read anew before and after the upgrade, so a column added to or dropped
    // from one of these tables shows up as a difference too.
    QHash<QString, QStringList> untouched;
    for (const QString& table : kUntouchedTables)
        untouched[table] = Dump(db, Columns(db, table), table + QStringLiteral(" order by rowid"));
    const QStringList coupons =
        version >= 6 ? Dump(db, Columns(db, QStringLiteral("coupons")), QStringLiteral("coupons")) : QStringList();
    // The row counts prove that the dumps above hold the rows the file was built with; two equally
    // empty lists would otherwise compare as equal.
    QCOMPARE(members.size(), rows.members);
    QCOMPARE(books.size(), rows.books);
    QCOMPARE(untouched[QStringLiteral("bookBrow")].size(), rows.loans);

    const DbStatus upgraded = Startup::UpgradeDatabase(db, App::Cfg());
    QVERIFY2(upgraded.Ok(), qPrintable(upgraded.reason));
    QCOMPARE(old.Version(), 11);

    QCOMPARE(Dump(db, memberNew, QStringLiteral("member order by mem_id")), members);
    QCOMPARE(Dump(db, typesNew, QStringLiteral("membertype order by mem_type_id")), types);
    QCOMPARE(Dump(db, booksNew, QStringLiteral("bookInfo order by book_id")), books);
    QCOMPARE(Dump(db, categoriesNew, categoryJoin), categories);
    QCOMPARE(Dump(db, QStringLiteral("b.book_id,c.bookCls_mc"), bookCategory), bookCategories);
    for (const QString& table : kUntouchedTables)
        QCOMPARE(Dump(db, Columns(db, table), table + QStringLiteral(" order by rowid")), untouched[table]);
    if (version >= 6)
        QCOMPARE(Dump(db, Columns(db, QStringLiteral("coupons")), QStringLiteral("coupons")), coupons);

    // card numbers are text now, none lost where the file had them
    QCOMPARE(old.Scalar(QStringLiteral("select count(*) from member where typeof(mem_cId) not in ('text','null')")),
             QStringLiteral("0"));
    // count(mem_cId) skips NULL, so a result equal to the number of members means that no card was
    // lost.
    if (version >= 3)
        QCOMPARE(old.Scalar(QStringLiteral("select count(mem_cId) from member")), QString::number(rows.members));
    // ids of categories are integers
    QCOMPARE(old.Scalar(QStringLiteral("select group_concat(bookCls_id||typeof(bookCls_id)) from bookCls")),
             QStringLiteral("1integer,2integer,3integer,4integer,5integer,6integer,7integer"));
    QCOMPARE(old.Scalar(QStringLiteral("select count(*) from pow")), QStringLiteral("21"));
    // The step out of version 7 empties BkAsync, so its two rows survive only in files that start
    // at version 8 or later.
    QCOMPARE(old.Scalar(QStringLiteral("select count(*) from BkAsync")), version >= 8 ? QStringLiteral("2") : QStringLiteral("0"));
    // every view reads, and new rows continue the old numbering
    for (const QString view : {"BookBrowView", "liushuiview", "bookView", "fullMemView"})
        QVERIFY2(db.Query(QStringLiteral("select * from %1").arg(view)), qPrintable(view + db.LastError()));
    // Before version 3 there were no card numbers, so no loan can show one; from then on every
    // loan must find its member's card.
    QCOMPARE(old.Scalar(QStringLiteral("select count(*) from BookBrowView where mem_cId is not null")),
             version >= 3 ? QString::number(rows.loans) : QStringLiteral("0"));
    QCOMPARE(db.Execute(QStringLiteral("insert into member(mem_xm) values('新会员')")), 0);
    QCOMPARE(db.LastInsertId(), qint64(rows.members + 1));
    // The upgrade runs with this setting on. It belongs to the connection and not to the file, so
    // it has to be switched off again for later work on the same connection.
    QCOMPARE(old.Scalar(QStringLiteral("PRAGMA legacy_alter_table")), QStringLiteral("0"));

    // the file as it was, in the backup folder
    const QStringList copies = old.BackupFiles();
    QCOMPARE(copies.size(), 1);
    QVERIFY2(copies.first().endsWith(QStringLiteral("_BEFORE_UPGRADE_v%1.bak").arg(version)), qPrintable(copies.first()));
    CDBLocal copy;
    // The copy is read with the old expressions, which name only columns the starting version had,
    // and must give the lines taken before the upgrade.
    copy.SetConnection(old.folder.Folder() + QStringLiteral("backup/") + copies.first());
    QCOMPARE(Dump(copy, memberOld, QStringLiteral("member order by mem_id")), members);

    // the rebuilt tables have the columns of the current version
    TestDataFolder fresh;
    // Names and order must both match, as Columns() lists them in table order.
    for (const QString table : {"member", "membertype", "bookCls", "sysParm", "BkAsync", "coupons"})
        QCOMPARE(Columns(db, table), Columns(fresh.Db(), table));
}

void TestUpgrade::categoriesRenumberedInQueryOrder()
{
    OldFolder old(10);
    QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
    // Called directly, without start-up, as only the result of the step matters here.
    QCOMPARE(old.Db().UpgradeTo(11), 0);
    // "2" and "3" are codes as well as new numbers: each row is renumbered once
    QCOMPARE(Dump(old.Db(), QStringLiteral("bookCls_id,bookCls_mc,bookCls_fl"), QStringLiteral("bookCls order by bookCls_id")),
             QStringList({"1|'-所有分类'|NULL", "2|'A-马克思主义'|1", "3|'B-哲学'|1", "4|'2-本馆自编'|1",
                          "5|'A1-马克思著作'|2", "6|'3-绘本'|4", "7|'B0-哲学理论'|3"}));
    // books of code "2" (row 4) and "A" (row 2) keep apart
    QCOMPARE(old.Scalar(QStringLiteral("select group_concat(book_id||':'||ifnull(book_fl,'-'), ' ') from bookInfo")),
             QStringLiteral("1:3 2:4 3:5 4:6 5:- 6:2 7:3 8:4 9:5"));
    // The mapping from codes to numbers must not stay behind as a temporary table on the
    // connection.
    QCOMPARE(old.Scalar(QStringLiteral("select count(*) from sqlite_temp_master")), QStringLiteral("0"));
    // the next category continues after the last
    QCOMPARE(old.Db().Execute(QStringLiteral("insert into bookCls(bookCls_mc) values('C-新分类')")), 0);
    QCOMPARE(old.Db().LastInsertId(), qint64(8));
}

void TestUpgrade::integerOrNoCategoriesOnlyGetTheVersion_data()
{
    QTest::addColumn<QString>("categories");
    QTest::newRow("integer ids") << "insert into bookCls values(1,'-所有分类',NULL,NULL,NULL),(2,'A-马克思主义',1,NULL,NULL)";
    QTest::newRow("no categories") << "";
}

void TestUpgrade::integerOrNoCategoriesOnlyGetTheVersion()
{
    QFETCH(QString, categories);
    OldFolder old(10);
    QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
    CDBLocal& db = old.Db();
    // The books get an integer category as well, so nothing in the file still carries a text code
    // that would need renumbering.
    QCOMPARE(db.Execute(QStringLiteral("delete from bookCls; update bookInfo set book_fl=2 where book_fl is not null")), 0);
    if (!categories.isEmpty())
        QCOMPARE(db.Execute(categories), 0);
    const QString schema = old.Scalar(QStringLiteral("select group_concat(sql, ';') from sqlite_master"));
    const QStringList before = Dump(db, QStringLiteral("bookCls_id,bookCls_mc,bookCls_fl"), QStringLiteral("bookCls"));

    // Runs the single step from 10 to 11. An unchanged schema text afterwards shows that the
    // category table was not rebuilt, and equal rows show that no id moved.
    QCOMPARE(db.UpgradeStep(10), 0);
    QCOMPARE(old.Version(), 11);
    QCOMPARE(old.Scalar(QStringLiteral("select group_concat(sql, ';') from sqlite_master")), schema);
    QCOMPARE(Dump(db, QStringLiteral("bookCls_id,bookCls_mc,bookCls_fl"), QStringLiteral("bookCls")), before);
}

void TestUpgrade::memberCardRepairKeepsCards_data()
{
    QTest::addColumn<bool>("textFirstCard");
    QTest::addColumn<int>("members");
    QTest::addColumn<bool>("rebuilt");
    QTest::newRow("first card an integer") << false << 7 << true;
    QTest::newRow("first card text") << true << 7 << false;
    // Without a first card there is nothing to judge by, and the table stays as it is.
    QTest::newRow("no members") << false << 0 << false;
}

void TestUpgrade::memberCardRepairKeepsCards()
{
    QFETCH(bool, textFirstCard);
    QFETCH(int, members);
    QFETCH(bool, rebuilt);
    OldFiles::Rows rows;
    rows.textFirstCard = textFirstCard;
    rows.members = members;
    OldFolder old(5, rows);
    QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
    CDBLocal& db = old.Db();
    const QString memberSql = QStringLiteral("select sql from sqlite_master where name='member'");
    const QString schema = old.Scalar(memberSql);
    const QString columns = QStringLiteral("mem_id,mem_cId,mem_xm,mem_zhuangtai,mem_mbz");
    const QStringList before = Dump(db, columns, QStringLiteral("member order by mem_id"));
    // The expected content after a rebuild: the same rows with the card cast to text, so 1001
    // becomes '1001'. The status is compared unconverted, as the repair does not touch it.
    const QStringList asText = Dump(db, QStringLiteral("mem_id,CAST(mem_cId AS TEXT),mem_xm,mem_zhuangtai,mem_mbz"),
                                    QStringLiteral("member order by mem_id"));

    QCOMPARE(db.Execute(QStringLiteral("PRAGMA legacy_alter_table=ON")), 0);  // as the upgrade runs it
    QCOMPARE(db.RepairMemberCards(), 0);
    // The stored CREATE statement of the table tells a rebuild from a repair that found nothing to
    // do.
    QCOMPARE(old.Scalar(memberSql) != schema, rebuilt);
    QCOMPARE(Dump(db, columns, QStringLiteral("member order by mem_id")), rebuilt ? asText : before);
    if (rebuilt)
        QCOMPARE(old.Scalar(QStringLiteral("select group_concat(mem_cId) from member where mem_id<=3")),
                 QStringLiteral("1001,K-00002,1003"));
    // The repair is one part of a step and does not write the version itself.
    QCOMPARE(old.Version(), 5);
}

void TestUpgrade::failedStepKeepsThePreviousVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("setup");  // on the upgrade's own connection
    QTest::addColumn<int>("stoppedAt");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("check");  // what the rolled-back step had changed
    QTest::addColumn<QString>("unchanged");
    // The temporary triggers live on the connection only, so they are neither in the file nor in
    // its copy. RAISE(ABORT) undoes just the statement that fired it and leaves the transaction
    // open, so the earlier changes of the step disappear only if the step rolls back itself.
    QTest::newRow("first step, its version not written")
        << 1 << "CREATE TEMP TRIGGER t BEFORE UPDATE ON DBINFO BEGIN SELECT RAISE(ABORT,'磁盘已满'); END"
        << 1 << "磁盘已满" << "select count(*) from pow" << "18";
    // SQLite keeps tables and indexes in one namespace, so an index of this name stops the
    // creation of the table. BkAsync, made in the same step, must then be absent too.
    QTest::newRow("coupon table, after the card repair")
        << 5 << "create index coupons on publisher(publish_mc)"
        << 5 << "创建代金券表失败there is already an index named coupons"
        << "select count(*) from sqlite_master where name='BkAsync'" << "0";
    // The step from 6 to 7 succeeds and is kept, the next one fails on its update of member. The
    // two rows of BkAsync, which that step empties, must be back.
    QTest::newRow("a middle step, earlier ones kept")
        << 6 << "CREATE TEMP TRIGGER t BEFORE UPDATE ON member BEGIN SELECT RAISE(ABORT,'磁盘已满'); END"
        << 7 << "更新同步记录失败磁盘已满" << "select count(*) from BkAsync" << "2";
    // The version is still readable, as it is selected without regard to the ID, but it cannot be
    // written. The new member type columns must vanish together with the failed write.
    QTest::newRow("version row not the first")
        << 6 << "update DBINFO set ID=2"
        << 6 << "写入数据库版本失败"
        << "select count(*) from pragma_table_info('membertype') where name='mem_type_uHoliday'" << "0";
    QTest::newRow("category renumbering")
        << 10 << "CREATE TEMP TRIGGER t BEFORE UPDATE ON bookInfo BEGIN SELECT RAISE(ABORT,'磁盘已满'); END"
        << 10 << "磁盘已满" << "select group_concat(bookCls_id) from bookCls" << "-,A,B,2,A1,3,B0";
    QTest::newRow("category table rebuild")
        << 10 << "create table tmp_bookCls(x)"
        << 10 << "创建临时表失败table tmp_bookCls already exists"
        << "select group_concat(bookCls_id) from bookCls" << "-,A,B,2,A1,3,B0";
}

void TestUpgrade::failedStepKeepsThePreviousVersion()
{
    QFETCH(int, version);
    QFETCH(QString, setup);
    QFETCH(int, stoppedAt);
    QFETCH(QString, message);
    QFETCH(QString, check);
    QFETCH(QString, unchanged);
    OldFolder old(version);
    QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
    CDBLocal& db = old.Db();
    QCOMPARE(db.Execute(setup), 0);

    const DbStatus status = Startup::UpgradeDatabase(db, App::Cfg());
    QVERIFY(!status.Ok());
    // Only the start is compared, because the text goes on with the name of the safety copy.
    QVERIFY2(status.reason.startsWith(message), qPrintable(status.reason));
    QCOMPARE(old.Version(), stoppedAt);
    QCOMPARE(old.Scalar(check), unchanged);
    QCOMPARE(old.Scalar(QStringLiteral("PRAGMA legacy_alter_table")), QStringLiteral("0"));
    // No work table of a broken step may remain, or it could stand in the way of the next attempt.
    // The temporary triggers are not counted, as sqlite_master lists only the file's own objects.
    QCOMPARE(old.Scalar(QStringLiteral("select count(*) from sqlite_master where name like 'Temp%'")), QStringLiteral("0"));
    const QStringList copies = old.BackupFiles();
    QCOMPARE(copies.size(), 1);
    // The name carries the version the file started from, not the one it stopped at: a file of
    // version 6 that stops at 7 still has a copy marked v6.
    QVERIFY(copies.first().endsWith(QStringLiteral("_BEFORE_UPGRADE_v%1.bak").arg(version)));
    QVERIFY2(status.reason.contains(copies.first()), qPrintable(status.reason));

    // the next start tries again from there; the copy of the first attempt stays
    QCOMPARE(Startup::UpgradeDatabase(db, App::Cfg()).Ok(), false);
    QCOMPARE(old.Version(), stoppedAt);
    QVERIFY(old.BackupFiles().contains(copies.first()));
}

void TestUpgrade::withoutSafetyCopyNoStepRuns()
{
    OldFolder old(6);
    QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
    // the backup folder cannot be made: a file stands where its parent should be
    QFile blocker(old.folder.File(QStringLiteral("usb")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No folder can be created below a plain file, so making "usb/backup/" fails whatever rights
    // the user has.
    QVERIFY(App::Cfg().Write(Cfg::DbBkPath, old.folder.File(QStringLiteral("usb/backup/"))));
    const QString schema = old.Scalar(QStringLiteral("select group_concat(sql, ';') from sqlite_master"));

    const DbStatus status = Startup::UpgradeDatabase(old.Db(), App::Cfg());
    QVERIFY(!status.Ok());
    QVERIFY2(status.reason.startsWith(QStringLiteral("创建路径")), qPrintable(status.reason));
    QCOMPARE(old.Version(), 6);
    QCOMPARE(old.Scalar(QStringLiteral("select group_concat(sql, ';') from sqlite_master")), schema);
}

// No window is opened here, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
