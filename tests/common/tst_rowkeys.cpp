#include "common/RowKeys.h"

#include <QTest>

#include <random>

// The list keys' one-buffer search against a plain search of each key: the
// same rows whatever the text, wherever in a key it sits (the search tests
// eight places at a time, so matches at every offset and near a key's end
// matter), after keys are added or changed, and when only some rows are
// looked at.

namespace {

std::vector<int> Plain(const std::vector<QString>& keys, const QString& text)
{
    std::vector<int> rows;
    for (int row = 0; row < int(keys.size()); ++row)
        if (!text.contains(u'\n') && keys[size_t(row)].contains(text))
            rows.push_back(row);
    return rows;
}

// Keys of digits, letters and a few Chinese characters, 0 to 40 long.
std::vector<QString> RandomKeys(int count, std::mt19937& rng)
{
    const QString alphabet = QStringLiteral("0123456789ABZ王李张 -");
    std::vector<QString> keys;
    for (int i = 0; i < count; ++i) {
        QString key;
        const int length = int(rng() % 41);
        for (int c = 0; c < length; ++c)
            key += alphabet.at(int(rng() % alphabet.size()));
        keys.push_back(key);
    }
    return keys;
}

} // namespace

class TestRowKeys : public QObject {
    Q_OBJECT
private slots:
    void findsWhatAPlainSearchFinds_data();
    void findsWhatAPlainSearchFinds();
    void randomKeysAndTexts();
    void keysChangedAddedAndNarrowed();
};

void TestRowKeys::findsWhatAPlainSearchFinds_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    const QStringList cards = {"00000001 王伟 WW 男 13800000000 2025-01-01", "00000013 李娜 LN 女 13912345678",
                               "", "138", "A", "X13"};
    QTest::newRow("one character") << cards << "1";
    QTest::newRow("two characters") << cards << "13";
    QTest::newRow("a whole key") << cards << "138";
    QTest::newRow("a Chinese name") << cards << "李娜";
    QTest::newRow("at a key's very end") << cards << "2025-01-01";
    QTest::newRow("across two keys finds nothing") << QStringList{"AB", "CD"} << "BC";
    QTest::newRow("a line break finds nothing") << QStringList{"AB", "CD"} << "B\nC";
    QTest::newRow("longer than every key") << cards << QString(60, u'0');
    QTest::newRow("at every offset") << QStringList{QString(37, u'x') + "QRS", "QRS" + QString(37, u'x'),
                                                     QString(8, u'x') + "QRS", QString(15, u'x') + "QR"}
                                     << "QRS";
    QTest::newRow("the first and last characters alone do not match")
        << QStringList{"Q--S", "QxxS", "QRRS"} << "QRRS";
}

void TestRowKeys::findsWhatAPlainSearchFinds()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    const std::vector<QString> list(keys.begin(), keys.end());
    RowKeys rowKeys;
    rowKeys.Set(list);
    QCOMPARE(rowKeys.Matching(text), Plain(list, text));
}

void TestRowKeys::randomKeysAndTexts()
{
    std::mt19937 rng(7);
    const std::vector<QString> keys = RandomKeys(400, rng);
    RowKeys rowKeys;
    rowKeys.Set(keys);
    for (int round = 0; round < 300; ++round) {
        // a piece of a key, so that most texts are found somewhere
        const QString& from = keys[rng() % keys.size()];
        const int at = from.isEmpty() ? 0 : int(rng() % from.size());
        const QString text = from.mid(at, 1 + int(rng() % 6));
        if (text.isEmpty())
            continue;
        QCOMPARE(rowKeys.Matching(text), Plain(keys, text));
    }
}

void TestRowKeys::keysChangedAddedAndNarrowed()
{
    std::mt19937 rng(11);
    std::vector<QString> keys = RandomKeys(200, rng);
    RowKeys rowKeys;
    rowKeys.Set(keys);
    keys[5] = QStringLiteral("NEW13KEY");       // another length
    rowKeys.Replace(5, keys[5]);
    keys[6] = QString(keys[6].size(), u'3');   // the same length, written in place
    rowKeys.Replace(6, keys[6]);
    keys.push_back(QStringLiteral("LAST13"));
    rowKeys.Append(keys.back());
    QCOMPARE(rowKeys.Count(), int(keys.size()));
    for (const QString& text : {QStringLiteral("13"), QStringLiteral("3"), QStringLiteral("KEY")})
        QCOMPARE(rowKeys.Matching(text), Plain(keys, text));

    // narrowing from what a shorter text found, with few rows left and many
    for (const auto& [shorter, longer] : {std::pair{"1", "13"}, std::pair{"13", "13A"}, std::pair{"Z", "Z王"}}) {
        const std::vector<int> found = rowKeys.Matching(QString::fromUtf8(shorter));
        QCOMPARE(rowKeys.Matching(QString::fromUtf8(longer), &found), Plain(keys, QString::fromUtf8(longer)));
    }
}

QTEST_GUILESS_MAIN(TestRowKeys)
#include "tst_rowkeys.moc"
