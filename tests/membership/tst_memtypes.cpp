/*
 * Runs the membership type store and rules against a freshly made database and compares what ends
 * up in the tables, the log and the notices for the operator. Tests seed rows with AddType and
 * AddMember, call the store or the rules, then mostly read the columns back with plain SQL, so
 * that a check does not rest on the loading code alone. Store() and Rules() build a new object per
 * call around the same connection, which makes the database in m_folder the state that the steps
 * of a test share. init has to run before any of these helpers, since they all go through
 * m_folder. Each slot ending in _data supplies the rows for the slot of the same name.
 */
#include "LoggedRows.h"
#include "TestSupport.h"

#include "membership/MemTypeRules.h"
#include "membership/MemTypeStore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstring>

// Membership types on a seeded file: what is stored, what is refused and what
// the list and the editor are told.
class TestMemTypes : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and, in data-driven tests, before each data
    // row, so every row starts from its own database.
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        // The operator is global state that outlives a test. Assigning a default object first
        // clears whatever an earlier test left in it; id and name then give the "3 小王: " prefix
        // expected in the log lines.
        App::Operator() = CurrentOperator{};
        App::Operator().id = 3;
        App::Operator().name = QStringLiteral("小王");
    }
    // Qt Test also calls this after a failed test, so the folder object never carries over into
    // the next one.
    void cleanup() { m_folder.reset(); }

    void storedAsWrittenAndReadBack();
    void namesAreBoundData();
    void idsByNameLaterRowWins();
    void membersAreCountedWhateverTheirStatus();
    void failuresCarryTheReason();

    void typeInUseCannotBeDeleted();
    void clearRefusedWhileAnyMemberExists();
    void clearCopiesFirstThenDeletes();
    void clearStopsAtTheFirstFailure();
    void clearWithoutSafetyCopyDeletesNothing();

    void validation_data();
    void validation();
    void feeModeFixedInModifyMode();
    void failedSaveNamesTheOperation_data();
    void failedSaveNamesTheOperation();
    void fieldsParseBeforeTheChecks_data();
    void fieldsParseBeforeTheChecks();

    void gridCells_data();
    void gridCells();

private:
    // Dereferences m_folder, so it may be called only between init and cleanup.
    CDBLocal& Db() { return m_folder->Db(); }
    // Returned by value: nothing a store might keep in itself survives from one call to the next,
    // just what it wrote to the database.
    MemTypeStore Store() { return MemTypeStore(Db()); }
    MemTypeRules Rules() { return MemTypeRules(Db()); }
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // toInt turns text that is no number into 0, so an empty result reads as 0. It is also used to
    // fetch a single integer column, not just count(*).
    int Count(const QString& sql, const QVariantList& values = {}) { return Scalar(sql, values).toInt(); }
    // Adds a type built from the editor's defaults and returns the id that AddMemType puts into
    // the record. Names may repeat, and a failed insert is only reported as a warning here.
    int AddType(const QString& name, int feeMode = MemTypeInfo::kMonthly)
    {
        MemTypeInfo t = MemTypeRules::NewTypeDefaults();
        t.name = name;
        // The defaults leave this at 0, a value that the rules refuse.
        t.validMonths = 12;
        t.feeMode = feeMode;
        // A count card with 0 loans would not be a valid type either, so it gets 10; a monthly
        // type does not use the number.
        t.totalCount = feeMode == MemTypeInfo::kCountCard ? 10 : 0;
        // Goes to the store directly, past the checks and the operation log of the rules. That is
        // why the LoggedRows comparisons below list no line for the seeded types.
        const DbStatus status = Store().AddMemType(t);
        if (!status)
            qWarning() << status.reason;
        return t.id;
    }
    // Inserts by SQL so that a member can have any type id, even one without a row such as 999.
    // Number and name are the same for all members because the tests look at type and status only.
    // A failing QCOMPARE leaves just this helper: the test is marked as failed but its caller runs
    // on.
    void AddMember(int typeId, int status = 0)
    {
        QCOMPARE(Db().Execute(QStringLiteral("INSERT INTO member(mem_cId,mem_xm,mem_type_id,mem_zhuangtai) VALUES(?,?,?,?);"),
                              {QStringLiteral("M1"), QStringLiteral("张三"), typeId, status}),
                 0);
    }
    // Owns the test's database; replaced in init and released in cleanup.
    std::unique_ptr<TestDataFolder> m_folder;
};

// Takes one type through insert, load, update and delete. A second type joins before the update to
// show that update and delete touch no row but the one with the given id.
void TestMemTypes::storedAsWrittenAndReadBack()
{
    // The seeded file brings no membership types, so every row counted in these tests was added by
    // the test itself.
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), 0);
    MemTypeInfo t;
    t.name = QStringLiteral("次卡十次");
    t.validMonths = 3;
    t.deposit = Money::FromYuan(100);
    t.fee = Money::FromYuan(30);
    t.xianzhi = QStringLiteral("x");
    t.feeMode = MemTypeInfo::kCountCard;
    t.loanFee = Rate::FromText(QStringLiteral("0.1"));
    t.totalCount = 10;
    t.overdueFee = Rate::FromText(QStringLiteral("0.3"));
    t.limitMode = 1;
    t.bookLimit = 4;
    t.renewals = 1;
    t.loanDays = 14;
    t.fineMultiplier = Rate::FromText(QStringLiteral("1.5"));
    // Three decimals on purpose: the column keeps two, so 0.855 becomes 0.86 and the loaded record
    // differs from t in this field.
    t.discount = Rate::FromText(QStringLiteral("0.855"));
    t.holiday = 1;
    QVERIFY(Store().AddMemType(t));
    // AddMemType has written the new row's id back into t, which the queries below depend on.
    QVERIFY(t.id > 0);

    // prices as "%lf" writes them, the discount with two decimals
    QCOMPARE(Scalar(QStringLiteral("select mem_type_feiyong from membertype where mem_type_id=?"), {t.id}).toDouble(), 0.1);
    // QCOMPARE allows doubles a tiny relative difference. That absorbs conversion noise but still
    // tells 0.86 from 0.855.
    QCOMPARE(Scalar(QStringLiteral("select mem_type_fZheKou from membertype where mem_type_id=?"), {t.id}).toDouble(), 0.86);

    QList<MemTypeInfo> list{MemTypeInfo{}};  // replaced, not appended to
    QVERIFY(Store().LoadMemTypes(list));
    QCOMPARE(list.size(), 1);
    // A reference into list, so it is good only until the next LoadMemTypes replaces the contents.
    // The update below therefore works on a copy.
    const MemTypeInfo& r = list[0];
    QCOMPARE(r.id, t.id);
    QCOMPARE(r.name, t.name);
    QCOMPARE(r.validMonths, 3);
    QCOMPARE(r.deposit, Money::FromYuan(100));
    QCOMPARE(r.fee, Money::FromYuan(30));
    QCOMPARE(r.xianzhi, QStringLiteral("x"));
    QCOMPARE(r.feeMode, MemTypeInfo::kCountCard);
    QCOMPARE(r.loanFee, Rate::FromText(QStringLiteral("0.1")));
    QCOMPARE(r.totalCount, 10);
    QCOMPARE(r.overdueFee, Rate::FromText(QStringLiteral("0.3")));
    QCOMPARE(r.limitMode, 1);
    QCOMPARE(r.bookLimit, 4);
    QCOMPARE(r.renewals, 1);
    QCOMPARE(r.loanDays, 14);
    QCOMPARE(r.fineMultiplier, Rate::FromText(QStringLiteral("1.5")));
    QCOMPARE(r.discount, Rate::FromText(QStringLiteral("0.86")));
    QCOMPARE(r.holiday, 1);

    // every column is written back by an update, and only that row
    const int other = AddType(QStringLiteral("包月"));
    // The copy keeps r.id, and that id selects the row to update.
    MemTypeInfo u = r;
    u.name = QStringLiteral("改名");
    u.validMonths = 6;
    u.deposit = Money::FromYuan(50);
    u.fee = Money::FromYuan(20);
    u.xianzhi.clear();
    u.feeMode = MemTypeInfo::kMonthly;
    u.loanFee = Rate::FromText(QStringLiteral("0.25"));
    u.totalCount = 0;
    u.overdueFee = Rate::FromText(QStringLiteral("0.5"));
    u.limitMode = 0;
    u.bookLimit = 8;
    u.renewals = 3;
    u.loanDays = 7;
    u.fineMultiplier = Rate::FromText(QStringLiteral("2"));
    u.discount = Rate::FromText(QStringLiteral("1"));
    u.holiday = 0;
    QVERIFY(Store().UpdateMemType(u));
    QVERIFY(Store().LoadMemTypes(list));
    QCOMPARE(list.size(), 2);
    // Access by index counts on the load returning the older row first, and on an update not
    // moving it.
    QCOMPARE(list[0].id, t.id);
    QCOMPARE(list[0].name, u.name);
    QCOMPARE(list[0].validMonths, 6);
    QCOMPARE(list[0].deposit, Money::FromYuan(50));
    QCOMPARE(list[0].fee, Money::FromYuan(20));
    // A null and an empty QString compare equal, so this holds however the cleared text is
    // represented after loading.
    QCOMPARE(list[0].xianzhi, QString());
    QCOMPARE(list[0].feeMode, MemTypeInfo::kMonthly);
    QCOMPARE(list[0].loanFee, Rate::FromText(QStringLiteral("0.25")));
    QCOMPARE(list[0].totalCount, 0);
    QCOMPARE(list[0].overdueFee, Rate::FromText(QStringLiteral("0.5")));
    QCOMPARE(list[0].limitMode, 0);
    QCOMPARE(list[0].bookLimit, 8);
    QCOMPARE(list[0].renewals, 3);
    QCOMPARE(list[0].loanDays, 7);
    // Rates read from "2" and "2.0" are equal: the value is compared, not its spelling.
    QCOMPARE(list[0].fineMultiplier, Rate::FromText(QStringLiteral("2.0")));
    QCOMPARE(list[0].discount, Rate::FromText(QStringLiteral("1.0")));
    QCOMPARE(list[0].holiday, 0);
    QCOMPARE(list[1].id, other);
    QCOMPARE(list[1].name, QStringLiteral("包月"));

    QVERIFY(Store().DeleteMemType(t.id));
    QVERIFY(Store().LoadMemTypes(list));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list[0].id, other);
}

// An apostrophe would end an SQL literal early if the name were pasted into the statement. Here it
// has to be stored and found unchanged.
void TestMemTypes::namesAreBoundData()
{
    const QString quoted = QStringLiteral("O'Neil 卡");
    // The answer lies in the code, not in success or failure: kOk for a name not in the table,
    // kExists for one that is, and kFailed when the query itself fails.
    QCOMPARE(Store().MemTypeNameExists(quoted).code, DbStatus::kOk);
    QVERIFY(AddType(quoted) > 0);
    QCOMPARE(Store().MemTypeNameExists(quoted).code, DbStatus::kExists);
    // a whole name only, and text that would be SQL stays a name
    QCOMPARE(Store().MemTypeNameExists(QStringLiteral("O'Neil")).code, DbStatus::kOk);
    // Pasted between quotes, this would read mem_type_mc='x' or '1'='1' and match the row stored
    // above. Bound as a value it is just a name nobody has.
    QCOMPARE(Store().MemTypeNameExists(QStringLiteral("x' or '1'='1")).code, DbStatus::kOk);
    // the table does not force names apart
    QVERIFY(AddType(quoted) > 0);
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype where mem_type_mc=?"), {quoted}), 2);
}

// Two rows share a name but the hash has room for one id per name, so the row order decides which
// id is returned.
void TestMemTypes::idsByNameLaterRowWins()
{
    const int first = AddType(QStringLiteral("学生"));
    const int adult = AddType(QStringLiteral("成人"));
    const int second = AddType(QStringLiteral("学生"));
    // The entry present beforehand must vanish. If the call merely added to the hash, the size
    // below would be 3 instead of 2.
    QHash<QString, int> ids{{QStringLiteral("旧"), 1}};
    QVERIFY(Store().MemTypeIdsByName(ids));
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids.value(QStringLiteral("成人")), adult);
    QCOMPARE(ids.value(QStringLiteral("学生")), second);
    // If both ids were equal, the check above could not tell which row won.
    QVERIFY(second != first);
}

void TestMemTypes::membersAreCountedWhateverTheirStatus()
{
    const int a = AddType(QStringLiteral("A"));
    const int b = AddType(QStringLiteral("B"));
    AddMember(a, 0);
    AddMember(a, 3);  // a cancelled member still uses the type
    AddMember(999);   // a type that no longer exists
    // No real count is negative, so a call that left the variable untouched would show up.
    int count = -1;
    QVERIFY(Store().CountMembers(a, count));
    QCOMPARE(count, 2);
    QVERIFY(Store().CountMembers(b, count));
    // The variable still held 2 from the call before, so a type without members has to write its
    // 0.
    QCOMPARE(count, 0);
    // Without a type id the count has no filter: two members of type a plus the one of type 999
    // make 3, while the counts for the listed types add up to 2.
    QVERIFY(Store().CountMembers(std::nullopt, count));
    QCOMPARE(count, 3);
}

// Dropping tables produces real SQLite errors. The member table goes first because AddType and the
// row count further down still need membertype.
void TestMemTypes::failuresCarryTheReason()
{
    QCOMPARE(Db().Execute(QStringLiteral("drop table member")), 0);
    int count = -1;
    DbStatus status = Store().CountMembers(std::nullopt, count);
    QCOMPARE(status.code, DbStatus::kFailed);
    QVERIFY2(status.reason.contains(QStringLiteral("no such table: member")), qPrintable(status.reason));
    // A failed count comes back as 0, the same number as "no members". Callers have to look at the
    // status before they take 0 as leave to delete.
    QCOMPARE(count, 0);

    // both member checks of the page tell the operator
    const Notice clear = Rules().CheckClear();
    QCOMPARE(clear.kind, Notice::Kind::Error);
    QCOMPARE(clear.title, QStringLiteral("提醒"));
    // The rules put their own words in front of the reason the store reported.
    QCOMPARE(clear.text, QStringLiteral("操作失败（检测会员数据失败）：") + status.reason);
    MemTypeInfo t;
    t.id = AddType(QStringLiteral("A"));
    t.name = QStringLiteral("A");
    const Notice del = Rules().Delete(t);
    // Unlike CheckClear, Delete answers with a fixed text and leaves the database's reason out.
    QCOMPARE(del.text, QStringLiteral("查询会员类型使用情况失败"));
    QCOMPARE(del.title, QStringLiteral("提示"));
    // The usage check failed, so the type must still be there.
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), 1);

    QCOMPARE(Db().Execute(QStringLiteral("drop table membertype")), 0);
    QList<MemTypeInfo> list{MemTypeInfo{}};
    status = Store().LoadMemTypes(list);
    QCOMPARE(status.code, DbStatus::kFailed);
    // The store puts its own heading before the SQLite text, so AfterLoad can pass the reason on
    // unchanged.
    QCOMPARE(status.reason, QStringLiteral("会员类型获取失败,错误原因：\r\nno such table: membertype"));
    // The list held one entry before the call. A failed load empties it, so no old rows are taken
    // for current ones.
    QVERIFY(list.isEmpty());
    QCOMPARE(Rules().AfterLoad(status).text, status.reason);
    // the import reads a failed name check as "not there"
    QCOMPARE(Store().MemTypeNameExists(QStringLiteral("A")).code, DbStatus::kFailed);
    QHash<QString, int> ids;
    QCOMPARE(Store().MemTypeIdsByName(ids).code, DbStatus::kFailed);
}

void TestMemTypes::typeInUseCannotBeDeleted()
{
    MemTypeInfo used;
    used.name = QStringLiteral("学生卡");
    used.id = AddType(used.name);
    MemTypeInfo free;
    free.name = QStringLiteral("空闲");
    free.id = AddType(free.name);
    AddMember(used.id, 3);  // cancelled, still counts

    // Delete counts the members itself before it touches the row, and a single one is enough to
    // refuse.
    const Notice refused = Rules().Delete(used);
    QCOMPARE(refused.kind, Notice::Kind::Warning);
    QCOMPARE(refused.title, QStringLiteral("提示"));
    QCOMPARE(refused.text, QStringLiteral("会员类型“学生卡”已经再用，\r\n请确保所有会员都不是该类型后再删除!"));
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype where mem_type_id=?"), {used.id}), 1);
    // A refused delete changes nothing and so leaves no log line either.
    QCOMPARE(LoggedRows(), QStringList{});

    // the log keeps the type as stored, not as the list read it
    QCOMPARE(Db().Execute(QStringLiteral("update membertype set mem_type_yajin=30, mem_type_huifei=20 where mem_type_id=?"),
                          {free.id}),
             0);
    QVERIFY(Rules().Delete(free).Empty());
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), 1);
    // The record named free was never given a deposit or a fee, yet 30 and 20 appear in the line,
    // so the values come from the table row. They have to be read before the delete, as afterwards
    // there is no row to read.
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("3 小王: 删除会员类型 membertype/%1 名称: 空闲 → ；押金: 30 → ；会费: 20 → ")
                                           .arg(free.id)});

    // the page's refusals and question before that
    QCOMPARE(MemTypeRules::CheckDelete(false).text, QStringLiteral("请先选中要删除的会员类型"));
    QVERIFY(MemTypeRules::CheckDelete(true).Empty());
    QCOMPARE(MemTypeRules::CheckModify(false).text, QStringLiteral("请先选中要修改的会员类型"));
    QVERIFY(MemTypeRules::CheckModify(true).Empty());
    // This just words the question. The usage check belongs to Delete, which is why the type in
    // use gets the question too.
    const Notice ask = MemTypeRules::ConfirmDelete(used.name);
    QCOMPARE(ask.text, QStringLiteral("是否真的要删除'学生卡'这个会员类型，删除后将无法恢复"));
    QCOMPARE(ask.title, QStringLiteral("提醒"));
}

void TestMemTypes::clearRefusedWhileAnyMemberExists()
{
    AddType(QStringLiteral("A"));
    // Types alone do not stand in the way of clearing, and an empty notice means it may go ahead.
    QVERIFY(Rules().CheckClear().Empty());
    // The check looks at the members as a whole, not type by type, so even this one blocks the
    // clearing.
    AddMember(999, 3);  // of no listed type, and cancelled
    const Notice refused = Rules().CheckClear();
    QCOMPARE(refused.kind, Notice::Kind::Warning);
    QCOMPARE(refused.title, QStringLiteral("只能删除不在用会员类型"));
    QCOMPARE(refused.text, QStringLiteral("所有或者部分会员类型已经在用，不能直接删除！"));
    const Notice ask = MemTypeRules::ConfirmClear();
    QCOMPARE(ask.text, QStringLiteral("该动作将清空所有现有的会员类型，且不可恢复，是否真的要执行？"));
    QCOMPARE(ask.title, QStringLiteral("提醒"));
}

void TestMemTypes::clearCopiesFirstThenDeletes()
{
    AddType(QStringLiteral("A"));
    AddType(QStringLiteral("B"), MemTypeInfo::kCountCard);
    QList<MemTypeInfo> list;
    QVERIFY(Store().LoadMemTypes(list));
    // The test does not create this folder; Clear has to make it before it can write the copy.
    const QString folder = m_folder->File(QStringLiteral("bk"));
    QVERIFY(Rules().Clear(list, folder).Empty());
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), 0);
    // One line stands for the whole clearing: no id after the slash, and the number of types
    // before and after.
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("3 小王: 清空会员类型 membertype/ 会员类型数: 2 → 0")});

    // the copy was taken before the rows went
    const QStringList copies = QDir(folder).entryList({QStringLiteral("*_CLEAR_MEMTYPE.bak")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    // The date part changes daily, so only its length is checked: 8 digits plus the 18 characters
    // of "_CLEAR_MEMTYPE.bak" make 26.
    QCOMPARE(copies[0].size(), int(std::strlen("yyyyMMdd_CLEAR_MEMTYPE.bak")));
    CDBLocal copy;
    // Opens the copy as a database of its own. Finding both types here while the live table is
    // empty proves the order of the two steps.
    QCOMPARE(copy.SetConnection(QDir(folder).filePath(copies[0])), 0);
    const auto r = copy.Query(QStringLiteral("select count(*) from membertype"));
    QVERIFY(r);
    // The result has a single row, which Cell addresses as row 1, column 0.
    QCOMPARE(r->Cell(1, 0), QStringLiteral("2"));
}

void TestMemTypes::clearStopsAtTheFirstFailure()
{
    const int a = AddType(QStringLiteral("A"));
    const int b = AddType(QStringLiteral("B"));
    const int c = AddType(QStringLiteral("C"));
    QList<MemTypeInfo> list;
    QVERIFY(Store().LoadMemTypes(list));
    // Lets the delete of B alone fail. A TEMP trigger exists only on the connection that created
    // it, so this works because Clear deletes through the same Db().
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER keepB BEFORE DELETE ON membertype WHEN old.mem_type_id=%1 "
                                         "BEGIN SELECT RAISE(ABORT,'B bleibt'); END;")
                              .arg(b)),
             0);
    // The rows are deleted in list order: A goes, B raises the error, and C is not tried any more,
    // although the trigger would let it pass.
    const Notice failed = Rules().Clear(list, m_folder->File(QStringLiteral("bk")));
    QCOMPARE(failed.kind, Notice::Kind::Error);
    QCOMPARE(failed.title, QStringLiteral("提示"));
    // The trigger's message reaches the operator as it is, with nothing put before it.
    QCOMPARE(failed.text, QStringLiteral("B bleibt"));
    // the first is gone, the rest stay
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype where mem_type_id=?"), {a}), 0);
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype where mem_type_id in (?,?)"), {b, c}), 2);
    // what did go is logged
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("3 小王: 清空会员类型 membertype/ 会员类型数: 3 → 2")});
}

void TestMemTypes::clearWithoutSafetyCopyDeletesNothing()
{
    AddType(QStringLiteral("A"));
    QList<MemTypeInfo> list;
    QVERIFY(Store().LoadMemTypes(list));
    // a file where the backup folder should be: the folder cannot be made
    const QString blocked = m_folder->File(QStringLiteral("blocked"));
    // Nothing can be created below a regular file, whatever rights the user has, so the failure
    // also occurs when the tests run as root.
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const Notice failed = Rules().Clear(list, blocked + QStringLiteral("/bk"));
    QVERIFY(!failed.Empty());
    QCOMPARE(failed.kind, Notice::Kind::Error);
    // The copy comes before the first delete, so when it fails the table is still whole and there
    // is nothing to log.
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), 1);
    QCOMPARE(LoggedRows(), QStringList{});
}

// Apart from the last one, each failing row breaks a single field of an otherwise valid type,
// which ties every message to its own check.
void TestMemTypes::validation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bookLimit");
    QTest::addColumn<int>("validMonths");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<int>("feeMode");
    QTest::addColumn<int>("totalCount");
    // The exact text expected. Empty means the type is valid and must be stored.
    QTest::addColumn<QString>("message");

    const QString ok = QStringLiteral("成人");
    QTest::newRow("valid monthly") << ok << 6 << 12 << QStringLiteral("0.0") << 0 << 0 << QString();
    // Both ends of the range are allowed: 1.0 here and 0.0 in the row above.
    QTest::newRow("discount exactly 1") << ok << 6 << 12 << QStringLiteral("1.0") << 0 << 0 << QString();
    QTest::newRow("discount 0.85") << ok << 6 << 12 << QStringLiteral("0.85") << 0 << 0 << QString();
    QTest::newRow("discount 1.01") << ok << 6 << 12 << QStringLiteral("1.01") << 0 << 0
                                   << QStringLiteral("\r\n折扣请填写0-1之间的值，0表示不打折");
    QTest::newRow("discount -0.1") << ok << 6 << 12 << QStringLiteral("-0.1") << 0 << 0
                                   << QStringLiteral("\r\n折扣请填写0-1之间的值，0表示不打折");
    QTest::newRow("empty name") << QString() << 6 << 12 << QStringLiteral("0.0") << 0 << 0 << QStringLiteral("\r\n类型名不能为空");
    QTest::newRow("no books") << ok << 0 << 12 << QStringLiteral("0.0") << 0 << 0 << QStringLiteral("\r\n可借数量不能为0");
    QTest::newRow("no months") << ok << 6 << 0 << QStringLiteral("0.0") << 0 << 0 << QStringLiteral("\r\n有效期不能为0");
    // The same 0 loans as in the monthly rows; fee mode 1 alone turns them into an error.
    QTest::newRow("count card without loans") << ok << 6 << 12 << QStringLiteral("0.0") << 1 << 0
                                              << QStringLiteral("\r\n次卡 借阅次数不能为0");
    QTest::newRow("count card with loans") << ok << 6 << 12 << QStringLiteral("0.0") << 1 << 10 << QString();
    QTest::newRow("monthly ignores loans") << ok << 6 << 12 << QStringLiteral("0.0") << 0 << 0 << QString();
    // Each message brings its own leading line break, so they are simply strung together: name,
    // books, months, discount, loans. That is also why a single message starts with a break.
    QTest::newRow("all at once, in order")
        << QString() << 0 << 0 << QStringLiteral("2.0") << 1 << 0
        << QStringLiteral("\r\n类型名不能为空\r\n可借数量不能为0\r\n有效期不能为0\r\n折扣请填写0-1之间的值，0表示不打折"
                          "\r\n次卡 借阅次数不能为0");
}

// Tests the message by itself first, then sends the same record through Save, which has to reach
// the same verdict.
void TestMemTypes::validation()
{
    QFETCH(QString, name);
    QFETCH(int, bookLimit);
    QFETCH(int, validMonths);
    QFETCH(QString, discount);
    QFETCH(int, feeMode);
    QFETCH(int, totalCount);
    QFETCH(QString, message);

    // The defaults fill the fields that the data rows do not mention, so those cannot cause a
    // message.
    MemTypeInfo t = MemTypeRules::NewTypeDefaults();
    t.name = name;
    t.bookLimit = bookLimit;
    t.validMonths = validMonths;
    t.discount = Rate::FromText(discount);
    t.feeMode = feeMode;
    t.totalCount = totalCount;
    QCOMPARE(MemTypeRules::ValidationMessage(t), message);

    // saving stores the type only when nothing failed
    t.xianzhi = QStringLiteral("left over");
    // Save has to drop this value and the text above: the stored row is expected to hold an empty
    // text and 0.
    t.limitMode = 1;
    // A null original makes this an insert. The record with its new id comes back in saved.record.
    const Outcome<MemTypeInfo> saved = Rules().Save(t, nullptr);
    QCOMPARE(saved.done, message.isEmpty());
    QCOMPARE(saved.Message().text, message);
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), message.isEmpty() ? 1 : 0);
    if (message.isEmpty()) {
        QVERIFY(saved.record.id > 0);
        // Joining both columns checks them in one query. A NULL in either would make the whole
        // expression NULL, so "|0" proves an empty text and a real 0.
        QCOMPARE(Scalar(QStringLiteral("select mem_type_xianzhi||'|'||mem_type_slxzmoshi from membertype")),
                 QStringLiteral("|0"));
    } else {
        QCOMPARE(saved.Message().title, QStringLiteral("提示"));
    }
}

void TestMemTypes::feeModeFixedInModifyMode()
{
    // a new type's editor
    const MemTypeInfo d = MemTypeRules::NewTypeDefaults();
    // The defaults do not pass the checks as they are: the name is empty and the months are 0, so
    // the operator has to fill in both.
    QCOMPARE(d.name, QString());
    QCOMPARE(d.feeMode, MemTypeInfo::kMonthly);
    QCOMPARE(d.validMonths, 0);
    QCOMPARE(d.deposit, Money::FromYuan(0));
    QCOMPARE(d.fee, Money::FromYuan(0));
    QCOMPARE(d.loanFee, Rate::FromText(QStringLiteral("0.0")));
    QCOMPARE(d.overdueFee, Rate::FromText(QStringLiteral("0.0")));
    QCOMPARE(d.fineMultiplier, Rate::FromText(QStringLiteral("0.0")));
    QCOMPARE(d.discount, Rate::FromText(QStringLiteral("0.0")));
    QCOMPARE(d.bookLimit, 6);
    QCOMPARE(d.renewals, 2);
    QCOMPARE(d.loanDays, 5);
    QCOMPARE(d.totalCount, 0);
    QCOMPARE(d.holiday, 1);
    QCOMPARE(MemTypeRules::FeeModeNames(), (QStringList{QStringLiteral("包月"), QStringLiteral("次卡")}));
    // The argument says whether an existing type is being modified. The mode can be chosen while
    // adding and is locked afterwards.
    QVERIFY(MemTypeRules::FeeModeEditable(false));
    QVERIFY(!MemTypeRules::FeeModeEditable(true));
    QVERIFY(MemTypeRules::CountFieldEnabled(MemTypeInfo::kCountCard));
    QVERIFY(!MemTypeRules::CountFieldEnabled(MemTypeInfo::kMonthly));

    // a count card stays one, whatever the edited record says
    const int id = AddType(QStringLiteral("十次卡"), MemTypeInfo::kCountCard);
    QList<MemTypeInfo> list;
    QVERIFY(Store().LoadMemTypes(list));
    const MemTypeInfo original = list[0];
    MemTypeInfo edited = original;
    // Id and fee mode are taken from the original, so neither this 0 nor the monthly mode below
    // may reach the table. Name and loan count are taken from the edited record.
    edited.id = 0;
    edited.feeMode = MemTypeInfo::kMonthly;
    edited.totalCount = 20;
    edited.name = QStringLiteral("二十次卡");
    // Passing the original makes this an update of that row, even though the edited id is 0.
    const Outcome<MemTypeInfo> saved = Rules().Save(edited, &original);
    QVERIFY(saved.done);
    QCOMPARE(saved.record.id, id);
    QCOMPARE(saved.record.feeMode, MemTypeInfo::kCountCard);
    QCOMPARE(Count(QStringLiteral("select mem_type_sfmoshi from membertype where mem_type_id=?"), {id}), 1);
    QCOMPARE(Count(QStringLiteral("select mem_type_totalCount from membertype where mem_type_id=?"), {id}), 20);
    QCOMPARE(Scalar(QStringLiteral("select mem_type_mc from membertype where mem_type_id=?"), {id}),
             QStringLiteral("二十次卡"));

    // and the checks follow the kept mode: a count card still needs its loans
    MemTypeInfo monthly = original;
    monthly.feeMode = MemTypeInfo::kMonthly;
    monthly.totalCount = 0;
    // The kept mode is put in before the checks run. Judged as the monthly type it claims to be, 0
    // loans would have passed.
    QCOMPARE(Rules().Save(monthly, &original).Message().text, QStringLiteral("\r\n次卡 借阅次数不能为0"));
    // Still the 20 from the first save, so the refused one wrote nothing.
    QCOMPARE(Count(QStringLiteral("select mem_type_totalCount from membertype where mem_type_id=?"), {id}), 20);
}

// The event names the statement that is made to fail. The message has to name the matching
// operation and end with the database's reason.
void TestMemTypes::failedSaveNamesTheOperation_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("message");
    QTest::newRow("add") << true << QStringLiteral("INSERT") << QStringLiteral("添加会员类型失败：磁盘已满");
    QTest::newRow("modify") << false << QStringLiteral("UPDATE") << QStringLiteral("修改会员类型失败：磁盘已满");
}

void TestMemTypes::failedSaveNamesTheOperation()
{
    QFETCH(bool, adding);
    QFETCH(QString, event);
    QFETCH(QString, message);
    AddType(QStringLiteral("原名"));
    QList<MemTypeInfo> list;
    QVERIFY(Store().LoadMemTypes(list));
    const MemTypeInfo original = list[0];
    // Created after the seeding, since a trigger on INSERT would already have stopped AddType.
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER full BEFORE %1 ON membertype "
                                         "BEGIN SELECT RAISE(ABORT,'磁盘已满'); END;")
                              .arg(event)),
             0);
    MemTypeInfo edited = original;
    edited.name = QStringLiteral("新名");
    if (adding)
        edited.id = 0;
    // The second argument alone picks the operation: null adds, a pointer to the stored record
    // modifies.
    const Notice failed = Rules().Save(edited, adding ? nullptr : &original).Message();
    QCOMPARE(failed.kind, Notice::Kind::Error);
    QCOMPARE(failed.title, QStringLiteral("提示"));
    QCOMPARE(failed.text, message);
    QCOMPARE(Count(QStringLiteral("select count(*) from membertype")), 1);
    // Together with the count this covers both cases: a failed add leaves no second row, and a
    // failed modify leaves the old name.
    QCOMPARE(Scalar(QStringLiteral("select mem_type_mc from membertype")), QStringLiteral("原名"));
}

void TestMemTypes::fieldsParseBeforeTheChecks_data()
{
    // whole -1: the whole-number field refuses the text; shown empty: so
    // does a decimal field, else how it shows the value it took
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("whole");
    QTest::addColumn<QString>("shown");
    QTest::newRow("zero") << QStringLiteral("0") << 0 << QStringLiteral("0");
    QTest::newRow("padded") << QStringLiteral(" 12 ") << 12 << QStringLiteral("12");
    QTest::newRow("fraction") << QStringLiteral("0.85") << -1 << QStringLiteral("0.85");
    // 0.1 has no exact binary form, but the field must show it as typed and not as a long row of
    // digits.
    QTest::newRow("float noise hidden") << QStringLiteral("0.1") << -1 << QStringLiteral("0.1");
    QTest::newRow("leading point") << QStringLiteral(".5") << -1 << QStringLiteral("0.5");
    // A whole-number field refuses every minus sign. A decimal field takes it, and a negative
    // discount is caught later by ValidationMessage.
    QTest::newRow("negative") << QStringLiteral("-3") << -1 << QStringLiteral("-3");
    // The whole-number field refuses the sign although 3 would fit; the decimal field reads the
    // text and shows it without the plus.
    QTest::newRow("plus sign") << QStringLiteral("+3") << -1 << QStringLiteral("3");
    QTest::newRow("empty") << QString() << -1 << QString();
    QTest::newRow("blank") << QStringLiteral("  ") << -1 << QString();
    QTest::newRow("letters") << QStringLiteral("12a") << -1 << QString();
    QTest::newRow("lone minus") << QStringLiteral("-") << -1 << QString();
    // One more than the largest int, so it is refused rather than wrapped. The decimal field still
    // shows every digit instead of an exponent.
    QTest::newRow("beyond int") << QStringLiteral("2147483648") << -1 << QStringLiteral("2147483648");
    QTest::newRow("int max") << QStringLiteral("2147483647") << 2147483647 << QStringLiteral("2147483647");
    QTest::newRow("far too large") << QStringLiteral("1e39") << -1 << QString();
    QTest::newRow("not a number") << QStringLiteral("nan") << -1 << QString();
    QTest::newRow("infinity") << QStringLiteral("inf") << -1 << QString();
}

void TestMemTypes::fieldsParseBeforeTheChecks()
{
    QFETCH(QString, text);
    QFETCH(int, whole);
    QFETCH(QString, shown);
    const std::optional<int> w = MemTypeRules::ParseWholeField(text);
    // Accepted whole numbers are never negative, which leaves -1 free to mark a refusal.
    QCOMPARE(w.has_value(), whole >= 0);
    if (w)
        QCOMPARE(*w, whole);
    const std::optional<Rate> d = MemTypeRules::ParseDecimalField(text);
    // An accepted value always has some text to show, so an empty one can stand for a refusal.
    QCOMPARE(d.has_value(), !shown.isEmpty());
    if (d)
        QCOMPARE(MemTypeRules::DecimalFieldText(*d), shown);
}

void TestMemTypes::gridCells_data()
{
    QTest::addColumn<int>("feeMode");
    QTest::addColumn<int>("totalCount");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<int>("holiday");
    QTest::addColumn<QString>("countCell");
    QTest::addColumn<QString>("discountCell");
    QTest::addColumn<QString>("holidayCell");
    QTest::newRow("count card") << 1 << 10 << QStringLiteral("0.85") << 1 << QStringLiteral("10") << QStringLiteral("0.85")
                                << QStringLiteral("√");
    // The fee mode decides, not the number: 10 loans are stored, but the cell of a monthly type
    // stays empty.
    QTest::newRow("monthly with stored loans") << 0 << 10 << QStringLiteral("0.0") << 0 << QString() << QStringLiteral("0.00")
                                               << QString();
    // The grid shows the discount with two decimals, so 1.0 becomes 1.00, and holiday 0 leaves its
    // cell blank.
    QTest::newRow("count card, no raise") << 1 << 3 << QStringLiteral("1.0") << 0 << QStringLiteral("3") << QStringLiteral("1.00")
                                          << QString();
}

void TestMemTypes::gridCells()
{
    QFETCH(int, feeMode);
    QFETCH(int, totalCount);
    QFETCH(QString, discount);
    QFETCH(int, holiday);
    QFETCH(QString, countCell);
    QFETCH(QString, discountCell);
    QFETCH(QString, holidayCell);

    MemTypeInfo t;
    t.name = QStringLiteral("类型");
    t.validMonths = 12;
    t.deposit = Money::FromYuan(100);
    t.fee = Money::FromYuan(30);
    t.loanDays = 14;
    t.bookLimit = 5;
    t.feeMode = feeMode;
    t.totalCount = totalCount;
    t.discount = Rate::FromText(discount);
    t.holiday = holiday;
    const QStringList cells = MemTypeRules::GridRow(t);
    // Comparing the whole list fixes the order of the nine cells as well as their text.
    QCOMPARE(cells, (QStringList{QStringLiteral("类型"), QStringLiteral("12"), QStringLiteral("100"),
                                 QStringLiteral("30"), QStringLiteral("14"), QStringLiteral("5"), countCell,
                                 discountCell, holidayCell}));

    const QList<MemTypeColumn> columns = MemTypeRules::Columns();
    // Headers and cells are separate lists matched by index. A column added to just one of them
    // would put values under the wrong title.
    QCOMPARE(columns.size(), cells.size());
    // Index 6 is countCell in the row above, and index 8 is holidayCell.
    QCOMPARE(columns[6].title, QStringLiteral("可借次数"));
    QCOMPARE(columns[6].width, 80);
    QCOMPARE(columns[8].title, QStringLiteral("临时借书量"));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMemTypes)
#include "tst_memtypes.moc"
