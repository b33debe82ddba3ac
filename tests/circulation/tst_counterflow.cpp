/*
 * Plays one counter session through the real main window on a test database, checking the screen
 * after each stage and the tables at the end. The test owns the cart state and hands it to both
 * the modules and the window, so it can read the current cart while the window changes it.
 * Operator, clock and prompts are set up before the window exists. Keys mostly go to whatever
 * holds the focus, so each step depends on where the previous one left it.
 */
#include "CounterDesk.h"

#include "app/Modules.h"
#include "circulation/CartState.h"
#include "catalogue/BookStore.h"
#include "circulation/CDlgBookBrow.h"
#include "membership/CMemberPicker.h"
#include "circulation/CDlgCarDetail.h"
#include "circulation/CDlgPay.h"
#include "common/Clock.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"
#include "widgets/CCombGrid.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

// Lending two books at the counter with a barcode scanner and the keyboard
// alone: the member by his pinyin initials, two scanned barcodes, the cart,
// "去结算", "结算".
class TestCounterFlow : public QObject {
    Q_OBJECT
private slots:
    void lendingTwoBooksWithoutTheMouse();
};


void TestCounterFlow::lendingTwoBooksWithoutTheMouse()
{
    // Collects the boxes the program raises. Their count must stay 0 until the settlement asks its
    // question and be exactly 1 at the end, so an unexpected notice fails the test.
    Prompt::RecordingPrompt prompt;
    TestDataFolder folder;
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("管理员");
    App::Operator().permission = 0xFFFFFFFFu;
    // The fixed time makes the loan rows exact: 8 March plus the 21 days in mem_type_cssj gives
    // the due date 2024-03-29 expected below.
    Clock::SetNow(QDateTime(QDate(2024, 3, 8), QTime(9, 30)));
    CDBLocal& db = folder.Db();
    // Two members share the Z, so only the full "ZS" tells them apart.
    QCOMPARE(db.Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_ikjsl,mem_type_cssj,"
                 "mem_type_feiyong,mem_type_cqjs,mem_type_uHoliday) values(1,'三十次卡',1,5,21,0,0,0);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_leftTimes,"
                 "mem_zhye) values(1,'A01','张三','ZS',1,0,'2025-01-01',30,50),"
                 "(2,'A02','赵六','ZL',1,0,'2025-01-01',30,0);")),
             0);
    // The third book is never scanned; its count of 0 at the end shows that lending touched the
    // scanned titles only.
    for (const auto& [title, barcode] : {std::pair{"边城", "9001"}, {"围城", "9002"}, {"城南旧事", "9003"}}) {
        BookRecord b;
        b.name = QString::fromUtf8(title);
        b.tiaoma = QString::fromLatin1(barcode);
        b.num = 2;
        b.dingjia = Money::FromYuan(20);
        QVERIFY(BookStore(db).InsertBook(b));
    }

    // Declared before the window, which keeps a pointer to it, so it is destroyed after the
    // window.
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    w.activateWindow();
    // QApplication::focusWidget() is null while no window is active, and the focus checks below
    // depend on it.
    QVERIFY(QTest::qWaitForWindowActive(&w));

    // "图书借阅" from the navigation
    QTreeWidget* tree = w.LeftPane()->Tree();
    tree->setFocus();
    tree->setCurrentItem(w.LeftPane()->TreeNode(QStringLiteral("bkBorrow")));
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_VERIFY(w.Page(801));
    auto* page = qobject_cast<CDlgBookBrow*>(w.Page(801));
    QVERIFY(page);
    // TypeAndEnter is given no target, so the member field must have the focus before the initials
    // are typed.
    QTRY_COMPARE(QApplication::focusWidget(), page->Picker()->Edit());

    TypeAndEnter(QStringLiteral("ZS"));
    QCOMPARE(prompt.boxes.size(), 0);
    QCOMPARE(carts.Current()->member.id, 1);
    QCOMPARE(QApplication::focusWidget(), page->BookField());
    TypeAndEnter(QStringLiteral("9001"));
    TypeAndEnter(QStringLiteral("9002"));
    QCOMPARE(prompt.boxes.size(), 0);
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), CXMLWnd::MarkupToPlain(CartState::BadgeText(2)));

    // F8 shows the cart; Enter goes on to the payment, Enter settles
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    // QPointer turns null when the dialog is deleted, which is how the end of the test sees that
    // the cart window has gone.
    QPointer<CDlgCarDetail> cart = w.findChild<CDlgCarDetail*>();
    QVERIFY(cart && cart->isVisible());
    // the test platform leaves activation to chance: keys go to the window's focus
    QCOMPARE(cart->focusWidget(), cart->findChild<QPushButton*>(QStringLiteral("btnSettle")));
    QCOMPARE(cart->Grid()->RowCount(), 2);
    bool paid = false;
    // Registered before Enter is pressed, because the modal payment dialog holds up that key click
    // until it closes. A failed check in here leaves only the lambda; paid then stays false and
    // fails the test outside.
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        QCOMPARE(pay->State().Total(), Money());
        prompt.Reply(true);  // "确认" to the settlement's question
        QTRY_VERIFY(pay->focusWidget());
        QTest::keyClick(pay->focusWidget(), Qt::Key_Return);
        paid = pay->result() == QDialog::Accepted;
    });
    QTest::keyClick(cart->focusWidget(), Qt::Key_Return);
    QVERIFY(paid);
    QTRY_VERIFY(!cart);

    QCOMPARE(folder.Scalar(QStringLiteral("select group_concat(bookbor_dzid||':'||bookbor_tsid||':'||bookbor_bookstau"
                                          "||':'||bookbor_djcrq||':'||bookbor_dyhrq, ' ') from bookbrow")),
             QStringLiteral("1:1:2:2024-03-08 09:30:00:2024-03-29 1:2:2:2024-03-08 09:30:00:2024-03-29"));
    QCOMPARE(folder.Scalar(QStringLiteral("select group_concat(book_ijcs) from bookInfo")), QStringLiteral("1,1,0"));
    // The two loans together use up one of the 30 times but count as two in mem_jycs; the balance
    // of 50 is untouched.
    QCOMPARE(folder.Scalar(QStringLiteral("select mem_leftTimes||'/'||mem_jycs||'/'||mem_zhye from member "
                                          "where mem_id=1")),
             QStringLiteral("29/2/50.0"));
    // Nothing was charged, so no liushui row may appear.
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
    QVERIFY(!carts.Current());
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), CXMLWnd::MarkupToPlain(CartState::BadgeText(0)));
    QCOMPARE(prompt.boxes.size(), 1);  // the question, nothing else
    Clock::Reset();
}

QTEST_MAIN(TestCounterFlow)
#include "tst_counterflow.moc"
