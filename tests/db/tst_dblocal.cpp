/*
 * Pins down how a CDBLocal connection and its DbTransaction guards behave on a real SQLite file.
 * The first tests cover opening, errors, bound text and reading cells. The later ones nest guards
 * on one connection: the outermost decides whether the work is stored, a failed required guard
 * dooms the ones around it, and an optional guard confines its failure to itself. Notifications
 * queued with AfterCommit follow the fate of the guard they were queued in. The last tests set two
 * connections against each other, to show who waits for the lock and who does not.
 */
#include "TestSupport.h"

#include "common/ThreadHandoff.h"

#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <sqlite3.h>

namespace {

// The value is bound through the placeholder, so the nested tests can label their rows freely.
const QString kInsert = QStringLiteral("insert into sysParm(sysParmValue) values(?)");

// The values in sysParm in the order they were written.
QString Written(TestDataFolder& folder)
{
    // The inner select fixes the order by rowid before the values are joined, giving for example
    // "before,step,after". group_concat over no rows yields NULL, which coalesce turns into an
    // empty text.
    return folder.Scalar(QStringLiteral(
        "select coalesce(group_concat(v, ','), '') from (select sysParmValue v from sysParm order by rowid)"));
}

} // namespace

// Qt Test runs the slots in the order declared here. A slot ending in _data supplies the rows for
// the slot of the same name without that ending.
class TestDbLocal : public QObject {
    Q_OBJECT
private slots:
    void openMissingFileCreatesNothing();
    void createFileMakesAnEmptyDatabase();
    void operationsOpenAndCloseWhenNotOpen();
    void executeSetsAndClearsLastError();
    void quotedTextRoundTrips_data();
    void quotedTextRoundTrips();
    void rowEdgeValues();
    void rowNumbersOutsideTheResult();
    void cellsFollowTheNumericRule();
    void failedQueryGivesNoResult();
    void transactionGuardRollsBackUnlessCommitted();
    void guardHoldsAnUnopenedConnection_data();
    void guardHoldsAnUnopenedConnection();
    void innerFailureRollsBackTheOuter_data();
    void innerFailureRollsBackTheOuter();
    void outerRollbackUndoesACommittedInner();
    void nestedRequiredFailureReachesTheOutermost();
    void optionalStepFailsAlone_data();
    void optionalStepFailsAlone();
    void engineRollbackInsideAStepEndsTheWhole();
    void notificationsOutsideATransactionRunAtOnce();
    void notificationsWaitForTheOutermostCommit();
    void notificationsOfRolledBackWorkAreDropped_data();
    void notificationsOfRolledBackWorkAreDropped();
    void secondConnectionWaitsForAnOpenGuard();
    void injectedFailureRollsBackTheWholeWrite();
    void failedCommitIsReportedAndRolledBack();
    void workerConnectionWaitsForTheWriter();
    void aReaderDoesNotHoldUpTheWriter();
};

// SQLite creates a missing file by default. Here a wrong path must be reported instead of leaving
// an empty database behind.
void TestDbLocal::openMissingFileCreatesNothing()
{
    TestDataFolder folder(false);
    CDBLocal db;
    db.SetConnection(folder.File(QStringLiteral("SYS.mdb")));
    // 1 is the result of a failed open. A guard that cannot open its connection passes on the same
    // number.
    QCOMPARE(db.Open(), 1);
    QVERIFY(!db.IsOpen());
    QVERIFY(!QFile::exists(folder.File(QStringLiteral("SYS.mdb"))));
    // Execute on a closed connection tries to open it first, so the error is the one for opening
    // and not one about the statement.
    QVERIFY(db.Execute(QStringLiteral("create table t(x)")) != 0);
    QCOMPARE(db.LastError(), QStringLiteral("数据库打开失败！"));
    QVERIFY(!QFile::exists(folder.File(QStringLiteral("SYS.mdb"))));
}

// CreateFile is the explicit way to get a new database, as Open refuses a missing file.
void TestDbLocal::createFileMakesAnEmptyDatabase()
{
    TestDataFolder folder(false);
    CDBLocal db;
    db.SetConnection(folder.File(QStringLiteral("new.mdb")));
    QCOMPARE(db.CreateFile(), 0);
    // SQLite may put off creating the file until the first write, so its presence right after the
    // call is checked.
    QVERIFY(QFile::exists(folder.File(QStringLiteral("new.mdb"))));
    const auto tables = db.Query(QStringLiteral("select count(*) from sqlite_master"));
    QVERIFY(tables);
    QCOMPARE(tables->Cell(1, 0), QStringLiteral("0"));

    CDBLocal bad;
    bad.SetConnection(folder.File(QStringLiteral("no/such/folder/x.mdb")));
    // Missing parent folders are not created. The failure is -1 here, not the 1 that Open gives.
    QCOMPARE(bad.CreateFile(), -1);
}

// Without an explicit Open, an operation opens the connection, does its work and closes it again,
// leaving no handle on the file.
void TestDbLocal::operationsOpenAndCloseWhenNotOpen()
{
    TestDataFolder folder;
    CDBLocal db;
    db.SetConnection(App::DatabasePath());
    QVERIFY(!db.IsOpen());
    int version = 0;
    QCOMPARE(db.GetVersion(version), 0);
    QCOMPARE(version, 11);
    QVERIFY(!db.IsOpen());  // closed again after the one operation
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values(?)"), {QStringLiteral("x")}), 0);
    QVERIFY(!db.IsOpen());
    QCOMPARE(db.Optimize(), 0);
    QVERIFY(!db.IsOpen());
    // Read through the folder's own connection, so the row did reach the file.
    QCOMPARE(folder.Scalar(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("x"));
}

// LastError describes the latest call only: a failure sets it and the next success empties it.
// Both forms of Execute are tried, plain SQL and SQL with bound values.
void TestDbLocal::executeSetsAndClearsLastError()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QVERIFY(db.Execute(QStringLiteral("insert into nosuchtable values(1)")) != 0);
    QVERIFY(db.LastError().contains(QStringLiteral("nosuchtable")));
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('a')")), 0);
    QVERIFY(db.LastError().isEmpty());
    QVERIFY(db.Execute(QStringLiteral("insert into nosuchtable values(?)"), {1}) != 0);
    QVERIFY(!db.LastError().isEmpty());
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values(?)"), {2}), 0);
    QVERIFY(db.LastError().isEmpty());
}

// Titles that would break a statement built by joining strings. The percent row would be mangled
// by text passing through a printf-style format.
void TestDbLocal::quotedTextRoundTrips_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("apostrophe") << QStringLiteral("Charlotte's Web");
    QTest::newRow("sql in a title") << QStringLiteral("x'); drop table bookInfo; --");
    QTest::newRow("chinese and quotes") << QStringLiteral("“小王子”的'星球'");
    QTest::newRow("percent") << QStringLiteral("100% %d %q");
}

void TestDbLocal::quotedTextRoundTrips()
{
    QFETCH(QString, title);
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Execute(QStringLiteral("insert into bookInfo(book_tm, book_mc) values(?, ?)"),
                        {QStringLiteral("0001"), title}), 0);
    // Read right after the insert, as a later insert on this connection would change it.
    const qint64 id = db.LastInsertId();
    // Read back through the view that maps the stored title to its name column, so the whole path
    // must keep the text unchanged.
    QCOMPARE(folder.Scalar(QStringLiteral("select name from bookView where id=?"), {id}), title);
    // The table still exists and has a single row, so the SQL inside the title was stored and not
    // run.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("1"));
}

// Fixes what a row answers for columns it does not have. Int gives -2 for a number out of range
// and -1 for an unknown name, Text gives an empty string, and Decimal gives 99999. A cell may hold
// these values too, so they do not prove a missing column.
void TestDbLocal::rowEdgeValues()
{
    TestDataFolder folder;
    const auto result = folder.Db().Query(QStringLiteral("select ROLE_ID, UROLE, P_VALUE from ROLES"));
    QVERIFY(result);
    QCOMPARE(result->Rows(), 1);
    QCOMPARE(result->Columns(), 3);
    const auto row = result->Row(1);
    QVERIFY(row);
    // Columns count from 0 although rows count from 1.
    QCOMPARE(row->Int(0), 1);
    QCOMPARE(row->Text(QStringLiteral("UROLE")), QStringLiteral("超级用户"));
    QCOMPARE(row->Int(3), -2);                          // one past the last column
    QCOMPARE(row->Int(QStringLiteral("nope")), -1);
    QCOMPARE(row->Text(3), QString());
    QCOMPARE(row->Text(QStringLiteral("nope")), QString());
    QCOMPARE(row->Decimal(QStringLiteral("nope")), 99999.0f);
    QCOMPARE(row->Int(QStringLiteral("role_id")), -1);  // names match with their letter case
    // all 32 bits of the super-user role survive the trip through a 32-bit integer
    QCOMPARE(static_cast<quint32>(row->Int(QStringLiteral("P_VALUE"))), 0xFFFFFFFFu);
    // 4294967295 does not fit a signed 32-bit integer. Int returns the same bits as -1, which the
    // cast above turns back, and which equals the answer for an unknown name. Int64 gives the true
    // value.
    QCOMPARE(row->Int64(2), qint64(4294967295LL));
}

void TestDbLocal::rowNumbersOutsideTheResult()
{
    TestDataFolder folder;
    const auto result = folder.Db().Query(QStringLiteral("select * from publisher"));
    QVERIFY(result);
    QCOMPARE(result->Rows(), 2);
    // Valid numbers run from 1 to Rows(), here 1 and 2. Outside that range no row is given, so the
    // result must be tested before use.
    QVERIFY(!result->Row(0));
    QVERIFY(!result->Row(-1));
    QVERIFY(!result->Row(3));
    QVERIFY(result->Row(2));
    QCOMPARE(result->Row(2)->Text(1), QStringLiteral("清华大学出版社"));
}

// Text counts as a number only if the whole of it is one: '11.0' gives 11 but '1a' gives 0, where
// a SQLite cast would give 1. A fraction is dropped, so 12.5 becomes 12, and NULL or an empty text
// reads as 0.
void TestDbLocal::cellsFollowTheNumericRule()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    // Columns a, b, c and f hold text, d and g hold real numbers, so both storage types are read
    // as integers.
    const auto result = db.Query(QStringLiteral("select '11.0' a, '1a' b, '-5' c, 12.5 d, NULL e, '' f, 11.0 g"));
    QVERIFY(result);
    const auto row = result->Row(1);
    QCOMPARE(row->Int(QStringLiteral("a")), 11);
    QCOMPARE(row->Int(QStringLiteral("b")), 0);
    QCOMPARE(row->Int(QStringLiteral("c")), -5);
    QCOMPARE(row->Int(QStringLiteral("d")), 12);
    QCOMPARE(row->Text(QStringLiteral("e")), QString());
    QCOMPARE(row->Int(QStringLiteral("e")), 0);
    QCOMPARE(row->Int(QStringLiteral("f")), 0);
    QCOMPARE(row->Int(QStringLiteral("g")), 11);
    QCOMPARE(row->Decimal(QStringLiteral("d")), 12.5f);
    QCOMPARE(row->Decimal(QStringLiteral("f")), 0.0f);
}

// A query that fails returns a result that tests false, with the reason in LastError. A caller
// must test it before reading rows.
void TestDbLocal::failedQueryGivesNoResult()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QVERIFY(!db.Query(QStringLiteral("select * from nosuch")));
    QVERIFY(db.LastError().contains(QStringLiteral("nosuch")));
    QVERIFY(db.Query(QStringLiteral("select 1")));
    QVERIFY(db.LastError().isEmpty());
}

void TestDbLocal::transactionGuardRollsBackUnlessCommitted()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    {
        // This guard ends without Commit. Its destructor must undo the insert that succeeded, not
        // only the statement that failed.
        DbTransaction tx(db);
        QVERIFY(tx.Ok());
        QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('dropped')")), 0);
        QVERIFY(db.Execute(QStringLiteral("insert into nosuch values(1)")) != 0);
    }  // leaving without Commit rolls back, keeping the reason
    // The rollback is itself work on the connection, so it must not overwrite the reason the
    // caller still wants to show.
    QVERIFY(db.LastError().contains(QStringLiteral("nosuch")));
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("0"));
    {
        DbTransaction tx(db);
        QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('kept')")), 0);
        QCOMPARE(tx.Commit(), 0);
    }
    QCOMPARE(folder.Scalar(QStringLiteral("select sysParmValue from sysParm")), QStringLiteral("kept"));
    // no transaction is left open behind the guards
    QCOMPARE(db.Begin(), 0);
    // SQLite refuses a BEGIN inside an open transaction, so this pair succeeding shows that both
    // guards really ended theirs.
    QCOMPARE(db.Commit(), 0);
}

void TestDbLocal::guardHoldsAnUnopenedConnection_data()
{
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("optional");  // alone it is the outermost guard all the same
    QTest::newRow("rolled back") << false << false;
    QTest::newRow("committed") << true << false;
    QTest::newRow("optional, rolled back") << false << true;
    QTest::newRow("optional, committed") << true << true;
}

// A guard on a closed connection opens it, keeps it open for its lifetime and closes it at the
// end. All four combinations of commit and kind are run.
void TestDbLocal::guardHoldsAnUnopenedConnection()
{
    QFETCH(bool, commit);
    QFETCH(bool, optional);
    TestDataFolder folder;
    CDBLocal worker;  // as a worker thread makes it: path only, not open
    worker.SetConnection(App::DatabasePath());
    {
        DbTransaction tx(worker, optional ? DbTransaction::kOptional : DbTransaction::kRequired);
        QVERIFY(tx.Ok());
        QVERIFY(worker.IsOpen());
        for (const char* v : {"a", "b"}) {
            QCOMPARE(worker.Execute(QStringLiteral("insert into sysParm(sysParmValue) values(?)"),
                                    {QString::fromLatin1(v)}), 0);
            // Outside a guard, Execute would close the connection after the statement. Doing so
            // here would lose the transaction between the two inserts.
            QVERIFY(worker.IsOpen());
        }
        if (commit)
            QCOMPARE(tx.Commit(), 0);
    }
    QVERIFY(!worker.IsOpen());  // closed again by the guard that opened it
    // Counted through another connection, so only committed rows can show: 2 or 0, not 1.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")),
             commit ? QStringLiteral("2") : QStringLiteral("0"));

    // a guard that cannot open reports it
    CDBLocal missing;
    missing.SetConnection(folder.File(QStringLiteral("none.mdb")));
    DbTransaction failed(missing);
    QVERIFY(!failed.Ok());
    QCOMPARE(failed.Status(), 1);
    // A guard that did not start must not report success from Commit, or the caller would believe
    // the work was stored.
    QVERIFY(failed.Commit() != 0);
}

void TestDbLocal::innerFailureRollsBackTheOuter_data()
{
    QTest::addColumn<bool>("explicitRollback");  // else the inner guard just ends
    QTest::newRow("inner ends without commit") << false;
    QTest::newRow("inner rolls back") << true;
}

// One inner guard commits and a second fails. The outer transaction is lost as a whole, including
// the part already committed inside it.
void TestDbLocal::innerFailureRollsBackTheOuter()
{
    QFETCH(bool, explicitRollback);
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    const QString insert = QStringLiteral("insert into sysParm(sysParmValue) values(?)");
    {
        DbTransaction outer(db);
        QVERIFY(outer.Ok());
        QCOMPARE(db.Execute(insert, {QStringLiteral("outer")}), 0);
        {
            DbTransaction inner(db);
            QVERIFY(inner.Ok());
            QCOMPARE(db.Execute(insert, {QStringLiteral("inner ok")}), 0);
            // Success here is provisional: an inner commit stores nothing until the outermost
            // guard commits.
            QCOMPARE(inner.Commit(), 0);
        }
        {
            DbTransaction inner(db);
            QVERIFY(inner.Ok());
            QCOMPARE(db.Execute(insert, {QStringLiteral("inner bad")}), 0);
            QVERIFY(db.Execute(QStringLiteral("insert into nosuch values(1)")) != 0);
            // Both ways out must have the same effect, so a caller need not call Rollback before
            // returning early.
            if (explicitRollback)
                inner.Rollback();
        }
        // a careless caller goes on: later work joins a lost transaction and is refused
        DbTransaction late(db);
        QVERIFY(!late.Ok());
        // Execute itself still succeeds, because the SQLite transaction is open until the
        // outermost guard ends. The row is discarded with the rest.
        QCOMPARE(db.Execute(insert, {QStringLiteral("after")}), 0);
        QVERIFY(outer.Commit() != 0);
        // The successful insert before this cleared the last error, so Commit has to bring back
        // the reason of the first failure.
        QVERIFY(db.LastError().contains(QStringLiteral("nosuch")));
    }
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("0"));
    // nothing is left open behind the guards
    DbTransaction next(db);
    // A lost transaction must not mark the connection for good. Once its outermost guard has gone,
    // a new one starts normally.
    QVERIFY(next.Ok());
    QCOMPARE(next.Commit(), 0);
}

void TestDbLocal::outerRollbackUndoesACommittedInner()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    {
        DbTransaction outer(db);
        {
            DbTransaction inner(db);
            QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('inner')")), 0);
            QCOMPARE(inner.Commit(), 0);
        }
        // The connection sees its own uncommitted row, so the count is 1 here and 0 once the outer
        // guard has ended without Commit.
        QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("1"));
    }
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("0"));
}

// With three levels, the failure must travel through a guard whose own statements succeeded. Both
// remaining commits are refused and give the original reason.
void TestDbLocal::nestedRequiredFailureReachesTheOutermost()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    {
        DbTransaction outer(db);
        QCOMPARE(db.Execute(kInsert, {QStringLiteral("outer")}), 0);
        {
            DbTransaction middle(db);
            QVERIFY(middle.Ok());
            QCOMPARE(db.Execute(kInsert, {QStringLiteral("middle")}), 0);
            {
                DbTransaction inner(db);
                QVERIFY(inner.Ok());
                QCOMPARE(db.Execute(kInsert, {QStringLiteral("inner")}), 0);
                QVERIFY(db.Execute(QStringLiteral("insert into nosuch values(1)")) != 0);
                inner.Rollback();
            }
            // The middle guard's own insert worked, but its work now belongs to a lost
            // transaction.
            QVERIFY(middle.Commit() != 0);
            QVERIFY(db.LastError().contains(QStringLiteral("nosuch")));
        }
        QVERIFY(outer.Commit() != 0);
        QVERIFY(db.LastError().contains(QStringLiteral("nosuch")));
    }
    QCOMPARE(Written(folder), QString());
}

namespace {
// How the optional step ends: committed, left after a failed statement, left after a trigger
// refused an insert, or committed after a required guard inside it had failed.
enum class StepEnd { Kept, WithoutCommit, TriggerAborts, RequiredInsideFails };
}
// Qt Test keeps column values in QVariant, which needs the enum registered. The macro has to stand
// at global scope, hence outside the unnamed namespace.
Q_DECLARE_METATYPE(StepEnd)

void TestDbLocal::optionalStepFailsAlone_data()
{
    // The columns are the way the step ends, the rows expected in the table, and a text that must
    // still be in LastError afterwards.
    QTest::addColumn<StepEnd>("end");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("reason");  // in the last error once the step has ended
    QTest::newRow("kept") << StepEnd::Kept << QStringLiteral("before,step,after") << QString();
    QTest::newRow("ends without commit") << StepEnd::WithoutCommit << QStringLiteral("before,after")
                                         << QStringLiteral("nosuch");
    QTest::newRow("trigger aborts a statement") << StepEnd::TriggerAborts << QStringLiteral("before,after")
                                                << QStringLiteral("injected");
    QTest::newRow("required guard inside fails") << StepEnd::RequiredInsideFails
                                                 << QStringLiteral("before,after") << QStringLiteral("injected");
}

// A failure inside an optional guard undoes that step alone. Without the failing step,
// "before,step,after" becomes "before,after", and the outer transaction still commits.
void TestDbLocal::optionalStepFailsAlone()
{
    QFETCH(StepEnd, end);
    QFETCH(QString, written);
    QFETCH(QString, reason);
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    // RAISE(ABORT) undoes the statement that fired the trigger but leaves the transaction open, as
    // an ordinary constraint error does. Only the value 'boom' sets it off.
    QCOMPARE(db.Execute(QStringLiteral(
                 "CREATE TEMP TRIGGER fail_boom AFTER INSERT ON sysParm WHEN NEW.sysParmValue='boom' "
                 "BEGIN SELECT RAISE(ABORT,'injected'); END")), 0);
    {
        DbTransaction outer(db);
        QCOMPARE(db.Execute(kInsert, {QStringLiteral("before")}), 0);
        {
            DbTransaction step(db, DbTransaction::kOptional);
            QVERIFY(step.Ok());
            // This insert succeeds in all four cases. Its absence from the final list shows that
            // the whole step was undone, not just its failing statement.
            QCOMPARE(db.Execute(kInsert, {QStringLiteral("step")}), 0);
            switch (end) {
            case StepEnd::Kept:
                QCOMPARE(step.Commit(), 0);
                break;
            case StepEnd::WithoutCommit:
                QVERIFY(db.Execute(QStringLiteral("insert into nosuch values(1)")) != 0);
                break;
            case StepEnd::TriggerAborts:
                QVERIFY(db.Execute(kInsert, {QStringLiteral("boom")}) != 0);
                break;
            // The required guards pass the failure outwards as usual, from inner to middle to
            // step. The optional step is where it stops.
            case StepEnd::RequiredInsideFails: {
                {
                    DbTransaction middle(db);
                    QCOMPARE(db.Execute(kInsert, {QStringLiteral("middle")}), 0);
                    {
                        DbTransaction inner(db);
                        QVERIFY(db.Execute(kInsert, {QStringLiteral("boom")}) != 0);
                    }
                    QVERIFY(middle.Commit() != 0);
                }
                QVERIFY(step.Commit() != 0);  // the step reports that its work is gone
                break;
            }
            }
        }
        // The reason outlives the end of the step, so the caller can report it before the next
        // successful statement clears it.
        QVERIFY2(db.LastError().contains(reason), qPrintable(db.LastError()));
        // the transaction goes on: a new guard joins it and the outer work commits
        {
            DbTransaction next(db);
            QVERIFY(next.Ok());
            QCOMPARE(db.Execute(kInsert, {QStringLiteral("after")}), 0);
            QCOMPARE(next.Commit(), 0);
        }
        // Commits in all four cases, which is the difference from a required step.
        QCOMPARE(outer.Commit(), 0);
    }
    QCOMPARE(Written(folder), written);
}

// RAISE(ROLLBACK) makes SQLite end the entire transaction, so not even an optional guard can
// confine the failure. The outer guard is still alive but has no transaction under it.
void TestDbLocal::engineRollbackInsideAStepEndsTheWhole()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Execute(QStringLiteral(
                 "CREATE TEMP TRIGGER lose_all AFTER INSERT ON sysParm WHEN NEW.sysParmValue='boom' "
                 "BEGIN SELECT RAISE(ROLLBACK,'all gone'); END")), 0);
    {
        DbTransaction outer(db);
        QCOMPARE(db.Execute(kInsert, {QStringLiteral("before")}), 0);
        {
            DbTransaction step(db, DbTransaction::kOptional);
            QVERIFY(db.Execute(kInsert, {QStringLiteral("boom")}) != 0);
            // The step has nothing left to commit and must say so.
            QVERIFY(step.Commit() != 0);
        }
        // the engine ended the whole transaction: a later write would be committed on its own
        QVERIFY(db.Execute(kInsert, {QStringLiteral("after")}) != 0);
        // A new guard in this state must be refused too, as it would otherwise start a transaction
        // of its own inside the lost one.
        QVERIFY(!DbTransaction(db).Ok());
        QVERIFY(outer.Commit() != 0);
        // Several calls have failed since the trigger fired, yet the first cause is still the one
        // reported.
        QVERIFY2(db.LastError().contains(QStringLiteral("all gone")), qPrintable(db.LastError()));
    }
    QCOMPARE(Written(folder), QString());
    // The refusal lasts only as long as the outer guard. After it, the connection works normally
    // and the row is stored.
    DbTransaction next(db);
    QVERIFY(next.Ok());
    QCOMPARE(db.Execute(kInsert, {QStringLiteral("next")}), 0);
    QCOMPARE(next.Commit(), 0);
    QCOMPARE(Written(folder), QStringLiteral("next"));
}

void TestDbLocal::notificationsOutsideATransactionRunAtOnce()
{
    TestDataFolder folder;
    int runs = 0;
    folder.Db().AfterCommit([&runs] { ++runs; });
    // Checked directly after the call, with no event loop in between, so the function ran before
    // AfterCommit returned.
    QCOMPARE(runs, 1);
}

void TestDbLocal::notificationsWaitForTheOutermostCommit()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QStringList log;
    // The returned function keeps its own copy of the text but refers to log, which must therefore
    // outlive the queued notifications.
    const auto note = [&log](const QString& text) { return [&log, text] { log << text; }; };
    {
        DbTransaction outer(db);
        db.AfterCommit(note(QStringLiteral("outer")));
        {
            DbTransaction inner(db);
            db.AfterCommit(note(QStringLiteral("inner")));
            // Committing an inner guard runs nothing yet, because the outer one may still roll
            // back.
            QCOMPARE(inner.Commit(), 0);
        }
        {
            DbTransaction step(db, DbTransaction::kOptional);
            db.AfterCommit(note(QStringLiteral("step")));
            QCOMPARE(step.Commit(), 0);
        }
        // a notification that writes in a transaction of its own and queues another
        db.AfterCommit([&] {
            log << QStringLiteral("writer");
            DbTransaction tx(db);
            QVERIFY(tx.Ok());
            QCOMPARE(db.Execute(kInsert, {QStringLiteral("from a notification")}), 0);
            db.AfterCommit(note(QStringLiteral("its own")));
            // The four entries are outer, inner, step and writer. "its own" waits for tx, although
            // the outer commit that started this function has not returned.
            QVERIFY(log.size() == 4);  // held until its own commit
            QCOMPARE(tx.Commit(), 0);
        });
        QVERIFY(log.isEmpty());
        // Runs the queue in the order it was filled. The transaction is already over by then,
        // which lets a notification open a new guard as its outermost one.
        QCOMPARE(outer.Commit(), 0);
        QCOMPARE(log, QStringList({QStringLiteral("outer"), QStringLiteral("inner"), QStringLiteral("step"),
                                   QStringLiteral("writer"), QStringLiteral("its own")}));
    }
    QCOMPARE(Written(folder), QStringLiteral("from a notification"));
    db.AfterCommit(note(QStringLiteral("later")));  // nothing is left open behind them
    // Five entries came from the commit. The sixth ran at once, which shows that no transaction
    // was left open.
    QCOMPARE(log.size(), 6);
}

// The first two rows lose the whole transaction and expect no entries. In the third only the
// optional step is lost, so "before" and "after" remain.
void TestDbLocal::notificationsOfRolledBackWorkAreDropped_data()
{
    QTest::addColumn<bool>("optional");
    QTest::addColumn<bool>("stepCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<QStringList>("notified");
    QTest::newRow("outer rolled back") << false << true << false << QStringList();
    QTest::newRow("required step failed") << false << false << true << QStringList();
    QTest::newRow("optional step rolled back") << true << false << true
                                               << QStringList({QStringLiteral("before"), QStringLiteral("after")});
}

void TestDbLocal::notificationsOfRolledBackWorkAreDropped()
{
    QFETCH(bool, optional);
    QFETCH(bool, stepCommits);
    QFETCH(bool, outerCommits);
    QFETCH(QStringList, notified);
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QStringList log;
    const auto note = [&log](const QString& text) { return [&log, text] { log << text; }; };
    {
        DbTransaction outer(db);
        db.AfterCommit(note(QStringLiteral("before")));
        {
            DbTransaction step(db, optional ? DbTransaction::kOptional : DbTransaction::kRequired);
            db.AfterCommit(note(QStringLiteral("step")));
            {
                DbTransaction inner(db);
                db.AfterCommit(note(QStringLiteral("inner")));
                // The inner guard commits in every row, but its notification shares the fate of
                // the step around it and is dropped with it.
                QCOMPARE(inner.Commit(), 0);
            }
            if (stepCommits)
                QCOMPARE(step.Commit(), 0);
        }
        // Queued after the step has ended. If a required step failed, the transaction is already
        // lost and this one is dropped too.
        db.AfterCommit(note(QStringLiteral("after")));
        // Where Commit is called, it must succeed exactly when notifications are expected: it
        // fails after the required step and returns 0 after the optional one.
        if (outerCommits)
            QCOMPARE(outer.Commit() == 0, !notified.isEmpty());
    }
    // Checked after the outer guard has ended, so a notification run by the destructor would be
    // caught as well.
    QCOMPARE(log, notified);
}

void TestDbLocal::secondConnectionWaitsForAnOpenGuard()
{
    TestDataFolder folder;
    CDBLocal& first = folder.Db();
    CDBLocal second;
    second.SetConnection(App::DatabasePath());
    // The lock is not released during the wait, so a short limit of 50 ms keeps the test quick.
    second.SetBusyTimeout(50);
    {
        DbTransaction held(first);
        QVERIFY(held.Ok());
        {
            // the first guard holds the write lock before it writes anything
            DbTransaction waiting(second);
            QCOMPARE(waiting.Status(), SQLITE_BUSY);
            // The guard opened this connection itself, so it closes it again when it cannot get
            // the lock.
            QVERIFY(!second.IsOpen());
        }
        QCOMPARE(first.Execute(kInsert, {QStringLiteral("first")}), 0);
        QCOMPARE(held.Commit(), 0);
    }
    {
        // The same connection object can be used again once the lock is free. The earlier refusal
        // leaves no trace on it.
        DbTransaction next(second);
        QVERIFY(next.Ok());
        QCOMPARE(second.Execute(kInsert, {QStringLiteral("second")}), 0);
        QCOMPARE(next.Commit(), 0);
    }
    QCOMPARE(Written(folder), QStringLiteral("first,second"));
}

void TestDbLocal::injectedFailureRollsBackTheWholeWrite()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();  // open: the temp trigger lives on this connection
    QCOMPARE(db.Execute(QStringLiteral(
                 "CREATE TEMP TRIGGER fail_third AFTER INSERT ON sysParm WHEN NEW.sysParmValue='three' "
                 "BEGIN SELECT RAISE(ABORT,'injected'); END")), 0);
    // each write is an operation with its own guard, composed in one outer transaction
    const auto write = [&db](const char* value) {
        // Hands back the first code that is not 0: the guard's status, the insert's result or the
        // commit's result. On a failed insert the guard ends without Commit, which marks the outer
        // transaction as lost.
        DbTransaction tx(db);
        if (!tx.Ok())
            return tx.Status();
        const int rc = db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values(?)"),
                                  {QString::fromLatin1(value)});
        return rc != 0 ? rc : tx.Commit();
    };
    int failedAt = 0;
    {
        DbTransaction outer(db);
        int n = 0;
        // "one" and "two" are committed by their inner guards before "three" fails. The final
        // count of 0 shows that those commits did not store anything on their own.
        for (const char* v : {"one", "two", "three", "four"}) {
            ++n;
            if (write(v) != 0) {
                failedAt = n;
                break;
            }
        }
        // The outer guard commits only after a full run. Otherwise it ends without Commit and
        // rolls back.
        if (failedAt == 0)
            outer.Commit();
    }
    QCOMPARE(failedAt, 3);
    QCOMPARE(db.LastError(), QStringLiteral("injected"));
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("0"));
}

void TestDbLocal::failedCommitIsReportedAndRolledBack()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    // a deferred foreign key is checked only at COMMIT, which then fails
    QCOMPARE(db.Execute(QStringLiteral("PRAGMA foreign_keys=ON;"
                                       "CREATE TEMP TABLE parent(id INTEGER PRIMARY KEY);"
                                       "CREATE TEMP TABLE child(pid REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);")), 0);
    bool notified = false;
    {
        DbTransaction tx(db);
        QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('x')")), 0);
        // No parent 99 exists, but the check is deferred, so the insert itself succeeds.
        QCOMPARE(db.Execute(QStringLiteral("insert into child values(99)")), 0);
        db.AfterCommit([&notified] { notified = true; });
        // SQLite leaves the transaction open when a deferred check makes COMMIT fail. The guard
        // has to roll back as well as report the error.
        QVERIFY(tx.Commit() != 0);
        QVERIFY(db.LastError().contains(QStringLiteral("FOREIGN KEY")));
    }
    QVERIFY(!notified);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("0"));
    DbTransaction next(db);
    // Would fail if the refused commit had left its transaction open on the connection.
    QVERIFY(next.Ok());
}

// The main thread holds the write lock while a pool thread writes through its own connection. The
// worker must wait for the lock and then succeed.
void TestDbLocal::workerConnectionWaitsForTheWriter()
{
    TestDataFolder folder;
    CDBLocal& db = folder.Db();
    QCOMPARE(db.Begin(), 0);
    QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('ui')")), 0);
    const QString path = App::DatabasePath();
    // The path is captured by value and the connection is made inside the function, so the two
    // threads share no connection.
    auto worker = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [path] {
        CDBLocal own;
        own.SetConnection(path);
        // A value of its own, so a failed open can be told from a failed insert.
        if (own.Open() != 0)
            return -100;
        return own.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('worker')"));
    });
    // Gives the worker time to reach the lock. Its busy timeout must be longer than this for the
    // insert to succeed afterwards.
    QTest::qWait(300);
    QVERIFY(!worker.IsFinished());  // busy: waits instead of failing
    // Releases the lock, after which the waiting insert can go through.
    QCOMPARE(db.Commit(), 0);
    QCOMPARE(worker.Result(), 0);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from sysParm")), QStringLiteral("2"));
}

// A long read on another connection (the daily copy) leaves the writer
// free: its commit goes through at once, with no waiting allowed.
void TestDbLocal::aReaderDoesNotHoldUpTheWriter()
{
    TestDataFolder folder;
    CDBLocal reader;
    reader.SetConnection(App::DatabasePath());
    QCOMPARE(reader.Open(), 0);
    // A plain BEGIN takes no lock or snapshot yet. The count that follows is the first read and
    // fixes the state the reader sees, so it must come before the write.
    QCOMPARE(reader.Execute(QStringLiteral("BEGIN")), 0);
    const auto before = reader.Query(QStringLiteral("select count(*) from sysParm"));
    QVERIFY(before);
    CDBLocal& db = folder.Db();
    // With no waiting allowed, any conflict with the reader would fail at once instead of being
    // hidden by a delay.
    db.SetBusyTimeout(0);
    {
        DbTransaction tx(db);
        QVERIFY(tx.Ok());
        QCOMPARE(db.Execute(QStringLiteral("insert into sysParm(sysParmValue) values('written')")), 0);
        QCOMPARE(tx.Commit(), 0);
    }
    // the reader keeps the state it began with
    const auto during = reader.Query(QStringLiteral("select count(*) from sysParm"));
    QVERIFY(during);
    // A fresh count, yet it equals the first one although a row has been committed in between.
    QCOMPARE(during->Cell(1, 0), before->Cell(1, 0));
    QCOMPARE(reader.Execute(QStringLiteral("COMMIT")), 0);
    // Puts the normal timeout back on the connection, which belongs to the folder and not to this
    // test.
    db.SetBusyTimeout(CDBLocal::kBusyTimeoutMs);
}

// Starts the tests without a GUI application. The worker test still gets the core application that
// its timed wait relies on.
QTEST_GUILESS_MAIN(TestDbLocal)
#include "tst_dblocal.moc"
