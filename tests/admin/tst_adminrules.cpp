/*
 * Drives the login gate, the operator and role rules and the store beneath them, without a window.
 * Each test gets a data folder of its own, a clock fixed by init, and an acting operator whose
 * name the log rows must carry. Results are read back from outside the rules: by SQL, from the
 * config's login section, or from the log. NewRows and CheckRow share one position in the log, so
 * each call uses up the rows written before it and their order within a test matters.
 */
#include "TestSupport.h"

#include "admin/LoginGate.h"
#include "admin/OperatorRules.h"
#include "audit/AuditLog.h"
#include "common/Clock.h"
#include "common/Password.h"
#include "common/TextRules.h"

#include <QFile>
#include <QTest>

// The login gate and the operator and role rules, without any window.
class TestAdminRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row,
    // so no test sees another's accounts or locks.
    void init();
    void cleanup();
    void failuresNeverShowANegativeCount_data();
    void failuresNeverShowANegativeCount();
    void stoppedOperatorIsRefused();
    void lockTimeThatIsNoTimeIsNoLock();
    void databaseFailureIsShownAndNotCounted();
    void emptyNameWritesNoLockKey();
    void rememberedPasswordBelongsToTheRememberedId();
    void openingOffersTheNewestAccount();
    void operatorRules();
    void roleRules();
    void storeOperationsComposeInOneTransaction();

private:
    // Each call makes a new gate over the same database, config and m_current. Tests that count
    // failures across tries must therefore keep one gate in a variable.
    LoginGate Gate() { return LoginGate(m_folder->Db(), App::Cfg(), m_current); }
    QString LockOf(const QString& name)
    {
        return App::Cfg().Text(Cfg::LoginSection, name, QStringLiteral("<none>"), Cfg::LoginReadLength);
    }
    int AddOperator(const QString& name, const QString& password, int roleId = 1)
    {
        OperatorRecord op;
        op.name = name;
        op.roleId = roleId;
        // Goes straight to the store, past the rules, and so leaves no log row. The store fills in
        // op.id; callers check that the result is positive, since -1 means the insert failed.
        const DbStatus st = OperatorStore(m_folder->Db()).AddOperator(op, password);
        return st.Ok() ? op.id : -1;
    }

    // The log rows written since the last call.
    QList<AuditEntry> NewRows()
    {
        const QList<AuditEntry> rows = LoggedActions();
        // LoggedActions gives the whole log, so the rows already seen are skipped by count.
        const QList<AuditEntry> fresh = rows.mid(m_logged);
        m_logged = rows.size();
        return fresh;
    }
    // The one row the last action wrote: who, what, which record, the changes.
    void CheckRow(const QString& action, const QString& table, int record, const QList<AuditChange>& changes)
    {
        // Exactly one row must have been written since the last NewRows or CheckRow. A test that
        // skips a check after a logged action fails here at the next one.
        const QList<AuditEntry> rows = NewRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].action, action);
        QCOMPARE(rows[0].table, table);
        QCOMPARE(rows[0].record, QString::number(record));
        // The row names the operator set in init, not the record that was changed. This still
        // holds after operatorRules renames account 1 to "boss".
        QCOMPARE(rows[0].operId, 1);
        QCOMPARE(rows[0].operName, QStringLiteral("admin"));
        QCOMPARE(rows[0].changes, changes);
    }

    std::unique_ptr<TestDataFolder> m_folder;
    // The gates fill this at a successful login; id 0 means nobody is logged in.
    CurrentOperator m_current;
    qsizetype m_logged = 0;
};

void TestAdminRules::init()
{
    // A fixed time makes the lock's end exact: a lock set now must read 10:10:00.
    Clock::SetNow(QDateTime(QDate(2026, 5, 20), QTime(10, 0, 0)));
    m_folder = std::make_unique<TestDataFolder>();
    m_current = CurrentOperator();
    m_logged = 0;
    // This object is global to the process, so it is cleared whole before the two fields are set.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
}

void TestAdminRules::cleanup()
{
    m_folder.reset();
    // The fixed time is global too and must not outlast the test.
    Clock::Reset();
}

void TestAdminRules::failuresNeverShowANegativeCount_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<QString>("text");
    const QString lock =
        QStringLiteral("你的密码输入错误已经超过3次，你的账号已经被锁定，请找管理员解锁,或者10分钟后再登录");
    // The limit is 3 and the text shows what is left: 3 - 1 = 2, then 3 - 2 = 1. From the third
    // try on the lock text replaces the count, which would otherwise read 0, -1 and -2.
    QTest::newRow("first") << 1 << QStringLiteral("密码输入错误,你还有2次机会，超过限定次数，你的账号将被锁定");
    QTest::newRow("second") << 2 << QStringLiteral("密码输入错误,你还有1次机会，超过限定次数，你的账号将被锁定");
    QTest::newRow("third locks") << 3 << lock;
    QTest::newRow("fourth locks again") << 4 << lock;
    QTest::newRow("fifth locks again") << 5 << lock;
}

// After a lock-out, further wrong passwords in the same opening lock the
// typed name as the third did (another name typed meanwhile included).
void TestAdminRules::failuresNeverShowANegativeCount()
{
    QFETCH(int, attempt);
    QFETCH(QString, text);
    // One gate for all the tries, because the count of failures lives in it.
    LoginGate gate = Gate();
    Outcome<> out;
    for (int i = 1; i <= attempt; ++i) {
        // an hour between tries: an earlier lock has run out by the next one
        Clock::Advance(3600);
        // Only the last try types "ghost". With attempt = 4, "admin" fails three times and is
        // locked, then "ghost" fails once and must be locked at once, as the count belongs to the
        // gate and not to the name.
        out = gate.Attempt(i < attempt ? QStringLiteral("admin") : QStringLiteral("ghost"), QStringLiteral("bad"),
                           false, false);
    }
    QVERIFY(!out.done);
    QCOMPARE(out.Message().text, text);
    QCOMPARE(out.Message().title, QStringLiteral("验证失败"));
    // The clock stands still after the last try, so the end can be computed exactly. For attempt =
    // 3 the try is at 13:00:00 and the lock ends 600 seconds later, at 13:10:00.
    QCOMPARE(LockOf(QStringLiteral("ghost")),
             attempt >= 3 ? TimeText(Clock::Now().addSecs(600)) : QStringLiteral("<none>"));
    QCOMPARE(m_current.id, 0);
}

void TestAdminRules::stoppedOperatorIsRefused()
{
    const int id = AddOperator(QStringLiteral("li"), QStringLiteral("pw"));
    // Execute returns 0 on success.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("update USERS set locked=1 where USR_ID=?"), {id}), 0);
    LoginGate gate = Gate();
    // The right password is refused like the wrong one, and the third try brings no lock text, so
    // the stopped flag is tested before the password counts.
    for (const char* password : {"pw", "wrong", "pw"}) {
        const Outcome<> out = gate.Attempt(QStringLiteral("li"), QString::fromLatin1(password), false, false);
        QVERIFY(!out.done);
        QCOMPARE(out.Message().text, QStringLiteral("该用户已被停用"));
        QCOMPARE(out.Message().title, QStringLiteral("登录失败"));
    }
    // the flag stays, no lock-out is written for a stopped account
    QCOMPARE(m_folder->Scalar(QStringLiteral("select locked from USERS where USR_ID=?"), {id}), QStringLiteral("1"));
    QCOMPARE(LockOf(QStringLiteral("li")), QStringLiteral("<none>"));
    QCOMPARE(m_current.id, 0);
    // a lock-out of ours sets the same flag; when it has run out, he logs in
    App::Cfg().Write(Cfg::LoginSection, QStringLiteral("li"), QStringLiteral("2026-05-20 09:00:00"));
    // The lock time written above lies an hour before the fixed 10:00. That entry is what tells a
    // lock that has run out from a stopped account: both have locked = 1, but only the account
    // with an entry gets in, and the login clears the flag.
    QVERIFY(Gate().Attempt(QStringLiteral("li"), QStringLiteral("pw"), false, false).done);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select locked from USERS where USR_ID=?"), {id}), QStringLiteral("0"));
}

void TestAdminRules::lockTimeThatIsNoTimeIsNoLock()
{
    // A value that cannot be read as a time must not shut the operator out.
    App::Cfg().Write(Cfg::LoginSection, QStringLiteral("admin"), QStringLiteral("garbage"));
    const Outcome<> out = Gate().Attempt(QStringLiteral("admin"), QStringLiteral("480273"), false, false);
    QVERIFY2(out.done, qPrintable(out.Message().text));
    QCOMPARE(m_current.id, 1);
}

void TestAdminRules::databaseFailureIsShownAndNotCounted()
{
    CDBLocal& db = m_folder->Db();
    // With the table renamed, each lookup fails in SQLite itself, and the gate must pass its "no
    // such table" on to the operator.
    QCOMPARE(db.Execute(QStringLiteral("ALTER TABLE USERS RENAME TO USERS_AWAY")), 0);
    LoginGate gate = Gate();
    for (int i = 0; i < 3; ++i) {
        const Outcome<> out = gate.Attempt(QStringLiteral("admin"), QStringLiteral("480273"), false, false);
        QVERIFY(!out.done);
        QVERIFY2(out.Message().text.startsWith(QStringLiteral("用户信息获取失败,错误原因：\r\n")), qPrintable(out.Message().text));
        QVERIFY(out.Message().text.contains(QStringLiteral("no such table")));
    }
    QCOMPARE(gate.Attempts(), 0);
    QCOMPARE(LockOf(QStringLiteral("admin")), QStringLiteral("<none>"));
    QCOMPARE(db.Execute(QStringLiteral("ALTER TABLE USERS_AWAY RENAME TO USERS")), 0);
    // The same gate is used again once the table is back. Its first wrong password leaves 2
    // chances, which shows that the three database failures took none.
    const Outcome<> out = gate.Attempt(QStringLiteral("admin"), QStringLiteral("bad"), false, false);
    QCOMPARE(out.Message().text, QStringLiteral("密码输入错误,你还有2次机会，超过限定次数，你的账号将被锁定"));
}

void TestAdminRules::emptyNameWritesNoLockKey()
{
    LoginGate gate = Gate();
    // Four tries go one past the limit, so a lock would have been written by now if an empty name
    // could get one.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!gate.Attempt(QString(), QStringLiteral("x"), false, false).done);
    QCOMPARE(gate.Attempts(), 4);
    QFile cfg(App::ConfigPath());
    // If the file cannot be opened, there are no lines to check. Otherwise a line beginning with
    // "=" would be an entry with an empty key.
    if (cfg.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : cfg.readAll().split('\n'))
            QVERIFY2(!line.trimmed().startsWith('='), line.constData());
    }
}

// The remembered login is an operator id: a new account that took the
// remembered name after a rename does not get in on the placeholder.
void TestAdminRules::rememberedPasswordBelongsToTheRememberedId()
{
    // The last argument asks the gate to remember this login; the third, used below with an empty
    // password, logs in on the remembered one.
    QVERIFY(Gate().Attempt(QStringLiteral("admin"), QStringLiteral("480273"), false, true).done);
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("update USERS set NAME='root' where USR_ID=1")), 0);
    // The rename has freed the name, so the new account can take it under an id of its own.
    const int impostor = AddOperator(QStringLiteral("admin"), QStringLiteral("other"));
    QVERIFY(impostor > 1);
    // Cleared so that the id 0 checked after the refusal comes from the refusal and not from the
    // first login.
    m_current = CurrentOperator();
    LoginGate gate = Gate();
    const LoginGate::Opening opening = gate.Open();
    QVERIFY(opening.remembered);
    QCOMPARE(opening.account, QStringLiteral("root"));  // the history follows the id
    // The name matches what was typed at the remembered login, but the id behind it is now the new
    // account's. "root" still has id 1 and gets in.
    QVERIFY(!gate.Attempt(QStringLiteral("admin"), QString(), true, false).done);
    QCOMPARE(m_current.id, 0);
    QVERIFY(gate.Attempt(QStringLiteral("root"), QString(), true, false).done);
    QCOMPARE(m_current.id, 1);
}

void TestAdminRules::openingOffersTheNewestAccount()
{
    // Nobody has logged in yet, so the opening offers the first account with its starting password
    // and a hint.
    const LoginGate::Opening fresh = Gate().Open();
    QCOMPARE(fresh.account, QStringLiteral("admin"));
    QCOMPARE(fresh.password, QStringLiteral("480273"));
    QCOMPARE(fresh.hint.title, QStringLiteral("首次登陆提示"));
    AddOperator(QStringLiteral("zhang"), QStringLiteral("z"));
    QVERIFY(Gate().Attempt(QStringLiteral("admin"), QStringLiteral("480273"), false, false).done);
    // The minute between the two logins makes "zhang" the newer one. Only that login asked to be
    // remembered.
    Clock::Advance(60);
    QVERIFY(Gate().Attempt(QStringLiteral("zhang"), QStringLiteral("z"), false, true).done);
    const LoginGate::Opening later = Gate().Open();
    QCOMPARE(later.history.size(), 2);
    QCOMPARE(later.account, QStringLiteral("zhang"));
    QVERIFY(later.remembered);
    QVERIFY(later.password.isEmpty());  // never the password itself
    QVERIFY(later.hint.Empty());
}

void TestAdminRules::operatorRules()
{
    // The second argument is the password new operators start with, as the check on the stored PWD
    // below shows.
    OperatorRules rules(m_folder->Db(), QStringLiteral("480273"));
    const RoleRecord super{1, QStringLiteral("超级用户"), 0xFFFFFFFFu};
    QCOMPARE(rules.Add(QString(), super).Message().text, QStringLiteral(" 用户名必须填写 "));
    QCOMPARE(rules.Add(QStringLiteral("admin"), super).Message().title, QStringLiteral("用户名不能重复"));
    // std::nullopt stands for no role chosen.
    QCOMPARE(rules.Add(QStringLiteral("wang"), std::nullopt).Message().text, QStringLiteral("请选择角色"));
    QVERIFY(NewRows().isEmpty());  // refusals write nothing
    const Outcome<OperatorRecord> added = rules.Add(QStringLiteral("wang"), super);
    QVERIFY(added.done);
    CheckRow(QStringLiteral("添加操作员"), QStringLiteral("USERS"), added.record.id,
             {{QStringLiteral("用户名"), QString(), QStringLiteral("wang")}, {QStringLiteral("角色"), QString(), QStringLiteral("超级用户")}});
    // The stored value goes through Password::Verify instead of being compared as text, so the
    // test does not depend on how it is stored.
    QCOMPARE(Password::Verify(m_folder->Scalar(QStringLiteral("select PWD from USERS where USR_ID=?"), {added.record.id}),
                              QStringLiteral("480273")),
             Password::Check::Right);

    // the super account keeps its role and is never stopped
    OperatorRecord admin;
    QVERIFY(OperatorStore(m_folder->Db()).ReadOperatorByName(QStringLiteral("admin"), admin).Ok());
    // ROLES holds no role 7. The log takes the name "x" from the record passed in, not from the
    // table.
    const RoleRecord clerk{7, QStringLiteral("x"), 16};
    // Asks for a new name, role 7 and a stop all at once. For account 1 only the name is taken,
    // hence "boss/1/0" below.
    QVERIFY(rules.Edit(admin, QStringLiteral("boss"), clerk, true).done);
    QCOMPARE(m_folder->Scalar(QStringLiteral("select NAME || '/' || role_id || '/' || locked from USERS where USR_ID=1")),
             QStringLiteral("boss/1/0"));
    // only what was stored: the super account's role and switch stayed
    CheckRow(QStringLiteral("修改操作员"), QStringLiteral("USERS"), 1, {{QStringLiteral("用户名"), QStringLiteral("admin"), QStringLiteral("boss")}});
    QCOMPARE(rules.Edit(added.record, QStringLiteral("boss"), std::nullopt, false).Message().text,
             QStringLiteral("用户名:boss已存在"));
    // The same request on an ordinary account changes both role and switch, and the unchanged name
    // is left out of the log row.
    const Outcome<OperatorRecord> stopped = rules.Edit(added.record, QStringLiteral("wang"), clerk, true);
    QVERIFY(stopped.done);
    CheckRow(QStringLiteral("修改操作员"), QStringLiteral("USERS"), added.record.id,
             {{QStringLiteral("角色"), QStringLiteral("超级用户"), QStringLiteral("x")}, {QStringLiteral("停用"), QStringLiteral("否"), QStringLiteral("是")}});
    // Starts from the record the last edit returned. Passing the older added.record would compare
    // against the old role and switch.
    QVERIFY(rules.Edit(stopped.record, QStringLiteral("wang"), clerk, true).done);
    QVERIFY(NewRows().isEmpty());  // saved as it was: nothing changed

    QCOMPARE(OperatorRules::CheckDelete(nullptr).text, QStringLiteral("请先选中要删除的用户！"));
    // This copy was read before the rename, and the refusal names the record it is given.
    admin.name = QStringLiteral("boss");
    QCOMPARE(rules.Delete(admin).text, QStringLiteral("boss 是超级用户，不能删除!"));
    QVERIFY(NewRows().isEmpty());
    // Delete returns a message, and an empty one means success.
    QVERIFY(rules.Delete(stopped.record).Empty());
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from USERS")), QStringLiteral("1"));
    CheckRow(QStringLiteral("删除操作员"), QStringLiteral("USERS"), added.record.id,
             {{QStringLiteral("用户名"), QStringLiteral("wang"), QString()}, {QStringLiteral("角色"), QStringLiteral("x"), QString()},
              {QStringLiteral("停用"), QStringLiteral("是"), QString()}});

    // a new password is said to be changed, never what it is
    QCOMPARE(rules.ChangePassword(1, QStringLiteral("boss"), QStringLiteral("wrong"), QStringLiteral("n3w"), QStringLiteral("n3w")).done, false);
    QVERIFY(NewRows().isEmpty());
    QVERIFY(rules.ChangePassword(1, QStringLiteral("boss"), QStringLiteral("480273"), QStringLiteral("n3w"), QStringLiteral("n3w")).done);
    CheckRow(QStringLiteral("修改操作员"), QStringLiteral("USERS"), 1, {{QStringLiteral("密码"), QString(), QStringLiteral("已修改")}});
    QFile log(m_folder->File(QStringLiteral("audit.db")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The raw bytes of the log's file are searched, not only the fields CheckRow compares.
    const QByteArray bytes = log.readAll();
    QVERIFY(!bytes.contains("n3w"));
    QVERIFY(!bytes.contains("480273"));
}

void TestAdminRules::roleRules()
{
    RoleRules rules(m_folder->Db());
    QCOMPARE(rules.Save(nullptr, QStringLiteral("  "), 16).Message().title, QStringLiteral("角色名称不能为空"));
    // The name is trimmed before it is stored, and 16 | 32 gives the 48 seen in the log row.
    const Outcome<RoleRecord> lend = rules.Save(nullptr, QStringLiteral(" 借阅 "), 16 | 32);
    QVERIFY(lend.done);
    QCOMPARE(lend.record.name, QStringLiteral("借阅"));
    QVERIFY(lend.record.id > 1);
    CheckRow(QStringLiteral("添加角色"), QStringLiteral("ROLES"), lend.record.id,
             {{QStringLiteral("角色名称"), QString(), QStringLiteral("借阅")}, {QStringLiteral("权限"), QString(), QStringLiteral("48")}});
    // Names and rights must each be unique. Here the name is taken though the rights differ; in
    // the next call the rights are taken though the name differs.
    QCOMPARE(rules.Save(nullptr, QStringLiteral("借阅"), 64).Message().title, QStringLiteral("角色名不能重复"));
    QCOMPARE(rules.Save(nullptr, QStringLiteral("柜台"), 48).Message().text,
             QStringLiteral("已经有“借阅” 这个角色和你要添加或修改的角色的权限完全一样"));
    // editing keeps its own name and value; the super role is never edited
    QVERIFY(rules.Save(&lend.record, QStringLiteral("借阅"), 48).done);
    QVERIFY(NewRows().isEmpty());  // the refusals and a save of nothing new
    const RoleRecord super{1, QStringLiteral("超级用户"), 0xFFFFFFFFu};
    QCOMPARE(rules.Save(&super, QStringLiteral("x"), 1).Message().text, QStringLiteral("该角色不允许修改"));
    QVERIFY(NewRows().isEmpty());

    // a new name alone; then rights given and taken, named as the rights table names them
    const QString name16 = m_folder->Scalar(QStringLiteral("select DESCRIB from POW where POW_VALUE=16"));
    const QString name64 = m_folder->Scalar(QStringLiteral("select DESCRIB from POW where POW_VALUE=64"));
    const QString name128 = m_folder->Scalar(QStringLiteral("select DESCRIB from POW where POW_VALUE=128"));
    QVERIFY(!name16.isEmpty() && !name64.isEmpty() && !name128.isEmpty());
    const Outcome<RoleRecord> renamed = rules.Save(&lend.record, QStringLiteral("借还"), 48);
    QVERIFY(renamed.done);
    CheckRow(QStringLiteral("修改角色"), QStringLiteral("ROLES"), lend.record.id,
             {{QStringLiteral("角色名称"), QStringLiteral("借阅"), QStringLiteral("借还")}});
    // From 48 (16 + 32) to 224 (32 + 64 + 128): 64 and 128 are added, 16 is taken away, and 32 is
    // in both and so not listed.
    const Outcome<RoleRecord> rights = rules.Save(&renamed.record, QStringLiteral("借还"), 32 | 64 | 128);
    QVERIFY(rights.done);
    CheckRow(QStringLiteral("修改权限"), QStringLiteral("ROLES"), lend.record.id,
             {{QStringLiteral("权限"), QStringLiteral("48"), QStringLiteral("224")},
              {QStringLiteral("增加的权限"), QString(), name64 + QStringLiteral("、") + name128},
              {QStringLiteral("去掉的权限"), name16, QString()}});
    // All 32 bits set must read back as the unsigned 4294967295, unchanged by the refused edit
    // above.
    QCOMPARE(m_folder->Scalar(QStringLiteral("select P_VALUE from ROLES where ROLE_ID=1")), QStringLiteral("4294967295"));

    QCOMPARE(rules.CheckDelete(&super).text, QStringLiteral("不能删除该角色"));
    QVERIFY(AddOperator(QStringLiteral("li"), QStringLiteral("p"), lend.record.id) > 0);
    // A role that an operator still holds cannot be deleted.
    QCOMPARE(rules.Delete(rights.record).title, QStringLiteral("删除角色信息失败"));
    QVERIFY(NewRows().isEmpty());
    // Removed by plain SQL, which writes no log row, so the role's deletion is the only row
    // CheckRow finds.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("delete from USERS where NAME='li'")), 0);
    QVERIFY(rules.Delete(rights.record).Empty());
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from ROLES")), QStringLiteral("1"));
    CheckRow(QStringLiteral("删除角色"), QStringLiteral("ROLES"), lend.record.id,
             {{QStringLiteral("角色名称"), QStringLiteral("借还"), QString()}, {QStringLiteral("权限"), QStringLiteral("224"), QString()}});
}

// A role that exists already ends its guard cleanly: the outer transaction
// that called it still commits its other writes.
void TestAdminRules::storeOperationsComposeInOneTransaction()
{
    CDBLocal& db = m_folder->Db();
    OperatorStore store(db);
    {
        // AddRole and AddOperator run inside this transaction, so their writes last only if it
        // commits.
        DbTransaction outer(db);
        QVERIFY(outer.Ok());
        RoleRecord same{0, QStringLiteral("又一个超级"), 0xFFFFFFFFu};
        RoleRecord existing;
        // The rights equal those of role 1, so nothing is added and `existing` receives that role.
        QCOMPARE(store.AddRole(same, existing).code, DbStatus::kExists);
        QCOMPARE(existing.id, 1);
        RoleRecord lend{0, QStringLiteral("借阅"), 16};
        QVERIFY(store.AddRole(lend, existing).Ok());
        // AddRole has put the new id into lend. AddOperator makes a store of its own, but over the
        // same database, so its write joins the outer transaction.
        QVERIFY(AddOperator(QStringLiteral("li"), QStringLiteral("p"), lend.id) > 0);
        QCOMPARE(outer.Commit(), 0);
    }
    // One role and one operator were there from the start, and each table has gained one.
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from ROLES")), QStringLiteral("2"));
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from USERS")), QStringLiteral("2"));
    {
        // and an outer rollback takes the inner writes with it
        DbTransaction outer(db);
        RoleRecord sell{0, QStringLiteral("销售"), 1048576};
        RoleRecord existing;
        // The add itself succeeds, but the block ends without Commit and the guard's destructor
        // rolls it back. The count below is therefore still 2.
        QVERIFY(store.AddRole(sell, existing).Ok());
    }
    QCOMPARE(m_folder->Scalar(QStringLiteral("select count(*) from ROLES")), QStringLiteral("2"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file must be included
// after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAdminRules)
#include "tst_adminrules.moc"
