/*
 * Drives the cart window, the pay dialog and the small floating box through real widgets, then
 * checks what the operator sees and what reaches the database. Before each test, init supplies a
 * fresh data folder, a recording prompt and a fixed clock; the tests themselves fill a CartState.
 * The window is opened by command 970 of the main window or built directly on the cart state, and
 * no test asks it to refresh. Buttons are found by object name, and a "yes" must be queued on the
 * prompt before the click that raises the question.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "circulation/CartState.h"
#include "catalogue/BookStore.h"
#include "circulation/CDlgCar.h"
#include "circulation/CDlgCarDetail.h"
#include "circulation/CDlgPay.h"
#include "common/Clock.h"
#include "membership/MemberStore.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

// The cart window over the main window's carts, driven as the operator does.
class TestCartWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listsTheCurrentCart();
    void removeAndClear();
    void settlingServesTheNextCart();
    void smallBoxDragsAndOpensTheCart();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    BookRecord Book(const QString& title)
    {
        BookRecord b;
        b.name = title;
        b.num = 2;
        b.dingjia = Money::FromYuan(25);
        // QVERIFY returns without a value when it fails, which a function returning a record
        // cannot do, so it sits in a lambda. A failure leaves only the lambda, and the record is
        // still returned.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        // InsertBook has filled in the id by now. The first book of a test gets 1 and the second
        // 2, as the expected grid rows show.
        return b;
    }
    MemberCart Member(int id)
    {
        MemberCart cart;
        [&] { QVERIFY(MemberStore(Db()).LoadMemberCartById(id, cart)); }();
        return cart;
    }
    QStringList Rows(CFilterBarGridCtrl* grid)
    {
        QStringList rows;
        for (int r = 0; r < grid->RowCount(); ++r)
            rows << QStringList{grid->ItemText(r, 0), grid->ItemText(r, 1), grid->ItemText(r, 2), grid->ItemText(r, 3)}
                        .join(QLatin1Char('|'));
        return rows;
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestCartWindow::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    // The operator is global state that outlives a test, so it is replaced by a default one before
    // the id and permission bits are set.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().permission = 0xFFFFFFFFu;
    // Member 1 has a card number and member 2 an empty one, which is how the tests reach the
    // fallback from card number to id.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_feiyong,mem_type_cqjs,mem_type_cssj) "
                 "values(1,'月卡',0.1,0.5,5);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj) values"
                 "(1,'A01','张三',1,0,'2025-01-01'),(2,'','李四',1,0,'2025-01-01');")),
             0);
}

void TestCartWindow::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestCartWindow::listsTheCurrentCart()
{
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    w.OnCommand(970);  // the cart button
    QPointer<CDlgCarDetail> win = w.findChild<CDlgCarDetail*>();
    QVERIFY(win);
    QCOMPARE(win->windowTitle(), QStringLiteral("空小推车"));
    QVERIFY(!win->findChild<QPushButton*>(QStringLiteral("btnSettle"))->isEnabled());
    w.OnCommand(970);
    QCOMPARE(w.findChildren<CDlgCarDetail*>().size(), 1);  // one window

    const MemberCart zhang = Member(1);
    carts.SwitchTo(&zhang);
    LoanInfo loan;
    // Only books 1 and 2 are inserted, so the row for book 4 can take its id and title from this
    // loan record alone.
    loan.bookId = 4;
    loan.title = QStringLiteral("家");
    loan.borrowTime = QStringLiteral("2024-03-01 10:00:00");
    loan.dueDate = QStringLiteral("2024-03-06");
    carts.AddEntry(CartEntry::Borrow(Book(QStringLiteral("边城"))));
    carts.AddEntry(CartEntry::Return(loan));
    carts.AddEntry(CartEntry::Buy(Book(QStringLiteral("围城")), 1, Money::FromYuan(25)));
    QCOMPARE(win->windowTitle(), QStringLiteral("张三 的小推车"));
    QCOMPARE(win->findChild<QLabel*>(QStringLiteral("cardNo"))->text(), QStringLiteral("A01"));
    // The 1.10 matches the membership type's figures for a book due on 6 March and returned on 8
    // March: 0.10 + 2 × 0.50.
    QCOMPARE(Rows(win->Grid()), (QStringList{QStringLiteral("00000001|边城|借书|0"), QStringLiteral("00000004|家|还书|1.10"),
                                             QStringLiteral("00000002|围城|买书|25.00")}));
    QVERIFY(win->findChild<QPushButton*>(QStringLiteral("btnSettle"))->isEnabled());
    QCOMPARE(UnnamedControls(win), QStringList());
    win->close();
    // Deletion on close is deferred to the event loop, so the null check has to poll.
    QTRY_VERIFY(!win);  // closing destroys it
}

void TestCartWindow::removeAndClear()
{
    CartState carts;
    const MemberCart li = Member(2);
    carts.SwitchTo(&li);
    carts.AddEntry(CartEntry::Borrow(Book(QStringLiteral("边城"))));
    carts.AddEntry(CartEntry::Borrow(Book(QStringLiteral("围城"))));
    CDlgCarDetail win(carts);
    // win lives on the stack, so closing it must not delete it.
    win.setAttribute(Qt::WA_DeleteOnClose, false);
    win.show();
    QCOMPARE(win.findChild<QLabel*>(QStringLiteral("cardNo"))->text(), QStringLiteral("00000002"));
    Click(&win, "btnRemove");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请选中你要移除的图书"));
    QVERIFY(win.Grid()->SelectRow(1));
    // The click runs its handler to the end, so the answer is queued first. It serves one
    // question; the unanswered one at btnClear below counts as "No".
    m_prompt->Reply(true);
    Click(&win, "btnRemove");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否真的放弃借阅《围城》这本书？"));
    QCOMPARE(carts.EntryCount(), 1);
    QCOMPARE(win.Grid()->ItemText(0, 1), QStringLiteral("边城"));
    Click(&win, "btnClear");  // "No"
    QCOMPARE(carts.EntryCount(), 1);
    m_prompt->Reply(true);
    Click(&win, "btnClear");
    QCOMPARE(carts.EntryCount(), 0);
    QCOMPARE(win.Grid()->RowCount(), 0);
    QVERIFY(!win.findChild<QPushButton*>(QStringLiteral("btnClear"))->isEnabled());
}

void TestCartWindow::settlingServesTheNextCart()
{
    // the counter's operator is the one booked, whoever the run's global says
    CurrentOperator clerk;
    // Id 7 differs from the global operator's id 1, so the last field of the loan row shows which
    // of the two was booked.
    clerk.id = 7;
    clerk.name = QStringLiteral("小王");
    CartState carts(clerk);
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    const MemberCart zhang = Member(1), li = Member(2);
    carts.SwitchTo(&li);
    carts.SwitchTo(&zhang);  // 李四 waits
    carts.AddEntry(CartEntry::Borrow(Book(QStringLiteral("边城"))));
    w.OnCommand(970);
    QPointer<CDlgCarDetail> win = w.findChild<CDlgCarDetail*>();
    // This is armed before the click because the click does not return until the modal pay dialog
    // has closed.
    WhenModal<CDlgPay>([this](CDlgPay* pay) {
        m_prompt->Reply(true);
        Click(pay, "btnSettle");
    });
    Click(win, "btnSettle");
    QTRY_VERIFY(!win);
    QCOMPARE(carts.Current()->member.name, QStringLiteral("李四"));
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), QStringLiteral("小推车(0)"));
    QCOMPARE(m_folder->Scalar(QStringLiteral("select bookbor_dzid||'|'||bookbor_bookstau||'|'||bookbor_jcczy from bookbrow")),
             QStringLiteral("1|2|7"));
}

void TestCartWindow::smallBoxDragsAndOpensTheCart()
{
    CDlgCar box;
    box.move(100, 100);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.grab().toImage().pixelColor(2, 2), QColor(0, 255, 0));
    const QPoint start = box.pos();
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(10, 10));
    // Built by hand so that the event carries the left button as still held. Moving from (10,10)
    // to (40,30) must shift the box by (30,20).
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), box.mapToGlobal(QPointF(40, 30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &move);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(40, 30));
    QCOMPARE(box.pos(), start + QPoint(30, 20));
    QSignalSpy open(&box, &CDlgCar::openCart);
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(open.size(), 1);
}

QTEST_MAIN(TestCartWindow)
#include "tst_cartwindow.moc"
