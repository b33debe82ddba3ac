/*
 * Checks how GridFilter turns the text typed above a column into a term and which cells that term
 * lets through. Passing() takes the place of the grid: it parses the filter once for its column,
 * tries it on each cell and returns the positions that stay. The keyword column splits its filter
 * into alternatives, the number column compares integers, and other columns look for plain text.
 * Two further tests cover the parts beneath: the reading of a cell as a number, and the fast
 * Finder, which must agree with the plain Contains.
 */
#include "common/GridFilter.h"

#include <QTest>

// The list grids' filter rules without a grid: each case filters one column of
// cells as the grid's model holds them (lower-cased, with the number column's
// values) and names the cells that stay, counted from 1.

namespace {

using Ids = QList<int>;

// The same cells as the filter-bar grid's page fixture.
const QStringList kKeywordCells = {"Tom Sawyer", "Jerry Maguire", "George Orwell", "Bridget Jones",
                                   "Anne of Green Gables", "", "tom thumb", "Jerry"};
const QStringList kNumberCells = {"3", "5", "7", "-2", "abc", "", "4294967295", "5.5"};
const QStringList kTitleCells = {"红楼梦", "Harry Potter", "西游记", "水浒传",
                                 "红楼梦脂评本", "Horse Stories", "三国演义", "The Old Man"};
const Ids kAll = {1, 2, 3, 4, 5, 6, 7, 8};

Ids Passing(int column, const QString& filter, const QStringList& cells)
{
    const GridFilter::Term term = GridFilter::Parse(column, filter);
    Ids ids;
    for (int i = 0; i < cells.size(); ++i) {
        // The lower-casing is done here because the grid's model does it before filtering; the
        // number is read from the same cell.
        if (GridFilter::Passes(term, cells[i].toLower(), GridFilter::CellNumber(cells[i])))
            ids.append(i + 1);
    }
    return ids;
}

} // namespace

class TestGridFilter : public QObject {
    Q_OBJECT
private slots:
    void keywordColumn_data();
    void keywordColumn();
    void numberColumn_data();
    void numberColumn();
    void otherColumns_data();
    void otherColumns();
    void cellNumber_data();
    void cellNumber();
    void finderAgreesWithContains();
};

void TestGridFilter::keywordColumn_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("shown");
    QTest::newRow("alternatives") << "tom or jerry" << Ids{1, 2, 7, 8};
    QTest::newRow("upper case filter") << "TOM OR JERRY" << Ids{1, 2, 7, 8};
    QTest::newRow("OR splits too") << "tomORjerry" << Ids{1, 2, 7, 8};
    // The filter is cut at each "or", even within a word. Both halves are "ge", which George and
    // Bridget contain.
    QTest::newRow("split inside a word") << "george" << Ids{3, 4};  // "ge" or "ge"
    QTest::newRow("split at the start of a word") << "orwell" << Ids{3};  // "" or "well"
    // Leaves "t" and an empty piece. The empty one is dropped; if it counted as a match, all eight
    // cells would stay.
    QTest::newRow("split leaves t and empty") << "tor" << Ids{1, 4, 7};
    // Here both pieces are empty, so no alternative remains to match. That differs from a blank
    // filter, which lets everything through.
    QTest::newRow("or alone hides all") << "or" << Ids{};
    QTest::newRow("or twice hides all") << "or or" << Ids{};
    QTest::newRow("empty last piece") << "tom or" << Ids{1, 7};
    QTest::newRow("blank last piece") << "tom or   " << Ids{1, 7};
    QTest::newRow("empty first piece") << "or jerry" << Ids{2, 8};
    QTest::newRow("pieces trimmed") << "  tom   or  jerry  " << Ids{1, 2, 7, 8};
    // Only the ends of a piece are trimmed, so the inner blank must match too and "tom thumb"
    // drops out.
    QTest::newRow("blank inside a piece") << "tom s" << Ids{1};
    QTest::newRow("three alternatives") << "gables or tom or sawyer" << Ids{1, 5, 7};
    QTest::newRow("only the last piece matches") << "xyz or jones" << Ids{4};
    QTest::newRow("no piece matches") << "xyz or qq" << Ids{};
    QTest::newRow("blanks only") << "   " << kAll;
    QTest::newRow("empty") << "" << kAll;
}

void TestGridFilter::keywordColumn()
{
    QFETCH(QString, filter);
    QFETCH(Ids, shown);
    QCOMPARE(Passing(GridFilter::kKeywordColumn, filter, kKeywordCells), shown);
}

void TestGridFilter::numberColumn_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("shown");
    // Cells: 3, 5, 7, -2, "abc", "", 4294967295, "5.5"; cells that are not
    // wholly a 32-bit integer count as 0.
    QTest::newRow("above") << ">5" << Ids{3, 7};
    // Cells 5, 6 and 8 stay because "abc", the empty cell and "5.5" all count as 0, which is below
    // 5.
    QTest::newRow("below") << "<5" << Ids{1, 4, 5, 6, 8};
    QTest::newRow("equal") << "5" << Ids{2};
    QTest::newRow("equal sign") << "=5" << Ids{2};
    // An equal sign next to < or > has no effect, so the 5 in cell 2 is left out.
    QTest::newRow(">= is >") << ">=5" << Ids{3, 7};
    QTest::newRow("<= is <") << "<=5" << Ids{1, 4, 5, 6, 8};
    // With both signs present the filter means "below", not "different from": 7 and 4294967295 are
    // hidden.
    QTest::newRow("< wins over >") << "<>5" << Ids{1, 4, 5, 6, 8};
    QTest::newRow("sign after the number") << "5>" << Ids{3, 7};
    QTest::newRow("blanks between") << "  >  5" << Ids{3, 7};
    QTest::newRow("zero matches text cells") << "0" << Ids{5, 6, 8};
    // Unlike a sign alone, text without digits is a filter, and it compares with 0.
    QTest::newRow("no digits is 0") << "abc" << Ids{5, 6, 8};
    // A filter is read up to the first character that does not fit, while a cell must be a number
    // as a whole: "5.9" typed as a filter means 5, but the cell "5.5" means 0.
    QTest::newRow("leading integer") << "5abc" << Ids{2};
    QTest::newRow("fraction cut") << "5.9" << Ids{2};
    QTest::newRow("unsigned cell") << " >  4294967294" << Ids{7};
    // Works as "below -1", so the cells that count as 0 are hidden and only -2 stays.
    QTest::newRow("negative limit") << "<=-1" << Ids{4};
    QTest::newRow("negative equal") << "-2" << Ids{4};
    // The huge limit must stay larger than any cell; if it wrapped round or fell back to 0, most
    // cells would vanish.
    QTest::newRow("limit beyond 64 bits") << "<99999999999999999999" << kAll;
    QTest::newRow("blanks") << "   " << kAll;
    // A sign without a number does not filter yet, so the list stays whole while the user is still
    // typing.
    QTest::newRow("only <") << "<" << kAll;
    QTest::newRow("only >=") << ">=" << kAll;
    QTest::newRow("signs and blanks") << " = " << kAll;
    QTest::newRow("empty") << "" << kAll;
}

void TestGridFilter::numberColumn()
{
    QFETCH(QString, filter);
    QFETCH(Ids, shown);
    QCOMPARE(Passing(GridFilter::kNumberColumn, filter, kNumberCells), shown);
}

void TestGridFilter::otherColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("shown");
    QTest::newRow("chinese") << 1 << "红楼" << Ids{1, 5};
    QTest::newRow("ignores case") << 1 << "HARRY" << Ids{2};
    // Not split in this column: "or" is searched as it stands and is found in "Horse Stories"
    // alone.
    QTest::newRow("or is plain text here") << 1 << "or" << Ids{6};
    QTest::newRow("surrounding blanks") << 1 << "  the " << Ids{8};
    QTest::newRow("inner blank kept") << 1 << "y p" << Ids{2};
    // "harry": the "r" at 2 starts a partial match, the one at 3 the real one.
    QTest::newRow("match overlapping a partial one") << 1 << "ry p" << Ids{2};
    QTest::newRow("at the end of a cell") << 1 << "man" << Ids{8};
    QTest::newRow("longer than any cell") << 1 << "harry potter and more" << Ids{};
    QTest::newRow("blanks only") << 1 << "   " << kAll;
    QTest::newRow("nothing matches") << 1 << "xyz" << Ids{};
    QTest::newRow("first column") << 0 << "红楼梦" << Ids{1, 5};
    // The signs have a meaning only in the number column. Elsewhere "<5" is looked for as text,
    // and no title contains it.
    QTest::newRow("columns past the number column") << 5 << "<5" << Ids{};
}

void TestGridFilter::otherColumns()
{
    QFETCH(int, column);
    QFETCH(QString, filter);
    QFETCH(Ids, shown);
    QCOMPARE(Passing(column, filter, kTitleCells), shown);
}

void TestGridFilter::cellNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("integer") << "42" << qint64(42);
    QTest::newRow("negative") << "-2" << qint64(-2);
    QTest::newRow("surrounding blanks") << " 7 " << qint64(7);
    QTest::newRow("int max") << "2147483647" << qint64(2147483647);
    QTest::newRow("int min") << "-2147483648" << qint64(-2147483647LL - 1);
    // Too large for a signed integer but still accepted as an unsigned one. The values a cell can
    // have thus run from -2147483648 to 4294967295, and the rows after this show 0 on either side.
    QTest::newRow("unsigned only") << "2147483648" << qint64(2147483648LL);
    QTest::newRow("unsigned max") << "4294967295" << qint64(4294967295LL);
    QTest::newRow("beyond 32 bits") << "4294967296" << qint64(0);
    QTest::newRow("below int min") << "-2147483649" << qint64(0);
    QTest::newRow("twenty digits") << "99999999999999999999" << qint64(0);
    QTest::newRow("fraction") << "5.5" << qint64(0);
    // Anything after the digits makes the whole cell count as 0, in contrast to the filter text.
    QTest::newRow("unit after the number") << "12 本" << qint64(0);
    QTest::newRow("hexadecimal") << "0x10" << qint64(0);
    QTest::newRow("text") << "abc" << qint64(0);
    QTest::newRow("empty") << "" << qint64(0);
}

void TestGridFilter::cellNumber()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(GridFilter::CellNumber(text), value);
}

// The set-up-once finder reads cells lying end to end in one buffer, eight
// places at a time: it must find what the plain test finds at every offset,
// never a match that runs into the next cell, and stop reading at the
// buffer's end.
void TestGridFilter::finderAgreesWithContains()
{
    const QStringList cells = {"abcdefghijklmnopqrstuvwxyz", "xyz", "", "红楼梦脂评本", "aaaaaaaaaaaaaaaab",
                               "ab", "ba", "abab" + QString(9, u'c') + "ab", "z"};
    std::vector<char16_t> buffer;
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    for (const QString& cell : cells) {
        // Offsets are stored instead of pointers, because the buffer may move in memory as it
        // grows.
        spans.emplace_back(qsizetype(buffer.size()), cell.size());
        buffer.insert(buffer.end(), cell.utf16(), cell.utf16() + cell.size());
    }
    // Taken after the last insert for the same reason. It marks the end of the whole buffer, not
    // of one cell.
    const char16_t* end = buffer.data() + buffer.size();
    // "zx" and "bz" occur in the buffer only across the border of two cells, so finding them would
    // mean reading too far. Two of the needles are longer than eight characters.
    QStringList needles = {"a", "b", "z", "ab", "yz", "xyz", "za", "楼梦", "脂评本", "ab" + QString(9, u'c'),
                           "aaaaaaaaab", "zx", "bz", "q"};
    for (const QString& cell : cells)  // every piece of every cell
        for (qsizetype at = 0; at < cell.size(); ++at)
            for (qsizetype n = 1; at + n <= cell.size(); ++n)
                needles << cell.mid(at, n);
    for (const QString& needle : needles) {
        const GridFilter::Finder finder(needle);
        for (size_t i = 0; i < spans.size(); ++i) {
            const QStringView cell(buffer.data() + spans[i].first, spans[i].second);
            // Contains serves as the reference, so no expected answers have to be listed; on a
            // mismatch the message names the needle and the cell.
            QVERIFY2(finder.In(cell, end) == GridFilter::Contains(cells[int(i)], needle),
                     qPrintable(QStringLiteral("'%1' in '%2'").arg(needle, cells[int(i)])));
        }
    }
}

// The rules work on strings and numbers alone, so a core application is enough.
QTEST_GUILESS_MAIN(TestGridFilter)
#include "tst_gridfilter.moc"
