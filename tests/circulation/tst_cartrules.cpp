#include "circulation/CartRules.h"

#include <QTest>

namespace {

QDateTime At(int day, int hour)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, 0));
}

MemTypeInfo Type(float loanFee, float overdueFee)
{
    MemTypeInfo t;
    t.loanFee = loanFee;
    t.overdueFee = overdueFee;
    return t;
}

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
    QTest::addColumn<QString>("fee");
    // borrowed 1 March 10:00, due 6 March (from 23:00); 0.10 a day, 0.50 a day overdue
    QTest::newRow("held 6 days, overdue 1") << At(8, 9) << "1.10";
    QTest::newRow("within 24 hours") << At(2, 9) << "0.00";
    QTest::newRow("on the due day") << At(6, 22) << "0.50";
    QTest::newRow("an hour past due") << At(7, 0) << "0.50";
}

void TestCartRules::returnFee()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, fee);
    const MemTypeInfo type = Type(0.10f, 0.50f);
    const LoanInfo loan = Loan(QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("2024-03-06"));
    QCOMPARE(QString::number(CartRules::ReturnFee(loan, &type, now), 'f', 2), fee);
    QCOMPARE(CartRules::ReturnFee(loan, nullptr, now), 0.0f);
}

void TestCartRules::listedRows()
{
    const MemTypeInfo type = Type(0.10f, 0.50f);
    BookRecord book;
    book.id = 7;
    book.name = QStringLiteral("围城");
    book.dingjia = 36.5;
    CartEntry borrow = CartEntry::Borrow(book);
    QCOMPARE(CartRules::ListEntry(borrow, &type, At(8, 9)),
             (QStringList{QStringLiteral("00000007"), QStringLiteral("围城"), QStringLiteral("借书"), QStringLiteral("0")}));

    CartEntry giveBack = CartEntry::Return(Loan(QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("2024-03-06")));
    giveBack.loan.barcode = QStringLiteral("B-12");
    QCOMPARE(CartRules::ListEntry(giveBack, &type, At(8, 9)),
             (QStringList{QStringLiteral("B-12"), QStringLiteral("边城"), QStringLiteral("还书"), QStringLiteral("1.10")}));
    QCOMPARE(QString::number(giveBack.Amount(), 'f', 2), QStringLiteral("1.10"));  // stored for the settlement

    CartEntry renew = CartEntry::Renew(giveBack.loan);
    QCOMPARE(CartRules::ListEntry(renew, &type, At(8, 9)).value(3), QStringLiteral("0"));

    // a purchase without a charge costs the price
    CartEntry buy = CartEntry::Buy(book, 1, 0);
    QCOMPARE(CartRules::ListEntry(buy, &type, At(8, 9)).value(3), QStringLiteral("36.50"));
    QCOMPARE(buy.charge, 36.5f);

    MemRenewal renewal;
    renewal.amount = 30;
    CartEntry extend = CartEntry::Extend(renewal);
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
    cart.member.id = -1;
    QCOMPARE(CartRules::CardNoShown(cart), QStringLiteral("非会员"));
}

void TestCartRules::questions()
{
    BookRecord book;
    book.name = QStringLiteral("围城");
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Borrow(book)).text, QStringLiteral("是否真的放弃借阅《围城》这本书？"));
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Return(Loan({}, {}))).text, QStringLiteral("是否真的暂不归还《边城》这本书？"));
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Renew(Loan({}, {}))).text, QStringLiteral("是否真的放弃续借《边城》这本书？"));
    QCOMPARE(CartRules::RemoveQuestion(CartEntry::Buy(book, 1, 1)).text, QStringLiteral("是否真的放弃购买《围城》这本书？"));
    QCOMPARE(CartRules::CheckRemove(false).text, QStringLiteral("请选中你要移除的图书"));
    QVERIFY(CartRules::CheckRemove(true).Empty());
}

void TestCartRules::billTotals()
{
    MemberCart cart;
    BookRecord book;
    cart.entries << CartEntry::Borrow(book) << CartEntry::Buy(book, 1, 10.30f) << CartEntry::Buy(book, 1, 2.50f);
    const double t = CartRules::Total(cart);
    QCOMPARE(QString::number(t, 'f', 2), QStringLiteral("12.80"));
    QCOMPARE(CartRules::Payable(t), 12.0);
    QCOMPARE(QString::number(t - CartRules::Payable(t), 'f', 2), QStringLiteral("0.80"));

    // single-precision amounts that add up to whole yuan are not cut below it
    MemberCart tenSeventy;
    for (int i = 0; i < 10; ++i)
        tenSeventy.entries << CartEntry::Buy(book, 1, 0.70f);
    QCOMPARE(CartRules::Payable(CartRules::Total(tenSeventy)), 7.0);
}

QTEST_GUILESS_MAIN(TestCartRules)
#include "tst_cartrules.moc"
