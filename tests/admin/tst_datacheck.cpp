/*
 * Fills a temporary data folder with a small library whose figures agree, damages it with plain
 * SQL and compares what DataCheckRules then finds or mends with exact lines of text. The four
 * tests begin with Sound(), so a finding comes from the statements a test adds itself. Check()
 * returns findings by kind, and the static Report() and Repairable() work on that list alone.
 * Repair() is given a backup folder and a time, and its effects are read back from the tables, the
 * folder and the audit log.
 */
#include "TestSupport.h"

#include "admin/DataCheckRules.h"
#include "audit/AuditLog.h"

#include <QDir>
#include <QTest>

// The data check over a small file with one of each kind of damage, the
// report as the operator reads it, and the repair of copies out.
class TestDataCheck : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>();
        // The operator is global to the process, so it starts from a default object and keeps no
        // role or right from an earlier test. The name set here is the one the repair's log entry
        // must carry.
        App::Operator() = CurrentOperator();
        App::Operator().id = 1;
        App::Operator().name = QStringLiteral("admin");
    }
    void cleanup() { m_folder.reset(); }

    void aSoundFileReportsNothing();
    void eachDamageIsReported();
    void repairRecountsCopiesOutOnly();
    void noSafetyCopyNoRepair();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // Comparing with 0 fails the test on a statement the database refuses, so a typing error in
    // the SQL is not taken for a result of the check.
    void Exec(const char* sql) { QCOMPARE(Db().Execute(QString::fromUtf8(sql)), 0); }
    // Two books, two members on a count-card type, loans and sales that agree.
    void Sound()
    {
        Exec("insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi) values(1,'次卡',1)");
        Exec("insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_leftTimes,mem_zhye) values"
             "(1,'C1','张三',1,0,5,10),(2,'C2','李四',1,0,0,0)");
        Exec("insert into bookInfo(book_id,book_tm,book_mc,book_izcs,book_ijcs,book_iscs) values"
             "(1,'B1','围城',5,1,1),(2,'B2','活着',5,0,0)");
        // Book 1 has one loan in state 2, which is open, and one in state 1, which is not,
        // matching its book_ijcs of 1.
        Exec("insert into bookBrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(1,1,2),(2,1,1)");
        // A sale counts while bs_zht is 0: book 1 has one such row and book_iscs 1, book 2 has a
        // row in state 1 and book_iscs 0.
        Exec("insert into BookSale(bk_id,mem_id,bs_zht) values(1,1,0),(2,2,1)");
        Exec("insert into YaJin(mem_id,yj_je,yj_zht) values(1,100,0),(2,50,1)");
    }
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestDataCheck::aSoundFileReportsNothing()
{
    Sound();
    const auto out = DataCheckRules(Db()).Check();
    QVERIFY(out.done);
    QVERIFY(out.record.isEmpty());
    QCOMPARE(DataCheckRules::Report(out.record), QStringList{QStringLiteral("未发现数据问题")});
    QVERIFY(!DataCheckRules::Repairable(out.record));
}

void TestDataCheck::eachDamageIsReported()
{
    Sound();
    Exec("update bookInfo set book_ijcs=3 where book_id=1");  // one open loan
    Exec("update bookInfo set book_iscs=2 where book_id=2");  // set by an import: no sale rows
    // Loan 90 names a missing book and loan 91 a missing member. Loan 91 does more: state 3 is
    // also open, so book 2, with a count of 0, now has one loan and appears in the copies-out
    // finding as well.
    Exec("insert into bookBrow(bookbor_lsh,bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(90,1,77,2),(91,55,2,3)");
    // Deposit 81 joins the 100 that member 1 already holds from Sound(), which makes the two held
    // deposits expected below.
    Exec("insert into YaJin(yj_id,mem_id,yj_je,yj_zht) values(80,66,20,0),(81,1,30,0)");
    Exec("update member set mem_leftTimes=-1, mem_zhye=-2.5 where mem_id=2");
    // The card number is empty, so the report line shows the member's id, 3, in the brackets
    // instead.
    Exec("insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai) values(3,'','王五',9,0)");
    Exec("insert into BookSale(bs_id,bk_id,mem_id,bs_zht) values(70,88,1,0)");
    const auto out = DataCheckRules(Db()).Check();
    QVERIFY(out.done);
    QMap<int, QStringList> found;
    for (const DataFinding& f : out.record)
        found[f.kind] = f.rows;
    QCOMPARE(found.value(DataFinding::kCopiesOut),
             (QStringList{"《围城》(B1) 借出数 3，未还借阅 1", "《活着》(B2) 借出数 0，未还借阅 1"}));
    QCOMPARE(found.value(DataFinding::kCopiesSold), (QStringList{"《活着》(B2) 售出数 2，未退售书记录 0"}));
    QCOMPARE(found.value(DataFinding::kLoanOfNoBook), (QStringList{"借阅流水 90（图书编号 77）"}));
    QCOMPARE(found.value(DataFinding::kLoanOfNoMember), (QStringList{"借阅流水 91（会员编号 55）"}));
    QCOMPARE(found.value(DataFinding::kDepositOfNoMember), (QStringList{"押金 80（会员编号 66，20元）"}));
    QCOMPARE(found.value(DataFinding::kTwoHeldDeposits), (QStringList{"张三(C1) 押金 2 笔"}));
    QCOMPARE(found.value(DataFinding::kNegativeLeftTimes), (QStringList{"李四(C2) 剩余次数 -1"}));
    QCOMPARE(found.value(DataFinding::kNegativeBalance), (QStringList{"李四(C2) 账户余额 -2.50"}));
    QCOMPARE(found.value(DataFinding::kMemberOfNoType), (QStringList{"王五(3) 会员类型编号 9"}));
    QCOMPARE(found.value(DataFinding::kSaleOfNoBook), (QStringList{"售书记录 70（图书编号 88）"}));
    QVERIFY(!found.contains(DataFinding::kIntegrity));

    // The report puts a heading before the rows of a kind and indents the rows by four spaces;
    // copies out come first.
    const QStringList report = DataCheckRules::Report(out.record);
    QCOMPARE(report.first(), QStringLiteral("以下图书的借出数与未还借阅不符（可修复）："));
    QCOMPARE(report.at(1), QStringLiteral("    《围城》(B1) 借出数 3，未还借阅 1"));
    QVERIFY(DataCheckRules::Repairable(out.record));
}

void TestDataCheck::repairRecountsCopiesOutOnly()
{
    Sound();
    Exec("update bookInfo set book_ijcs=3 where book_id=1");
    Exec("update bookInfo set book_ijcs=-1, book_iscs=4 where book_id=2");
    const QString backups = m_folder->File(QStringLiteral("backup"));
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 30, 15));
    const auto out = DataCheckRules(Db()).Repair(backups, now);
    QVERIFY(out.done);
    QCOMPARE(out.record, 2);
    QCOMPARE(out.Message().text, QStringLiteral("已按未还借阅重新计算 2 种图书的借出数"));
    // The lent counts go from 3 to 1 and from -1 to 0, while book 2 keeps its wrong sold count of
    // 4.
    QCOMPARE(Q(QStringLiteral("select group_concat(book_ijcs||'/'||book_iscs) from bookInfo")), QStringLiteral("1/1,0/4"));
    // The time given to Repair(), 09:30:15, ends up in the safety copy's name as 093015.
    const QStringList copies = QDir(backups).entryList({QStringLiteral("*_CHECK_REPAIR_093015.bak")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    // one row naming the books mended, as the check reported them
    const QList<AuditEntry> logged = LoggedActions();
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].action, QStringLiteral("数据检查修复"));
    QCOMPARE(logged[0].operName, QStringLiteral("admin"));
    QCOMPARE(logged[0].record, QString());
    QCOMPARE(logged[0].changes.size(), 2);
    QCOMPARE(logged[0].changes[0], (AuditChange{QStringLiteral("借出数"), QStringLiteral("《围城》(B1) 借出数 3，未还借阅 1"),
                                                QStringLiteral("已按未还借阅重新计算")}));
    QVERIFY(logged[0].changes[1].before.endsWith(QStringLiteral("借出数 -1，未还借阅 0")));
    // the sold count is only reported
    const auto after = DataCheckRules(Db()).Check();
    QCOMPARE(after.record.size(), 1);
    QCOMPARE(after.record.first().kind, DataFinding::kCopiesSold);
}

// The safety copy is a condition of the repair: when it fails, the lent count is still 3 and
// nothing is logged.
void TestDataCheck::noSafetyCopyNoRepair()
{
    Sound();
    Exec("update bookInfo set book_ijcs=3 where book_id=1");
    // a file where the folder should be: no copy can be made
    QFile blocker(m_folder->File(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto out = DataCheckRules(Db()).Repair(blocker.fileName(), QDateTime::currentDateTime());
    QVERIFY(!out.done);
    QCOMPARE(out.Message().title, QStringLiteral("数据修复"));
    QCOMPARE(Q(QStringLiteral("select book_ijcs from bookInfo where book_id=1")), QStringLiteral("3"));
    QVERIFY(LoggedActions().isEmpty());
}

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestDataCheck)
#include "tst_datacheck.moc"
