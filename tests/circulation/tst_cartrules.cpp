/*
 * Checks what the cart window shows for each kind of entry and how the amounts become a bill. Fees
 * are worked out from a loan, the member's type and a given time, so the tests pass fixed moments
 * and never depend on the clock. Listing a return also writes its fee into the entry, and totals
 * are summed from such entry amounts, so a return has to be listed before its fee can count. Money
 * and rates are built from text or cents and compared exactly.
 */
#include "circulation/CartRules.h"

#include <QTest>

namespace {

// Gives a full hour in March 2024, the month of the loan used in the fee tests.
QDateTime At(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

MemTypeInfo Type(const char* loanFee, const char* overdueFee)
{
    MemTypeInfo t;
    t.loanFee = Rate::FromText(QString::fromLatin1(loanFee));
    t.overdueFee = Rate::FromText(QString::fromLatin1(overdueFee));
    return t;
}

// Builds a loan with a fixed book and title. questions() passes empty dates, since the texts there
// need the title alone.
LoanInfo Loan(const QString& borrowed, const QString& due)
{
    LoanInfo l;
    l.bookId = 12;
    l.title = QStringLiteral("边城");
    l.borrowTime = borrowed;
    l.dueDate = due;
    return l;
}

} // namespace

// What the cart window lists and what the bill comes to.
class TestCartRules : public QObject {
    Q_OBJECT
private slots:
    void returnFee_data();
    void returnFee();
    void listedRows();
    void captions();
    void questions();
    void billTotals();
};

void TestCartRules::returnFee_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("loanFee");
    QTest::addColumn<QString>("overdueFee");
    QTest::addColumn<QString>("fee");
    // borrowed 1 March 10:00, due 6 March (from 23:00); 0.10 a day, 0.50 a day overdue
    QTest::newRow("held 6 days, overdue 1") << At(8, 9) << "0.10" << "0.50" << "1.10";
    // Only full spans of 24 hours are charged. From 1 March 10:00 to 2 March 9:00 is 23 hours, so
    // no day counts.
    QTest::newRow("within 24 hours") << At(2, 9) << "0.10" << "0.50" << "0.00";
    // 5 days and 12 hours have passed, which makes 5 × 0.10 = 0.50, and the due moment at 23:00 is
    // still an hour away.
    QTest::newRow("on the due day") << At(6, 22) << "0.10" << "0.50" << "0.50";
    // The loan is overdue by one hour, but overdue time also counts in full days, so the 0.50 is
    // still the plain fee for 5 days.
    QTest::newRow("an hour past due") << At(7, 0) << "0.10" << "0.50" << "0.50";
    // rates below a cent: the exact sum 0.075 + 0.005 is rounded once (0.08,
    // where rounding each product would give 0.09)
    QTest::newRow("sum of products rounded once") << At(8, 9) << "0.0125" << "0.005" << "0.08";
    // 3 days at 0.015 make 0.045, and the half cent is rounded up to 0.05.
    QTest::newRow("0.015 a day, three days") << At(4, 11) << "0.015" << "0" << "0.05";
}

void TestCartRules::returnFee()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, loanFee);
    QFETCH(QString, overdueFee);
    QFETCH(QString, fee);
    // The pointers from qPrintable live until the end of this statement, which is enough because
    // Type() converts the texts before it returns.
    const MemTypeInfo type = Type(qPrintable(loanFee), qPrintable(overdueFee));
    const LoanInfo loan = Loan(QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("2024-03-06"));
    QCOMPARE(CartRules::ReturnFee(loan, &type, now).Text(), fee);
    // Without a member type there are no rates, so the fee is zero instead of an error.
    QCOMPARE(CartRules::ReturnFee(loan, nullptr, now), Money());
}

void TestCartRules::listedRows()
{
    const MemTypeInfo type = Type("0.10", "0.50");
    BookRecord book;
    book.id = 7;
    book.name = QStringLiteral("围城");
    // This price must not show up in any row below; the purchases use the amount agreed for them.
    book.dingjia = Money::FromText(QStringLiteral("36.5"));
    CartEntry borrow = CartEntry::Borrow(book);
    // A book without a barcode is listed by its id, padded to eight digits. A loan that has a
    // barcode shows that instead, as the return below does.
    QCOMPARE(CartRules::ListEntry(borrow, &type, At(8, 9)),
             (QStringList{QStringLiteral("00000007"), QStringLiteral("围城"), QStringLiteral("借书"), QStringLiteral("0")}));

    CartEntry giveBack = CartEntry::Return(Loan(QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("2024-03-06")));
    giveBack.loan.barcode = QStringLiteral("B-12");
    QCOMPARE(CartRules::ListEntry(giveBack, &type, At(8, 9)),
             (QStringList{QStringLiteral("B-12"), QStringLiteral("边城"), QStringLiteral("还书"), QStringLiteral("1.10")}));
    QCOMPARE(giveBack.Amount().Text(), QStringLiteral("1.10"));  // stored for the settlement

    // The loan comes from the return whose fee of 1.10 was just worked out, yet a renewal is
    // listed at 0.
    CartEntry renew = CartEntry::Renew(giveBack.loan);
    QCOMPARE(CartRules::ListEntry(renew, &type, At(8, 9)).value(3), QStringLiteral("0"));

    // a purchase costs the amount agreed for all its copies; 0 is a gift,
    // not one copy's price
    CartEntry buy = CartEntry::Buy(book, 3, Money::FromCents(9855));
    // 98.55 is the agreed 9855 cents as given; three copies at 36.50 would have come to 109.50.
    QCOMPARE(CartRules::ListEntry(buy, &type, At(8, 9)).value(3), QStringLiteral("98.55"));
    CartEntry gift = CartEntry::Buy(book, 2, Money());
    QCOMPARE(CartRules::ListEntry(gift, &type, At(8, 9)).value(3), QStringLiteral("0.00"));
    QCOMPARE(gift.Amount(), Money());

    MemRenewal renewal;
    renewal.amount = Money::FromYuan(30);
    CartEntry extend = CartEntry::Extend(renewal);
    // An extension of the membership has no row in the list although it carries an amount, so
    // callers must be ready for an empty list.
    QVERIFY(CartRules::ListEntry(extend, &type, At(8, 9)).isEmpty());
}

void TestCartRules::captions()
{
    MemberCart cart;
    cart.member.id = 3;
    cart.member.name = QStringLiteral("张三");
    QCOMPARE(CartRules::Caption(&cart), QStringLiteral("张三 的小推车"));
    QCOMPARE(CartRules::Caption(nullptr), QStringLiteral("空小推车"));
    QCOMPARE(CartRules::CardNoShown(cart), QStringLiteral("00000003"));
    // With id -1 there is no card number to pad, and a fixed word takes its place.
    cart.member.id = -1;
    QCOMPARE(CartRules::CardNoShown(cart), QStringLiteral("非会员"));
}

void TestCartRules::questions()
{
    BookRecord book;
    book.name = QStringLiteral("围城");
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Borrow(book)).text, QStringLiteral("是否真的放弃借阅《围城》这本书？"));
    // Returns and renewals take the title from the loan, borrowings and purchases from the book
    // record, so each kind must be asked with its own source filled in.
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Return(Loan({}, {}))).text, QStringLiteral("是否真的暂不归还《边城》这本书？"));
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Renew(Loan({}, {}))).text, QStringLiteral("是否真的放弃续借《边城》这本书？"));
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Buy(book, 1, Money::FromYuan(1))).text, QStringLiteral("是否真的放弃购买《围城》这本书？"));
    // questions say so: the screen asks them with Yes and No
    QCOMPARE(CartRules::ClearQuestion().kind, Notice::Kind::Question);
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Borrow(book)).kind, Notice::Kind::Question);
    // The argument tells whether a row is selected; an empty notice means the removal may go on.
    QCOMPARE(CartRules::CheckRemove(false).text, QStringLiteral("请选中你要移除的图书"));
    QVERIFY(CartRules::CheckRemove(true).Empty());
}

void TestCartRules::billTotals()
{
    MemberCart cart;
    BookRecord book;
    cart.entries << CartEntry::Borrow(book) << CartEntry::Buy(book, 1, Money::FromText(QStringLiteral("10.30")))
                 << CartEntry::Buy(book, 1, Money::FromText(QStringLiteral("2.50")));
    const Money t = CartRules::Total(cart);
    QCOMPARE(t.Text(), QStringLiteral("12.80"));
    // The payable sum is cut down to whole yuan, not rounded: 0 + 10.30 + 2.50 gives 12.80, of
    // which 12 is due and 0.80 is dropped.
    QCOMPARE(CartRules::Payable(t), Money::FromYuan(12));
    QCOMPARE((t - CartRules::Payable(t)).Text(), QStringLiteral("0.80"));

    // amounts that add up to whole yuan are not cut below it
    MemberCart tenSeventy;
    for (int i = 0; i < 10; ++i)
        tenSeventy.entries << CartEntry::Buy(book, 1, Money::FromText(QStringLiteral("0.70")));
    // Ten times 0.70 in binary floating point ends just below 7 and would be cut to 6, so this
    // holds only while the sum is exact.
    QCOMPARE(CartRules::Payable(CartRules::Total(tenSeventy)), Money::FromYuan(7));
}

QTEST_GUILESS_MAIN(TestCartRules)
#include "tst_cartrules.moc"
