/*
 * Runs spreadsheet imports end to end without a window: a test writes a workbook, reads it back as
 * a sheet, and hands path, sheet and a row-storing function to SpreadsheetImport::Run. Run stores
 * the rows in the test database and writes a mark for them into the same file. Tests therefore
 * look in three places: the returned summary, the mark column of the file read again, and the
 * tables. A few tests call the cell, title and column checks directly, with no file at all.
 */
#include "TestSupport.h"

#include "catalogue/CatalogueImports.h"
#include "membership/MemTypeStore.h"
#include "membership/MembershipImports.h"
#include "platform/Workbook.h"
#include "session/SpreadsheetImport.h"

#include <QDir>
#include <QFile>
#include <QTest>

using Workbook::Cell;
using Workbook::Sheet;

// The imports without their screens: cells as the imports read them, each
// import's rows stored and marked, the marks in the file, a stop, and a
// file the marks cannot be written into.
class TestImports : public QObject {
    Q_OBJECT
private slots:
    // Called before each test function and each of its data rows, so no test sees another's
    // database or files.
    void init() { m_folder = std::make_unique<TestDataFolder>(); }
    void cleanup() { m_folder.reset(); }

    void cellTexts_data();
    void cellTexts();
    void laterColumnOfOneTitleWins();
    void bookColumnsChecked();
    void booksStoredAndMarked_data();
    void booksStoredAndMarked();
    void publisherMatchesExactNamesOnly();
    void membershipImports();
    void stopKeepsWhatWasStored();
    void marksThatCannotBeWrittenAreSaid();

private:
    // A sheet file: row 0 titles, then rows; a cell "#n" is the number n.
    QString WriteSheet(const QString& name, const QList<QStringList>& rows)
    {
        // An empty path is returned when there is no writer for the name or the save fails; the
        // extension given by the caller is what differs between the .xls and .xlsx cases.
        const QString path = m_folder->File(name);
        auto writer = Workbook::NewWriter(path);
        if (!writer)
            return QString();
        writer->AddSheet(QStringLiteral("数据"));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QString& text = rows[r][c];
                // "#19.8" becomes the number 19.8, while "20" stays text. The difference matters
                // because imports format numeric cells by column title. An empty string writes no
                // cell.
                if (text.startsWith(u'#'))
                    writer->Number(r, c, text.mid(1).toDouble());
                else if (!text.isEmpty())
                    writer->Text(r, c, text);
            }
        QString error;
        return writer->Save(error) ? path : QString();
    }
    // A failed read is only warned about and gives a default Sheet, so the comparison in the
    // calling test is what fails.
    static Sheet ReadFirst(const QString& path)
    {
        QList<Sheet> sheets;
        QString error;
        if (!Workbook::Read(path, sheets, error) || sheets.isEmpty())
            qWarning("read %s: %s", qPrintable(path), qPrintable(error));
        return sheets.value(0);
    }
    // The texts of one column, from row 0.
    static QStringList Column(const Sheet& sheet, int column)
    {
        // Row 0 is included, which is why expected mark lists begin with the column's title,
        // "导入结果".
        QStringList texts;
        for (int r = 0; r < sheet.rowCount; ++r)
            texts << sheet.At(r, column).text;
        return texts;
    }
    // For imports that run to the end: the stop flag stays false. Run takes it by name and returns
    // its summary before the flag goes out of scope.
    SpreadsheetImport::Summary Import(const QString& path, const SpreadsheetImport::StoreRow& store)
    {
        const std::atomic<bool> stop{false};
        return SpreadsheetImport::Run(path, ReadFirst(path), App::DatabasePath(), store, stop);
    }
    // One value as text. Several columns are joined with '|' in the SQL, so that one comparison
    // covers them all.
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestImports::cellTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // Passed as int because a test data column needs a type known to the meta-type system;
    // cellTexts casts it back.
    const int number = int(Cell::Type::Number);
    // The title decides the format: under "定价" 12.5 keeps two decimals, while 0.5 under "会费" is
    // cut to "0".
    QTest::newRow("price, two decimals") << number << 12.5 << "" << "定价" << "12.50";
    // Thirteen digits must come out in full, with no exponent and no decimals.
    QTest::newRow("an ISBN typed as a number") << number << 9787111111111.0 << "" << "ISBN" << "9787111111111";
    QTest::newRow("a decimal elsewhere is whole") << number << 0.5 << "" << "会费" << "0";
    // Cut toward zero: -3.7 gives -3, where rounding down would give -4.
    QTest::newRow("a negative number keeps its sign") << number << -3.7 << "" << "借出" << "-3";
    QTest::newRow("text as it is") << int(Cell::Type::Text) << 0.0 << "0.5" << "会费" << "0.5";
    // The number 1 behind the boolean must not leak into the text.
    QTest::newRow("a boolean is empty") << int(Cell::Type::Boolean) << 1.0 << "" << "备注" << "";
}

void TestImports::cellTexts()
{
    QFETCH(int, type);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    Cell cell;
    cell.type = Cell::Type(type);
    cell.number = number;
    cell.text = text;
    QCOMPARE(SpreadsheetImport::CellText(cell, title), expected);
}

void TestImports::laterColumnOfOneTitleWins()
{
    Sheet sheet;
    // Two columns share the title "姓名". The sheet is put together by hand, so rowCount and
    // columnCount have to be set to match the rows.
    sheet.rows = {{Cell{Cell::Type::Text, 0, QStringLiteral("姓名")}, Cell{Cell::Type::Text, 0, QStringLiteral("姓名")}},
                  {Cell{Cell::Type::Text, 0, QStringLiteral("前")}, Cell{Cell::Type::Text, 0, QStringLiteral("后")}}};
    sheet.rowCount = 2;
    sheet.columnCount = 2;
    const QStringList titles = SpreadsheetImport::Titles(sheet);
    // Row 1 is the first data row; row 0 supplied the titles. A map holds one value per title, and
    // the right-hand column's "后" replaces "前".
    QCOMPARE(SpreadsheetImport::MapRow(sheet, 1, titles).value(QStringLiteral("姓名")), QStringLiteral("后"));
}

void TestImports::bookColumnsChecked()
{
    // Author and title are present, ISBN and price are not. The two complaints are joined in one
    // text with nothing between them.
    const Notice missing = CatalogueImports::MissingBookColumns({QStringLiteral("作者"), QStringLiteral("图书名称")});
    QCOMPARE(missing.title, QStringLiteral("数据格式错误"));
    QCOMPARE(missing.text, QStringLiteral("找不到【ISBN】列（书名列必须命名为‘ISBN’）找不到【定价】列（书名列必须命名为‘定价’）"));
    const QStringList all{QStringLiteral("图书名称"), QStringLiteral("ISBN"), QStringLiteral("作者"), QStringLiteral("定价")};
    QVERIFY(CatalogueImports::MissingBookColumns(all).Empty());
    // A missing barcode column is not among the errors: it leads to a separate question, since
    // barcodes can be given automatically.
    QCOMPARE(CatalogueImports::BarcodeQuestion(all).title, QStringLiteral("没找到【自编条码】"));
    QVERIFY(CatalogueImports::BarcodeQuestion(all + QStringList{QStringLiteral("自编条码")}).Empty());
}

// The same rows go through both file formats, because reading and writing back differ between
// them.
void TestImports::booksStoredAndMarked_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow(".xlsx") << "books.xlsx";
    QTest::newRow(".xls") << "books.xls";
}

void TestImports::booksStoredAndMarked()
{
    QFETCH(QString, file);
    // B7 is taken before the import starts, so the second data row has something to collide with.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("insert into bookInfo(book_id,book_tm,book_mc) values(1,'B7','旧书')")), 0);
    // The rows cover a full record with numeric cells, a barcode already in use, and a record with
    // neither barcode nor copy count, its ISBN and price given as text.
    const QString path = WriteSheet(file, {
        {"自编条码", "图书名称", "ISBN", "作者", "定价", "出版社", "总册数", "语言"},
        {"B1", "围城", "#9787020024759", "钱钟书", "#19.8", "人民文学出版社", "#3", "中文"},
        {"B7", "同码的书", "#9787020000001", "某人", "#5", "", "", ""},
        {"", "活着", "9787506365437", "余华", "20", "人民文学出版社", "", "中文"},
    });
    QVERIFY(!path.isEmpty());
    const auto summary = Import(path, CatalogueImports::StoreBook);
    // The title row is not counted. Of three data rows the one with B7 is refused, which leaves
    // two stored.
    QCOMPARE(summary.rows, 3);
    QCOMPARE(summary.stored, 2);
    QVERIFY2(summary.writeBack.ok, qPrintable(summary.writeBack.error));

    // the marks in the column after the last one, under their title
    const Sheet marked = ReadFirst(path);
    // The source has columns 0 to 7, so the marks land in column 8, on the row they belong to.
    QCOMPARE(Column(marked, 8), (QStringList{"导入结果", "成功", "重复", "成功"}));
    QCOMPARE(marked.At(1, 1).text, QStringLiteral("围城"));  // the rest as it was
    QCOMPARE(Q(QStringLiteral("select book_isbn||'|'||book_zz||'|'||book_dj||'|'||book_izcs from bookInfo where book_tm='B1'")),
             QStringLiteral("9787020024759|钱钟书|19.8|3"));
    // The refused row must not have overwritten the book that held the barcode.
    QCOMPARE(Q(QStringLiteral("select book_mc from bookInfo where book_tm='B7'")), QStringLiteral("旧书"));
    // no barcode: the automatic one of its id; a copy count left empty is one
    QCOMPARE(Q(QStringLiteral("select book_tm||'|'||book_izcs from bookInfo where book_mc='活着'")),
             QStringLiteral("%1|1").arg(Q(QStringLiteral("select printf('%08d', book_id) from bookInfo where book_mc='活着'"))));
    // a publisher and a list entry named twice are added once
    QCOMPARE(Q(QStringLiteral("select count(*) from publisher where publish_mc='人民文学出版社'")), QStringLiteral("1"));
    // One distinct id shows that both books share a publisher; the minimum of book_cbs>0 rules out
    // that they merely share a zero.
    QCOMPARE(Q(QStringLiteral("select count(distinct book_cbs)||'|'||min(book_cbs>0) from bookInfo where book_mc in ('围城','活着')")), QStringLiteral("1|1"));
}

void TestImports::publisherMatchesExactNamesOnly()
{
    Publisher existing;
    existing.name = QStringLiteral("人民出版社");
    QVERIFY(ReferenceStore(m_folder->Db()).FindOrAddPublisher(existing).Ok());
    // Counted after the insert and compared as a difference, so publishers already in a new
    // database do not matter.
    const QString before = Q(QStringLiteral("select count(*) from publisher"));
    const QString path = WriteSheet(QStringLiteral("pubs.xlsx"), {
        {"出版社名称", "ISBN头", "所在城市"},
        {"人民出版社", "#7010", "北京"},
        {"人民", "7020", "上海"},
    });
    const auto summary = Import(path, CatalogueImports::StorePublisher);
    // A name that already exists still counts as a success, so stored is 2 although the table
    // grows by one.
    QCOMPARE(Column(ReadFirst(path), 3), (QStringList{"导入结果", "成功", "成功"}));
    QCOMPARE(summary.stored, 2);
    // the same name is the stored one; a name inside another's is a new publisher
    QCOMPARE(Q(QStringLiteral("select count(*) from publisher")).toInt(), before.toInt() + 1);
    QCOMPARE(Q(QStringLiteral("select count(*) from publisher where publish_mc='人民'")), QStringLiteral("1"));
}

void TestImports::membershipImports()
{
    // The first two rows differ in fee mode and in how 0.5 is typed; the last repeats a name and
    // has to be refused.
    const QString types = WriteSheet(QStringLiteral("types.xls"), {
        {"名称", "收费模式", "费用", "押金", "有效期", "次数"},
        {"学生卡", "次卡", "#0.5", "#100", "#12", "#30"},
        {"普通卡", "包月", "0.5", "#50", "#12", ""},
        {"学生卡", "次卡", "#1", "#1", "#1", "#1"},
    });
    Import(types, MembershipImports::StoreMemType);
    // The sheet has six columns, so the marks are in column 6.
    QCOMPARE(Column(ReadFirst(types), 6), (QStringList{"导入结果", "成功", "成功", "重复"}));
    // a decimal typed as a number is read whole; typed as text it keeps its cents
    QCOMPARE(Q(QStringLiteral("select mem_type_sfmoshi||'|'||printf('%.2f',mem_type_feiyong)||'|'||mem_type_totalCount||'|'||mem_type_yajin "
                              "from membertype where mem_type_mc='学生卡'")),
             QStringLiteral("1|0.00|30|100"));
    // "次卡" was stored as mode 1 above, and "包月" is stored as 0 here. The fee typed as text arrives
    // as 0.50.
    QCOMPARE(Q(QStringLiteral("select mem_type_sfmoshi||'|'||printf('%.2f',mem_type_feiyong) from membertype where mem_type_mc='普通卡'")),
             QStringLiteral("0|0.50"));

    QHash<QString, int> typeIds;
    // Looked up after the types were imported; loaded earlier, the map would lack "学生卡" and "普通卡"
    // and their members would be refused.
    QVERIFY(MemTypeStore(m_folder->Db()).MemTypeIdsByName(typeIds).Ok());
    const QString members = WriteSheet(QStringLiteral("members.xlsx"), {
        {"卡号", "姓名", "类型", "到期日期", "状态"},
        {"C001", "张三", "学生卡", "2027-06-30", "挂失"},
        {"C002", "李四", "教师卡", "", ""},
        {"C001", "王五", "普通卡", "", ""},
    });
    // StoreMember needs more than Run passes to a row function, so the lambda adds the type ids
    // and the operator id 1, which is found again in mem_czy below.
    Import(members, [&typeIds](CDBLocal& db, const SpreadsheetImport::RowMap& row) {
        return MembershipImports::StoreMember(db, row, typeIds, 1);
    });
    // "教师卡" is not in the map, and the third row reuses card C001, so each refusal has its own
    // mark.
    QCOMPARE(Column(ReadFirst(members), 5), (QStringList{"导入结果", "成功", "会员类型错误", "重复"}));
    // The first C001 keeps its name and date; the later row with that card changed nothing.
    QCOMPARE(Q(QStringLiteral("select mem_xm||'|'||mem_dgqsj||'|'||mem_czy from member where mem_cId='C001'")),
             QStringLiteral("张三|2027-06-30|1"));
    QCOMPARE(Q(QStringLiteral("select count(*) from member where mem_xm in ('李四','王五')")), QStringLiteral("0"));
}

void TestImports::stopKeepsWhatWasStored()
{
    QList<QStringList> rows{{"出版社名称"}};
    for (int i = 1; i <= 5; ++i)
        rows << QStringList{QStringLiteral("出版社%1").arg(i)};
    const QString path = WriteSheet(QStringLiteral("stop.xlsx"), rows);
    std::atomic<bool> stop{false};
    int calls = 0;
    // The flag is raised before the second row is handed on, yet that row is still stored and
    // marked: a stop takes effect between rows and does not undo one in progress.
    const auto store = [&](CDBLocal& db, const SpreadsheetImport::RowMap& row) {
        if (++calls == 2)
            stop = true;  // the operator presses "停止" while the second row is stored
        return CatalogueImports::StorePublisher(db, row);
    };
    const auto summary = SpreadsheetImport::Run(path, ReadFirst(path), App::DatabasePath(), store, stop);
    QVERIFY(summary.stopped);
    QCOMPARE(summary.stored, 2);
    // The underscore matches exactly one character, here the digits 1 to 5, so other publishers
    // are not counted.
    QCOMPARE(Q(QStringLiteral("select count(*) from publisher where publish_mc like '出版社_'")), QStringLiteral("2"));
    // The marks are written back even after a stop, and the three rows not reached stay blank. The
    // operator can see where the import ended.
    QCOMPARE(Column(ReadFirst(path), 1), (QStringList{"导入结果", "成功", "成功", "", "", ""}));
}

void TestImports::marksThatCannotBeWrittenAreSaid()
{
    const QString path = WriteSheet(QStringLiteral("moved.xlsx"), {{"出版社名称"}, {"某出版社"}});
    // Read while the file still exists; Run then works from this copy and needs the path for the
    // marks.
    const Sheet sheet = ReadFirst(path);
    // taken away while the rows were stored: a folder of that name stands there now
    QVERIFY(QFile::remove(path));
    // A directory under the same name makes the write fail whatever the user's rights, which a
    // read-only file would not guarantee.
    QVERIFY(QDir().mkdir(path));
    const std::atomic<bool> stop{false};
    const auto summary = SpreadsheetImport::Run(path, sheet, App::DatabasePath(), CatalogueImports::StorePublisher, stop);
    // The row counts as stored even though its mark is lost, so the final message has to report
    // both.
    QCOMPARE(summary.stored, 1);
    QVERIFY(!summary.writeBack.ok);
    QVERIFY2(SpreadsheetImport::FinalMessage(summary).startsWith(QStringLiteral("导入完成，但结果无法写回文件：")),
             qPrintable(SpreadsheetImport::FinalMessage(summary)));
}

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestImports)
#include "tst_imports.moc"
