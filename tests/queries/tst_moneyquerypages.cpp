/*
 * Puts rows into a fresh database, drives two query pages and a dialog through their real widgets,
 * and compares what the grid, the recorded messages and the tables then say. Rows go in by plain
 * SQL through Ledger, or by a real sale that Sell then moves to a chosen time. Query, print and
 * return are reached by clicking the page's buttons or changing its fields, so the pages' own
 * signal handling is tested too. The tests share the recorder, the folder and the book's id, which
 * init makes anew for each test function. Expected default ranges and return times follow from the
 * clock pinned there.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "audit/AuditLog.h"
#include "catalogue/BookStore.h"
#include "circulation/CartState.h"
#include "circulation/SaleStore.h"
#include "common/Clock.h"
#include "membership/CMemberPicker.h"
#include "queries/CDlgQueryLiushui.h"
#include "queries/CDlgQuerySale.h"
#include "queries/CDlgReturn.h"
#include "queries/CTimeRangeButton.h"
#include "shell/CVellumstackDlg.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>

// The ledger page, the sales bill and the return dialog driven as the
// operator does, over 张三 (C001), 张三丰 (C002) and the book 围城 (B1).
// Now is 2024-03-11 10:20:30.
class TestMoneyQueryPages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ledgerPage();
    void ledgerPageHidesDepositsAndRefusesAnUpsideDownRange();
    void salesPageListsAndPicksByMember();
    void salesPageRanges();
    void returningASale();
    void bothPagesOpenFromTheNavigation();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // A failed QCOMPARE marks the test failed but returns just from this helper, so the calling
    // test carries on to its next line.
    void Exec(const QString& sql, const QVariantList& values = {}) { QCOMPARE(Db().Execute(sql, values), 0); }
    // Writes a liushui row directly, which lets a test set the time to the second and choose the
    // member. The page shows action 1 as 充值 and action 3 as 退款, and member -1 as <非会员>. Rows are
    // numbered in the order they are added.
    void Ledger(int member, int action, const char* cash, const char* time, const QString& memo)
    {
        Exec(QStringLiteral("insert into liushui(mem_id,action,xianjin,shijian,Oper_id,memo) values(?,?,?,?,1,?)"),
             {member, action, QString::fromLatin1(cash), QString::fromLatin1(time), memo});
    }
    // Makes a real sale at 10 yuan, then rewrites its time, as the sale call is given none. The
    // row is found by the highest bs_id, so the update has to follow its own sale directly.
    void Sell(int member, const QString& time)
    {
        QVERIFY(SaleStore(Db()).AddSale(m_book, member, Money::FromYuan(10), 1, 1).Ok());
        Exec(QStringLiteral("update booksale set bs_sdate=? where bs_id=(select max(bs_id) from booksale)"), {time});
    }
    // Waits until the window is on screen, because the clicks, focus and key presses that follow
    // need a shown widget.
    static void Show(QWidget* page)
    {
        page->resize(1100, 500);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
    // Reads one column from top to bottom. Where a page adds a total row, its cell is in the list
    // too, which is why the ledger's memo lists end with an empty text.
    static QStringList Column(const CFilterBarGridCtrl* grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->RowCount(); ++row)
            texts << grid->ItemText(row, column);
        return texts;
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    // Id of 围城, read from the record once it has been inserted, and used by Sell.
    int m_book = 0;
};

// The folder has to exist before the first Exec, since Db() goes through it.
void TestMoneyQueryPages::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    // The ledger's default range becomes 2024-03-11 from 00:00:00 to 23:59:59, and a return made
    // in a test is stamped 2024-03-11 10:20.
    Clock::SetNow(QDateTime(QDate(2024, 3, 11), QTime(10, 20, 30)));
    // A default operator is put in first, so no field set by an earlier test survives.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("管理员");
    // With all 32 bits set, a check of any single permission bit succeeds.
    App::Operator().permission = 0xFFFFFFFFu;
    // No mem_id is given, so the engine numbers the rows: 张三 gets 1 and 张三丰 gets 2, the ids the
    // tests pass to Ledger and Sell.
    Exec(QStringLiteral("insert into member(mem_cId,mem_xm,mem_srm,mem_zcrq,mem_dgqsj,mem_zhuangtai) values"
                        "('C001','张三','zs','2024-01-01','2099-01-01',0),"
                        "('C002','张三丰','zsf','2024-01-01','2099-01-01',0)"));
    BookRecord b;
    b.name = QStringLiteral("围城");
    b.tiaoma = QStringLiteral("B1");
    // Five copies cover the three sales that the busiest test makes.
    b.num = 5;
    QVERIFY(BookStore(Db()).InsertBook(b).Ok());
    m_book = b.id;
}

// Undoes init in reverse order: clock, then folder, then prompt.
void TestMoneyQueryPages::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestMoneyQueryPages::ledgerPage()
{
    // The first two rows sit on the two ends of the default range and the third is one second
    // before it. A query that left out either end, or let the third in, would give another row
    // count.
    Ledger(1, 1, "100", "2024-03-11 00:00:00", QStringLiteral("会员充值"));
    Ledger(-1, 3, "20", "2024-03-11 23:59:59", QStringLiteral("退货 围城 图书"));
    Ledger(1, 1, "7", "2024-03-10 23:59:59", QStringLiteral("yesterday"));
    CDlgQueryLiushui page;
    Show(&page);
    auto* from = page.findChild<QDateTimeEdit*>(QStringLiteral("from"));
    auto* to = page.findChild<QDateTimeEdit*>(QStringLiteral("to"));
    QCOMPARE(from->text(), QStringLiteral("2024-03-11 00:00:00"));
    QCOMPARE(to->text(), QStringLiteral("2024-03-11 23:59:59"));
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 0);  // nothing until asked
    QCOMPARE(ColumnTitles(grid), (QStringList{"流水号", "会员卡号", "会员姓名", "现金", "代金券", "账户余额", "行为",
                                              "发生时间", "操作员", "备注"}));
    QCOMPARE(grid->FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    QCOMPARE(UnnamedControls(&page), QStringList{});
    QVERIFY(page.findChild<QPushButton*>(QStringLiteral("btnExport")));

    // Printing an empty grid ends in a message. It is the first box recorded, and the later counts
    // of 1 show that neither the query nor the real print adds another.
    Click(&page, "btnPrint");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("没有可打印数据"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("出错了"));

    Click(&page, "btnQuery");
    QCOMPARE(m_prompt->boxes.size(), 1);
    // both ends of the day, then the total row
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(Cells(grid, 0).mid(0, 7), (QStringList{"00000001", "C001", "张三", "100.00", "0.00", "0.00", "充值"}));
    QCOMPARE(Cells(grid, 1).mid(2, 5), (QStringList{"<非会员>", "20.00", "0.00", "0.00", "退款"}));
    // A refund counts against the cash total, 100.00 - 20.00 = 80.00, although its own row shows
    // 20.00 without a sign.
    QCOMPARE(Cells(grid, 2).mid(2, 4), (QStringList{"合计：", "现金:80.00", "代金券:0.00", "账户扣款:0.00"}));
    // The total row carries no row data, and that is what tells it from a ledger row.
    QVERIFY(!grid->RowData(2));
    const QModelIndex total = grid->model()->index(2, 3);
    QCOMPARE(total.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(193, 205, 205));
    QCOMPARE(total.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));

    // a keyword narrows it; a changed picker runs the query by itself
    page.findChild<QLineEdit*>(QStringLiteral("keyword"))->setText(QStringLiteral("zs"));
    from->setDateTime(QDateTime(QDate(2024, 3, 10), QTime(0, 0, 0)));
    // The text zs is 张三's mem_srm, so the refund without a member drops out. The earlier start
    // lets in the row of the 10th, and the total becomes 100 + 7 = 107.
    QCOMPARE(Column(grid, 9), (QStringList{"会员充值", "yesterday", QString()}));
    QCOMPARE(grid->ItemText(2, 3), QStringLiteral("现金:107.00"));

    bool asked = false;
    // The handler is set up before the click, because the print dialog runs its own event loop and
    // the click returns only after the dialog is closed.
    WhenModal<QPrintDialog>([&](QPrintDialog* dlg) {
        asked = true;
        dlg->reject();
    });
    Click(&page, "btnPrint");
    QVERIFY(asked);
    QCOMPARE(m_prompt->boxes.size(), 1);
}

void TestMoneyQueryPages::ledgerPageHidesDepositsAndRefusesAnUpsideDownRange()
{
    Ledger(1, 1, "100", "2024-03-11 08:00:00", QStringLiteral("会员充值"));
    Ledger(1, 2, "50", "2024-03-11 08:10:00", QStringLiteral("张三 缴纳押金"));
    Ledger(2, 3, "30", "2024-03-11 08:20:00", QStringLiteral("账户注销 退押金30.00 退余额0.00"));
    // The word 押金 is in three of the four memos, but here it belongs to a book title. Hiding
    // deposits has to drop the two deposit rows and keep this one, so a plain search of the memo
    // would not do.
    Ledger(-1, 3, "20", "2024-03-11 08:30:00", QStringLiteral("退货 押金的故事 图书"));
    CDlgQueryLiushui page;
    Show(&page);
    CFilterBarGridCtrl* grid = page.Grid();
    Click(&page, "btnQuery");
    QCOMPARE(grid->RowCount(), 5);
    // Four rows and the total: 100 + 50 - 30 - 20 = 100. Without the two deposit rows it is 100 -
    // 20 = 80.
    QCOMPARE(grid->ItemText(4, 3), QStringLiteral("现金:100.00"));
    // Ticking the box runs the query at once; no click on the query button is needed.
    page.findChild<QCheckBox*>(QStringLiteral("hideDeposits"))->setChecked(true);
    QCOMPARE(Column(grid, 9), (QStringList{"会员充值", "退货 押金的故事 图书", QString()}));
    QCOMPARE(grid->ItemText(2, 3), QStringLiteral("现金:80.00"));
    QVERIFY(m_prompt->boxes.isEmpty());

    // the start after the end: told, nothing read, the list stays
    page.findChild<QDateTimeEdit*>(QStringLiteral("from"))->setDateTime(QDateTime(QDate(2024, 3, 12), QTime(10, 0)));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("开始时间 大于 结束时间，请重新设置查询时间段！"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(grid->RowCount(), 3);
}

void TestMoneyQueryPages::salesPageListsAndPicksByMember()
{
    Sell(1, QStringLiteral("2024-03-10 09:00:00"));
    Sell(2, QStringLiteral("2024-03-10 09:10:00"));
    Sell(-1, QStringLiteral("2024-03-10 09:20:00"));
    CDlgQuerySale page;
    Show(&page);
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(ColumnTitles(grid), (QStringList{"会员卡号", "会员姓名", "自编条码", "图书名称", "价格", "购买时间",
                                              "售货操作员", "退货金额", "退货时间", "退货操作员"}));
    QVERIFY(!grid->FilterBarEnabled());
    QCOMPARE(UnnamedControls(&page), QStringList{});
    QVERIFY(page.findChild<QPushButton*>(QStringLiteral("btnExport")));
    // every sale at opening; a walk-in's without a card number
    QCOMPARE(Column(grid, 1), (QStringList{"张三", "张三丰", "<非会员>"}));
    QCOMPARE(Cells(grid, 2).mid(0, 6),
             (QStringList{QString(), "<非会员>", "B1", "围城", "10.00", "2024-03-10 09:20:00"}));

    // the picker lists members by id; picking 张三 lists his sales only
    CMemberPicker* picker = page.Picker();
    QCOMPARE(picker->Popup()->CellText(0, 0), QStringLiteral("00000001"));
    QCOMPARE(picker->Popup()->CellText(0, 1), QStringLiteral("张三"));
    picker->Edit()->setFocus();
    // The id is typed as the popup shows it, padded to eight digits. Return picks the member, runs
    // the query and puts the name in place of the number.
    QTest::keyClicks(picker->Edit(), QStringLiteral("00000001"));
    QTest::keyClick(picker->Edit(), Qt::Key_Return);
    // A picked member is matched as a member and not as text, or 张三丰, whose name begins with 张三,
    // would be listed too.
    QCOMPARE(Column(grid, 1), QStringList{"张三"});
    QCOMPARE(picker->Edit()->text(), QStringLiteral("张三"));
    Click(&page, "btnQuery");  // the picked name stays the member picked
    QCOMPARE(Column(grid, 1), QStringList{"张三"});

    // typed text is looked for in names
    picker->SetText(QStringLiteral("张"));
    Click(&page, "btnQuery");
    // This text was set without a pick, so it is searched for: 张 is in both names, and the
    // walk-in's sale has no member name to match.
    QCOMPARE(Column(grid, 1), (QStringList{"张三", "张三丰"}));
    // The picker is emptied first, since its text would go on narrowing the search by book.
    picker->SetText(QString());
    page.findChild<QLineEdit*>(QStringLiteral("bookText"))->setText(QStringLiteral("围城"));
    Click(&page, "btnQuery");
    QCOMPARE(grid->RowCount(), 3);
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestMoneyQueryPages::salesPageRanges()
{
    // Ten days back, so outside the last week. The next sale is 15 seconds later than the pinned
    // 10:20:30 but within the same minute.
    Sell(1, QStringLiteral("2024-03-01 09:00:00"));
    Sell(1, QStringLiteral("2024-03-11 10:20:45"));  // this minute
    CDlgQuerySale page;
    Show(&page);
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 2);
    CTimeRangeButton* range = page.RangeButton();
    range->Choose(TimeRange::Choice::Week);
    QCOMPARE(range->text(), QStringLiteral("最近一周"));
    // The end is given to the minute, and the sale at 10:20:45 still has to be found, so that
    // whole minute counts as inside the range.
    QCOMPARE(page.Filter().to, QStringLiteral("2024-03-11 10:20"));
    QCOMPARE(Column(grid, 5), QStringList{"2024-03-11 10:20:45"});
    range->Choose(TimeRange::Choice::None);
    QCOMPARE(range->text(), QStringLiteral("不限时间"));
    QCOMPARE(grid->RowCount(), 2);

    // a returned sale goes when "不显示已退" is ticked
    Exec(QStringLiteral("update booksale set bs_zht=1 where bs_id=1"));
    // Sale 1 is the one of 1 March, so the later sale is what remains. This tick also queries by
    // itself.
    page.findChild<QCheckBox*>(QStringLiteral("hideReturned"))->setChecked(true);
    QCOMPARE(Column(grid, 5), QStringList{"2024-03-11 10:20:45"});
}

// The steps build on one another on a single page: nothing selected, a refund that is too high, a
// return with no refund, a second try, a walk-in's refund and a cancel. Row numbers, sale ids and
// the book_iscs values depend on the steps before.
void TestMoneyQueryPages::returningASale()
{
    Sell(1, QStringLiteral("2024-03-10 09:00:00"));
    Sell(-1, QStringLiteral("2024-03-10 09:10:00"));
    CDlgQuerySale page;
    Show(&page);
    CFilterBarGridCtrl* grid = page.Grid();
    Click(&page, "btnReturn");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中你要退的货（已经购买的图书）"));

    // 张三's copy: too much is refused and the dialog stays; then nothing back
    bool accepted = false;
    // Runs while the dialog is open. A check that fails in here leaves just the lambda, with
    // accepted still false, and the test is stopped by the check after the click.
    WhenModal<CDlgReturn>([&](CDlgReturn* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("退货操作"));
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("memName"))->text(), QStringLiteral("张三"));
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("title"))->text(), QStringLiteral("围城"));
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("charged"))->text(), QStringLiteral("10.00"));
        auto* refund = dlg->findChild<QLineEdit*>(QStringLiteral("refund"));
        QCOMPARE(refund->text(), QStringLiteral("0"));
        // Half a yuan more than the 10.00 charged, so just over the upper limit.
        refund->setText(QStringLiteral("10.50"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        QCOMPARE(m_prompt->LastText(), QStringLiteral("退回金额应在0到售出价格之间"));
        QVERIFY(dlg->isVisible());
        refund->setText(QStringLiteral("0"));
        dlg->findChild<QPlainTextEdit*>(QStringLiteral("reason"))->setPlainText(QStringLiteral("多买了"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        accepted = dlg->result() == QDialog::Accepted;
    });
    grid->SelectRow(0);
    Click(&page, "btnReturn");
    QVERIFY(accepted);
    // From column 7 on come the refund, the time and the operator. The time is the pinned clock
    // cut to the minute, and the name is read from the users table, not from the operator set in
    // init.
    QCOMPARE(Cells(grid, 0).mid(7), (QStringList{"0.00", "2024-03-11 10:20",
                                                 Q(QStringLiteral("select NAME from users where USR_ID=1"))}));
    QCOMPARE(Q(QStringLiteral("select bs_zht||'|'||bs_memo from booksale where bs_id=1")), QStringLiteral("1|多买了"));
    // Two copies were sold and one came back, 2 - 1 = 1; the walk-in's return further down brings
    // it to 0.
    QCOMPARE(Q(QStringLiteral("select book_iscs from bookinfo")), QStringLiteral("1"));
    // A return that pays nothing back writes no ledger row.
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    const QList<AuditEntry> logged = LoggedActions();  // the refused refund wrote nothing
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged[0].action + u' ' + logged[0].record + u' ' + logged[0].ChangesText(),
             QStringLiteral("销售退货 1 状态: 已售 → 已退；退款:  → 0.00；退货原因:  → 多买了"));

    // once only
    grid->SelectRow(0);
    Click(&page, "btnReturn");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("已经退货的图书不能再次退货"));

    // the walk-in's copy: the refund booked for member -1
    WhenModal<CDlgReturn>([&](CDlgReturn* dlg) {
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("memName"))->text(), QStringLiteral("<非会员>"));
        dlg->findChild<QLineEdit*>(QStringLiteral("refund"))->setText(QStringLiteral("5"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    grid->SelectRow(1);
    Click(&page, "btnReturn");
    QCOMPARE(grid->ItemText(1, 7), QStringLiteral("5.00"));
    // The earlier return wrote no row, so this is the only one. Action 3 is the refund, and 5.0 is
    // how SQLite turns the real number 5 into text.
    QCOMPARE(Q(QStringLiteral("select mem_id||'|'||action||'|'||xianjin||'|'||memo from liushui")),
             QStringLiteral("-1|3|5.0|退货 围城 图书"));
    QCOMPARE(Q(QStringLiteral("select book_iscs from bookinfo")), QStringLiteral("0"));

    // a cancelled dialog changes nothing
    Sell(1, QStringLiteral("2024-03-10 09:30:00"));
    // The page has to query again before the new sale, bs_id 3, can be selected as row 2.
    Click(&page, "btnQuery");
    WhenModal<CDlgReturn>([&](CDlgReturn* dlg) { dlg->findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    grid->SelectRow(2);
    Click(&page, "btnReturn");
    QCOMPARE(Q(QStringLiteral("select bs_zht from booksale where bs_id=3")), QStringLiteral("0"));
}

void TestMoneyQueryPages::bothPagesOpenFromTheNavigation()
{
    Sell(1, QStringLiteral("2024-03-10 09:00:00"));
    // Declared before the window, so it is destroyed after it; the window and its modules are both
    // given this object.
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    // The command number is also the key of the page it opens, so Page is asked for the same
    // number afterwards.
    w.OnCommand(812);
    auto* sales = qobject_cast<CDlgQuerySale*>(w.Page(812));
    QVERIFY(sales);
    QCOMPARE(sales->Grid()->RowCount(), 1);
    w.OnCommand(816);
    QVERIFY(qobject_cast<CDlgQueryLiushui*>(w.Page(816)));
}

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_MAIN(TestMoneyQueryPages)
#include "tst_moneyquerypages.moc"
