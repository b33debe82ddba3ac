/*
 * Checks which loans the returning counter lists and which of them it lets into a cart, without
 * any window. The tests write members, books and loans to a temporary database, read the open
 * loans back through Load, and hand those records to Add or AddAll together with a CartState. They
 * then compare the outcome's done flag and notices with what the carts really hold. Each test
 * starts with its own database and its own carts, so the order of the tests doesn't matter.
 */
#include "TestSupport.h"

#include "catalogue/BookStore.h"
#include "circulation/CartState.h"
#include "circulation/LoanStore.h"
#include "circulation/ReturnPageRules.h"

#include <QTest>

// The returning counter's rules over a small file: three members on a type
// with one renewal (张三, 李四) or none (王五), and their open loans.
class TestReturnRules : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { m_folder.reset(); }

    void listsOpenLoansWithoutTheCartsReturns();
    void renewAllAddsWhatTheLimitAllows();
    void aTypeWithoutRenewalsRenewsNothing();
    void aLoanGoesIntoOneCartOnce_data();
    void aLoanGoesIntoOneCartOnce();
    void anotherMembersLoanGoesIntoHisCart();
    void allAtOnceNeedsOneMembersLoans_data();
    void allAtOnceNeedsOneMembersLoans();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    // Returns the id the store gave the new book, so that the tests need not rely on fixed
    // numbers.
    int Book(const QString& barcode)
    {
        BookRecord b;
        b.name = QStringLiteral("书") + barcode;
        b.tiaoma = barcode;
        b.num = 5;
        // QVERIFY expands to a plain return on failure, which doesn't compile in a function
        // returning int, hence the lambda. The failure is recorded, but the helper goes on and
        // returns whatever id the record has.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        return b.id;
    }
    // Every loan falls due on 2024-03-06. A non-zero `renewed` is written straight into the row,
    // which puts a loan at its limit without going through a renewal first.
    int Lend(int member, int book, int renewed = 0)
    {
        LoanInfo loan;
        loan.memberId = member;
        loan.bookId = book;
        loan.borrowTime = QStringLiteral("2024-03-01 10:00:00");
        loan.dueDate = QStringLiteral("2024-03-06");
        loan.lendOperId = 1;
        [&] { QVERIFY(LoanStore(Db()).AddLoan(loan)); }();
        if (renewed)
            [&] {
                QCOMPARE(Db().Execute(QStringLiteral("update bookbrow set bookbor_ixjcs=? where bookbor_lsh=?"),
                                      {renewed, loan.id}),
                         0);
            }();
        return loan.id;
    }
    // An empty barcode or a member of 0 leaves that condition out. The carts are passed along
    // because the current cart's returns are taken out of the list.
    QList<LoanInfo> Listed(const QString& barcode, int member, CartState& carts)
    {
        return ReturnPageRules(Db()).Load(barcode, member, carts).record;
    }
    // Keeps the order of the list, so the comparisons also pin down the order in which Load
    // returns the loans.
    static QList<int> Ids(const QList<LoanInfo>& loans)
    {
        QList<int> ids;
        for (const LoanInfo& l : loans)
            ids << l.id;
        return ids;
    }
    // Gives kind and loan number as one word, such as 续借1 for a renewal of loan 1. No cart and an
    // empty cart both give an empty list, so a test that must tell them apart has to look at
    // Current() itself.
    static QStringList Entries(const MemberCart* cart)
    {
        QStringList out;
        if (cart)
            for (const CartEntry& e : cart->entries)
                out << CartEntry::KindName(e.kind) + QString::number(e.loan.id);
        return out;
    }

    std::unique_ptr<TestDataFolder> m_folder;
};

void TestReturnRules::init()
{
    m_folder = std::make_unique<TestDataFolder>();
    // The last value of each type is its number of renewals: 1 for 普通 and 0 for 不续. Members 1 and
    // 2 are on the first type, member 3 on the second.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_cssj,mem_type_xjcs) values(1,'普通',5,1),(2,'不续',5,0);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj) values"
                 "(1,'A','张三',1,0,'2030-01-01'),(2,'B','李四',1,0,'2030-01-01'),(3,'C','王五',2,0,'2030-01-01');")),
             0);
}

void TestReturnRules::listsOpenLoansWithoutTheCartsReturns()
{
    const int shared = Book(QStringLiteral("T1"));
    const int a = Lend(1, shared), b = Lend(2, shared), c = Lend(3, shared);
    const int own = Lend(1, Book(QStringLiteral("T2")));
    // Closing the third holder's loan by hand shows that the barcode search below skips returned
    // loans: it finds a and b, but not c.
    QCOMPARE(Db().Execute(QStringLiteral("update bookbrow set bookbor_bookstau=1 where bookbor_lsh=?"), {c}), 0);
    CartState carts;
    ReturnPageRules rules(Db());
    // nothing to look for: nothing done, nothing said
    const auto idle = rules.Load(QString(), 0, carts);
    QVERIFY(!idle.done);
    QVERIFY(idle.notices.isEmpty());
    // a barcode alone: every holder; a member: his loans
    QCOMPARE(Ids(Listed(QStringLiteral("T1"), 0, carts)), (QList<int>{a, b}));
    QCOMPARE(Ids(Listed(QString(), 1, carts)), (QList<int>{a, own}));
    // a return in the current cart hides its loan; a renewal does not
    QVERIFY(rules.Add(carts, Listed(QString(), 1, carts).first(), ReturnPageRules::kReturn).done);
    QCOMPARE(Ids(Listed(QString(), 1, carts)), QList<int>{own});
    carts.RemoveEntry(0);
    QVERIFY(rules.Add(carts, Listed(QString(), 1, carts).first(), ReturnPageRules::kRenew).done);
    QCOMPARE(Ids(Listed(QString(), 1, carts)), (QList<int>{a, own}));
}

void TestReturnRules::renewAllAddsWhatTheLimitAllows()
{
    const int fresh = Lend(1, Book(QStringLiteral("T1")));
    const int renewedOnce = Lend(1, Book(QStringLiteral("T2")), 1);
    CartState carts;
    ReturnPageRules rules(Db());
    // With a limit of 1, the loan renewed 0 times goes in and the one renewed once stays out. The
    // outcome's record names the loans added, while the notice reports the one left behind, so a
    // partial success gives both.
    const auto out = rules.AddAll(carts, Listed(QString(), 1, carts), 1, ReturnPageRules::kRenew);
    QCOMPARE(out.record, QList<int>{fresh});
    QCOMPARE(out.notices.size(), 1);
    QCOMPARE(out.notices[0].text, QStringLiteral("续借次数越限"));
    QCOMPARE(Entries(carts.Current()), QStringList{QStringLiteral("续借%1").arg(fresh)});
    // the one at its limit, on its own
    const LoanInfo atLimit = Listed(QString(), 1, carts).last();
    QCOMPARE(atLimit.id, renewedOnce);
    QCOMPARE(rules.Add(carts, atLimit, ReturnPageRules::kRenew).Message().text, QStringLiteral("续借次数越限"));
}

void TestReturnRules::aTypeWithoutRenewalsRenewsNothing()
{
    Lend(3, Book(QStringLiteral("T1")));
    Lend(3, Book(QStringLiteral("T2")));
    CartState carts;
    ReturnPageRules rules(Db());
    const QList<LoanInfo> loans = Listed(QString(), 3, carts);
    const auto all = rules.AddAll(carts, loans, 3, ReturnPageRules::kRenew);
    QVERIFY(!all.done);
    // Two loans are refused for the same reason, but the clerk gets a single message.
    QCOMPARE(all.notices.size(), 1);
    QCOMPARE(all.notices[0].text, QStringLiteral("续借次数越限"));
    QCOMPARE(rules.Add(carts, loans.first(), ReturnPageRules::kRenew).Message().text, QStringLiteral("续借次数越限"));
    QVERIFY(Entries(carts.Current()).isEmpty());
    // returning is always allowed
    QVERIFY(rules.AddAll(carts, loans, 3, ReturnPageRules::kReturn).done);
    QCOMPARE(Entries(carts.Current()).size(), 2);
}

void TestReturnRules::aLoanGoesIntoOneCartOnce_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("switchBetween");
    const int ret = ReturnPageRules::kReturn, renew = ReturnPageRules::kRenew;
    // listed again after "刷新", a renewal would move the due date once and count twice
    QTest::newRow("renewed twice") << renew << renew << false;
    QTest::newRow("renewed, then returned") << renew << ret << false;
    // a return waiting in one cart would be charged again in the next
    QTest::newRow("returned, another member served, returned again") << ret << ret << true;
}

void TestReturnRules::aLoanGoesIntoOneCartOnce()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, switchBetween);
    Lend(1, Book(QStringLiteral("T1")));
    CartState carts;
    ReturnPageRules rules(Db());
    // The record is read once and used for both attempts. Reading it again would not work for a
    // return, because the list leaves out loans whose return is in the current cart.
    const LoanInfo loan = Listed(QString(), 1, carts).first();
    QVERIFY(rules.Add(carts, loan, ReturnPageRules::Mode(first)).done);
    if (switchBetween) {
        MemberCart li;
        li.member.id = 2;
        // Moves the first member's cart to the waiting ones, so the second attempt can be refused
        // only if those are searched too.
        carts.SwitchTo(&li);
    }
    const Outcome<> again = rules.Add(carts, loan, ReturnPageRules::Mode(second));
    QVERIFY(!again.done);
    QCOMPARE(again.Message().text, QStringLiteral("图书已经加入当前会员的小推车，不能重复添加"));
    QCOMPARE(again.Message().title, QStringLiteral("提醒"));
    // Counts the entries of the current cart, if there is one, and of the waiting carts. A total
    // of 1 shows that the refused attempt added nothing anywhere, whichever cart is in front by
    // then.
    int held = 0;
    for (const MemberCart* cart : {static_cast<const MemberCart*>(carts.Current())})
        held += cart ? int(cart->entries.size()) : 0;
    for (const MemberCart& cart : carts.Waiting())
        held += int(cart.entries.size());
    QCOMPARE(held, 1);
}

void TestReturnRules::anotherMembersLoanGoesIntoHisCart()
{
    const int hers = Lend(1, Book(QStringLiteral("T1")));
    CartState carts;
    MemberCart li;
    li.member.id = 2;
    li.member.name = QStringLiteral("李四");
    carts.SwitchTo(&li);  // served on another page
    ReturnPageRules rules(Db());
    // The search is by barcode with no member given, so the loan itself has to say whose cart it
    // belongs to. Add brings that member's cart to the front, and 李四's cart waits, still empty.
    QVERIFY(rules.Add(carts, Listed(QStringLiteral("T1"), 0, carts).first(), ReturnPageRules::kReturn).done);
    QCOMPARE(carts.Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(carts.Current()->type.renewals, 1);  // read from the file
    QCOMPARE(Entries(carts.Current()), QStringList{QStringLiteral("还书%1").arg(hers)});
    QCOMPARE(carts.Waiting().size(), 1);
    QVERIFY(carts.Waiting().first().entries.isEmpty());
}

void TestReturnRules::allAtOnceNeedsOneMembersLoans_data()
{
    QTest::addColumn<int>("served");
    QTest::addColumn<int>("mode");
    // In each row the list holds loans of members 1 and 2. Serving one of them doesn't help: the
    // list is refused as a whole, not cut down to the loans of the member served.
    QTest::newRow("nobody served, return all") << 0 << int(ReturnPageRules::kReturn);
    QTest::newRow("one of the holders served, return all") << 1 << int(ReturnPageRules::kReturn);
    QTest::newRow("one of the holders served, renew all") << 1 << int(ReturnPageRules::kRenew);
}

void TestReturnRules::allAtOnceNeedsOneMembersLoans()
{
    QFETCH(int, served);
    QFETCH(int, mode);
    const int shared = Book(QStringLiteral("T1"));
    Lend(1, shared);
    Lend(2, shared);
    CartState carts;
    ReturnPageRules rules(Db());
    const auto out = rules.AddAll(carts, Listed(QStringLiteral("T1"), 0, carts), served, ReturnPageRules::Mode(mode));
    QVERIFY(!out.done);
    QCOMPARE(out.Message().text, QStringLiteral("请选择会员"));
    QCOMPARE(out.Message().title, QStringLiteral("必须先选择会员"));
    // No cart was opened, so the refusal comes before the first loan is added and not halfway
    // through.
    QVERIFY(!carts.Current());
}

// Nothing here creates a widget, so a main without a GUI application is enough and the test needs
// no display.
QTEST_GUILESS_MAIN(TestReturnRules)
#include "tst_returnrules.moc"
