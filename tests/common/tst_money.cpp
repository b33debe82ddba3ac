/*
 * Table-driven checks of money and rate arithmetic, where text, stored doubles and whole cents go
 * in and exact cents or printed text must come out. A method ending in _data fills named columns,
 * and Qt Test runs the slot of the same name once for each row, so a column's name and type must
 * match the QFETCH that reads it. The rows pin one rounding rule throughout: half a cent goes away
 * from zero, judged on the decimal number and not on its binary neighbour. The test without a
 * table covers sums, cuts to whole yuan and comparisons.
 */
#include "common/Money.h"

#include <QTest>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void fromText_data();
    void fromText();
    void fromStoredRoundsTheDecimalValue_data();
    void fromStoredRoundsTheDecimalValue();
    void text_data();
    void text();
    void sumsStayExact();
    void timesRateRoundsOnce_data();
    void timesRateRoundsOnce();
    void rateText_data();
    void rateText();
};

void TestMoney::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("two decimals") << "12.34" << qint64(1234);
    QTest::newRow("whole") << "20" << qint64(2000);
    QTest::newRow("one decimal") << "0.5" << qint64(50);
    QTest::newRow("half up") << "12.345" << qint64(1235);
    QTest::newRow("below half") << "12.3449" << qint64(1234);
    // The double nearest to 2.675 lies slightly below it, so rounding that double's exact value
    // would give 267; the text has to be rounded as decimal digits.
    QTest::newRow("binary trap 2.675") << "2.675" << qint64(268);
    QTest::newRow("negative half away from zero") << "-0.005" << qint64(-1);
    QTest::newRow("negative") << "-3.2" << qint64(-320);
    QTest::newRow("leading blanks and plus") << "  +1.10" << qint64(110);
    // Reading stops at the first character that cannot belong to the number, so a currency sign
    // behind the amount does no harm.
    QTest::newRow("trailing text ignored") << "5.5元" << qint64(550);
    QTest::newRow("leading dot") << ".25" << qint64(25);
    QTest::newRow("exponent") << "1.5e2" << qint64(15000);
    // Text without a number, whether empty, letters or a bare sign, reads as zero and is not an
    // error.
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("no number") << "abc" << qint64(0);
    QTest::newRow("minus alone") << "-" << qint64(0);
}

void TestMoney::fromText()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    QCOMPARE(Money::FromText(text).Cents(), cents);
}

void TestMoney::fromStoredRoundsTheDecimalValue_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<qint64>("cents");
    // what a float column read through single precision used to give
    QTest::newRow("0.1f widened") << double(0.1f) << qint64(10);
    // Widening 19.9f gives about 19.8999996, which must still land on 1990 cents.
    QTest::newRow("19.9f widened") << double(19.9f) << qint64(1990);
    // The double for 1.005 is a little less than 1.005, so 101 comes out only if the decimal value
    // is recovered before rounding.
    QTest::newRow("1.005 rounds up") << 1.005 << qint64(101);
    QTest::newRow("ten times 0.7") << 0.7 * 10 << qint64(700);
    QTest::newRow("negative") << -12.345 << qint64(-1235);
    QTest::newRow("zero") << 0.0 << qint64(0);
}

void TestMoney::fromStoredRoundsTheDecimalValue()
{
    QFETCH(double, stored);
    QFETCH(qint64, cents);
    QCOMPARE(Money::FromStored(stored).Cents(), cents);
}

void TestMoney::text_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0.00";
    QTest::newRow("cents") << qint64(5) << "0.05";
    QTest::newRow("yuan") << qint64(1200) << "12.00";
    // The whole part of -5 cents is 0, which carries no sign, so the minus has to be printed
    // separately.
    QTest::newRow("negative below one") << qint64(-5) << "-0.05";
    QTest::newRow("negative") << qint64(-1234) << "-12.34";
}

void TestMoney::text()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    const Money m = Money::FromCents(cents);
    QCOMPARE(m.Text(), text);
    // The double handed to storage must print the same two decimals as the exact cents.
    QCOMPARE(m.Text(), QString::asprintf("%.2f", m.Stored()));
}

void TestMoney::sumsStayExact()
{
    Money total;
    // Ten times 70 cents is exactly 700; a running sum of doubles could end just under 7, and the
    // cut to whole yuan would then lose one.
    for (int i = 0; i < 10; ++i)
        total += Money::FromText(QStringLiteral("0.70"));
    QCOMPARE(total, Money::FromYuan(7));
    QCOMPARE(total.CutToYuan(), Money::FromYuan(7));
    QCOMPARE(Money::FromText(QStringLiteral("6.99")).CutToYuan(), Money::FromYuan(6));
    // Cutting goes toward zero: -6.99 gives -6, not -7.
    QCOMPARE(Money::FromText(QStringLiteral("-6.99")).WholeYuan(), qint64(-6));
    QCOMPARE(Money::FromText(QStringLiteral("3.30")).Times(3), Money::FromText(QStringLiteral("9.90")));
    QCOMPARE(Money::FromYuan(5) - Money::FromText(QStringLiteral("5.01")), Money::FromCents(-1));
    QVERIFY(Money::FromCents(1) > Money());
}

void TestMoney::timesRateRoundsOnce_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<qint64>("cents");
    // 0.015 a day: 0.045 for three days is 5 cents, not 3 × 2 cents
    QTest::newRow("three days at 0.015") << qint64(3) << "0.015" << qint64(5);
    QTest::newRow("one day at 0.015") << qint64(1) << "0.015" << qint64(2);
    QTest::newRow("ten days at 0.015") << qint64(10) << "0.015" << qint64(15);
    QTest::newRow("no days") << qint64(0) << "0.5" << qint64(0);
    // 7 × 0.123456 is 0.864192, so 86 cents.
    QTest::newRow("six decimals") << qint64(7) << "0.123456" << qint64(86);
}

void TestMoney::timesRateRoundsOnce()
{
    QFETCH(qint64, days);
    QFETCH(QString, rate);
    QFETCH(qint64, cents);
    // The same number serves first as a count of days and then as a price in yuan; both products
    // must agree.
    QCOMPARE(Rate::FromText(rate).Times(days).Cents(), cents);
    // a price times a discount factor, the same single rounding
    QCOMPARE(Money::FromYuan(days).Times(Rate::FromText(rate)).Cents(), cents);
    QCOMPARE(Money::FromText(QStringLiteral("19.99")).Times(Rate::FromText(QStringLiteral("0.85"))).Cents(),
             qint64(1699));  // 16.9915
}

void TestMoney::rateText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("twoDecimals");
    QTest::newRow("small daily fee") << "0.015" << "0.015" << "0.02";
    QTest::newRow("whole") << "2" << "2" << "2.00";
    QTest::newRow("tenth") << "0.1" << "0.1" << "0.10";
    // Half of the sixth decimal place rounds up to 0.000001, while two decimals show nothing of
    // it.
    QTest::newRow("beyond six places rounds") << "0.0000005" << "0.000001" << "0.00";
    QTest::newRow("negative") << "-0.25" << "-0.25" << "-0.25";
}

void TestMoney::rateText()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, twoDecimals);
    const Rate r = Rate::FromText(typed);
    QCOMPARE(r.Text(), shown);
    QCOMPARE(r.Text(2), twoDecimals);
    // A rate saved as a double and read back must compare equal to the one that was typed.
    QCOMPARE(Rate::FromStored(r.Stored()), r);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
