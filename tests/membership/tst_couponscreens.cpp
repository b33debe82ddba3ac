/*
 * Drives the coupon page and its add and generate dialogs through real widgets, then checks what
 * the grid shows against what the table holds. A click that opens a dialog returns only after the
 * dialog has closed, so a test first registers with WhenModal what to do inside, then clicks, then
 * looks at the page. Message boxes go to a recording prompt that keeps their texts and gives
 * prepared answers, so no box holds up the run. The clock, the operator and the database are set
 * up anew before each test.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "common/Clock.h"
#include "membership/CDlgCouponAdd.h"
#include "membership/CDlgCouponCreate.h"
#include "membership/CDlgCouponsManage.h"
#include "membership/CouponStore.h"
#include "platform/Workbook.h"
#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/GridExport.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

// Looks for a child with both this object name and this widget type, and gives null when there is
// none; the warning then puts the name in the log. Renaming a control in a dialog therefore means
// renaming it in these tests.
template <class W>
W* Field(QWidget* dlg, const char* name)
{
    auto* field = dlg->findChild<W*>(QString::fromLatin1(name));
    if (!field)
        qWarning("no field %s", name);
    return field;
}
QLineEdit* Edit(QWidget* dlg, const char* name) { return Field<QLineEdit>(dlg, name); }
QSpinBox* Spin(QWidget* dlg, const char* name) { return Field<QSpinBox>(dlg, name); }
QDateEdit* Date(QWidget* dlg, const char* name) { return Field<QDateEdit>(dlg, name); }

// Both the frozen day and the date that the dialogs' date fields are expected to start with.
const QDate kToday(2026, 3, 15);

} // namespace

// The coupon page and its two dialogs, driven as the operator does.
class TestCouponScreens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageListsEveryCoupon();
    void addChecksThenAppendsTheRow();
    void pastEndDateIsAskedFirst_data();
    void pastEndDateIsAskedFirst();
    void failedAddShowsOneNotice();
    void generateStoresTheBatchAndReloads();
    void generateReloadsEvenWhenClosedWithout();
    void shortBatchIsReported();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    int CouponCount() { return Scalar(QStringLiteral("select count(*) from coupons")).toInt(); }
    // Writes straight to the table, past the page, as another counter would. The issuer is 1 and
    // not the signed-in 7, which keeps these rows apart from those made through the dialogs.
    int AddCoupon(const QString& code, const QString& remark = QString())
    {
        CouponInfo c;
        c.code = code;
        c.value = Money::FromYuan(10);
        c.validity = QStringLiteral("2026-01-01~2026-12-31");
        c.issuerId = 1;
        c.issuerName = QStringLiteral("管理员");
        c.issueDate = QStringLiteral("2026-01-01");
        c.remark = remark;
        if (const DbStatus status = CouponStore(Db()).AddCoupon(c); !status)
            qWarning() << status.reason;
        return c.id;
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestCouponScreens::init()
{
    // The recorder is in place before anything that could raise a box, and cleanup lets it go
    // last.
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(kToday, QTime(9, 30, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 7;
    App::Operator().name = QStringLiteral("李四");
    // All 32 bits are set, so the tests do not depend on which permission the page asks for.
    App::Operator().permission = 0xFFFFFFFFu;
}

void TestCouponScreens::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestCouponScreens::pageListsEveryCoupon()
{
    AddCoupon(QStringLiteral("A1"), QStringLiteral("新客"));
    const int spent = AddCoupon(QStringLiteral("B2"), QStringLiteral("老客"));
    // B2 is spent and A1 is not, which gives the grid one row of each kind. A1 has the remark 新客
    // in the table, but its row is expected to leave that cell blank.
    QVERIFY(CouponStore(Db()).SpendCoupon(spent, 3, QStringLiteral("赵六")));

    CDlgCouponsManage page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStringList buttons;
    // The whole list is compared, so an extra button on the page fails as surely as a missing one.
    for (QPushButton* b : page.findChildren<QPushButton*>())
        buttons << b->text();
    QCOMPARE(buttons, (QStringList{QStringLiteral("添加"), QStringLiteral("生成"), QStringLiteral("刷新")}));

    CFilterBarGridCtrl* grid = page.Grid();
    QVERIFY(grid->FilterBarEnabled());
    QCOMPARE(grid->FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    QCOMPARE(grid->RowHeaderWidth(), 30);
    const QStringList titles{QStringLiteral("编码"),     QStringLiteral("面值"),       QStringLiteral("有效期"),
                             QStringLiteral("发行人"),   QStringLiteral("发行日期"),   QStringLiteral("消费者姓名"),
                             QStringLiteral("消费日期"), QStringLiteral("备注")};
    QCOMPARE(grid->ColumnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        QCOMPARE(grid->ColumnTitle(c), titles[c]);
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(Cells(grid, 0), (QStringList{QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("2026-01-01~2026-12-31"),
                                          QStringLiteral("管理员"), QStringLiteral("2026-01-01"), QString(), QString(),
                                          QString()}));
    QCOMPARE(Cells(grid, 1), (QStringList{QStringLiteral("B2"), QStringLiteral("10"), QStringLiteral("2026-01-01~2026-12-31"),
                                          QStringLiteral("管理员"), QStringLiteral("2026-01-01"), QStringLiteral("赵六"),
                                          QStringLiteral("2026-03-15 09:30:00"), QStringLiteral("老客")}));
    // The id is not among the visible cells; it travels with the record attached to the row.
    QCOMPARE(grid->Record<CouponInfo>(1)->id, spent);
    // The controls found go into the message, so a failure says which ones lack a name.
    QVERIFY2(UnnamedControls(&page).isEmpty(), qPrintable(UnnamedControls(&page).join(u'\n')));

    // what others stored shows after "刷新"
    AddCoupon(QStringLiteral("C3"));
    // Still 2 although the table now holds 3: an open grid does not follow the table until it is
    // loaded again.
    QCOMPARE(grid->RowCount(), 2);
    Click(&page, "btnRefresh");
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(grid->ItemText(2, 0), QStringLiteral("C3"));
    QVERIFY(m_prompt->boxes.isEmpty());
}

// Takes one dialog through both refusals and then a valid entry. The code is typed once and must
// survive the refusal over the value.
void TestCouponScreens::addChecksThenAppendsTheRow()
{
    AddCoupon(QStringLiteral("A1"));
    CDlgCouponsManage page;
    page.show();
    WhenModal<CDlgCouponAdd>([this](CDlgCouponAdd* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("代金券添加"));
        QVERIFY2(UnnamedControls(dlg).isEmpty(), qPrintable(UnnamedControls(dlg).join(u'\n')));
        QCOMPARE(Edit(dlg, "code")->text(), QString());
        QCOMPARE(Spin(dlg, "value")->value(), 0);
        QCOMPARE(Date(dlg, "from")->date(), kToday);
        QCOMPARE(Date(dlg, "to")->date(), kToday);

        // the checks in order; each keeps the dialog open
        Click(dlg, "btnOk");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("代金券编码必须填写"));
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
        QVERIFY(dlg->isVisible());
        QTest::keyClicks(Edit(dlg, "code"), QStringLiteral("GIFT-9"));
        Click(dlg, "btnOk");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("代金券面值必须大于0"));
        QVERIFY(dlg->isVisible());
        // One box for each refused click, so the checks stop at the first complaint.
        QCOMPARE(m_prompt->boxes.size(), 2);

        Spin(dlg, "value")->setValue(30);
        Date(dlg, "from")->setDate(QDate(2026, 4, 1));
        Date(dlg, "to")->setDate(QDate(2026, 9, 30));
        Edit(dlg, "remark")->setText(QStringLiteral("赠送"));
        Click(dlg, "btnOk");
    });
    Click(&page, "btnAdd");

    QCOMPARE(m_prompt->boxes.size(), 2);  // today's end date asks nothing
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 2);
    // After the typed values come the operator and the day, which nobody typed. The remark 赠送 is
    // blank here because the coupon is unspent, so the table is asked for it below.
    QCOMPARE(Cells(grid, 1), (QStringList{QStringLiteral("GIFT-9"), QStringLiteral("30"), QStringLiteral("2026-04-01~2026-09-30"),
                                          QStringLiteral("李四"), QStringLiteral("2026-03-15"), QString(), QString(),
                                          QString()}));
    const QString id = Scalar(QStringLiteral("select co_uId from coupons where co_strSN='GIFT-9'"));
    // The id comes into being with the insert, so the row must hold the coupon as it was stored
    // and not as the form made it.
    QCOMPARE(grid->Record<CouponInfo>(1)->id, id.toInt());
    QCOMPARE(Scalar(QStringLiteral("select co_uPubUsrId||'|'||co_uType||'|'||co_uCostMemId||'|'||co_strRemark "
                                   "from coupons where co_uId=?"),
                    {id}),
             QStringLiteral("7|0|0|赠送"));
}

// The question can go either way: a yes stores the coupon in spite of its date, a no leads back to
// the dialog with nothing written.
void TestCouponScreens::pastEndDateIsAskedFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes stores it") << true;
    QTest::newRow("no stays in the dialog") << false;
}

void TestCouponScreens::pastEndDateIsAskedFirst()
{
    QFETCH(bool, yes);
    CDlgCouponsManage page;
    page.show();
    // Prepared before the dialog opens, because the recorder answers at the moment the question is
    // put.
    m_prompt->Reply(yes);
    WhenModal<CDlgCouponAdd>([&](CDlgCouponAdd* dlg) {
        Edit(dlg, "code")->setText(QStringLiteral("LATE"));
        Spin(dlg, "value")->setValue(5);
        // The end date becomes 2026-03-14, one day before the frozen today.
        Date(dlg, "to")->setDate(kToday.addDays(-1));
        Click(dlg, "btnOk");
        QCOMPARE(m_prompt->boxes.size(), 1);
        QVERIFY(m_prompt->boxes[0].question);
        QCOMPARE(m_prompt->LastText(), QStringLiteral("代金券过期时间设置错误，还没录入就失效了？"));
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
        // A yes closes the dialog. After a no it is still open and has to be cancelled, or the
        // page's click would not return.
        QCOMPARE(dlg->isVisible(), !yes);
        if (!yes)
            Click(dlg, "btnCancel");
    });
    Click(&page, "btnAdd");
    QCOMPARE(CouponCount(), yes ? 1 : 0);
    QCOMPARE(page.Grid()->RowCount(), yes ? 1 : 0);
    // Still the one question: neither storing nor cancelling adds another box.
    QCOMPARE(m_prompt->boxes.size(), 1);
}

// The form's own checks pass, as code and value are both filled. The refusal comes from storing a
// code that is taken, and it leaves the grid and the table as they were.
void TestCouponScreens::failedAddShowsOneNotice()
{
    AddCoupon(QStringLiteral("A1"));
    CDlgCouponsManage page;
    page.show();
    WhenModal<CDlgCouponAdd>([](CDlgCouponAdd* dlg) {
        Edit(dlg, "code")->setText(QStringLiteral("A1"));
        Spin(dlg, "value")->setValue(5);
        Click(dlg, "btnOk");
    });
    Click(&page, "btnAdd");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请检查代金券编码是否重复"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("新增失败"));
    QCOMPARE(page.Grid()->RowCount(), 1);
    QCOMPARE(CouponCount(), 1);
}

// Follows one batch through the dialog, the workbook, the page's grid and the table. A1 is stored
// first to show that the workbook holds the new coupons alone while the grid lists all four.
void TestCouponScreens::generateStoresTheBatchAndReloads()
{
    AddCoupon(QStringLiteral("A1"));
    CDlgCouponsManage page;
    page.show();
    // the new coupons leave as a workbook the operator names
    const QString out = m_folder->File(QStringLiteral("coupons.xlsx"));
    QStringList opened;
    // Opening the finished workbook would start another program, so the opener is swapped for one
    // that notes the path. It refers to a list local to this test and must be taken out again
    // before the test ends.
    GridExport::SetFileOpener([&opened](const QString& path) { opened << path; });
    WhenModal<CDlgCouponCreate>([&out](CDlgCouponCreate* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("代金券生成"));
        QVERIFY2(UnnamedControls(dlg).isEmpty(), qPrintable(UnnamedControls(dlg).join(u'\n')));
        QCOMPARE(Edit(dlg, "prefix")->text(), QString());
        QCOMPARE(Spin(dlg, "count")->value(), 50);
        QCOMPARE(Spin(dlg, "value")->value(), 10);
        QCOMPARE(Date(dlg, "from")->date(), kToday);
        QCOMPARE(Date(dlg, "to")->date(), kToday);
        QCOMPARE(dlg->findChild<QPushButton*>(QStringLiteral("btnGenerate"))->text(), QStringLiteral("生成"));

        Edit(dlg, "prefix")->setText(QStringLiteral("VIP"));
        Spin(dlg, "count")->setValue(3);
        Spin(dlg, "value")->setValue(20);
        Date(dlg, "to")->setDate(QDate(2026, 6, 30));
        Edit(dlg, "remark")->setText(QStringLiteral("开业"));
        // A dialog within a dialog: the watch is set before the generate button is clicked, since
        // that click brings up the file chooser. Without the later look at Ran, a chooser that did
        // not appear would leave its checks skipped unnoticed.
        const ModalWatch save = WhenModal<QFileDialog>([&out](QFileDialog* chooser) {
            QCOMPARE(chooser->windowTitle(), QStringLiteral("导出为excel文档"));
            // Qt's own file dialog calls its input fileNameEdit; a native one has no such child.
            // The suggested name is a mere start, as the test then saves under coupons.xlsx.
            QCOMPARE(chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), QStringLiteral("新生成代金券.xls"));
            ChooseFile(chooser, out);
        });
        Click(dlg, "btnGenerate");
        QVERIFY(save.Ran());
        QCOMPARE(dlg->Created().size(), 3);
    });
    Click(&page, "btnGenerate");
    GridExport::SetFileOpener(nullptr);
    QCOMPARE(opened, QStringList{out});
    QList<Workbook::Sheet> sheets;
    QString error;
    QVERIFY2(Workbook::Read(out, sheets, error), qPrintable(error));
    QCOMPARE(sheets.first().name, QStringLiteral("新发行代金券"));
    // One row of titles and three coupons, so A1 was not exported.
    QCOMPARE(sheets.first().rowCount, 4);
    for (int c = 0; c < 4; ++c)
        QCOMPARE(sheets.first().At(0, c).text, (QStringList{"代金券编码", "代金券面值", "发行日期", "有效期"}).at(c));
    // Row 3 is the last coupon, with the titles in row 0. Its validity begins on 2026-03-15
    // because the from date was left as it stood.
    QCOMPARE(sheets.first().At(3, 1).text, QStringLiteral("20"));
    QCOMPARE(sheets.first().At(3, 3).text, QStringLiteral("2026-03-15~2026-06-30"));

    QVERIFY(m_prompt->boxes.isEmpty());
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 4);
    // The digits are random, so a code is checked for its shape: the typed prefix and eight
    // upper-case hex digits. The loop starts at row 1 because row 0 is A1.
    const QRegularExpression code(QStringLiteral("^VIP[0-9A-F]{8}$"));
    for (int row = 1; row < 4; ++row) {
        const QStringList cells = Cells(grid, row);
        QVERIFY2(code.match(cells[0]).hasMatch(), qPrintable(cells[0]));
        QCOMPARE(cells.mid(1), (QStringList{QStringLiteral("20"), QStringLiteral("2026-03-15~2026-06-30"),
                                            QStringLiteral("李四"), QStringLiteral("2026-03-15"), QString(), QString(),
                                            QString()}));
    }
    // A code stored twice would lower this count, and the operator and remark in the condition tie
    // the rows to this batch.
    QCOMPARE(Scalar(QStringLiteral("select count(distinct co_strSN) from coupons where co_strSN like 'VIP%' and "
                                   "co_uPubUsrId=7 and co_strRemark='开业'")),
             QStringLiteral("3"));
}

// The page loads its rows again however the generate dialog was closed. The coupon added meanwhile
// stands for another counter's work and shows up although the operator cancelled.
void TestCouponScreens::generateReloadsEvenWhenClosedWithout()
{
    CDlgCouponsManage page;
    page.show();
    WhenModal<CDlgCouponCreate>([this](CDlgCouponCreate* dlg) {
        AddCoupon(QStringLiteral("ELSEWHERE"));
        Click(dlg, "btnCancel");
    });
    Click(&page, "btnGenerate");
    QCOMPARE(CouponCount(), 1);
    QCOMPARE(page.Grid()->RowCount(), 1);
    QCOMPARE(page.Grid()->ItemText(0, 0), QStringLiteral("ELSEWHERE"));
}

void TestCouponScreens::shortBatchIsReported()
{
    // Each insert fails from here on, so the batch of 2 uses up its draws and ends with nothing.
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE INSERT ON coupons "
                                         "BEGIN SELECT RAISE(ABORT,'磁盘已满'); END;")),
             0);
    CDlgCouponsManage page;
    page.show();
    WhenModal<CDlgCouponCreate>([](CDlgCouponCreate* dlg) {
        Spin(dlg, "count")->setValue(2);
        Click(dlg, "btnGenerate");
        QVERIFY(dlg->Created().isEmpty());
    });
    Click(&page, "btnGenerate");
    // One report for the whole batch, not one for each failed draw.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("仅生成了0张代金券，编码可能已用尽"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(page.Grid()->RowCount(), 0);
}

// Widgets need a QApplication, which this main sets up.
QTEST_MAIN(TestCouponScreens)
#include "tst_couponscreens.moc"
