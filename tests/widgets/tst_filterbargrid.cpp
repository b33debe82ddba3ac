#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/ColumnFit.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QInputMethodEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

namespace {

struct Rec {
    int id;
};

// Columns: 0 number, 1 title, 2 keywords, 3 count, 4 publisher.
const QList<QStringList>& Rows()
{
    static const QList<QStringList> rows = {
        {"1", "红楼梦", "Tom Sawyer", "3", "人民文学出版社"},
        {"2", "Harry Potter", "Jerry Maguire", "5", "Penguin Press"},
        {"3", "西游记", "George Orwell", "7", "中华书局"},
        {"4", "水浒传", "Bridget Jones", "-2", "Penguin Press"},
        {"5", "红楼梦脂评本", "Anne of Green Gables", "abc", "上海古籍"},
        {"6", "Horse Stories", "", "", "Orchard"},
        {"7", "三国演义", "tom thumb", "4294967295", "中华书局"},
        {"8", "The Old Man", "Jerry", "5.5", "Scribner"},
    };
    return rows;
}

// A list page's grid over records the fixture owns, as the pages set it up.
struct Page {
    std::array<Rec, 8> recs{};
    CFilterBarGridCtrl grid;

    explicit Page(bool show = true)
    {
        for (int i = 0; i < int(recs.size()); ++i)
            recs[i].id = i + 1;
        grid.ApplyListDefaults();
        grid.InsertColumn(-1, QStringLiteral("编号"), 60);
        grid.InsertColumn(-1, QStringLiteral("书名"), 200);
        grid.InsertColumn(-1, QStringLiteral("关键词"), 150);
        grid.InsertColumn(-1, QStringLiteral("数量"), 60, true);
        grid.InsertColumn(-1, QStringLiteral("出版社"), 120);
        for (int i = 0; i < int(recs.size()); ++i)
            grid.AddRow(Rows()[i], &recs[i]);
        grid.AdjustLayout();
        grid.resize(700, 400);
        if (show) {
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
        }
    }

    int SourceRowAtPosition(int position) const
    {
        auto* proxy = static_cast<QAbstractProxyModel*>(grid.model());
        return proxy->mapToSource(proxy->index(position, 0)).row();
    }

    // Record ids of the shown rows, top to bottom, read from what the view
    // shows; each row's record must be the one its texts came from.
    QList<int> ShownIds() const
    {
        QList<int> ids;
        const QAbstractItemModel* shown = grid.model();
        for (int position = 0; position < shown->rowCount(); ++position) {
            const int id = shown->index(position, 0).data().toInt();
            const Rec* rec = grid.Record<Rec>(SourceRowAtPosition(position));
            if (!rec || rec->id != id)
                return {-1};  // a record came loose from its row
            ids.append(id);
        }
        return ids;
    }

    QPoint CellCentre(int position, int column = 1) const
    {
        return {grid.columnViewportPosition(column) + grid.columnWidth(column) / 2,
                grid.rowViewportPosition(position) + grid.rowHeight(position) / 2};
    }

    void Type(int column, const QString& text)
    {
        QLineEdit* edit = grid.FilterEdit(column);
        QVERIFY(edit);
        edit->clear();
        // Latin text as keys; Chinese as the input method commits it.
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(c);
                QApplication::sendEvent(edit, &commit);
            }
        }
    }

    void ClickHeader(int column)
    {
        QHeaderView* header = grid.horizontalHeader();
        const QPoint pos(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->viewport()->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, pos);
    }
};

using Ids = QList<int>;
const Ids kAll = {1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

class TestFilterBarGrid : public QObject {
    Q_OBJECT
private slots:
    void fieldsFilterByTheirColumnsRule_data();
    void fieldsFilterByTheirColumnsRule();
    void fieldsCombineAndClear();
    void filterBarFieldsFollowTheHeader();
    void filterBarSwitchedOff();
    void headerClickSortsKeepingRecords();
    void signalsCarryGridNumberAndSourceRow();
    void filteringKeepsOrDropsTheCurrentRow();
    void rowEditsKeepRecordsAttached();
    void textFilterSeesEveryEdit();
    void appearance();
    void columnsFitTheirContents();
    void visibleTableFollowsFilterAndSort();
    void printsToPdf();
};

// The rules themselves are tested in tst_gridfilter; these cases show that a
// typed field reaches its column's rule over the model's folded texts and
// cached numbers.
void TestFilterBarGrid::fieldsFilterByTheirColumnsRule_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<Ids>("shown");
    QTest::newRow("keywords: alternatives") << 2 << "tom or jerry" << Ids{1, 2, 7, 8};
    QTest::newRow("keywords: upper case filter") << 2 << "TOM OR JERRY" << Ids{1, 2, 7, 8};
    QTest::newRow("keywords: or alone hides all") << 2 << "or" << Ids{};
    QTest::newRow("keywords: blanks only") << 2 << "   " << kAll;
    QTest::newRow("number: above") << 3 << ">5" << Ids{3, 7};
    QTest::newRow("number: below") << 3 << "<5" << Ids{1, 4, 5, 6, 8};
    QTest::newRow("number: zero matches text cells") << 3 << "0" << Ids{5, 6, 8};
    QTest::newRow("number: unsigned cell") << 3 << " >  4294967294" << Ids{7};
    QTest::newRow("number: signs and blanks") << 3 << " = " << kAll;
    QTest::newRow("text: chinese") << 1 << "红楼" << Ids{1, 5};
    QTest::newRow("text: ignores case") << 1 << "HARRY" << Ids{2};
    QTest::newRow("text: or is plain text here") << 1 << "or" << Ids{6};
    QTest::newRow("text: surrounding blanks") << 4 << "  press " << Ids{2, 4};
    QTest::newRow("text: first column") << 0 << "1" << Ids{1};
    QTest::newRow("text: nothing matches") << 4 << "xyz" << Ids{};
}

void TestFilterBarGrid::fieldsFilterByTheirColumnsRule()
{
    QFETCH(int, column);
    QFETCH(QString, filter);
    QFETCH(Ids, shown);
    Page page;
    page.Type(column, filter);
    QCOMPARE(page.ShownIds(), shown);
    QCOMPARE(page.grid.FilterText(column), filter);
}

void TestFilterBarGrid::fieldsCombineAndClear()
{
    Page page;
    page.Type(4, QStringLiteral("中华"));
    page.Type(3, QStringLiteral(">5"));
    page.Type(2, QStringLiteral("tom or george"));
    QCOMPARE(page.ShownIds(), (Ids{3, 7}));
    page.Type(1, QStringLiteral("三国"));
    QCOMPARE(page.ShownIds(), (Ids{7}));
    QCOMPARE(page.grid.VisibleRowCount(), 1);
    QVERIFY(page.grid.IsRowVisible(6));
    QVERIFY(!page.grid.IsRowVisible(2));

    // Backspacing a field empty lifts its filter only.
    QLineEdit* title = page.grid.FilterEdit(1);
    title->setFocus();
    title->end(false);
    QTest::keyClick(title, Qt::Key_Backspace);
    QTest::keyClick(title, Qt::Key_Backspace);
    QCOMPARE(page.ShownIds(), (Ids{3, 7}));
    for (int column : {2, 3, 4})
        page.grid.SetFilterText(column, QString());
    QCOMPARE(page.ShownIds(), kAll);
}

void TestFilterBarGrid::filterBarFieldsFollowTheHeader()
{
    Page page;
    page.grid.SetColumnsFillWidth(false);
    page.grid.resize(400, 300);  // narrower than the columns: scrolls
    QHeaderView* header = page.grid.horizontalHeader();
    const QRect sections = header->viewport()->geometry();

    const auto checkPlaced = [&] {
        for (int column = 0; column < page.grid.ColumnCount(); ++column) {
            const QLineEdit* edit = page.grid.FilterEdit(column);
            QVERIFY(edit);
            if (!edit->isVisible())
                continue;
            QCOMPARE(edit->x(), sections.x() + header->sectionViewportPosition(column));
            QCOMPARE(edit->width(), header->sectionSize(column));
            QCOMPARE(edit->y(), sections.bottom() + 1);  // right under the titles
            QVERIFY(edit->geometry().bottom() < header->height());
        }
    };
    QCOMPARE(page.grid.FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    QVERIFY(page.grid.FilterEdit(4)->isVisible());
    checkPlaced();

    header->resizeSection(1, 260);
    QCOMPARE(page.grid.FilterEdit(1)->width(), 260);
    checkPlaced();

    QScrollBar* bar = page.grid.horizontalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QVERIFY(header->sectionViewportPosition(0) < 0);
    checkPlaced();

    // A column inserted later gets its own field; the others keep theirs.
    page.Type(4, QStringLiteral("press"));
    QCOMPARE(page.ShownIds(), (Ids{2, 4}));
    page.grid.InsertColumn(1, QStringLiteral("备注"), 80);
    QCOMPARE(page.grid.findChildren<QLineEdit*>().size(), 6);
    QVERIFY(page.grid.FilterEdit(1)->text().isEmpty());
    QCOMPARE(page.grid.FilterEdit(5)->text(), QStringLiteral("press"));
    QCOMPARE(page.grid.FilterText(5), QStringLiteral("press"));
    QCOMPARE(page.ShownIds(), (Ids{2, 4}));
    page.grid.SetItemText(1, 1, QStringLiteral("旧书"));
    page.Type(1, QStringLiteral("旧"));
    QCOMPARE(page.ShownIds(), (Ids{2}));
    checkPlaced();
}

void TestFilterBarGrid::filterBarSwitchedOff()
{
    Page page;
    const int withBar = page.grid.horizontalHeader()->height();
    page.Type(1, QStringLiteral("红楼"));
    QCOMPARE(page.ShownIds(), (Ids{1, 5}));

    page.grid.EnableFilterBar(false);
    QVERIFY(!page.grid.FilterBarEnabled());
    QVERIFY(page.grid.findChildren<QLineEdit*>().isEmpty());
    QCOMPARE(page.grid.FilterEdit(1), nullptr);
    // Nothing hidden by a filter nobody can see, and the header shrinks.
    QCOMPARE(page.ShownIds(), kAll);
    QTRY_VERIFY(page.grid.horizontalHeader()->height() < withBar);

    page.grid.EnableFilterBar(true);
    QCOMPARE(page.grid.findChildren<QLineEdit*>().size(), 5);
    QTRY_COMPARE(page.grid.horizontalHeader()->height(), withBar);
}

void TestFilterBarGrid::headerClickSortsKeepingRecords()
{
    Page page;
    QHeaderView* header = page.grid.horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(page.ShownIds(), kAll);  // the order of adding until a click

    // Empty first, numbers by value, then texts.
    page.ClickHeader(3);
    QCOMPARE(header->sortIndicatorSection(), 3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(page.ShownIds(), (Ids{6, 4, 1, 2, 8, 3, 7, 5}));

    page.ClickHeader(3);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(page.ShownIds(), (Ids{5, 7, 3, 8, 2, 1, 4, 6}));

    // Filtering a sorted list keeps the order.
    page.Type(4, QStringLiteral("press"));
    QCOMPARE(page.ShownIds(), (Ids{2, 4}));
    page.grid.SetFilterText(4, QString());

    // Numbers inside texts compare by value: "10" after "9".
    page.grid.AddRow({"10", "x", "", "", ""}, &page.recs[0]);
    page.ClickHeader(0);
    QCOMPARE(header->sortIndicatorSection(), 0);
    const QAbstractItemModel* shown = page.grid.model();
    QCOMPARE(shown->index(7, 0).data().toString(), QStringLiteral("8"));
    QCOMPARE(shown->index(8, 0).data().toString(), QStringLiteral("10"));
}

void TestFilterBarGrid::signalsCarryGridNumberAndSourceRow()
{
    Page page;
    CFilterBarGridCtrl& grid = page.grid;
    grid.SetGridNo(7);
    page.Type(3, QStringLiteral("<6"));
    grid.SortBy(3, Qt::DescendingOrder);
    QCOMPARE(page.ShownIds(), (Ids{5, 8, 2, 1, 4, 6}));

    QStringList log;
    int currentAtSignal = -2;
    connect(&grid, &CFilterBarGridCtrl::GridLeftButtonUp, &grid, [&](int no, int row) {
        log << QStringLiteral("up %1 %2").arg(no).arg(row);
        currentAtSignal = grid.CurrentRow();
    });
    connect(&grid, &CFilterBarGridCtrl::GridSelChanged, &grid, [&](bool selected, int row) {
        log << QStringLiteral("sel %1 %2").arg(selected).arg(row);
    });
    connect(&grid, &CFilterBarGridCtrl::GridDblClk, &grid, [&](int no, int row) {
        log << QStringLiteral("dbl %1 %2").arg(no).arg(row);
    });
    connect(&grid, &QAbstractItemView::doubleClicked, &grid, [&] { log << QStringLiteral("view dbl"); });
    connect(&grid, &CFilterBarGridCtrl::GridRightButtonDown, &grid, [&](int no, int row) {
        log << QStringLiteral("right %1 %2").arg(no).arg(row);
        currentAtSignal = grid.CurrentRow();
    });
    connect(&grid, &CFilterBarGridCtrl::GridEnterPressed, &grid, [&](int no, int row) {
        log << QStringLiteral("enter %1 %2").arg(no).arg(row);
    });

    // Third shown row is record 2, added as row 1.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, page.CellCentre(2));
    QCOMPARE(log, (QStringList{"sel 1 1", "up 7 1"}));
    QCOMPARE(currentAtSignal, 1);
    QCOMPARE(grid.Record<Rec>(1)->id, 2);

    // Double click on record 1 (row 0): the page hears it before the view.
    // (A double click reaches a widget as press, release, double click.)
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, page.CellCentre(3));
    log.clear();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, page.CellCentre(3));
    QVERIFY2(log.contains("dbl 7 0"), qPrintable(log.join(u'|')));
    QVERIFY(log.indexOf("dbl 7 0") < log.indexOf("view dbl"));

    // Right press on record 4 (row 3) makes it current first.
    log.clear();
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, page.CellCentre(4));
    QTest::mouseRelease(grid.viewport(), Qt::RightButton, {}, page.CellCentre(4));
    QCOMPARE(log, (QStringList{"sel 1 3", "right 7 3"}));
    QCOMPARE(currentAtSignal, 3);

    // Keyboard: down to record 6 (row 5), then Enter.
    log.clear();
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Return);
    QCOMPARE(log, (QStringList{"sel 1 5", "enter 7 5"}));

    // Released below the last row: no row.
    log.clear();
    const int last = grid.model()->rowCount() - 1;
    const QPoint below(page.CellCentre(last).x(), grid.rowViewportPosition(last) + grid.rowHeight(last) + 20);
    QVERIFY(below.y() < grid.viewport()->height());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, below);
    QVERIFY2(log.endsWith("up 7 -1"), qPrintable(log.join(u'|')));
}

void TestFilterBarGrid::filteringKeepsOrDropsTheCurrentRow()
{
    Page page;
    CFilterBarGridCtrl& grid = page.grid;
    QVERIFY(grid.SelectRow(4));  // record 5, 红楼梦脂评本
    QSignalSpy sel(&grid, &CFilterBarGridCtrl::GridSelChanged);

    page.Type(1, QStringLiteral("红楼"));
    QCOMPARE(grid.CurrentRow(), 4);
    QVERIFY(grid.selectionModel()->isRowSelected(1, {}));  // shown second now
    QCOMPARE(sel.count(), 0);

    page.Type(1, QStringLiteral("红楼梦脂"));
    QCOMPARE(grid.CurrentRow(), 4);
    page.Type(1, QStringLiteral("西游"));
    QCOMPARE(grid.CurrentRow(), -1);
    QVERIFY(!grid.selectionModel()->hasSelection());
    QCOMPARE(sel.count(), 1);
    QCOMPARE(sel.last(), (QVariantList{false, -1}));
    QVERIFY(!grid.SelectRow(4));  // hidden rows cannot be chosen
}

// The filter's lower-cased texts are made when it first needs them: texts
// changed, rows removed or added before or after that are all filtered as
// they read now.
void TestFilterBarGrid::textFilterSeesEveryEdit()
{
    Page page;
    CFilterBarGridCtrl& grid = page.grid;
    grid.SetItemText(0, 2, QStringLiteral("JERRY Lee"));  // before the first filtering
    page.Type(2, QStringLiteral("jerry"));
    QCOMPARE(page.ShownIds(), (Ids{1, 2, 8}));
    grid.SetItemText(grid.FindRow(&page.recs[7]), 2, QStringLiteral("nobody"));  // after it
    grid.AdjustLayout();
    QCOMPARE(page.ShownIds(), (Ids{1, 2}));
    grid.RemoveRow(0);
    Rec added{9};
    grid.AddRow({"9", "New", "Jerry Springer", "1", "Orbis"}, &added);
    page.Type(2, QStringLiteral("JERRY"));
    QCOMPARE(page.ShownIds(), (Ids{2, 9}));
}

void TestFilterBarGrid::rowEditsKeepRecordsAttached()
{
    Page page;
    CFilterBarGridCtrl& grid = page.grid;
    grid.SortBy(3, Qt::AscendingOrder);
    page.Type(3, QStringLiteral("<6"));  // hides records 3 and 7
    QCOMPARE(page.ShownIds(), (Ids{6, 4, 1, 2, 8, 5}));
    QVERIFY(grid.SelectRow(7));  // record 8

    // Removing row 0 moves later rows up; the current record stays current.
    grid.RemoveRow(0);
    QCOMPARE(grid.RowCount(), 7);
    QCOMPARE(grid.Record<Rec>(0)->id, 2);
    QCOMPARE(page.ShownIds(), (Ids{6, 4, 2, 8, 5}));
    QCOMPARE(grid.CurrentRow(), 6);

    // Removing a hidden row.
    grid.RemoveRow(1);  // record 3
    QCOMPARE(page.ShownIds(), (Ids{6, 4, 2, 8, 5}));
    QCOMPARE(grid.FindRow(&page.recs[7]), 5);

    // A changed text shows at once and takes its sorted place on re-lay.
    const int row2 = grid.FindRow(&page.recs[1]);
    grid.SetItemText(row2, 3, QStringLiteral("-5"));
    QCOMPARE(grid.model()->index(2, 3).data().toString(), QStringLiteral("-5"));
    QCOMPARE(page.ShownIds(), (Ids{6, 4, 2, 8, 5}));
    grid.AdjustLayout();
    QCOMPARE(page.ShownIds(), (Ids{6, 2, 4, 8, 5}));
    QCOMPARE(grid.CurrentRow(), grid.FindRow(&page.recs[7]));

    // Rows added to a sorted, filtered list: shown at the end, sorted by the
    // next turn of the event loop; rows failing the filter stay hidden.
    Rec added{9};
    Rec hidden{10};
    grid.AddRow({"9", "New", "", "4", "Orbis"}, &added);
    grid.AddRow({"10", "Other", "", "9", "中华书局"}, &hidden);
    QCOMPARE(page.ShownIds(), (Ids{6, 2, 4, 8, 5, 9}));
    QTRY_COMPARE(page.ShownIds(), (Ids{6, 2, 4, 9, 8, 5}));
    QCOMPARE(grid.RowCount(), 8);
    QCOMPARE(grid.CurrentRow(), grid.FindRow(&page.recs[7]));

    // Colours belong to the row, wherever it is shown.
    grid.SetRowTextColor(grid.FindRow(&page.recs[3]), QColor(255, 0, 0));
    QCOMPARE(grid.model()->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QVERIFY(!grid.model()->index(0, 1).data(Qt::ForegroundRole).isValid());

    grid.RemoveAll();
    QCOMPARE(grid.RowCount(), 0);
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.CurrentRow(), -1);
    QCOMPARE(grid.RowData(0), nullptr);
}

void TestFilterBarGrid::appearance()
{
    CFilterBarGridCtrl plain;
    QCOMPARE(plain.RowHeaderWidth(), 50);
    QVERIFY(plain.verticalHeader()->isHidden());
    QVERIFY(!plain.FilterBarEnabled());

    Page page;
    CFilterBarGridCtrl& grid = page.grid;
    QVERIFY(grid.verticalHeader()->isVisible());
    QCOMPARE(grid.verticalHeader()->width(), 30);
    QCOMPARE(grid.viewport()->x(), grid.frameWidth() + 30);
    QCOMPARE(grid.selectionBehavior(), QAbstractItemView::SelectRows);

    // Columns fill the width.
    const auto totalWidth = [&] {
        int total = 0;
        for (int column = 0; column < grid.ColumnCount(); ++column)
            total += grid.columnWidth(column);
        return total;
    };
    QCOMPARE(totalWidth(), grid.viewport()->width());
    grid.resize(900, 400);
    QTRY_COMPARE(totalWidth(), grid.viewport()->width());

    // Grid lines and a row's background as painted.
    grid.SetRowBackColor(2, QColor(255, 0, 0));
    grid.clearSelection();
    const QImage image = grid.viewport()->grab().toImage();
    const int lineX = grid.columnViewportPosition(0) + grid.columnWidth(0) - 1;
    const int y = grid.rowViewportPosition(0) + grid.rowHeight(0) / 2;
    QCOMPARE(image.pixelColor(lineX, y), QColor(200, 210, 220));
    const QPoint inRow3(grid.columnViewportPosition(0) + 2, grid.rowViewportPosition(2) + 3);
    QCOMPARE(image.pixelColor(inRow3), QColor(255, 0, 0));
    QVERIFY(image.pixelColor(grid.columnViewportPosition(0) + 2, grid.rowViewportPosition(1) + 3)
            != QColor(255, 0, 0));

    // The count column is centred, header and cells.
    QCOMPARE(grid.model()->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(grid.model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
}

// The member list as it was: card number, phone and date cut to "000000…"
// while an empty remark column, asked wide by the page, took the room.
void TestFilterBarGrid::columnsFitTheirContents()
{
    CFilterBarGridCtrl grid;
    grid.ApplyListDefaults();
    for (const auto& [title, width] : {std::pair{"会员卡号", 40}, {"电话", 40}, {"登记日期", 40}, {"备注", 400}})
        grid.InsertColumn(-1, QString::fromUtf8(title), width);
    for (int i = 0; i < 30; ++i)
        grid.AddRow({QStringLiteral("0000001234%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("13800138000"),
                     QStringLiteral("2024-03-08 09:00:00"), QString()});
    grid.resize(1000, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.AdjustLayout();

    QHeaderView* header = grid.horizontalHeader();
    const auto showsWhole = [&](int column) {
        // as wide as the view itself asks for its cells and the title
        const QAbstractItemView& view = grid;
        return grid.columnWidth(column) >= view.sizeHintForColumn(column) &&
               grid.columnWidth(column) >= header->sectionSizeHint(column);
    };
    const auto total = [&] {
        int sum = 0;
        for (int column = 0; column < grid.ColumnCount(); ++column)
            sum += grid.columnWidth(column);
        return sum;
    };
    for (int column = 0; column < 3; ++column)
        QVERIFY2(showsWhole(column), qPrintable(grid.ColumnTitle(column)));
    QVERIFY(grid.columnWidth(3) < grid.columnWidth(0));  // the empty remark gave its room away
    QCOMPARE(total(), grid.viewport()->width());           // and the room left over is shared

    // A very long remark is cut at the cap; the others still show whole and
    // the list scrolls sideways instead of squeezing them.
    grid.resize(500, 400);
    grid.SetItemText(7, 3, QStringLiteral("很长的备注").repeated(40));
    grid.AdjustLayout();
    QCOMPARE(grid.columnWidth(3), ColumnFit::kMaxWidth);
    for (int column = 0; column < 3; ++column)
        QVERIFY2(showsWhole(column), qPrintable(grid.ColumnTitle(column)));
    QVERIFY(total() > grid.viewport()->width());
    QTRY_VERIFY(grid.horizontalScrollBar()->maximum() > 0);

    // A column the operator dragged keeps his width over the next load.
    header->resizeSection(1, 60);
    grid.RemoveAll();
    grid.AddRow({QStringLiteral("1"), QStringLiteral("13800138000"), QString(), QStringLiteral("很长的备注").repeated(40)});
    grid.AdjustLayout();
    QCOMPARE(grid.columnWidth(1), 60);
    QVERIFY(showsWhole(0));
}

void TestFilterBarGrid::visibleTableFollowsFilterAndSort()
{
    Page page;
    CFilterBarGridCtrl& grid = page.grid;
    grid.SetColumnVisible(4, false);
    page.Type(3, QStringLiteral(">0"));
    page.ClickHeader(0);
    page.ClickHeader(0);  // descending

    const CFilterBarGridCtrl::Table table = grid.VisibleTable();
    QCOMPARE(table.titles, (QStringList{"编号", "书名", "关键词", "数量"}));
    QCOMPARE(table.rows.size(), 4);
    QCOMPARE(table.rows[0], (QStringList{"7", "三国演义", "tom thumb", "4294967295"}));
    QCOMPARE(table.rows[1], (QStringList{"3", "西游记", "George Orwell", "7"}));
    QCOMPARE(table.rows[2], (QStringList{"2", "Harry Potter", "Jerry Maguire", "5"}));
    QCOMPARE(table.rows[3], (QStringList{"1", "红楼梦", "Tom Sawyer", "3"}));

    // Columns dragged to another place are exported in screen order.
    grid.horizontalHeader()->moveSection(1, 0);
    QCOMPARE(grid.VisibleTable().titles, (QStringList{"书名", "编号", "关键词", "数量"}));
    QCOMPARE(grid.VisibleTable().rows[3].first(), QStringLiteral("红楼梦"));
}

void TestFilterBarGrid::printsToPdf()
{
    Page page;
    page.Type(1, QStringLiteral("红楼"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    QVERIFY(page.grid.PrintToPdf(file, QStringLiteral("图书列表")));
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.size() > 0);
    QCOMPARE(pdf.read(4), QByteArray("%PDF"));
}

QTEST_MAIN(TestFilterBarGrid)
#include "tst_filterbargrid.moc"
