/*
 * Drives the spreadsheet export and import buttons through the main window and checks both the
 * screen and the files on disk. A CounterDesk is built fresh before each test function and data
 * row; the test puts its book rows or input workbook in place, shows the window, opens a page by
 * command number and clicks. The click blocks inside a modal file dialog, so the handler that
 * answers it must be registered first. Files are then read back through Workbook. Paths that an
 * export would open are recorded in m_opened.
 */
#include "../circulation/CounterDesk.h"
#include "GuiTestSupport.h"

#include "catalogue/CDlgFolioharbor.h"
#include "platform/Workbook.h"
#include "widgets/CDlgProgress.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridExport.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

using Workbook::Sheet;

// The spreadsheet buttons as the operator uses them: every list's "导出"
// with its suggested name, what the file holds, and the book list's "导入"
// behind its progress window.
class TestSpreadsheetScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and again for each data row, so no books or
    // carts carry over. The fixed clock keeps the result independent of the day the test runs.
    void init()
    {
        m_desk = std::make_unique<CounterDesk>(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        m_opened.clear();
        // Records the path instead of starting another program. The lambda holds this fixture, so
        // cleanup() takes it out again.
        GridExport::SetFileOpener([this](const QString& path) { m_opened << path; });
    }
    void cleanup()
    {
        GridExport::SetFileOpener(nullptr);
        m_desk.reset();
    }

    void everyListExports_data();
    void everyListExports();
    void exportWritesWhatIsShown_data();
    void exportWritesWhatIsShown();
    void bookImportFromTheList();
    void bookImportRefusedWithoutItsColumns();
    void memTypeImportFromItsPage();

private:
    // One number serves both to open the page and to look it up; the result is null when no page
    // is open under it.
    QWidget* OpenPage(int command)
    {
        m_desk->window->OnCommand(command);
        return m_desk->window->Page(command);
    }
    // Clicks "导出" on `page`, checks the save dialog, saves as `path`.
    bool ExportAs(QWidget* page, const QString& path, QString* suggested = nullptr)
    {
        // Registered before the click, because click() returns only after the dialog has closed. A
        // failed QCOMPARE in here leaves just the lambda, not ExportAs().
        const ModalWatch watch = WhenModal<QFileDialog>([&](QFileDialog* chooser) {
            QCOMPARE(chooser->windowTitle(), QStringLiteral("导出为excel文档"));
            if (suggested)
                *suggested = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            ChooseFile(chooser, path);
        });
        page->findChild<QPushButton*>(QStringLiteral("btnExport"))->click();
        return watch.Ran();
    }
    // A file that can't be read gives a warning and a default Sheet, since value(0) on an empty
    // list does not fail. Callers notice by their checks on the contents.
    static Sheet ReadFirst(const QString& path)
    {
        QList<Sheet> sheets;
        QString error;
        if (!Workbook::Read(path, sheets, error))
            qWarning("%s", qPrintable(error));
        return sheets.value(0);
    }
    std::unique_ptr<CounterDesk> m_desk;
    QStringList m_opened;
};

void TestSpreadsheetScreens::everyListExports_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("suggested");
    // The first two suggestions carry .xls and the other four have no extension; the test saves as
    // out.xlsx in each case, so the suggestion is checked as text alone.
    QTest::newRow("books") << 800 << "图书信息.xls";
    QTest::newRow("members") << 806 << "会员信息.xls";
    QTest::newRow("deposits") << 807 << "会员押金";
    QTest::newRow("loans") << 810 << "借阅记录";
    QTest::newRow("sales") << 812 << "销售账单";
    QTest::newRow("ledger") << 816 << "流水";
}

void TestSpreadsheetScreens::everyListExports()
{
    QFETCH(int, command);
    QFETCH(QString, suggested);
    m_desk->ShowWindow();
    QWidget* page = OpenPage(command);
    QVERIFY(page);
    const QString path = m_desk->folder.File(QStringLiteral("out.xlsx"));
    QString shown;
    QVERIFY(ExportAs(page, path, &shown));
    QCOMPARE(shown, suggested);
    QCOMPARE(m_opened, QStringList{path});
    // the titles of the page's list in row 0
    const auto* grid = page->findChild<CFilterBarGridCtrl*>();
    const Sheet sheet = ReadFirst(path);
    QVERIFY(sheet.columnCount > 0);
    // Grid and sheet share column numbers: a hidden column is skipped here but does not shift
    // those after it.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (!grid->isColumnHidden(c))
            QCOMPARE(sheet.At(0, c).text, grid->ColumnTitle(c));
}

void TestSpreadsheetScreens::exportWritesWhatIsShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow(".xls") << "books.xls";
    QTest::newRow(".xlsx") << "books.xlsx";
}

void TestSpreadsheetScreens::exportWritesWhatIsShown()
{
    QFETCH(QString, file);
    // Stored before the window exists, so that the page can find the books. The doubled quotes are
    // SQL escapes: the title in the database is Rock'n'Roll.
    QCOMPARE(m_desk->Db().Execute(QStringLiteral(
                 "insert into bookInfo(book_id,book_tm,book_mc,book_zz,book_isbn) values"
                 "(1,'B1','Rock''n''Roll','甲','9787000000001'),(2,'B2','围城','钱钟书','9787020024759'),"
                 "(3,'B3','活着','余华','9787506365437')")),
             0);
    m_desk->ShowWindow();
    auto* page = qobject_cast<CDlgFolioharbor*>(OpenPage(800));
    QVERIFY(page);
    page->findChild<QPushButton*>(QStringLiteral("btnSearch"))->click();
    auto* grid = page->findChild<CFilterBarGridCtrl*>();
    QCOMPARE(grid->RowCount(), 3);
    // one column hidden, one row filtered away, the rest sorted by title
    int titleColumn = -1, authorColumn = -1, isbnColumn = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        if (grid->ColumnTitle(c) == u"图书名称")
            titleColumn = c;
        if (grid->ColumnTitle(c) == u"作者")
            authorColumn = c;
        if (grid->ColumnTitle(c) == u"ISBN")
            isbnColumn = c;
    }
    QVERIFY(titleColumn >= 0 && authorColumn >= 0 && isbnColumn >= 0);
    grid->SetColumnVisible(authorColumn, false);
    // B1 (9787000000001) and B2 (9787020024759) contain 97870; B3 (9787506365437) starts with
    // 97875 and drops out, leaving two of three rows.
    grid->SetFilterText(isbnColumn, QStringLiteral("97870"));  // not 活着
    grid->SortBy(titleColumn, Qt::DescendingOrder);
    const int shown = grid->VisibleRowCount();

    const QString path = m_desk->folder.File(file);
    QVERIFY(ExportAs(page, path));
    const Sheet sheet = ReadFirst(path);
    QCOMPARE(sheet.At(0, titleColumn).text, QStringLiteral("图书名称"));
    // The hidden author column keeps its place as empty cells, which is why titleColumn, a grid
    // index, also works on the sheet.
    QCOMPARE(sheet.At(0, authorColumn).type, Workbook::Cell::Type::Empty);
    QCOMPARE(sheet.rowCount, shown + 1);
    QStringList titles;
    for (int r = 1; r < sheet.rowCount; ++r) {
        titles << sheet.At(r, titleColumn).text;
        QCOMPARE(sheet.At(r, authorColumn).type, Workbook::Cell::Type::Empty);
    }
    // in the order shown, an apostrophe written once
    QCOMPARE(titles, (QStringList{"围城", "Rock'n'Roll"}));
    // Of the two names only .xlsx ends in x, so the file name chosen in the dialog must decide the
    // format written.
    QCOMPARE(Workbook::FormatOf(path), file.endsWith(u"x") ? Workbook::Format::Xlsx : Workbook::Format::Xls);
}

void TestSpreadsheetScreens::bookImportFromTheList()
{
    const QString path = m_desk->folder.File(QStringLiteral("in.xlsx"));
    {
        // The inner block destroys the writer before the page opens the same file.
        auto writer = Workbook::NewWriter(path);
        writer->AddSheet(QStringLiteral("sheet1"));
        const QStringList titles{"图书名称", "ISBN", "作者", "定价"};
        for (int c = 0; c < titles.size(); ++c)
            writer->Text(0, c, titles[c]);
        for (int r = 1; r <= 3; ++r) {
            writer->Text(r, 0, QStringLiteral("书%1").arg(r));
            // ISBNs go in as numbers, not text. A double holds 13 digits exactly (whole numbers
            // are exact up to about 9.007e15), so the import must turn them back into plain
            // digits, without an exponent or decimals, as the query below checks.
            writer->Number(r, 1, 9787000000000.0 + r);
            writer->Text(r, 2, QStringLiteral("作者%1").arg(r));
            writer->Number(r, 3, 10 * r);
        }
        QString error;
        QVERIFY2(writer->Save(error), qPrintable(error));
    }
    m_desk->ShowWindow();
    auto* page = qobject_cast<CDlgFolioharbor*>(OpenPage(800));
    const ModalWatch chooser = WhenModal<QFileDialog>([&](QFileDialog* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("图书信息导入"));
        ChooseFile(dlg, path);
    });
    // Queued before the click, because the question appears while click() is still running.
    m_desk->prompt.Reply(true);  // no "自编条码": every book gets the automatic barcode
    page->findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
    QVERIFY(chooser.Ran());
    QCOMPARE(m_desk->prompt.boxes.first().title, QStringLiteral("没找到【自编条码】"));
    QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("导入完成，导入结果，请查看导入文件的最后一列"));
    QCOMPARE(page->findChild<CFilterBarGridCtrl*>()->RowCount(), 3);
    QCOMPARE(m_desk->Q(QStringLiteral("select group_concat(book_isbn) from bookInfo")),
             QStringLiteral("9787000000001,9787000000002,9787000000003"));
    QVERIFY(!page->findChild<CDlgProgress*>());  // closed and gone
    // The import writes its results into the chosen file itself: the four titles fill columns 0 to
    // 3, so the result column is 4, and row 3 is the last book.
    const Sheet marked = ReadFirst(path);
    QCOMPARE(marked.At(0, 4).text, QStringLiteral("导入结果"));
    QCOMPARE(marked.At(3, 4).text, QStringLiteral("成功"));
}

void TestSpreadsheetScreens::bookImportRefusedWithoutItsColumns()
{
    const QString path = m_desk->folder.File(QStringLiteral("bad.xls"));
    {
        auto writer = Workbook::NewWriter(path);
        writer->AddSheet(QStringLiteral("sheet1"));
        // ISBN and 定价, both present in the successful import, are left out here, and a single box
        // must name the two of them.
        writer->Text(0, 0, QStringLiteral("图书名称"));
        writer->Text(0, 1, QStringLiteral("作者"));
        writer->Text(1, 0, QStringLiteral("书"));
        QString error;
        QVERIFY2(writer->Save(error), qPrintable(error));
    }
    m_desk->ShowWindow();
    auto* page = OpenPage(800);
    const ModalWatch chooser = WhenModal<QFileDialog>([&](QFileDialog* dlg) { ChooseFile(dlg, path); });
    page->findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
    QVERIFY(chooser.Ran());
    QCOMPARE(m_desk->prompt.LastTitle(), QStringLiteral("数据格式错误"));
    QCOMPARE(m_desk->prompt.LastText(),
             QStringLiteral("找不到【ISBN】列（书名列必须命名为‘ISBN’）找不到【定价】列（书名列必须命名为‘定价’）"));
    QCOMPARE(m_desk->Q(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("0"));
    QCOMPARE(ReadFirst(path).columnCount, 2);  // no result column: nothing was read
}

void TestSpreadsheetScreens::memTypeImportFromItsPage()
{
    const QString path = m_desk->folder.File(QStringLiteral("types.xls"));
    {
        auto writer = Workbook::NewWriter(path);
        writer->AddSheet(QStringLiteral("sheet1"));
        const QStringList titles{"名称", "收费模式", "押金", "有效期"};
        for (int c = 0; c < titles.size(); ++c)
            writer->Text(0, c, titles[c]);
        writer->Text(1, 0, QStringLiteral("学生卡"));
        writer->Text(1, 1, QStringLiteral("次卡"));
        writer->Number(1, 2, 100);
        writer->Number(1, 3, 12);
        QString error;
        QVERIFY2(writer->Save(error), qPrintable(error));
    }
    m_desk->ShowWindow();
    QWidget* page = OpenPage(805);
    QVERIFY(page);
    auto* grid = page->findChild<CFilterBarGridCtrl*>();
    const int before = grid->RowCount();
    const ModalWatch chooser = WhenModal<QFileDialog>([&](QFileDialog* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("会员类型信息导入"));
        ChooseFile(dlg, path);
    });
    page->findChild<QPushButton*>(QStringLiteral("btnImport"))->click();
    QVERIFY(chooser.Ran());
    // For this .xls the import keeps the original under types.orig.xls and says so in a second
    // line; the .xlsx book import ended with the first line alone.
    QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("导入完成，导入结果，请查看导入文件的最后一列\r\n原文件已另存为：%1")
                                            .arg(QDir::toNativeSeparators(m_desk->folder.File(QStringLiteral("types.orig.xls")))));
    // the page read its list again: the new type is on it
    QCOMPARE(grid->RowCount(), before + 1);
    bool listed = false;
    for (int r = 0; r < grid->RowCount(); ++r)
        for (int c = 0; c < grid->ColumnCount(); ++c)
            listed = listed || grid->ItemText(r, c) == u"学生卡";
    QVERIFY(listed);
    QCOMPARE(ReadFirst(path).At(1, 4).text, QStringLiteral("成功"));
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code is included
// below, after the definition.
QTEST_MAIN(TestSpreadsheetScreens)
#include "tst_spreadsheetscreens.moc"
