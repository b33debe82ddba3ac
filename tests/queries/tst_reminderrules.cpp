/*
 * Checks the reminder rules, the birthday query and the scan against a temporary database, with no
 * window involved. Settings go into the config, a ReminderScan runs on the test's own thread, and
 * the lists it emits are compared with expected ids, names and titles; ReminderRules then turns
 * the same records into row texts and colours. Each data row starts with a new folder and a pinned
 * clock, so expected dates can be written out literally. Seed data and settings have to be in
 * place before the scan runs, because it is handed only the database and config paths.
 */
#include "ReminderFixture.h"
#include "TestSupport.h"

#include "queries/ReminderRules.h"
#include "queries/ReminderScan.h"
#include "queries/ReminderStore.h"
#include "session/Config.h"

#include <QTest>

namespace {

// Ids become text so that they compare directly with a QStringList data column. The order is kept,
// so the comparison checks the sorting as well as the selection.
QStringList LoanNumbers(const QList<LoanInfo>& loans)
{
    QStringList ids;
    for (const LoanInfo& l : loans)
        ids << QString::number(l.id);
    return ids;
}

QStringList Names(const QList<MemberAndType>& members)
{
    QStringList names;
    for (const MemberAndType& m : members)
        names << m.member.name;
    return names;
}

QStringList Titles(const QList<BookRecord>& books)
{
    QStringList titles;
    for (const BookRecord& b : books)
        titles << b.name;
    return titles;
}

// Runs a scan on this thread; every list it delivers, in order.
QList<ReminderList> Scan(const QString& databasePath = App::DatabasePath())
{
    ReminderScan scan(databasePath, App::ConfigPath());
    QList<ReminderList> lists;
    // No context object is given, so the lambda is called directly inside the emit. With Run on
    // this thread the list is complete when Run returns, and no event loop is needed. Each list is
    // copied because the reference need not outlive the signal.
    QObject::connect(&scan, &ReminderScan::ready, [&](const ReminderList& l) { lists << l; });
    scan.Run();
    return lists;
}

} // namespace

// The reminders without a window: what each setting lists, the row texts and
// colours, and how the scan delivers.
class TestReminderRules : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test calls the _data slot first and then runs the slot of the same name once for each
    // row, with init and cleanup around each run.
    void settingsDecideWhatIsListed_data();
    void settingsDecideWhatIsListed();
    void birthdayWindow_data();
    void birthdayWindow();
    void daysOverdueAndColour_data();
    void daysOverdueAndColour();
    void rowTexts();
    void aListThatFailsIsDeliveredEmptyWithItsReason();
    void aCancelledScanDeliversNothingMore();
    void openAtStart_data();
    void openAtStart();

private:
    // Made anew for each run, since the tests insert members, drop a table and write settings that
    // must not reach the next one.
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestReminderRules::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    ReminderFixture::Pin();
}

// Runs after a failed check too, so the pinned time does not leak into the next run.
void TestReminderRules::cleanup()
{
    m_folder.reset();
    Clock::Reset();
}

void TestReminderRules::settingsDecideWhatIsListed_data()
{
    QTest::addColumn<QStringList>("settings");  // KEY=value written to WARNING
    // Loans are expected by id, the three other lists by name or title, each in the order of
    // delivery.
    QTest::addColumn<QStringList>("loans");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("birthdays");
    QTest::addColumn<QStringList>("stock");
    const QStringList zero{"BOOK=0", "MEM=0", "CiKa=0", "BIRTH=0", "BKKUCUN=0"};
    // due today or earlier, ended before now (today's end included: the
    // date has no time), born today, nothing unsold; the cancelled never
    QTest::newRow("every setting 0") << zero << QStringList{"1", "2"} << QStringList{"过期", "今天到期"}
                                     << QStringList{"今天到期"} << QStringList{"卖完"};
    // a missing CiKa reads 1, as the settings page shows it
    QTest::newRow("nothing set") << QStringList{} << QStringList{"1", "2"}
                                 << QStringList{"过期", "今天到期", "次卡用完"} << QStringList{"今天到期"}
                                 << QStringList{"卖完"};
    // A count card is listed when its remaining loans are below the setting: with 3 both the card
    // with two left and the used-up one come, with 1 only the used-up one, with 0 neither.
    QTest::newRow("CiKa 3: 2 or fewer loans left, whatever the expiry")
        << QStringList{"CiKa=3"} << QStringList{"1", "2"}
        << QStringList{"过期", "今天到期", "次卡两次", "次卡用完"} << QStringList{"今天到期"} << QStringList{"卖完"};
    // Counted from 10 May: the third loan is due on 12 May, the third membership ends on 5 June,
    // within 30 days, and the second birthday is 12 May. Stock counts unsold copies, lent ones
    // included, so the title with both copies out appears at 2 but not at 0.
    QTest::newRow("days ahead") << QStringList{"BOOK=2", "MEM=30", "CiKa=0", "BIRTH=2", "BKKUCUN=2"}
                                << QStringList{"1", "2", "3"} << QStringList{"过期", "今天到期", "下月到期"}
                                << QStringList{"今天到期", "下月到期"}
                                << QStringList{"卖完", "借出未卖", "剩一本"};
    // One day ahead reaches 11 May and the third loan is due on the 12th. The keys left out fall
    // back to their defaults, so the other lists are those of the row with nothing set.
    QTest::newRow("due in two days is not yet in one") << QStringList{"BOOK=1"} << QStringList{"1", "2"}
                                                        << QStringList{"过期", "今天到期", "次卡用完"}
                                                        << QStringList{"今天到期"} << QStringList{"卖完"};
}

void TestReminderRules::settingsDecideWhatIsListed()
{
    QFETCH(QStringList, settings);
    QFETCH(QStringList, loans);
    QFETCH(QStringList, members);
    QFETCH(QStringList, birthdays);
    QFETCH(QStringList, stock);
    ReminderFixture::Seed(m_folder->Db());
    // Splits at the first equals sign: "BOOK=2" writes the value 2 under the key BOOK. An empty
    // list writes nothing and leaves the defaults in force.
    for (const QString& s : settings)
        QVERIFY(App::Cfg().Write("WARNING", s.section(u'=', 0, 0), s.section(u'=', 1)));

    const QList<ReminderList> lists = Scan();
    // A failed QCOMPARE leaves the function, so the indexing below stays within the list.
    QCOMPARE(lists.size(), ReminderRules::kTabCount);
    for (int tab = 0; tab < lists.size(); ++tab) {
        // The lists come in tab order, which is what lets the enum values index them further down.
        QCOMPARE(lists[tab].tab, tab);
        QVERIFY2(lists[tab].status.Ok(), qPrintable(lists[tab].status.reason));
        // The time travels with the list, so a receiver can work out days and colours for the
        // moment of the scan instead of reading the clock again.
        QCOMPARE(lists[tab].now, ReminderFixture::Now());
    }
    QCOMPARE(LoanNumbers(lists[ReminderRules::Loans].loans), loans);
    QCOMPARE(Names(lists[ReminderRules::Members].members), members);
    QCOMPARE(Names(lists[ReminderRules::Birthdays].members), birthdays);
    QCOMPARE(Titles(lists[ReminderRules::Stock].books), stock);
}

void TestReminderRules::birthdayWindow_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("births");
    // Both ends count: 28 December plus 7 days is 4 January, so births on 27 December and 5
    // January stay out. The year of birth plays no part.
    QTest::newRow("7 days from 28 December run into January")
        << QDate(2024, 12, 28) << 7
        << QStringList{"1991-12-28", "1992-12-31", "1993-01-01", "1994-01-04"};
    QTest::newRow("0 on new year's eve") << QDate(2024, 12, 31) << 0 << QStringList{"1992-12-31"};
    QTest::newRow("from new year's day") << QDate(2025, 1, 1) << 3 << QStringList{"1993-01-01", "1994-01-04"};
    // A span this long covers the whole calendar and would run past its own start, so month and
    // day no longer exclude anybody.
    QTest::newRow("a year or more: everybody")
        << QDate(2024, 5, 10) << 400
        << QStringList{"1990-12-27", "1991-12-28", "1992-12-31", "1993-01-01", "1994-01-04", "1995-01-05",
                       "1996-05-10"};
}

void TestReminderRules::birthdayWindow()
{
    QFETCH(QDate, today);
    QFETCH(int, days);
    QFETCH(QStringList, births);
    // Dates just outside the windows, 27 December and 5 January, sit beside those just inside. The
    // years rise along the list, so order of insertion and order of birth date are the same.
    const QStringList all{"1990-12-27", "1991-12-28", "1992-12-31", "1993-01-01",
                          "1994-01-04", "1995-01-05", "1996-05-10"};
    // The birth date is stored as the name too, so the names found can be compared with the
    // expected dates. Execute gives 0 on success.
    for (const QString& birth : all)
        QCOMPARE(m_folder->Db().Execute(QStringLiteral("insert into member(mem_xm,mem_birth,mem_zcrq,mem_dgqsj,"
                                                       "mem_zhuangtai) values(?,?,'2024-01-01','2099-01-01',0)"),
                                        {birth, birth}),
                 0);
    // born on new year's day too, but cancelled
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("insert into member(mem_xm,mem_birth,mem_zcrq,mem_dgqsj,"
                                                   "mem_zhuangtai) values('注销','1980-01-01','2024-01-01','2099-01-01',9)")),
             0);
    // The range and the query are tested as a pair, because a window across new year has its end
    // earlier in the calendar than its start and both must treat that alike. Today is passed in,
    // so the pinned clock has no part here.
    const ReminderRules::BirthdayWindow window = ReminderRules::BirthdayRange(today, days);
    QList<MemberAndType> found;
    QVERIFY(ReminderStore(m_folder->Db()).LoadBirthdays(window.from, window.to, found).Ok());
    QCOMPARE(Names(found), births);
}

// The expected days fit whole days counted from 23:00 on the due date and cut toward zero. Colour
// follows a different boundary, the start of the due date, so a loan can be red while its count is
// still 0.
void TestReminderRules::daysOverdueAndColour_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("days");
    QTest::addColumn<bool>("red");
    const QDate today(2024, 5, 10);
    QTest::newRow("due yesterday, 22:59:59") << "2024-05-09" << QDateTime(today, QTime(22, 59, 59)) << "0" << true;
    QTest::newRow("due yesterday, 23:00") << "2024-05-09" << QDateTime(today, QTime(23, 0)) << "1" << true;
    QTest::newRow("due today") << "2024-05-10" << QDateTime(today, QTime(10, 0)) << "0" << true;
    QTest::newRow("due tomorrow") << "2024-05-11" << QDateTime(today, QTime(10, 0)) << "-1" << false;
    // From 10 April 23:00 to 10 May 10:00 is 29 days and 11 hours, which gives 29 although the
    // dates are 30 days apart.
    QTest::newRow("due a month ago") << "2024-04-10" << QDateTime(today, QTime(10, 0)) << "29" << true;
}

void TestReminderRules::daysOverdueAndColour()
{
    QFETCH(QString, due);
    QFETCH(QDateTime, now);
    QFETCH(QString, days);
    QFETCH(bool, red);
    LoanInfo loan;
    loan.dueDate = due;
    // Column 4 holds the days overdue. Only the due date is filled in, as the count and the colour
    // depend on nothing else in the loan.
    QCOMPARE(ReminderRules::LoanRow(loan, now).at(4), days);
    QCOMPARE(ReminderRules::LoanColour(loan, now), red ? ReminderRules::kOverdue : ReminderRules::kPlain);
}

void TestReminderRules::rowTexts()
{
    ReminderFixture::Seed(m_folder->Db());
    // The limits are widened so that each list holds a row that is not urgent yet; with the
    // defaults the indexes used below would not exist.
    QCOMPARE(App::Cfg().Write(Cfg::WarnBook, QStringLiteral("2")), true);
    QCOMPARE(App::Cfg().Write(Cfg::WarnMem, QStringLiteral("30")), true);
    QCOMPARE(App::Cfg().Write(Cfg::WarnBirth, QStringLiteral("2")), true);
    QCOMPARE(App::Cfg().Write(Cfg::WarnStock, QStringLiteral("2")), true);
    const QList<ReminderList> lists = Scan();
    QCOMPARE(lists.size(), ReminderRules::kTabCount);
    const QDateTime now = ReminderFixture::Now();

    // the third loan: a member without card, due in two days
    const LoanInfo& loan = lists[ReminderRules::Loans].loans.at(2);
    // Days still to go are shown as a negative number. Loan numbers are padded to eight digits,
    // and a padded number also takes the place of the missing card number.
    QCOMPARE(ReminderRules::LoanRow(loan, now),
             (QStringList{"下月到期", "133", "很多", "2024-05-12", "-2", "2024-04-22 09:00:00", "00000003", "B004",
                          "00000003", "0"}));
    QCOMPARE(ReminderRules::LoanRow(lists[ReminderRules::Loans].loans.at(0), now).last(), QStringLiteral("1"));

    const QList<MemberAndType>& members = lists[ReminderRules::Members].members;
    QCOMPARE(ReminderRules::MemberRow(members.at(0)),
             (QStringList{"M001", "过期", "131", "男", "1990-01-15", "包月", "2023-05-09", "2024-05-09", "0",
                          "110101199001150011", "qq1"}));
    QCOMPARE(ReminderRules::MemberColour(members.at(0), now), ReminderRules::kOverdue);
    QCOMPARE(ReminderRules::MemberColour(members.at(2), now), ReminderRules::kPlain);  // ends in June

    const QList<MemberAndType>& born = lists[ReminderRules::Birthdays].members;
    // Unlike a member row this one has no column for loans left, so the columns after the expiry
    // date sit one place further to the left.
    QCOMPARE(ReminderRules::BirthdayRow(born.at(1)),
             (QStringList{"00000003", "下月到期", "133", "男", "2000-05-12", "包月", "2023-06-05", "2024-06-05", "",
                          "wx3"}));
    // Only a birthday on the day itself is marked; one two days ahead is listed in the plain
    // colour.
    QCOMPARE(ReminderRules::BirthdayColour(born.at(0), now.date()), ReminderRules::kOverdue);  // today
    QCOMPARE(ReminderRules::BirthdayColour(born.at(1), now.date()), ReminderRules::kPlain);

    const QList<BookRecord>& books = lists[ReminderRules::Stock].books;
    // The sixth value is what is at hand, total less lent less sold: 3 - 0 - 2 = 1.
    QCOMPARE(ReminderRules::StockRow(books.at(2)).mid(0, 11),
             (QStringList{"00000003", "剩一本", "3", "0", "2", "1", "19.90", "", "", "丙", "9787000000003"}));
    QCOMPARE(ReminderRules::StockRow(books.at(1)).at(5), QStringLiteral("0"));  // both copies out
    QCOMPARE(ReminderRules::StockRow(books.at(1)).last(), QStringLiteral("2024-01-02"));
}

void TestReminderRules::aListThatFailsIsDeliveredEmptyWithItsReason()
{
    ReminderFixture::Seed(m_folder->Db());
    // Breaks the loans query alone, so the lists after it show that one failure does not end the
    // scan.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("DROP TABLE bookBrow;")), 0);
    QList<ReminderList> lists = Scan();
    QCOMPARE(lists.size(), ReminderRules::kTabCount);
    QVERIFY(!lists[0].status.Ok());
    QVERIFY(lists[0].loans.isEmpty());
    // AfterLoad turns the status into the message for the user, and the text must not be empty or
    // the box would explain nothing.
    const Notice told = ReminderRules::AfterLoad(lists[0].status);
    QCOMPARE(told.kind, Notice::Kind::Error);
    QCOMPARE(told.title, QStringLiteral("当前提醒"));
    QVERIFY(!told.text.isEmpty());
    for (int tab = 1; tab < ReminderRules::kTabCount; ++tab)
        QVERIFY(lists[tab].status.Ok());
    QCOMPARE(Names(lists[ReminderRules::Members].members), (QStringList{"过期", "今天到期", "次卡用完"}));

    // no file at all: every tab still comes, each with the reason
    lists = Scan(m_folder->File(QStringLiteral("missing.mdb")));
    QCOMPARE(lists.size(), ReminderRules::kTabCount);
    for (const ReminderList& l : lists)
        QVERIFY(!l.status.Ok() && l.status.reason.contains(QStringLiteral("missing.mdb")));
    // Opening a database that is not there must not leave a new file behind.
    QVERIFY(!QFile::exists(m_folder->File(QStringLiteral("missing.mdb"))));
}

void TestReminderRules::aCancelledScanDeliversNothingMore()
{
    ReminderFixture::Seed(m_folder->Db());
    ReminderScan before(App::DatabasePath(), App::ConfigPath());
    int delivered = 0;
    connect(&before, &ReminderScan::ready, this, [&] { ++delivered; });
    // A cancel ahead of Run has to hold: if Run cleared the flag on entry, lists would still be
    // delivered.
    before.Cancel();
    before.Run();
    QCOMPARE(delivered, 0);

    ReminderScan during(App::DatabasePath(), App::ConfigPath());
    QList<int> tabs;
    // Sender and receiver share a thread, so this runs within the emit and the cancel is set
    // before the scan reaches its second list.
    connect(&during, &ReminderScan::ready, this, [&](const ReminderList& l) {
        tabs << l.tab;
        during.Cancel();
    });
    during.Run();
    QCOMPARE(tabs, QList<int>{ReminderRules::Loans});
}

void TestReminderRules::openAtStart_data()
{
    QTest::addColumn<QString>("boot");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Y") << "Y" << true;
    QTest::newRow("N") << "N" << false;
    // A null string stands for a key that is not written at all, which the test tells apart with
    // isNull.
    QTest::newRow("not set") << QString() << false;
}

void TestReminderRules::openAtStart()
{
    QFETCH(QString, boot);
    QFETCH(bool, opens);
    if (!boot.isNull())
        QVERIFY(App::Cfg().Write(Cfg::WarnBoot, boot));
    QCOMPARE(ReminderRules::OpenAtStart(App::Cfg()), opens);
}

// Starts a QCoreApplication only, so the code under test has to manage without widgets. The moc
// include below is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestReminderRules)
#include "tst_reminderrules.moc"
