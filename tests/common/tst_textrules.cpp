/*
 * Checks the rules that turn typed text into numbers and dates, the printed form of ids, and the
 * clock that tests can set. The number and date tables feed one row at a time to their slots, and
 * dates are compared through their printed form, so parser and printer are tested together. Bad
 * input is expected to give a default or the nearest allowed value and never an error. The clock
 * test changes state shared with the code under test and therefore has to reset it at its end.
 */
#include "common/Clock.h"
#include "common/TextRules.h"

#include <QTest>
#include <limits>

class TestTextRules : public QObject {
    Q_OBJECT
private slots:
    void numericText_data();
    void numericText();
    void numericTextClampsLongDigitRuns();
    void parseDateText_data();
    void parseDateText();
    void displayIds();
    void clockCanBePinned();
};

void TestTextRules::numericText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("integer") << "42" << qint64(42);
    QTest::newRow("real with zero fraction") << "11.0" << qint64(11);
    QTest::newRow("fraction truncated") << "12.5" << qint64(12);
    QTest::newRow("negative") << "-5" << qint64(-5);
    // The fraction is dropped toward zero, so -7.9 gives -7 and not -8.
    QTest::newRow("negative fraction") << "-7.9" << qint64(-7);
    // One character that does not fit turns the whole text into 0; the digits before it are not
    // kept.
    QTest::newRow("letter inside") << "1a" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("two dots") << "1.2.3" << qint64(0);
    QTest::newRow("minus not first") << "5-" << qint64(0);
    QTest::newRow("blank") << " 5" << qint64(0);
    QTest::newRow("leading dot") << ".5" << qint64(0);
    // This is 2^32 - 1, too large for a signed 32-bit value, so it must come back whole in 64
    // bits.
    QTest::newRow("beyond 32 bits") << "4294967295" << qint64(4294967295LL);
}

void TestTextRules::numericText()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(NumericText(text), value);
}

// 20 digits used to overflow the accumulator (undefined behaviour); they
// now read as the largest value, in the int readers too.
void TestTextRules::numericTextClampsLongDigitRuns()
{
    const QString many = QStringLiteral("99999999999999999999");
    QVERIFY(NumericText(many) > std::numeric_limits<int>::max());
    QCOMPARE(NumericTextInt(many), std::numeric_limits<int>::max());
    // The minus sign decides which end of the int range an oversized number is clamped to.
    QCOMPARE(NumericTextInt(u'-' + many), std::numeric_limits<int>::min());
    QCOMPARE(NumericTextInt(QStringLiteral("12345678901234567890123.5")), std::numeric_limits<int>::max());
    // the grid's number filter reads with the same parser
    QCOMPARE(LeadingInteger(u"42abc"), qint64(42));
    QCOMPARE(LeadingInteger(u"+7"), qint64(7));
    // This reader keeps the digits before a stray letter, unlike NumericText, but still needs the
    // number to come first.
    QCOMPARE(LeadingInteger(u"x1"), qint64(0));
}

void TestTextRules::parseDateText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("time") << "2026-03-04 05:06:07" << "2026-03-04 05:06:07";
    QTest::newRow("date means 23:00") << "2026-03-04" << "2026-03-04 23:00:00";
    QTest::newRow("chinese separators") << "2026年3月4" << "2026-03-04 23:00:00";
    QTest::newRow("chinese separators with time") << "2026年03月04 08:30:00" << "2026-03-04 08:30:00";
    QTest::newRow("empty") << "" << "1970-01-01 23:00:00";
    QTest::newRow("year too early") << "1900-05-06" << "1970-05-06 23:00:00";
    // Years are held between 1970 and 2038, while month and day are kept.
    QTest::newRow("year too late") << "2100-05-06" << "2038-05-06 23:00:00";
    QTest::newRow("month too big") << "2026-13-01" << "2026-12-01 23:00:00";
    QTest::newRow("month zero") << "2026-00-10" << "2026-01-10 23:00:00";
    QTest::newRow("day past end") << "2026-04-31" << "2026-04-30 23:00:00";
    QTest::newRow("february leap") << "2024-02-30" << "2024-02-29 23:00:00";
    // The year is clamped before the day: 2100 becomes 2038, whose February has 28 days.
    QTest::newRow("february common") << "2100-02-30" << "2038-02-28 23:00:00";
    QTest::newRow("february 1900-rule") << "2000-02-30" << "2000-02-29 23:00:00";
    // Once an hour is given, missing minutes and seconds are 0; the 23:00 default applies only
    // when there is no time at all.
    QTest::newRow("time cut short") << "2026-03-04 05" << "2026-03-04 05:00:00";
    QTest::newRow("garbage keeps defaults") << "abc" << "1970-01-01 23:00:00";
    QTest::newRow("year only") << "2020" << "2020-01-01 23:00:00";
}

void TestTextRules::parseDateText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TimeText(ParseDateText(text)), expected);
}

void TestTextRules::displayIds()
{
    QCOMPARE(DisplayId(7), QStringLiteral("00000007"));
    // The record's number is used only when the text id is empty.
    QCOMPARE(DisplayId(QString(), 123), QStringLiteral("00000123"));
    QCOMPARE(DisplayId(QStringLiteral("A-9"), 123), QStringLiteral("A-9"));
}

void TestTextRules::clockCanBePinned()
{
    const QDateTime fixed(QDate(2030, 1, 2), QTime(3, 4, 5));
    Clock::SetNow(fixed);
    QCOMPARE(NowText(), QStringLiteral("2030-01-02 03:04:05"));
    // 86400 seconds are one day, which moves 2 January to 3 January.
    Clock::Advance(86400);
    QCOMPARE(TodayText(), QStringLiteral("2030-01-03"));
    Clock::Reset();
    // The two clock readings are taken one after the other, hence a tolerance in place of
    // equality.
    QVERIFY(qAbs(Clock::Now().secsTo(QDateTime::currentDateTime())) < 5);
}

QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
