/*
 * Drives the returning page through a real main window and checks what ends up in the carts, the
 * message boxes and the database. A barcode or member code typed on the page fills its grid, rows
 * go from there into the current member's cart, and F9 opens the payment dialog that writes the
 * cart to the loan table. The tests share one desk, rebuilt by init() for each of them, so the
 * clock, the row ids and an empty cart are the same at every start.
 */
#include "CounterDesk.h"

#include "catalogue/BookStore.h"
#include "circulation/CDlgBookReturn.h"
#include "circulation/CDlgPay.h"
#include "circulation/LoanStore.h"
#include "membership/CMemberPicker.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QLineEdit>
#include <QMenu>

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
    CDlgBookReturn* Open(int command)
    {
        // 803 picks the renewing entry and anything else the returning one, while 802 is passed in
        // both cases. The mode therefore comes from the name, which is why the tests check Mode()
        // right after opening.
        return m_desk->Open<CDlgBookReturn>(command == 803 ? "bkRenew" : "bkReturn", 802);
    }
    // The default due date lies two days before the desk's clock, so a loan is overdue unless the
    // caller gives a later one. A failed QVERIFY leaves just this helper, and init() would carry
    // on without the loan.
    void Lend(int member, int book, const QString& due = QStringLiteral("2024-03-06"))
    {
        LoanInfo loan;
        loan.memberId = member;
        loan.bookId = book;
        loan.borrowTime = QStringLiteral("2024-03-01 10:00:00");
        loan.dueDate = due;
        loan.lendOperId = 1;
        QVERIFY(LoanStore(m_desk->Db()).AddLoan(loan));
    }
    QString Q(const QString& sql) { return m_desk->Q(sql); }

    std::unique_ptr<CounterDesk> m_desk;
    // This pointer and m_carts point into *m_desk: init() sets them again after building a desk,
    // and they dangle once cleanup() has reset it.
    Prompt::RecordingPrompt* m_prompt = nullptr;
    CartState* m_carts = nullptr;
};

namespace {

// Reads the shown text from top to bottom, so comparing the result checks the row order as well as
// the contents. An empty grid gives an empty list.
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
    m_desk = std::make_unique<CounterDesk>(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    m_prompt = &m_desk->prompt;
    m_carts = &m_desk->carts;
    CDBLocal& db = m_desk->Db();
    QCOMPARE(db.Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_ikjsl,mem_type_cssj,"
                 "mem_type_feiyong,mem_type_cqjs,mem_type_xjcs) values(1,'按次',0,5,5,0.1,0.5,1);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_zhye) values"
                 "(1,'A01','张三','ZS',1,0,'2025-01-01',0),(2,'A02','李四','LS',1,0,'2025-01-01',0),"
                 "(3,'A03','王五','WW',1,0,'2025-01-01',0);")),
             0);
    // The insertion order matters: the loans below name the books by the ids 1, 2 and 3, which the
    // fresh database hands out in this order. Three copies are enough for 家 to be lent to all
    // three members.
    for (const auto& [title, barcode] : {std::pair{"边城", "9001"}, {"围城", "9002"}, {"家", "9003"}}) {
        BookRecord b;
        b.name = QString::fromUtf8(title);
        b.tiaoma = QString::fromLatin1(barcode);
        b.num = 3;
        QVERIFY(BookStore(db).InsertBook(b));
    }
    // The loans get the numbers 1 to 5 in this order, and the first test looks up its loan as
    // number 1. The one due 03-30 is the only one not overdue on 03-08.
    Lend(1, 1);
    Lend(1, 2, QStringLiteral("2024-03-30"));
    for (int member : {1, 2, 3})
        Lend(member, 3);
    m_desk->ShowWindow();
}

void TestReturnPage::cleanup()
{
    m_desk.reset();
}

void TestReturnPage::aReturnAndItsPaymentByKeysAlone()
{
    CDlgBookReturn* page = Open(802);
    QVERIFY(page);
    QCOMPARE(page->Mode(), int(ReturnPageRules::kReturn));
    // TypeAndEnter is given no widget, so the focus decides where the keys land.
    page->BookField()->setFocus();
    // the scanner: the barcode of a book one member holds, and Enter
    TypeAndEnter(QStringLiteral("9001"));
    QCOMPARE(m_prompt->boxes.size(), 0);
    QCOMPARE(m_carts->Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(m_carts->EntryCount(), 1);
    QCOMPARE(page->Picker()->Edit()->text(), QStringLiteral("A01"));
    QCOMPARE(page->BookField()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), page->BookField());

    // F9: the payment; Enter settles (two days held at 0.10, two overdue at 0.50)
    bool paid = false;
    // The handler has to be set up before F9, because the test can't act on the dialog while it is
    // running modally. The 110 cents fit one charge of 0.10 plus two days from 03-06 to 03-08 at
    // 0.50. A failed check inside the lambda leaves only the lambda, so paid stays false and the
    // QVERIFY after the key press reports it.
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        QCOMPARE(pay->State().Total(), Money::FromCents(110));
        m_prompt->Reply(true);  // "确认"
        QTRY_VERIFY(pay->focusWidget());
        QTest::keyClick(pay->focusWidget(), Qt::Key_Return);
        paid = pay->result() == QDialog::Accepted;
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F9);
    QVERIFY(paid);
    // State 1 marks the loan as returned, and the return time is the desk's fixed clock, not the
    // computer's.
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
    TypeAndEnter(QStringLiteral("9003"));
    QCOMPARE(Column(page->Grid(), 1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    // With three holders the barcode doesn't tell who is at the counter, so no cart is opened and
    // the member served stays 0.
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
    TypeAndEnter(QStringLiteral("A01"));
    QCOMPARE(m_carts->Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(Column(page->Grid(), 2), (QStringList{QStringLiteral("9001"), QStringLiteral("9002"), QStringLiteral("9003")}));
    QCOMPARE(page->RowMenu()->actions().first()->text(), QStringLiteral("续借本书"));
    // Adding takes the rows off the grid, but the loans stay open in the database until payment.
    // That is how the refresh below can bring them back.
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

    // settled: one loan period more from each due date, overdue or not, counted once
    bool paid = false;
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        // Renewing costs nothing here, yet the payment dialog still opens and has to be confirmed
        // before the new due dates are written.
        QCOMPARE(pay->State().Total(), Money());
        m_prompt->Reply(true);  // "确认"
        QTRY_VERIFY(pay->focusWidget());
        QTest::keyClick(pay->focusWidget(), Qt::Key_Return);
        paid = pay->result() == QDialog::Accepted;
    });
    QTest::keyClick(page->BookField(), Qt::Key_F9);
    QVERIFY(paid);
    // The type's period of 5 days is added to the old due date, not to today: 03-06 becomes 03-11
    // and 03-30 becomes 04-04. The count of 1 shows that the refused second attempt left no trace.
    // The inner select fixes the order in which group_concat joins the rows.
    QCOMPARE(Q(QStringLiteral("select group_concat(bookbor_dyhrq||'/'||bookbor_ixjcs||'/'||bookbor_bookstau, ' ') from "
                              "(select * from bookbrow where bookbor_dzid=1 order by bookbor_lsh)")),
             QStringLiteral("2024-03-11/1/3 2024-04-04/1/3 2024-03-11/1/3"));
}

QTEST_MAIN(TestReturnPage)
#include "tst_returnpage.moc"
