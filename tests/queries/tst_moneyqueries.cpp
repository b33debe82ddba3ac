/*
 * Checks the rules behind the ledger query and the sales bill against a real database, without any
 * window. Rows are put in by plain SQL or through the stores, the rules are run, and their results
 * are compared with expected lists, grid rows and messages; for returns the tables and the action
 * log are read back too. Expected ids such as sale 1 or member 2 rest on the order of insertion
 * into a fresh database, so reordering the inserts changes what the tests mean.
 */
#include "TestSupport.h"

#include "audit/AuditLog.h"
#include "catalogue/BookStore.h"
#include "circulation/SaleStore.h"
#include "common/Clock.h"
#include "membership/MemberAccountRules.h"
#include "queries/LedgerQueryRules.h"
#include "queries/SaleQueryRules.h"

#include <QTest>

// The ledger query and the sales bill over a small file: 张三 (member 1,
// C001), 张三丰 (member 2, C002, holding a deposit of 30), and the books
// 围城 (B1) and 押金的故事 (no barcode). Now is 2024-03-11 10:20:30.
class TestMoneyQueries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ledgerListsAndTotals_data();
    void ledgerListsAndTotals();
    void ledgerRange_data();
    void ledgerRange();
    void aFailedLedgerReadingIsReported();
    void printingNeedsARowBesidesTheTotal();

    void salesByMemberAndTitle_data();
    void salesByMemberAndTitle();
    void saleRowsShowWalkInsAndMissingCodes();
    void pageRangesAreCutToTheMinute_data();
    void pageRangesAreCutToTheMinute();
    void aSaleOfThisMinuteIsListedUnderTheLastWeek();
    void saleReturn_data();
    void saleReturn();
    void aSaleIsReturnedOnce();

private:
    // The database belongs to m_folder, so the reference is good only between init() and
    // cleanup().
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Execute() gives 0 on success. A failure is recorded but ends this helper only, not the test
    // that called it.
    void Exec(const QString& sql, const QVariantList& values = {}) { QCOMPARE(Db().Execute(sql, values), 0); }
    // Writes a ledger row directly, with the operator fixed at 1. A member of -1 stands for a
    // non-member.
    void Ledger(int member, int action, const char* cash, const char* account, int coupon, const char* time,
                const QString& memo)
    {
        Exec(QStringLiteral("insert into liushui(mem_id,action,xianjin,zhanghu,daijinquan,shijian,Oper_id,memo) "
                            "values(?,?,?,?,?,?,1,?)"),
             {member, action, QString::fromLatin1(cash), QString::fromLatin1(account), coupon,
              QString::fromLatin1(time), memo});
    }
    // Sales numbered 1.. in the order made; each at the time given.
    void Sell(int book, int member, int yuan, const QString& time)
    {
        // The sale goes through the store so that the book's sold count moves with it, which the
        // return tests rely on.
        QVERIFY(SaleStore(Db()).AddSale(book, member, Money::FromYuan(yuan), 1, 1).Ok());
        // AddSale() is given no time, so the newest row, found by the highest id, is changed
        // afterwards.
        Exec(QStringLiteral("update booksale set bs_sdate=? where bs_id=(select max(bs_id) from booksale)"), {time});
    }
    // Reads the sale as the list would show it at this moment. An unknown id gives an empty
    // SaleInfo, not a failure.
    SaleInfo Sale(int id)
    {
        QList<SaleInfo> all;
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // value; the lambda gives it a void function to leave. The -1 and the empty texts put no
        // restriction on the query.
        [&] { QVERIFY(SaleStore(Db()).QuerySales(all, -1, QString(), QString(), QString(), QString()).Ok()); }();
        for (const SaleInfo& s : all)
            if (s.id == id)
                return s;
        return {};
    }
    // Keeps the order of the list, so comparing ids checks the sorting as well as the selection.
    static QList<int> Ids(const QList<SaleInfo>& sales)
    {
        QList<int> ids;
        for (const SaleInfo& s : sales)
            ids << s.id;
        return ids;
    }

    std::unique_ptr<TestDataFolder> m_folder;
    // The ids of 围城 and 押金的故事, set anew by init() for each case.
    int m_wc = 0;
    int m_story = 0;
};

void TestMoneyQueries::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    // The 30 seconds matter: they let the tests see where a time is cut to the minute.
    Clock::SetNow(QDateTime(QDate(2024, 3, 11), QTime(10, 20, 30)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    // The order gives 张三 id 1 and 张三丰 id 2, which the deposit below and the tests use as plain
    // numbers. One name contains the other so that a search by name and a pick by id give
    // different results.
    Exec(QStringLiteral("insert into member(mem_cId,mem_xm,mem_srm,mem_zhuangtai,mem_zhye) values"
                        "('C001','张三','zs',0,0),('C002','张三丰','zsf',0,0)"));
    Exec(QStringLiteral("insert into yajin(mem_id,yj_je,yj_zht,yj_sOper) values(2,30,0,1)"));
    BookRecord wc;
    wc.name = QStringLiteral("围城");
    wc.tiaoma = QStringLiteral("B1");
    wc.pym = QStringLiteral("wc");
    wc.num = 5;
    QVERIFY(BookStore(Db()).InsertBook(wc).Ok());
    BookRecord story;
    story.name = QStringLiteral("押金的故事");
    story.num = 5;
    QVERIFY(BookStore(Db()).InsertBook(story).Ok());
    // InsertBook() has filled in the ids of the records passed to it.
    m_wc = wc.id;
    m_story = story.id;
    // Clears the barcode after the insert, so it is empty whatever InsertBook() stored for a book
    // without one.
    Exec(QStringLiteral("update bookinfo set book_tm='' where book_id=?"), {m_story});
}

// Runs after a failed test too, so the pinned time does not leak into the next case.
void TestMoneyQueries::cleanup()
{
    Clock::Reset();
    m_folder.reset();
}

// --- the ledger ---------------------------------------------------------------

void TestMoneyQueries::ledgerListsAndTotals_data()
{
    QTest::addColumn<bool>("hideDeposits");
    QTest::addColumn<QStringList>("memos");
    // Refunds count against the cash: 100 - 20 + 50 - 30 = 100 with everything shown, and 100 - 20
    // = 80 once the deposit and the cancellation are hidden. The coupon 5 and the account charge
    // 12.5 come from the one 借书消费 row and are the same in both cases.
    QTest::addColumn<QStringList>("totals");
    const QString topUp = QStringLiteral("会员充值");
    const QString saleReturn = QStringLiteral("退货 押金的故事 图书");
    const QString deposit = QStringLiteral("张三 缴纳押金");
    const QString cancellation = QStringLiteral("账户注销 退押金30.00 退余额0.00");
    const QString paid = QStringLiteral("借书消费");
    QTest::newRow("everything") << false << QStringList{topUp, saleReturn, deposit, paid, cancellation}
                                << QStringList{"现金:100.00", "代金券:5.00", "账户扣款:12.50"};
    // deposits and a cancellation's refund go; a returned book whose title
    // says 押金 stays, and the refund is still taken off the cash
    QTest::newRow("deposits hidden") << true << QStringList{topUp, saleReturn, paid}
                                     << QStringList{"现金:80.00", "代金券:5.00", "账户扣款:12.50"};
}

void TestMoneyQueries::ledgerListsAndTotals()
{
    QFETCH(bool, hideDeposits);
    QFETCH(QStringList, memos);
    QFETCH(QStringList, totals);
    Ledger(1, LedgerAction::kTopUp, "100", "0", 0, "2024-03-11 08:00:00", QStringLiteral("会员充值"));
    Ledger(-1, LedgerAction::kRefund, "20", "0", 0, "2024-03-11 08:10:00", QStringLiteral("退货 押金的故事 图书"));
    Ledger(1, LedgerAction::kDeposit, "50", "0", 0, "2024-03-11 08:20:00", QStringLiteral("张三 缴纳押金"));
    Ledger(1, LedgerAction::kConsume, "0", "12.5", 5, "2024-03-11 08:30:00", QStringLiteral("借书消费"));
    // the cancellation writes its own refund row
    MemberAccountRules::CancelForm form;
    // Equal to the deposit seeded for member 2. The rest of the form keeps its defaults, hence
    // 退余额0.00 in the expected memo.
    form.depositRefund = Money::FromYuan(30);
    QVERIFY(MemberAccountRules(Db()).Cancel(2, form, 1).done);
    // Gives the row a fixed time after the others, so that it stands last and inside the day
    // queried.
    Exec(QStringLiteral("update liushui set shijian='2024-03-11 09:00:00' where memo like '账户注销%'"));

    LedgerQueryRules::Query q;
    q.from = QStringLiteral("2024-03-11 00:00:00");
    q.to = QStringLiteral("2024-03-11 23:59:59");
    q.hideDeposits = hideDeposits;
    const auto out = LedgerQueryRules(Db()).Run(q);
    QVERIFY(out.done);
    QStringList listed;
    for (const LedgerEntry& e : out.record.entries)
        listed << e.memo;
    // The entries come back in order of time, oldest first.
    QCOMPARE(listed, memos);
    const QStringList totalRow = LedgerQueryRules::TotalRow(out.record.totals);
    // The total row must fill every column because it goes into the same grid as the entries. Its
    // label stands in the third cell and the three amounts follow it.
    QCOMPARE(totalRow.size(), LedgerQueryRules::Columns().size());
    QCOMPARE(totalRow.mid(2, 4), QStringList{"合计："} + totals);

    // a row as listed: number, card, name, the amounts, the action's name
    const LedgerEntry& walkIn = out.record.entries[1];
    // The second entry is the walk-in's refund in both cases, since only later rows are hidden.
    // Its id 2 is padded to eight digits, member -1 shows an empty card and <非会员>, and the 20.00
    // is shown without a sign although the total subtracts it.
    QCOMPARE(LedgerQueryRules::GridRow(walkIn),
             (QStringList{"00000002", QString(), "<非会员>", "20.00", "0.00", "0.00", "退款", "2024-03-11 08:10:00",
                          Q(QStringLiteral("select NAME from users where USR_ID=1")), "退货 押金的故事 图书"}));
}

void TestMoneyQueries::ledgerRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("memos");  // empty with a refusal
    QTest::addColumn<QString>("refusal");
    // The rows just outside, at 23:59:59 the day before and 00:00:00 the day after, are one second
    // away from either end.
    QTest::newRow("a day, both ends included") << "2024-03-06 00:00:00" << "2024-03-06 23:59:59"
                                               << QStringList{"first", "last"} << QString();
    // Equal ends are a valid range; only a start later than the end is refused.
    QTest::newRow("one second") << "2024-03-06 23:59:59" << "2024-03-06 23:59:59" << QStringList{"last"} << QString();
    QTest::newRow("start after end") << "2024-03-06 10:00:00" << "2024-03-06 09:00:00" << QStringList{}
                                     << "开始时间 大于 结束时间，请重新设置查询时间段！";
}

void TestMoneyQueries::ledgerRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, memos);
    QFETCH(QString, refusal);
    Ledger(1, LedgerAction::kTopUp, "1", "0", 0, "2024-03-05 23:59:59", QStringLiteral("day before"));
    Ledger(1, LedgerAction::kTopUp, "1", "0", 0, "2024-03-06 00:00:00", QStringLiteral("first"));
    Ledger(1, LedgerAction::kTopUp, "1", "0", 0, "2024-03-06 23:59:59", QStringLiteral("last"));
    Ledger(1, LedgerAction::kTopUp, "1", "0", 0, "2024-03-07 00:00:00", QStringLiteral("day after"));
    LedgerQueryRules::Query q;
    q.from = from;
    q.to = to;
    const auto out = LedgerQueryRules(Db()).Run(q);
    // The refusal column decides what is expected: an empty text means that the query ran and left
    // an empty message.
    QCOMPARE(out.done, refusal.isEmpty());
    QCOMPARE(out.Message().text, refusal);
    // The check on its own has to give the same answer as Run(), including the empty text for a
    // good range.
    QCOMPARE(LedgerQueryRules::CheckRange(from, to).text, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(out.Message().title, QStringLiteral("提示"));
    QStringList listed;
    for (const LedgerEntry& e : out.record.entries)
        listed << e.memo;
    // After a refusal the entries are empty, which the third data row expects.
    QCOMPARE(listed, memos);
}

void TestMoneyQueries::aFailedLedgerReadingIsReported()
{
    // Dropping the view makes the reading itself fail. The range below is valid, so the message
    // cannot come from the range check.
    Exec(QStringLiteral("drop view liushuiview"));
    LedgerQueryRules::Query q;
    q.from = QStringLiteral("2024-03-06 00:00:00");
    q.to = QStringLiteral("2024-03-06 23:59:59");
    const auto out = LedgerQueryRules(Db()).Run(q);
    QVERIFY(!out.done);
    QCOMPARE(out.Message().text, QStringLiteral("获取流水失败"));
    QCOMPARE(out.Message().title, QStringLiteral("提示"));
}

// The count passed in includes the total row, so 1 means a total with nothing above it and is
// refused like an empty grid.
void TestMoneyQueries::printingNeedsARowBesidesTheTotal()
{
    for (int rows : {0, 1}) {
        const Notice n = LedgerQueryRules::CheckPrint(rows);
        QCOMPARE(n.text, QStringLiteral("没有可打印数据"));
        QCOMPARE(n.title, QStringLiteral("出错了"));
    }
    QVERIFY(LedgerQueryRules::CheckPrint(2).Empty());
}

// --- the sales bill -----------------------------------------------------------

void TestMoneyQueries::salesByMemberAndTitle_data()
{
    // sales: 1 张三/围城, 2 张三丰/押金的故事, 3 non-member/围城 (returned)
    QTest::addColumn<int>("picked");     // 0: nobody picked
    // Null and empty differ here: null skips the Typed() call, while an empty text calls it and
    // clears the member.
    QTest::addColumn<QString>("typed");  // then "查询" with this in the picker (null: not pressed)
    QTest::addColumn<QString>("book");
    QTest::addColumn<bool>("hideReturned");
    QTest::addColumn<QList<int>>("sales");
    const QString none;
    QTest::newRow("everything") << 0 << none << none << false << QList<int>{1, 2, 3};
    QTest::newRow("returned hidden") << 0 << none << none << true << QList<int>{1, 2};
    // by id: 张三丰's name contains 张三
    QTest::newRow("张三 picked") << 1 << none << none << false << QList<int>{1};
    // The text equals the picked name, so the pick by id is kept and sale 2 stays out. The same
    // text without a pick, in the next row, searches by name and finds both members.
    QTest::newRow("查询 on the picked name") << 1 << QStringLiteral("张三") << none << false << QList<int>{1};
    QTest::newRow("typed name") << 0 << QStringLiteral("张三") << none << false << QList<int>{1, 2};
    // Other text drops the pick. "zsf" is the mem_srm value of member 2.
    QTest::newRow("typed over a pick") << 1 << QStringLiteral("zsf") << none << false << QList<int>{2};
    QTest::newRow("picker emptied") << 1 << QStringLiteral("") << none << false << QList<int>{1, 2, 3};
    // "wc" is the pym value of 围城, so a book is found by that as well as by its title.
    QTest::newRow("title") << 0 << QStringLiteral("") << QStringLiteral("wc") << false << QList<int>{1, 3};
    // The quote has to reach the database as data: the query succeeds and finds nobody, instead of
    // breaking the statement.
    QTest::newRow("a quote is a value") << 0 << QStringLiteral("'") << none << false << QList<int>{};
}

void TestMoneyQueries::salesByMemberAndTitle()
{
    QFETCH(int, picked);
    QFETCH(QString, typed);
    QFETCH(QString, book);
    QFETCH(bool, hideReturned);
    QFETCH(QList<int>, sales);
    // The order fixes the sale numbers 1, 2 and 3 used in the data rows.
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-10 09:00:00"));
    Sell(m_story, 2, 10, QStringLiteral("2024-03-10 09:00:00"));
    Sell(m_wc, -1, 10, QStringLiteral("2024-03-10 09:00:00"));
    // Returned with a zero refund, because only the returned state of sale 3 matters for the
    // filter.
    QVERIFY(SaleQueryRules(Db()).Return(Sale(3), Money(), QString(), 1, Clock::Now()).done);

    SaleQueryRules::Filter f;
    // The pick comes before the typed text because Typed() compares against the name already
    // picked.
    if (picked)
        SaleQueryRules::Pick(f, picked, picked == 1 ? QStringLiteral("张三") : QStringLiteral("张三丰"));
    if (!typed.isNull())
        SaleQueryRules::Typed(f, typed);
    f.bookText = book;
    f.hideReturned = hideReturned;
    const auto out = SaleQueryRules(Db()).Run(f);
    QVERIFY(out.done);
    QCOMPARE(Ids(out.record), sales);
}

void TestMoneyQueries::saleRowsShowWalkInsAndMissingCodes()
{
    // With the card number emptied, the row falls back to the member id padded to eight digits,
    // 00000002. The book without a barcode is shown by its padded id in the same way.
    Exec(QStringLiteral("update member set mem_cId='' where mem_id=2"));
    Sell(m_story, 2, 12, QStringLiteral("2024-03-10 09:00:00"));
    Sell(m_wc, -1, 10, QStringLiteral("2024-03-10 09:05:00"));
    const QString admin = Q(QStringLiteral("select NAME from users where USR_ID=1"));
    QCOMPARE(SaleQueryRules::GridRow(Sale(1)),
             (QStringList{"00000002", "张三丰", QStringLiteral("%1").arg(m_story, 8, 10, QLatin1Char('0')),
                          "押金的故事", "12.00", "2024-03-10 09:00:00", admin, "0.00", QString(), QString()}));
    // For a walk-in there is no member id to fall back on, so the card cell stays empty.
    QCOMPARE(SaleQueryRules::GridRow(Sale(2)).mid(0, 4), (QStringList{QString(), "<非会员>", "B1", "围城"}));
    QCOMPARE(SaleQueryRules::GridRow(Sale(2)).size(), SaleQueryRules::Columns().size());
}

void TestMoneyQueries::pageRangesAreCutToTheMinute_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Seven days back from 11 March, with the seconds of 10:20:30 dropped at both ends.
    QTest::newRow("week") << int(TimeRange::Choice::Week) << "2024-03-04 10:20" << "2024-03-11 10:20";
    // Three months are counted as 90 days: 19 left in December, 31 in January, 29 in February of a
    // leap year and 11 in March. Calendar months would give 11 December.
    QTest::newRow("three months") << int(TimeRange::Choice::ThreeMonths) << "2023-12-12 10:20" << "2024-03-11 10:20";
    // Picked dates cover whole days, from 00:00 of the first to 23:59 of the last.
    QTest::newRow("free") << int(TimeRange::Choice::Free) << "2024-03-01 00:00" << "2024-03-02 23:59";
    // Empty limits mean that the sales are not restricted by time.
    QTest::newRow("none") << int(TimeRange::Choice::None) << QString() << QString();
}

void TestMoneyQueries::pageRangesAreCutToTheMinute()
{
    QFETCH(int, choice);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const auto c = TimeRange::Choice(choice);
    // A free range is built from two dates, the others from the current time, so they need
    // different calls.
    const TimeRange::Range chosen = c == TimeRange::Choice::Free
                                        ? TimeRange::Free(QDate(2024, 3, 1), QDate(2024, 3, 2))
                                        : TimeRange::Recent(c, Clock::Now());
    const TimeRange::Range kept = SaleQueryRules::PageRange(chosen, Clock::Now());
    QCOMPARE(kept.from, from);
    QCOMPARE(kept.to, to);
    // PageRange() cuts only the two limits; the text for the button passes through unchanged.
    QCOMPARE(kept.buttonText, chosen.buttonText);
}

void TestMoneyQueries::aSaleOfThisMinuteIsListedUnderTheLastWeek()
{
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-04 10:19:59"));  // just before the week
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-04 10:20:00"));
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-11 10:20:45"));  // this minute, after "now" was read
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-11 10:21:00"));  // the next minute
    // The range becomes 2024-03-04 10:20 to 2024-03-11 10:20.
    const TimeRange::Range week =
        SaleQueryRules::PageRange(TimeRange::Recent(TimeRange::Choice::Week, Clock::Now()), Clock::Now());
    SaleQueryRules::Filter f;
    f.from = week.from;
    f.to = week.to;
    const auto out = SaleQueryRules(Db()).Run(f);
    QVERIFY(out.done);
    // The lower limit starts at 10:20:00, which drops 10:19:59. The upper limit covers its whole
    // minute, so 10:20:45 is listed and 10:21:00 is not.
    QCOMPARE(Ids(out.record), (QList<int>{2, 3}));
}

void TestMoneyQueries::saleReturn_data()
{
    QTest::addColumn<int>("sale");  // 1 张三 围城 10.00, 2 a walk-in's 围城 10.00
    QTest::addColumn<QString>("refund");
    QTest::addColumn<QString>("refusal");
    // Empty where no ledger row may be written. Whole amounts appear as 10.0 because the column
    // holds a real number and SQLite prints it with a decimal.
    QTest::addColumn<QString>("ledger");  // mem_id|action|xianjin|memo
    QTest::newRow("part of the price") << 1 << "3.50" << QString() << "1|3|3.5|退货 围城 图书";
    QTest::newRow("the whole price") << 1 << "10" << QString() << "1|3|10.0|退货 围城 图书";
    // A refund of 0 is a valid return: the book goes back and the sale is marked, with no money
    // booked.
    QTest::newRow("nothing back") << 1 << "0" << QString() << QString();
    QTest::newRow("a walk-in's") << 2 << "5" << QString() << "-1|3|5.0|退货 围城 图书";
    // One cent beyond each limit. The limits themselves, 0 and the full price of 10, are accepted
    // by the rows above.
    QTest::newRow("above the price") << 1 << "10.01" << "退回金额应在0到售出价格之间" << QString();
    QTest::newRow("below 0") << 1 << "-0.01" << "退回金额应在0到售出价格之间" << QString();
}

void TestMoneyQueries::saleReturn()
{
    QFETCH(int, sale);
    QFETCH(QString, refund);
    QFETCH(QString, refusal);
    QFETCH(QString, ledger);
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-10 09:00:00"));
    Sell(m_wc, -1, 10, QStringLiteral("2024-03-10 09:00:00"));
    // Both sales count as sold before the return, which gives the later value of 1 or 2 its
    // meaning.
    QCOMPARE(Q(QStringLiteral("select book_iscs from bookinfo where book_id=?"), {m_wc}), QStringLiteral("2"));

    const auto out = SaleQueryRules(Db()).Return(Sale(sale), Money::FromText(refund), QStringLiteral("破损"), 1,
                                                 Clock::Now());
    QCOMPARE(out.done, refusal.isEmpty());
    QCOMPARE(out.Message().text, refusal);
    // The return's date and memo can be null, and joining a null with || would make the whole text
    // null, hence the ifnull calls.
    const QString stored = Q(QStringLiteral("select bs_zht||'|'||bs_tprice||'|'||ifnull(bs_tdate,'')||'|'||bs_toper||'|'||"
                                            "ifnull(bs_memo,'') from booksale where bs_id=?"),
                             {sale});
    const QString copies = Q(QStringLiteral("select book_iscs from bookinfo where book_id=?"), {m_wc});
    // group_concat joins all ledger rows, so an unexpected second row would show in the text. With
    // no rows it gives null, which compares equal to the empty expectation.
    const QString booked = Q(QStringLiteral("select group_concat(mem_id||'|'||action||'|'||xianjin||'|'||memo) from liushui"));
    if (!refusal.isEmpty()) {
        QCOMPARE(out.Message().title, QStringLiteral("提示"));
        // A refusal must leave all four places untouched: the sale, the sold count, the ledger and
        // the action log.
        QCOMPARE(stored, QStringLiteral("0|0.0||0|"));
        QCOMPARE(copies, QStringLiteral("2"));
        QCOMPARE(booked, QString());
        QVERIFY(LoggedActions().isEmpty());
        return;
    }
    const QList<AuditEntry> logged = LoggedActions();
    // Logged once for each accepted return, also when the refund is 0 and the ledger stays empty.
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].action, QStringLiteral("销售退货"));
    QCOMPARE(logged[0].table, QStringLiteral("BookSale"));
    QCOMPARE(logged[0].record, QString::number(sale));
    QCOMPARE(logged[0].operName, QStringLiteral("admin"));
    QCOMPARE(logged[0].changes, (QList<AuditChange>{{QStringLiteral("状态"), QStringLiteral("已售"), QStringLiteral("已退")},
                                                    {QStringLiteral("退款"), QString(), Money::FromText(refund).Text()},
                                                    {QStringLiteral("退货原因"), QString(), QStringLiteral("破损")}}));
    // One decimal matches how SQLite prints the stored amount, 3.5 or 10.0. The return time is
    // kept to the minute, so 10:20:30 becomes 10:20.
    QCOMPARE(stored, QStringLiteral("1|%1|2024-03-11 10:20|1|破损").arg(Money::FromText(refund).Stored(), 0, 'f', 1));
    QCOMPARE(copies, QStringLiteral("1"));  // one copy back in stock
    QCOMPARE(booked, ledger);                // a refund of 0 books nothing
    // The record handed back already carries the new status, so a caller can update its row
    // without reading again.
    QCOMPARE(out.record.status, 1);
}

void TestMoneyQueries::aSaleIsReturnedOnce()
{
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-10 09:00:00"));
    Sell(m_wc, 1, 10, QStringLiteral("2024-03-10 09:00:00"));
    // Kept as a copy from before the return; its status goes on saying "sold" and serves as the
    // outdated list below.
    const SaleInfo listed = Sale(1);
    // A sold item passes with an empty notice, and a null pointer stands for no row selected.
    QVERIFY(SaleQueryRules::CheckReturn(&listed).Empty());
    QCOMPARE(SaleQueryRules::CheckReturn(nullptr).text, QStringLiteral("请先选中你要退的货（已经购买的图书）"));
    QVERIFY(SaleQueryRules(Db()).Return(listed, Money::FromYuan(4), QString(), 1, Clock::Now()).done);

    // read again, the list says so
    const auto again = SaleQueryRules(Db()).Return(Sale(1), Money::FromYuan(4), QString(), 1, Clock::Now());
    // The fresh reading carries the returned status, so the rule refuses it.
    QVERIFY(!again.done);
    QCOMPARE(again.Message().text, QStringLiteral("已经退货的图书不能再次退货"));
    QCOMPARE(again.Message().title, QStringLiteral("提示"));
    // a list read before the return (another counter): the store refuses it
    const auto stale = SaleQueryRules(Db()).Return(listed, Money::FromYuan(4), QString(), 1, Clock::Now());
    QVERIFY(!stale.done);
    // The outdated copy passes the status rule, and the different title shows that the refusal
    // came from the later step.
    QCOMPARE(stale.Message().title, QStringLiteral("退书失败"));
    // Two sold less one returned. A second return getting through would make this 0 and the ledger
    // below 2 rows with 8.0.
    QCOMPARE(Q(QStringLiteral("select book_iscs from bookinfo where book_id=?"), {m_wc}), QStringLiteral("1"));
    QCOMPARE(Q(QStringLiteral("select count(*)||'|'||sum(xianjin) from liushui")), QStringLiteral("1|4.0"));
    QCOMPARE(LoggedActions().size(), 1);  // the refused returns wrote nothing
}

// No widgets are used here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestMoneyQueries)
#include "tst_moneyqueries.moc"
