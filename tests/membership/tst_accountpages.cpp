/*
 * Drives the deposit and top-up pages through their buttons, grids and modal editors, then checks
 * what the operator sees against what the database holds. init() gives each test a new folder with
 * two members and one held deposit, and a recorder that catches message boxes instead of showing
 * them. A test registers a handler for the editor with WhenModal(), opens the editor by a click,
 * and reads the grid and the tables once it has closed.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "membership/CDlgRecharge.h"
#include "membership/CDlgRechargeManage.h"
#include "membership/CDlgYaJinEdit.h"
#include "membership/CDlgYaJinManage.h"
#include "membership/CMemberPicker.h"
#include "membership/DepositRules.h"
#include "membership/MemberAccountRules.h"
#include "membership/TopUpRules.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QLineEdit>
#include <QSpinBox>

namespace {

// A template, so the column lists of DepositRules and TopUpRules can both be used; an element only
// needs a title.
template <class Columns>
QStringList TitlesOf(const Columns& columns)
{
    QStringList titles;
    for (const auto& c : columns)
        titles << c.title;
    return titles;
}

// Disabled buttons are marked "(off)", so one comparison covers which buttons exist, their order
// and whether they can be used.
QStringList Buttons(QWidget* page)
{
    QStringList texts;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        texts << b->text() + (b->isEnabled() ? QString() : QStringLiteral("(off)"));
    return texts;
}

void ClickOk(QDialog* dlg) { dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); }

} // namespace

// The deposit page and the top-up page driven as the operator does: 张三
// (zs, waiting for his deposit, balance 20.50) and 李四 (ls, holding 200).
class TestAccountPages : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around each test function and each data row, so a change
    // made by one row is gone in the next.
    void init();
    void cleanup();

    void depositPageListsHeldDeposits_data();
    void depositPageListsHeldDeposits();
    void recordingADepositLater();
    void correctingADeposit_data();
    void correctingADeposit();
    void aCancellationTakesItsDepositOffThePage();
    void topUpPage();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestAccountPages::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("管理员");
    // Every permission bit is set, also for the operator 2 used further down, so buttons that are
    // off there depend on the operator's id and not on a missing permission.
    App::Operator().permission = 0xFFFFFFFFu;
    // In the new file the members get the ids 1 and 2 in this order. The deposit below and the
    // later queries by mem_id rely on it.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into member(mem_cId,mem_xm,mem_srm,mem_lxdh,mem_zcrq,mem_dgqsj,mem_zhuangtai,mem_zhye) values"
                 "('C001','张三','zs','138','2024-01-01','2099-01-01',4,20.5),"
                 "('C002','李四','ls','139','2024-01-01','2099-01-01',0,0)")),
             0);
    QCOMPARE(Db().Execute(QStringLiteral("insert into yajin(mem_id,yj_je,yj_zht,yj_sOper,yj_sdate) "
                                         "values(2,200,0,1,'2024-01-01 08:00:00')")),
             0);
}

void TestAccountPages::cleanup()
{
    // Taken down in the reverse order of init(), so the recorder is still there while the folder
    // closes. The pages are local to the tests and are gone by then.
    m_folder.reset();
    m_prompt.reset();
}

void TestAccountPages::depositPageListsHeldDeposits_data()
{
    QTest::addColumn<int>("operId");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("operator 1") << 1 << QStringList{"导出", "刷新", "补登", "修正"};
    // everybody else only looks, the double click included
    QTest::newRow("operator 2") << 2 << QStringList{"导出", "刷新", "补登(off)", "修正(off)"};
}

void TestAccountPages::depositPageListsHeldDeposits()
{
    QFETCH(int, operId);
    QFETCH(QStringList, buttons);
    App::Operator().id = operId;
    CDlgYaJinManage page;
    page.resize(1000, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(Buttons(&page), buttons);
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(ColumnTitles(grid), TitlesOf(DepositRules::Columns()));
    QCOMPARE(grid->FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    // Only 李四 is listed; 张三 still owes his deposit and has no row in yajin.
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(Cells(grid, 0).mid(0, 7),
             (QStringList{QStringLiteral("C002"), QStringLiteral("李四"), QStringLiteral("200"), QStringLiteral("0"),
                          QStringLiteral("已收取(0)"), QStringLiteral("2024-01-01 08:00:00"),
                          Q(QStringLiteral("select NAME from users where USR_ID=1"))}));
    QCOMPARE(UnnamedControls(&page), QStringList{});
    if (operId != 1) {
        DoubleClickRow(grid, 0);
        // Gives the event loop time to open an editor, which would otherwise escape the check that
        // follows.
        QTest::qWait(50);
        QVERIFY(!QApplication::activeModalWidget());
    }
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestAccountPages::recordingADepositLater()
{
    CDlgYaJinManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    bool accepted = false;
    // The handler must be set before the click, since the click returns only after the modal
    // editor has closed. A failed check inside it leaves just the lambda; accepted then stays
    // false and the test fails below.
    WhenModal<CDlgYaJinEdit>([&](CDlgYaJinEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("补登会员押金"));
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        auto* picker = dlg->findChild<CMemberPicker*>();
        QVERIFY(picker->isEnabled());
        QCOMPARE(picker->Popup()->ColumnCount(), 3);
        ClickOk(dlg);  // nobody picked
        QCOMPARE(m_prompt->LastText(), QStringLiteral("请选择会员"));
        QVERIFY(dlg->isVisible());
        picker->Edit()->setFocus();
        QTest::keyClicks(picker->Edit(), QStringLiteral("zs"));
        QTest::keyClick(picker->Edit(), Qt::Key_Return);
        QVERIFY(dlg->Picked());
        QCOMPARE(dlg->Picked()->member.name, QStringLiteral("张三"));
        ClickOk(dlg);  // 0 is asked, and No keeps the editor
        QCOMPARE(m_prompt->LastText(), QStringLiteral("确认押金为0？"));
        QVERIFY(dlg->isVisible());
        dlg->findChild<QSpinBox*>(QStringLiteral("amount"))->setValue(80);
        ClickOk(dlg);
        accepted = dlg->result() == QDialog::Accepted;
    });
    Click(&page, "btnRecord");
    QVERIFY(accepted);
    CFilterBarGridCtrl* grid = page.Grid();
    // The page reloads its list through the event loop, so the row count is polled and not read
    // once.
    QTRY_COMPARE(grid->RowCount(), 2);
    QCOMPARE(Cells(grid, 1).mid(0, 5), (QStringList{QStringLiteral("C001"), QStringLiteral("张三"), QStringLiteral("80"),
                                                    QStringLiteral("0"), QStringLiteral("已收取(0)")}));
    // Recording the deposit also moves the member from status 4, waiting for his deposit, to 0,
    // and books the 80 as cash.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=1")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select xianjin||'|'||memo from liushui")), QStringLiteral("80.0|张三 缴纳押金"));

    // 李四 already holds one: pointed to the correction, nothing stored
    WhenModal<CDlgYaJinEdit>([&](CDlgYaJinEdit* dlg) {
        auto* picker = dlg->findChild<CMemberPicker*>();
        picker->Edit()->setFocus();
        QTest::keyClicks(picker->Edit(), QStringLiteral("ls"));
        QTest::keyClick(picker->Edit(), Qt::Key_Return);
        // An amount other than 0 avoids the question about a zero deposit, so the last message is
        // the one about the deposit already held.
        dlg->findChild<QSpinBox*>(QStringLiteral("amount"))->setValue(50);
        ClickOk(dlg);
    });
    Click(&page, "btnRecord");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("该会员已有押金，请使用修正"));
    // The two rows are the deposit from init() and the 80 just recorded for 张三.
    QCOMPARE(Q(QStringLiteral("select count(*) from yajin")), QStringLiteral("2"));
}

void TestAccountPages::correctingADeposit_data()
{
    QTest::addColumn<bool>("bookingFails");
    QTest::newRow("stored") << false;
    QTest::newRow("booking fails") << true;
}

void TestAccountPages::correctingADeposit()
{
    QFETCH(bool, bookingFails);
    if (bookingFails)
        QCOMPARE(Db().Execute(QStringLiteral(
                     "CREATE TEMP TRIGGER boom BEFORE INSERT ON liushui BEGIN SELECT RAISE(ABORT,'boom'); END;")),
                 0);
    CDlgYaJinManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CFilterBarGridCtrl* grid = page.Grid();
    Click(&page, "btnCorrect");  // no row yet
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请选中你要修改的项"));

    bool accepted = false;
    WhenModal<CDlgYaJinEdit>([&](CDlgYaJinEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改会员押金"));
        auto* picker = dlg->findChild<CMemberPicker*>();
        // A correction is tied to the member of the chosen row, so the picker shows the name but
        // cannot be changed.
        QVERIFY(!picker->isEnabled());
        QCOMPARE(picker->Edit()->text(), QStringLiteral("李四"));
        auto* amount = dlg->findChild<QSpinBox*>(QStringLiteral("amount"));
        QCOMPARE(amount->value(), 200);
        amount->setValue(150);
        ClickOk(dlg);
        accepted = dlg->result() == QDialog::Accepted;
    });
    DoubleClickRow(grid, 0);
    // The editor closes as accepted even when the booking fails: storing comes after it, and an
    // error is reported by a message box, not by keeping the editor open.
    QVERIFY(accepted);
    if (bookingFails) {
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("修正押金失败"));
        QVERIFY(m_prompt->LastText().contains(QStringLiteral("boom")));
        // Grid and table must both still say 200; a deposit of 150 without its booking would leave
        // the cash records wrong.
        QCOMPARE(grid->ItemText(0, 2), QStringLiteral("200"));
        QCOMPARE(Q(QStringLiteral("select yj_je from yajin")), QStringLiteral("200"));
        return;
    }
    QCOMPARE(grid->ItemText(0, 2), QStringLiteral("150"));
    QCOMPARE(Q(QStringLiteral("select yj_je from yajin")), QStringLiteral("150"));
    // The difference is booked, not the new amount: 150 - 200 = -50, money handed back to the
    // member.
    QCOMPARE(Q(QStringLiteral("select action||'|'||xianjin||'|'||memo from liushui")), QStringLiteral("2|-50.0|押金补登"));
}

void TestAccountPages::aCancellationTakesItsDepositOffThePage()
{
    CDlgYaJinManage page;
    QCOMPARE(page.Grid()->RowCount(), 1);
    MemberAccountRules::CancelForm form;
    form.depositRefund = Money::FromYuan(200);
    // The cancellation runs through the rules class, past the page. The page has to notice it by
    // itself, as nobody presses refresh.
    QVERIFY(MemberAccountRules(Db()).Cancel(2, form, 1).done);
    QTRY_COMPARE(page.Grid()->RowCount(), 0);
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestAccountPages::topUpPage()
{
    CDlgRechargeManage page;
    page.resize(1000, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(Buttons(&page), (QStringList{QStringLiteral("充值"), QStringLiteral("刷新")}));
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(ColumnTitles(grid), TitlesOf(TopUpRules::Columns()));
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(Cells(grid, 0), (QStringList{QStringLiteral("C001"), QStringLiteral("张三"), QString(), QStringLiteral("138"),
                                          QStringLiteral("错误"), QStringLiteral("20.50"), QStringLiteral("2024-01-01"),
                                          QStringLiteral("2099-01-01"), QString()}));
    QCOMPARE(UnnamedControls(&page), QStringList{});

    // Without a selected row the button only gives a hint; no editor opens, so no handler is
    // needed.
    Click(&page, "btnTopUp");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("先从列表中选中要充值的会员"));

    // a settlement elsewhere took 10.50 since the list was read
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhye=10 where mem_id=1")), 0);
    bool accepted = false;
    WhenModal<CDlgRecharge>([&](CDlgRecharge* dlg) {
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("cardNo"))->text(), QStringLiteral("C001"));
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("memName"))->text(), QStringLiteral("张三"));
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("balance"))->text(), QStringLiteral("20.50"));
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        auto* paid = dlg->findChild<QLineEdit*>(QStringLiteral("paid"));
        auto* bonus = dlg->findChild<QLineEdit*>(QStringLiteral("bonus"));
        // The bonus does not make up for a negative payment: -50 with a bonus of 20 is refused and
        // the editor stays open. The bonus remains in its field for the second try.
        paid->setText(QStringLiteral("-50"));
        bonus->setText(QStringLiteral("20"));
        ClickOk(dlg);
        QCOMPARE(m_prompt->LastText(), QStringLiteral("充值不能为负数"));
        QVERIFY(dlg->isVisible());
        paid->setText(QStringLiteral("100"));
        ClickOk(dlg);
        accepted = dlg->result() == QDialog::Accepted;
    });
    grid->SelectRow(0);
    Click(&page, "btnTopUp");
    QVERIFY(accepted);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("充值成功"));
    // The top-up is added to the stored balance, not to the one on the screen: 10 + 100 + 20 =
    // 130. Starting from the 20.50 shown would give 140.50 and bring back money already spent.
    QCOMPARE(m_prompt->LastText(), QStringLiteral("张三 成功充值120.00 \r\n 当前账户余额为130.00"));
    QCOMPARE(grid->ItemText(0, 5), QStringLiteral("130.00"));
    // Only the 100 paid is booked as cash; the bonus of 20 raises the balance but is no income.
    QCOMPARE(Q(QStringLiteral("select xianjin||'|'||memo from liushui")), QStringLiteral("100.0|会员充值"));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestAccountPages)
#include "tst_accountpages.moc"
