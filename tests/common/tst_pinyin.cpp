/*
 * Checks the conversion of text to a code of first letters, in which an ideograph becomes the
 * initial of its reading and other characters stay in place, upper-cased where that keeps their
 * length. A table of sample texts covers the mixed and odd input. The other two tests divide the
 * packed letter table between them: one sends each character of the range through the lookup and
 * compares the answer with the byte at its offset, the other compares the bytes with a table
 * freshly generated from ICU. A wrong offset thus shows in the first and outdated data in the
 * second.
 */
#include <QtTest>

#include "PinyinGen.h"
#include "common/PinyinInitials.h"

class TestPinyin : public QObject
{
    Q_OBJECT
private slots:
    void initials_data();
    void initials();
    void everyTableEntry();
    void checkedInTableMatchesIcu();
};

void TestPinyin::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("two ideographs") << QStringLiteral("中国") << QStringLiteral("ZG");
    QTest::newRow("library") << QStringLiteral("图书馆") << QStringLiteral("TSG");
    QTest::newRow("member") << QStringLiteral("会员") << QStringLiteral("HY");
    // Readings that begin with a toned vowel must still give a plain letter.
    QTest::newRow("toned vowels") << QStringLiteral("爱欧阳额") << QStringLiteral("AOYE");

    QTest::newRow("latin and digits in place") << QStringLiteral("a中1b") << QStringLiteral("AZ1B");
    // The space and the Latin letters keep their places, and the four ideographs after them add
    // YMFS.
    QTest::newRow("title with spaces") << QStringLiteral("Harry Potter与魔法石")
                                       << QStringLiteral("HARRY POTTERYMFS");
    QTest::newRow("cjk punctuation") << QStringLiteral("《红楼梦》，第1版") << QStringLiteral("《HLM》，D1B");
    QTest::newRow("latin-1 upper-cased") << QStringLiteral("café") << QStringLiteral("CAFÉ");
    // One code unit per character keeps the code aligned with the text.
    QTest::newRow("sharp s keeps its length") << QStringLiteral("straße") << QStringLiteral("STRAßE");

    // The ends of the table and their neighbours outside it.
    QTest::newRow("first in range") << QStringLiteral("\u4E00") << QStringLiteral("Y");
    // The range holds 0x9FA5 - 0x4E00 + 1 = 20902 characters, and this one reads the last entry.
    QTest::newRow("last in range") << QStringLiteral("\u9FA5") << QStringLiteral("Y");
    QTest::newRow("just below range") << QStringLiteral("\u4DFF") << QStringLiteral("\u4DFF");
    QTest::newRow("just above range") << QStringLiteral("\u9FA6") << QStringLiteral("\u9FA6");

    // This zero is U+3007, far below the range, so it must not be looked up.
    QTest::newRow("ideographic zero") << QStringLiteral("〇") << QStringLiteral("〇");
    QTest::newRow("no reading keeps the character") << QStringLiteral("兙中") << QStringLiteral("兙Z");
    QTest::newRow("full-width upper and digits") << QStringLiteral("ＡＢ１") << QStringLiteral("ＡＢ１");
    QTest::newRow("full-width lower") << QStringLiteral("ｑｉ") << QStringLiteral("ＱＩ");
    QTest::newRow("extension B pair") << QStringLiteral("𠀀中") << QStringLiteral("𠀀Z");
    // The letter takes two code units, and its capital is found only when the surrogate pair is
    // converted as one character.
    QTest::newRow("supplementary lower") << QStringLiteral("𐐨a") << QStringLiteral("𐐀A");
    // The string ends where the second half of the pair should be; the lone half is kept and
    // nothing beyond it may be read.
    QTest::newRow("lone high surrogate at end")
        << (QStringLiteral("a") + QChar(0xD800)) << (QStringLiteral("A") + QChar(0xD800));
    QTest::newRow("lone low surrogate") << (QChar(0xDC00) + QStringLiteral("b"))
                                        << (QChar(0xDC00) + QStringLiteral("B"));
}

void TestPinyin::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PinyinInitials(text), expected);
}

// Every ideograph of the range goes through the table at its own offset.
void TestPinyin::everyTableEntry()
{
    const std::string_view table = PinyinTableBytes();
    // A failed QCOMPARE leaves the test, so the loop below runs only on a table of the expected
    // size.
    QCOMPARE(table.size(), kPinyinTableSize);
    for (std::size_t i = 0; i < table.size(); ++i) {
        const char letter = table[i];
        const QChar c(char16_t(kPinyinFirst + i));
        // Only a capital letter or '0' may stand in the table; checking the byte first keeps a
        // damaged table apart from a wrong lookup.
        if (!((letter >= 'A' && letter <= 'Z') || letter == '0'))
            QFAIL(qPrintable(QStringLiteral("U+%1: bad table byte 0x%2")
                                 .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                 .arg(uchar(letter), 2, 16, QLatin1Char('0'))));
        // '0' marks a character without a reading, which the lookup must return unchanged.
        const QString expected = letter == '0' ? QString(c) : QString(QLatin1Char(letter));
        const QString actual = PinyinInitials(QString(c));
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("U+%1: got \"%2\", table says \"%3\"")
                                 .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                 .arg(actual, expected)));
    }
}

// src/common/PinyinTable.inc must be what tools/pinyin produces from ICU.
void TestPinyin::checkedInTableMatchesIcu()
{
    const std::string generated = GeneratePinyinTable();
    const std::string_view checkedIn = PinyinTableBytes();
    // Both sizes are settled before the loop, because it indexes the two tables up to the same
    // bound.
    QCOMPARE(generated.size(), kPinyinTableSize);
    QCOMPARE(checkedIn.size(), kPinyinTableSize);
    // Comparing byte by byte lets the message name the first character that differs, where
    // comparing whole tables would not.
    for (std::size_t i = 0; i < kPinyinTableSize; ++i) {
        if (generated[i] != checkedIn[i])
            QFAIL(qPrintable(QStringLiteral("first difference at U+%1 (%2): checked in '%3', ICU gives '%4'; "
                                            "regenerate with pinyin_gen src/common/PinyinTable.inc")
                                 .arg(uint(kPinyinFirst + i), 4, 16, QLatin1Char('0'))
                                 .arg(QString(QChar(char16_t(kPinyinFirst + i))))
                                 .arg(QLatin1Char(checkedIn[i]))
                                 .arg(QLatin1Char(generated[i]))));
    }
}

QTEST_GUILESS_MAIN(TestPinyin)
#include "tst_pinyin.moc"
