#include "TestSupport.h"

#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "common/Clock.h"

#include <QFile>
#include <QTest>

// The action log as a file of its own: what a row keeps, the time range,
// rows that cannot be changed, and a failing log told once.
class TestAuditLog : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>(false);
        App::Operator() = CurrentOperator{};
        App::Operator().id = 3;
        App::Operator().name = QStringLiteral("小王");
        Audit::ResetFailureNotice();
        Audit::SetFailureNotice({});
    }
    void cleanup()
    {
        Clock::Reset();
        Audit::SetFailureNotice({});
        m_folder.reset();
    }

    void aRowKeepsWhoWhatAndTheChanges()
    {
        Clock::SetNow(QDateTime(QDate(2027, 1, 3), QTime(9, 30, 5)));
        Audit::Record(QStringLiteral("修改会员状态"), QStringLiteral("member"), QStringLiteral("12"),
                      {{QStringLiteral("状态"), QStringLiteral("正常"), QStringLiteral("挂失")},
                       {QStringLiteral("备注"), QString(), QStringLiteral("卡丢了'; drop table actionLog;--")}});
        QVERIFY(QFile::exists(m_folder->File(QStringLiteral("audit.db"))));
        QVERIFY(!QFile::exists(m_folder->File(QStringLiteral("SYS.mdb"))));  // its own file
        const QList<AuditEntry> rows = LoggedActions();
        QCOMPARE(rows.size(), 1);
        const AuditEntry& e = rows.first();
        QCOMPARE(e.time, QStringLiteral("2027-01-03 09:30:05"));
        QCOMPARE(e.operId, 3);
        QCOMPARE(e.operName, QStringLiteral("小王"));
        QCOMPARE(e.action, QStringLiteral("修改会员状态"));
        QCOMPARE(e.table, QStringLiteral("member"));
        QCOMPARE(e.record, QStringLiteral("12"));
        QCOMPARE(e.changes.size(), 2);
        QCOMPARE(e.changes[1].after, QStringLiteral("卡丢了'; drop table actionLog;--"));
        QCOMPARE(e.ChangesText(), QStringLiteral("状态: 正常 → 挂失；备注:  → 卡丢了'; drop table actionLog;--"));
    }

    void severalRowsGoInOneWrite()
    {
        QList<AuditEntry> rows(3);
        for (int i = 0; i < 3; ++i) {
            rows[i].action = QStringLiteral("删除图书");
            rows[i].record = QString::number(i + 1);
        }
        rows[1].time = QStringLiteral("2026-12-31 08:00:00");  // a time given is kept
        Audit::Record(rows);
        const QList<AuditEntry> stored = LoggedActions();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[0].record, QStringLiteral("2"));
        for (const AuditEntry& e : stored)
            QCOMPARE(e.operName, QStringLiteral("小王"));
    }

    void theTimeRangeIsInclusive()
    {
        for (const QString& at : {QStringLiteral("2027-01-01 23:59:59"), QStringLiteral("2027-01-02 00:00:00"),
                                  QStringLiteral("2027-01-02 23:59:59"), QStringLiteral("2027-01-03 00:00:00")}) {
            AuditEntry e;
            e.time = at;
            e.action = at;
            QVERIFY(AuditStore(AuditDb::PathIn(m_folder->Folder())).Append(e));
            QVERIFY(e.id > 0);
        }
        QList<AuditEntry> rows;
        QVERIFY(AuditStore(AuditDb::PathIn(m_folder->Folder()))
                    .Load(QStringLiteral("2027-01-02 00:00:00"), QStringLiteral("2027-01-02 23:59:59"), rows));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].action, QStringLiteral("2027-01-02 00:00:00"));
        QCOMPARE(rows[1].action, QStringLiteral("2027-01-02 23:59:59"));
    }

    void rowsCannotBeChangedOrRemoved()
    {
        Audit::Record(QStringLiteral("备份数据库"), QString(), QStringLiteral("a.bak"));
        CDBLocal db;
        QVERIFY(AuditDb::Open(db, AuditDb::PathIn(m_folder->Folder())));
        QVERIFY(db.Execute(QStringLiteral("update actionLog set log_operName='别人'")) != 0);
        QVERIFY(db.Execute(QStringLiteral("delete from actionLog")) != 0);
        db.Close();
        QCOMPARE(LoggedActions().size(), 1);
        QCOMPARE(LoggedActions().first().operName, QStringLiteral("小王"));
    }

    void aFailingLogIsToldOncePerRun()
    {
        QStringList told;
        Audit::SetFailureNotice([&told](const QString& text) { told << text; });
        // a folder where the file should be: the log cannot be opened
        QVERIFY(QDir(m_folder->Folder()).mkdir(QStringLiteral("audit.db")));
        Audit::Record(QStringLiteral("删除图书"), QStringLiteral("bookInfo"), QStringLiteral("1"));
        Audit::Record(QStringLiteral("删除图书"), QStringLiteral("bookInfo"), QStringLiteral("2"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("操作记录无法写入：")), qPrintable(told.first()));
        QVERIFY(told.first().size() > QStringLiteral("操作记录无法写入：").size());  // with the reason
        // once it works again the rows are kept, and nothing more is said
        QVERIFY(QDir(m_folder->Folder()).rmdir(QStringLiteral("audit.db")));
        Audit::Record(QStringLiteral("删除图书"), QStringLiteral("bookInfo"), QStringLiteral("3"));
        QCOMPARE(told.size(), 1);
        QCOMPARE(LoggedActions().size(), 1);
    }

    void diffKeepsOnlyWhatChanged()
    {
        using F = QList<std::pair<QString, QString>>;
        const F before{{QStringLiteral("姓名"), QStringLiteral("张三")}, {QStringLiteral("电话"), QStringLiteral("1")}};
        const F after{{QStringLiteral("姓名"), QStringLiteral("张三")}, {QStringLiteral("电话"), QStringLiteral("2")}};
        QCOMPARE(Audit::Diff(before, after),
                 (QList<AuditChange>{{QStringLiteral("电话"), QStringLiteral("1"), QStringLiteral("2")}}));
        QCOMPARE(Audit::Diff(before, before), QList<AuditChange>{});
        QCOMPARE(Audit::Removed(before).first(), (AuditChange{QStringLiteral("姓名"), QStringLiteral("张三"), {}}));
        QCOMPARE(Audit::Added(after).last(), (AuditChange{QStringLiteral("电话"), {}, QStringLiteral("2")}));
    }

private:
    std::unique_ptr<TestDataFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestAuditLog)
#include "tst_auditlog.moc"
