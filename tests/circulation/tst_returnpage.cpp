#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "catalogue/BookStore.h"
#include "circulation/CDlgBookReturn.h"
#include "circulation/CDlgPay.h"
#include "circulation/CartState.h"
#include "circulation/LoanStore.h"
#include "common/Clock.h"
#include "membership/CMemberPicker.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

// The returning counter in the main window, over three members and their
// loans: 张三 holds 9001 (borrowed 03-01 10:00, due 03-06) and 9002; all
// three hold a copy of 9003.
class TestReturnPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aReturnAndItsPaymentByKeysAlone();
    void aBookWithSeveralHoldersListsThemAndAddsNothing();
    void pickingAMemberListsHisLoansAndRenewsThem();

private:
    CDlgBookReturn* Open(int command);
    void Lend(int member, int book, const QString& due = QStringLiteral("2024-03-06"))
    {
        LoanInfo loan;
        loan.memberId = member;
        loan.bookId = book;
        loan.borrowTime = QStringLiteral("2024-03-01 10:00:00");
        loan.dueDate = due;
        loan.lendOperId = 1;
        QVERIFY(LoanStore(m_folder->Db()).AddLoan(loan));
    }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<CartState> m_carts;
    std::unique_ptr<CVellumstackDlg> m_window;
};

namespace {

// What the keyboard (or the scanner: a code and Enter) sends goes wherever
// the focus is.
void Keys(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClicks(target, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

QStringList Column(const CFilterBarGridCtrl* grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid->RowCount(); ++row)
        cells << grid->ItemText(row, column);
    return cells;
}

} // namespace

void TestReturnPage::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("管理员");
    App::Operator().permission = 0xFFFFFFFFu;
    Clock::SetNow(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    CDBLocal& db = m_folder->Db();
    QCOMPARE(db.Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_ikjsl,mem_type_cssj,"
                 "mem_type_feiyong,mem_type_cqjs,mem_type_xjcs) values(1,'按次',0,5,5,0.1,0.5,1);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_zhye) values"
                 "(1,'A01','张三','ZS',1,0,'2025-01-01',0),(2,'A02','李四','LS',1,0,'2025-01-01',0),"
                 "(3,'A03','王五','WW',1,0,'2025-01-01',0);")),
             0);
    for (const auto& [title, barcode] : {std::pair{"边城", "9001"}, {"围城", "9002"}, {"家", "9003"}}) {
        BookRecord b;
        b.name = QString::fromUtf8(title);
        b.tiaoma = QString::fromLatin1(barcode);
        b.num = 3;
        QVERIFY(BookStore(db).InsertBook(b));
    }
    Lend(1, 1);
    Lend(1, 2, QStringLiteral("2024-03-30"));
    for (int member : {1, 2, 3})
        Lend(member, 3);
    m_carts = std::make_unique<CartState>();
    m_window = std::make_unique<CVellumstackDlg>(ProgramModules(*m_carts), m_carts.get());
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestReturnPage::cleanup()
{
    m_window.reset();
    m_carts.reset();
    m_folder.reset();
    m_prompt.reset();
    Clock::Reset();
}

CDlgBookReturn* TestReturnPage::Open(int command)
{
    QTreeWidget* tree = m_window->LeftPane()->Tree();
    tree->setFocus();
    tree->setCurrentItem(m_window->LeftPane()->TreeNode(command == 803 ? QStringLiteral("bkRenew")
                                                                       : QStringLiteral("bkReturn")));
    QTest::keyClick(tree, Qt::Key_Return);
    static_cast<void>(QTest::qWaitFor([this] { return m_window->Page(802) != nullptr; }));
    return qobject_cast<CDlgBookReturn*>(m_window->Page(802));
}

void TestReturnPage::aReturnAndItsPaymentByKeysAlone()
{
    CDlgBookReturn* page = Open(802);
    QVERIFY(page);
    QCOMPARE(page->Mode(), int(ReturnPageRules::kReturn));
    page->BookField()->setFocus();
    // the scanner: the barcode of a book one member holds, and Enter
    Keys(QStringLiteral("9001"));
    QCOMPARE(m_prompt->boxes.size(), 0);
    QCOMPARE(m_carts->Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(m_carts->EntryCount(), 1);
    QCOMPARE(page->Picker()->Edit()->text(), QStringLiteral("A01"));
    QCOMPARE(page->BookField()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), page->BookField());

    // F9: the payment; Enter settles (two days held at 0.10, two overdue at 0.50)
    bool paid = false;
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        QCOMPARE(pay->State().Total(), Money::FromCents(110));
        m_prompt->Reply(true);  // "确认"
        QTRY_VERIFY(pay->focusWidget());
        QTest::keyClick(pay->focusWidget(), Qt::Key_Return);
        paid = pay->result() == QDialog::Accepted;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    QVERIFY(paid);
    QCOMPARE(Q(QStringLiteral("select bookbor_bookstau||'|'||bookbor_dhsrq from bookbrow where bookbor_lsh=1")),
             QStringLiteral("1|2024-03-08 09:00:00"));
    QCOMPARE(Q(QStringLiteral("select book_ijcs from bookInfo where book_id=1")), QStringLiteral("0"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui where mem_id=1")), QStringLiteral("1"));
    QVERIFY(!m_carts->Current());
}

void TestReturnPage::aBookWithSeveralHoldersListsThemAndAddsNothing()
{
    CDlgBookReturn* page = Open(802);
    QVERIFY(page);
    page->BookField()->setFocus();
    Keys(QStringLiteral("9003"));
    QCOMPARE(Column(page->Grid(), 1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    QVERIFY(!m_carts->Current());
    QCOMPARE(page->MemberServed(), 0);
    // all of them at once would mix three members' loans
    page->AddAll();
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->boxes[0].text, QStringLiteral("请选择会员"));
    QCOMPARE(page->Grid()->RowCount(), 3);
    // an empty field and nobody served: "刷新" keeps the list
    page->BookField()->clear();
    page->Refresh();
    QCOMPARE(page->Grid()->RowCount(), 3);
}

void TestReturnPage::pickingAMemberListsHisLoansAndRenewsThem()
{
    CDlgBookReturn* page = Open(803);
    QVERIFY(page);
    QCOMPARE(page->Mode(), int(ReturnPageRules::kRenew));
    page->Picker()->Edit()->setFocus();
    Keys(QStringLiteral("A01"));
    QCOMPARE(m_carts->Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(Column(page->Grid(), 2), (QStringList{QStringLiteral("9001"), QStringLiteral("9002"), QStringLiteral("9003")}));
    QCOMPARE(page->RowMenu()->actions().first()->text(), QStringLiteral("续借本书"));
    page->AddAll();
    QCOMPARE(m_prompt->boxes.size(), 0);
    QCOMPARE(m_carts->EntryCount(), 3);
    QCOMPARE(page->Grid()->RowCount(), 0);
    // listed again after "刷新", but already in the cart
    page->Refresh();
    QCOMPARE(page->Grid()->RowCount(), 3);
    page->AddRow(0);
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->boxes[0].text, QStringLiteral("图书已经加入当前会员的小推车，不能重复添加"));
    QCOMPARE(m_carts->EntryCount(), 3);
}

QTEST_MAIN(TestReturnPage)
#include "tst_returnpage.moc"
