/*
 * Checks what the member list shows and what its delete and clear actions do to the database.
 * Texts, colours and the summary row are computed from plain values, while Delete and Clear run on
 * a new test folder with members that own a deposit and a ledger row. Both actions first look at
 * the loans; Clear then writes a backup file before it removes members. Faults are injected by
 * dropping a table or by an aborting trigger, and the rows, backup files and log are examined
 * afterwards.
 */
#include "LoggedRows.h"
#include "TestSupport.h"

#include "common/Clock.h"
#include "circulation/CounterLinkInstall.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberListRules.h"
#include "membership/MemberStore.h"

#include <QDir>
#include <QTest>

// The member list's decisions without widgets: row texts and colours, the
// summary row, and what delete and clear leave in the database.
class TestMemberList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowTexts_data();
    void rowTexts();
    void statusColour_data();
    void statusColour();
    void summaryPlacesNonZeroCountsFromTheRight_data();
    void summaryPlacesNonZeroCountsFromTheRight();
    void deleteChecksOpenLoans_data();
    void deleteChecksOpenLoans();
    void failedDeleteStepRollsBackAll_data();
    void failedDeleteStepRollsBackAll();
    void clearRefusedOnceAnyLoanWasMade();
    void clearTakesTheSafetyCopyFirst();
    void failedClearSteps_data();
    void failedClearSteps();

private:
    // Valid only while m_folder is set, that is from init until cleanup.
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // A member with a deposit row and a ledger row.
    int AddMember(const QString& card, int status = 0)
    {
        // Taken before the insert so that exactly one new member can be confirmed afterwards; the
        // id is read as the highest in the table.
        const int before = Q(QStringLiteral("select count(*) from member")).toInt();
        // The comparison macros return without a value when they fail, which a function returning
        // int does not permit, so they run inside void lambdas. A failure is recorded but does not
        // stop this helper.
        [&] {
            QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj,"
                                                 "mem_zhuangtai) values(?,?,?,'2024-01-01','2099-01-01',?)"),
                                  {card, QStringLiteral("会员") + card, m_type, status}),
                     0);
        }();
        const int id = Q(QStringLiteral("select max(mem_id) from member")).toInt();
        [&] {
            QCOMPARE(Q(QStringLiteral("select count(*) from member")).toInt(), before + 1);
            QCOMPARE(Db().Execute(QStringLiteral("insert into YaJin(mem_id,yj_je) values(?,50)"), {id}), 0);
            QCOMPARE(Db().Execute(QStringLiteral("insert into liushui(mem_id,action,xianjin) values(?,4,20)"), {id}), 0);
        }();
        return id;
    }
    // The loan status decides how Delete sees the loan: 1 is returned, 2 and 3 are still open. The
    // book id is a fixed 1, as these tests never look at the book.
    void AddLoan(int memberId, int loanStatus)
    {
        QCOMPARE(Db().Execute(QStringLiteral("insert into bookbrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(?,1,?)"),
                              {memberId, loanStatus}),
                 0);
    }
    // Makes the database refuse one kind of statement; the argument is the trigger's timing and
    // table, such as "BEFORE DELETE ON member". The trigger name is fixed, so a test can call this
    // once per connection.
    void Boom(const QString& when)
    {
        QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom %1 BEGIN SELECT RAISE(ABORT,'磁盘已满'); END;").arg(when)),
                 0);
    }
    // A table name cannot be bound as a parameter, so it is put into the text, while the member id
    // is bound. After AddMember, member, YaJin and liushui give 1 each, which is why the tests
    // compare their sum with 3.
    int Rows(const char* table, int memberId)
    {
        return Q(QStringLiteral("select count(*) from %1 where mem_id=?").arg(QLatin1String(table)), {memberId}).toInt();
    }
    // Listing a folder that does not exist gives an empty list, so this also works when no backup
    // was ever made.
    QStringList BackupFiles() { return QDir(m_folder->File(QStringLiteral("backup"))).entryList(QDir::Files); }

    std::unique_ptr<TestDataFolder> m_folder;
    // The card type created in init, which AddMember gives to its members.
    int m_type = 0;
};

void TestMemberList::init()
{
    InstallCounterLink();  // as the app does at start-up
    m_folder = std::make_unique<TestDataFolder>();
    // Resets the shared operator first, so nothing carries over from an earlier case; the log
    // lines expected below begin with "3 小王".
    App::Operator() = CurrentOperator{};
    App::Operator().id = 3;
    App::Operator().name = QStringLiteral("小王");
    MemTypeInfo t;
    t.name = QStringLiteral("月卡");
    t.validMonths = 12;
    t.bookLimit = 5;
    // AddMemType must succeed before the next line, which takes the new type's id out of the same
    // object.
    QVERIFY(MemTypeStore(Db()).AddMemType(t));
    m_type = t.id;
}

void TestMemberList::cleanup()
{
    m_folder.reset();
}

// Without a card number the member id is shown, padded to eight digits: 42 becomes 00000042. The
// times left appear only for fee mode 1, and the old status 3 is displayed as 9.
void TestMemberList::rowTexts_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<int>("feeMode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shownCard");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("leftCell");
    QTest::newRow("monthly, own card") << QStringLiteral("A-7") << 0 << 0 << QStringLiteral("A-7")
                                       << QStringLiteral("正常(0)") << QString();
    QTest::newRow("count card, no card number") << QString() << 1 << 5 << QStringLiteral("00000042")
                                                << QStringLiteral("超期(5)") << QStringLiteral("3");
    QTest::newRow("old cancelled") << QStringLiteral("B") << 0 << 3 << QStringLiteral("B")
                                   << QStringLiteral("注销(9)") << QString();
    QTest::newRow("unknown status") << QStringLiteral("C") << 1 << 7 << QStringLiteral("C")
                                    << QStringLiteral("错误") << QStringLiteral("3");
}

// The fields hold values that differ from one another, so two swapped columns cannot go unnoticed.
void TestMemberList::rowTexts()
{
    QFETCH(QString, card);
    QFETCH(int, feeMode);
    QFETCH(int, status);
    QFETCH(QString, shownCard);
    QFETCH(QString, statusText);
    QFETCH(QString, leftCell);
    MemberAndType cart;
    // A reference, so filling m fills the member inside cart that GridRow receives.
    MemberInfo& m = cart.member;
    m.id = 42;
    m.cardNo = card;
    m.name = QStringLiteral("张三");
    m.sex = QStringLiteral("男");
    m.birth = QStringLiteral("2015-06-01");
    m.phone = QStringLiteral("138");
    m.qq = QStringLiteral("qq1");
    m.regDate = QStringLiteral("2024-01-02");
    m.expiry = QStringLiteral("2025-01-02");
    m.status = status;
    m.loanCount = 12;
    m.leftTimes = 3;
    m.remark = QStringLiteral("备");
    cart.type.name = QStringLiteral("次卡十次");
    cart.type.feeMode = feeMode;
    const QStringList row = MemberListRules::GridRow(cart);
    QCOMPARE(row, (QStringList{shownCard, QStringLiteral("次卡十次"), QStringLiteral("张三"), QStringLiteral("男"),
                               QStringLiteral("2015-06-01"), QStringLiteral("138"), QStringLiteral("qq1"),
                               QStringLiteral("2024-01-02"), QStringLiteral("2025-01-02"), statusText,
                               QStringLiteral("12"), leftCell, QStringLiteral("备")}));
    // Thirteen cells are expected above; the headings must match that number or the grid would be
    // out of step.
    QCOMPARE(row.size(), MemberListRules::Columns().size());
}

// Statuses 3 and 9 both mean cancelled and share a grey. A value outside the known ones, negative
// included, gets the same magenta.
void TestMemberList::statusColour_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::newRow("normal") << 0 << 0 << 0 << 0;
    QTest::newRow("lost") << 1 << 0 << 0 << 255;
    QTest::newRow("stopped") << 2 << 100 << 100 << 100;
    QTest::newRow("old cancelled") << 3 << 200 << 200 << 200;
    QTest::newRow("cancelled") << 9 << 200 << 200 << 200;
    QTest::newRow("no deposit") << 4 << 255 << 255 << 0;
    QTest::newRow("expired") << 5 << 255 << 0 << 0;
    QTest::newRow("unknown") << 6 << 255 << 0 << 255;
    QTest::newRow("negative") << -1 << 255 << 0 << 255;
}

void TestMemberList::statusColour()
{
    QFETCH(int, status);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QCOMPARE(MemberListRules::StatusColour(status), (ListColour{red, green, blue}));
}

void TestMemberList::summaryPlacesNonZeroCountsFromTheRight_data()
{
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QStringList>("tail");  // the last cells, rightmost last
    QTest::newRow("none") << QList<int>{} << QStringList{};
    // Nine members: 3 and 9 are counted together as 注销, and 7 as 错误. The status 2 member has no
    // cell of its own, so the cells before the total add up to 8.
    QTest::newRow("every kind") << QList<int>{0, 0, 1, 2, 3, 9, 4, 5, 7}
                                << QStringList{QStringLiteral("错误：1"), QStringLiteral("未交押金：1"),
                                               QStringLiteral("注销：2"), QStringLiteral("挂失：1"),
                                               QStringLiteral("超期：1"), QStringLiteral("正常：2"),
                                               QStringLiteral("会员总数：9")};
    // zero counts leave no gap; stopped members only add to the total
    QTest::newRow("stopped and lost") << QList<int>{2, 2, 1}
                                      << QStringList{QStringLiteral("挂失：1"), QStringLiteral("会员总数：3")};
    QTest::newRow("expired only") << QList<int>{5}
                                  << QStringList{QStringLiteral("超期：1"), QStringLiteral("会员总数：1")};
}

// Counts are gathered one status at a time, as a list would do while it goes through its members.
void TestMemberList::summaryPlacesNonZeroCountsFromTheRight()
{
    QFETCH(QList<int>, statuses);
    QFETCH(QStringList, tail);
    MemberCounts counts;
    for (int status : statuses)
        counts.Add(status);
    const int columns = MemberListRules::Columns().size();
    const QStringList cells = MemberListRules::SummaryRow(counts, columns);
    QCOMPARE(cells.size(), columns);
    // Fills the left side with empty cells: with 13 columns and a tail of two, eleven blanks come
    // first. Comparing the whole row also proves that nothing is written to the left of the
    // counts.
    QStringList expected(columns - tail.size());
    expected += tail;
    QCOMPARE(cells, expected);
}

// Only loans still open block a deletion. A renewed loan, status 3, counts as open just like
// status 2.
void TestMemberList::deleteChecksOpenLoans_data()
{
    QTest::addColumn<int>("loanStatus");  // 0: no loan at all
    QTest::addColumn<bool>("deleted");
    QTest::newRow("no loans") << 0 << true;
    QTest::newRow("returned loan") << 1 << true;
    QTest::newRow("on loan") << 2 << false;
    QTest::newRow("renewed loan") << 3 << false;
}

void TestMemberList::deleteChecksOpenLoans()
{
    QFETCH(int, loanStatus);
    QFETCH(bool, deleted);
    const int id = AddMember(QStringLiteral("A"));
    // A second member with the same kinds of rows serves as a control: whatever happens to the
    // first, this one must stay complete.
    const int other = AddMember(QStringLiteral("B"));
    AddLoan(other, 2);  // another member's open loan does not count
    if (loanStatus != 0)
        AddLoan(id, loanStatus);

    const Notice n = MemberListRules(Db()).Delete(id);
    if (deleted) {
        QVERIFY2(n.Empty(), qPrintable(n.text));
        // A successful delete takes the deposit and ledger rows along with the member; the sum is
        // 0 only when all three tables are empty for this id.
        QCOMPARE(Rows("member", id) + Rows("YaJin", id) + Rows("liushui", id), 0);
        // his loan history stays
        QCOMPARE(Q(QStringLiteral("select count(*) from bookbrow where bookbor_dzid=?"), {id}).toInt(),
                 loanStatus != 0 ? 1 : 0);
        // The log keeps the old values with nothing after the arrow, so it still tells who was
        // deleted once the row is gone. The telephone is blank because AddMember sets none.
        QCOMPARE(LoggedRows(), QStringList{QStringLiteral("3 小王: 删除会员 member/%1 卡号: A → ；姓名: 会员A → ；电话:  → ；"
                                                      "余额: 0.00 → ；状态: 正常(0) → ")
                                           .arg(id)});
    } else {
        QCOMPARE(n.text, QStringLiteral("该会员尚有未还图书"));
        QCOMPARE(n.title, QStringLiteral("禁止删除"));
        QCOMPARE(Rows("member", id) + Rows("YaJin", id) + Rows("liushui", id), 3);
        QCOMPARE(LoggedRows(), QStringList{});
    }
    // Checked for both outcomes, which catches a delete that is not limited to the one id.
    QCOMPARE(Rows("member", other) + Rows("YaJin", other) + Rows("liushui", other), 3);
}

// The title tells which of the steps failed, while the text carries the database's own reason. An
// empty trigger selects the case where the loan table is dropped instead.
void TestMemberList::failedDeleteStepRollsBackAll_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("member") << QStringLiteral("BEFORE DELETE ON member") << QStringLiteral("删除会员失败")
                            << QStringLiteral("磁盘已满");
    QTest::newRow("deposit") << QStringLiteral("BEFORE DELETE ON yajin") << QStringLiteral("删除押金失败")
                             << QStringLiteral("磁盘已满");
    QTest::newRow("ledger") << QStringLiteral("BEFORE DELETE ON liushui") << QStringLiteral("删除流水失败")
                            << QStringLiteral("磁盘已满");
    // the loan check cannot run: nothing is deleted
    QTest::newRow("loan check") << QString() << QStringLiteral("提示") << QStringLiteral("获取借书情况失败");
}

void TestMemberList::failedDeleteStepRollsBackAll()
{
    QFETCH(QString, trigger);
    QFETCH(QString, title);
    QFETCH(QString, text);
    const int id = AddMember(QStringLiteral("A"));
    // With the table gone the question about open loans cannot be answered. That has to stop the
    // delete, since treating the failed query as "no loans" could remove a member who still has
    // books.
    if (trigger.isEmpty())
        QCOMPARE(Db().Execute(QStringLiteral("DROP TABLE bookBrow")), 0);
    else
        Boom(trigger);
    const Notice n = MemberListRules(Db()).Delete(id);
    QCOMPARE(n.title, title);
    QVERIFY2(n.text.contains(text), qPrintable(n.text));
    // All three rows must be present whichever step failed, so deletions already made before the
    // failing one have to be rolled back.
    QCOMPARE(Rows("member", id) + Rows("YaJin", id) + Rows("liushui", id), 3);
    QCOMPARE(LoggedRows(), QStringList{});
}

// Clear is stricter than Delete: a loan with status 1, which would not prevent deleting that
// single member, is enough to refuse clearing them all.
void TestMemberList::clearRefusedOnceAnyLoanWasMade()
{
    const int id = AddMember(QStringLiteral("A"));
    AddMember(QStringLiteral("B"));
    AddLoan(id, 1);  // returned long ago
    const Notice n = MemberListRules(Db()).Clear(m_folder->File(QStringLiteral("backup")));
    QCOMPARE(n.text, QStringLiteral("已经又会员借书记录，不允许清空会员信息？"));
    QCOMPARE(n.title, QStringLiteral("提示"));
    QCOMPARE(Q(QStringLiteral("select count(*) from member")).toInt(), 2);
    // The refusal comes before the copy is made, so no backup file is left behind.
    QVERIFY(BackupFiles().isEmpty());
    QCOMPARE(LoggedRows(), QStringList{});
}

void TestMemberList::clearTakesTheSafetyCopyFirst()
{
    const int id = AddMember(QStringLiteral("A"));
    AddMember(QStringLiteral("B"));
    const Notice n = MemberListRules(Db()).Clear(m_folder->File(QStringLiteral("backup")));
    QVERIFY2(n.Empty(), qPrintable(n.text));
    QCOMPARE(Q(QStringLiteral("select count(*) from member")).toInt(), 0);
    // One log row covers the whole action: it gives the number of members, 2 → 0, and no id after
    // the slash.
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("3 小王: 清空会员 member/ 会员数: 2 → 0")});
    // only the member rows go
    QCOMPARE(Rows("YaJin", id), 1);
    QCOMPARE(Rows("liushui", id), 1);
    // The file is named after the day before: 86400 seconds are one day, so a clear on 15 March
    // yields a name starting with that year and 0314.
    const QString name =
        Clock::Now().addSecs(-86400).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_CLEAR_MEM.bak");
    QCOMPARE(BackupFiles(), QStringList{name});
    // the copy holds the members as they were
    CDBLocal copy;
    // The backup is opened as a database of its own, with the path set before Open. Finding two
    // members in it while the live table has none shows that the copy was made before the deletion
    // and is readable.
    QCOMPARE(copy.SetPath(m_folder->File(QStringLiteral("backup/")) + name), 0);
    QCOMPARE(copy.Open(), 0);
    const auto r = copy.Query(QStringLiteral("select count(*) from member"));
    QVERIFY(r);
    QCOMPARE(r->Cell(1, 0), QStringLiteral("2"));
}

// The two faults lie on either side of the backup. A failed loan count ends the action before
// anything is copied; a failed delete comes after it, so the file is already there.
void TestMemberList::failedClearSteps_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QString>("text");
    QTest::newRow("loan count") << QStringLiteral("DROP TABLE bookbrow") << false << QString();
    QTest::newRow("delete") << QStringLiteral("CREATE TEMP TRIGGER boom BEFORE DELETE ON member "
                                              "BEGIN SELECT RAISE(ABORT,'磁盘已满'); END;")
                            << true << QStringLiteral("磁盘已满");
}

void TestMemberList::failedClearSteps()
{
    QFETCH(QString, fault);
    QFETCH(bool, copied);
    QFETCH(QString, text);
    AddMember(QStringLiteral("A"));
    // Has to come after AddMember, so that there is a member to lose, and before Clear, which must
    // run into the fault.
    QCOMPARE(Db().Execute(fault), 0);
    const Notice n = MemberListRules(Db()).Clear(m_folder->File(QStringLiteral("backup")));
    QVERIFY(!n.Empty());
    QCOMPARE(n.title, QStringLiteral("提示"));
    QVERIFY2(n.text.contains(text), qPrintable(n.text));
    // The member survives both faults, and a clear that did not happen is not logged.
    QCOMPARE(Q(QStringLiteral("select count(*) from member")).toInt(), 1);
    QCOMPARE(BackupFiles().size(), copied ? 1 : 0);
    QCOMPARE(LoggedRows(), QStringList{});
}

// Starts the tests without a GUI application, which is enough because the rules return texts and
// colours rather than drawing them.
QTEST_GUILESS_MAIN(TestMemberList)
#include "tst_memberlist.moc"
