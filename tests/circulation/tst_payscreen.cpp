/*
 * Opens the payment dialog on a cart for one member holding 5 yuan, works its controls, then
 * compares the dialog's result, the cart and the tables. Every test starts from its own database,
 * prompt recorder and fixed clock. The dialog works on the caller's cart rather than a copy, so a
 * settlement empties it and a cancel leaves it as it was. A confirming reply has to be queued
 * before the click or key that raises the question.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "catalogue/BookStore.h"
#include "circulation/CDlgPay.h"
#include "common/Clock.h"
#include "membership/MemberStore.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

// The settlement dialog as the cashier uses it; judged by what it shows and
// by what the tables hold once it closes.
class TestPayScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function, so no test sees rows, boxes or operator
    // settings left by another.
    void init();
    // Also runs after a failed test, so the fixed clock does not carry over into the next one.
    void cleanup();

    void balanceThenCash();
    void cashWithChange();
    void loansOnlyNeedNoPayment();
    void escapeLeavesTheCart();
    void returnsArePricedWhenTheDialogOpens();
    void everyControlHasAName();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    template <class W>
    W* Find(QWidget* w, const char* name)
    {
        // Looks up by object name and type. The name must exist in the dialog: findChild returns
        // null otherwise, and the callers use the result directly.
        return w->findChild<W*>(QString::fromLatin1(name));
    }
    QString Text(QWidget* w, const char* name) { return Find<QLabel>(w, name)->text(); }
    // Stores a book, loads member 1 and adds one purchase at the given charge. The charge is
    // passed as text, so 12.80 never goes through a binary fraction.
    MemberCart CartBuying(const char* charge)
    {
        BookRecord b;
        b.name = QStringLiteral("围城");
        b.num = 3;
        // QVERIFY expands to a plain return, which a function returning a cart cannot contain; the
        // lambda gives it a void body. A failure is recorded, but the code after it still runs.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        MemberCart cart;
        [&] { QVERIFY(MemberStore(Db()).LoadMemberCartById(1, cart)); }();
        cart.entries << CartEntry::Buy(b, 1, Money::FromText(QString::fromLatin1(charge)));
        return cart;
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestPayScreen::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_cssj) values(1,'月卡',0,5);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_zhye) "
                 "values(1,'A01','张三',1,0,'2025-01-01',5);")),
             0);
}

void TestPayScreen::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

// A charge of 12.80 is cut by 0.80 to 12.00; the account gives its 5.00 and cash the remaining
// 7.00.
void TestPayScreen::balanceThenCash()
{
    MemberCart cart = CartBuying("12.80");
    cart.member.balance = Money::FromText(QStringLiteral("99"));  // stale: the dialog reads the account again
    CDlgPay dlg(cart, App::Operator());
    dlg.show();
    QCOMPARE(Text(&dlg, "cardNo"), QStringLiteral("A01"));
    QCOMPARE(Text(&dlg, "memType"), QStringLiteral("月卡"));
    QCOMPARE(Text(&dlg, "balance"), QStringLiteral("5.00"));
    QCOMPARE(Text(&dlg, "total"), QStringLiteral("12.80"));
    QCOMPARE(Find<QLineEdit>(&dlg, "rounding")->text(), QStringLiteral("0.80"));
    QCOMPARE(Text(&dlg, "payable"), QStringLiteral("12.00"));
    QVERIFY(Find<QCheckBox>(&dlg, "useBalance")->isChecked());
    QCOMPARE(Find<QLineEdit>(&dlg, "account")->text(), QStringLiteral("5.00"));
    QVERIFY(Find<QCheckBox>(&dlg, "useCash")->isChecked());
    QCOMPARE(Find<QLineEdit>(&dlg, "cash")->text(), QStringLiteral("7.00"));
    QVERIFY(!Find<QCheckBox>(&dlg, "useCoupon")->isChecked());

    // more from the account than it holds is put right
    auto* account = Find<QLineEdit>(&dlg, "account");
    account->setFocus();
    account->selectAll();
    // The 8 replaces the selected text and exceeds the 5.00 in the account, so the notice comes
    // while typing, before the field is left.
    QTest::keyClicks(account, QStringLiteral("8"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("余额付款不能大于账户余额"));
    // The corrected amount is looked for after the field loses the focus, and by polling, so it
    // may arrive with a later event.
    account->clearFocus();
    QTRY_COMPARE(Find<QLineEdit>(&dlg, "account")->text(), QStringLiteral("5.00"));

    m_prompt->Reply(true);
    Click(&dlg, "btnSettle");
    // The balance notice is already in the list, so the question is the last box rather than the
    // only one.
    QCOMPARE(m_prompt->boxes.last().text, QStringLiteral("确认 钱、券都已收妥？"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(cart.entries.isEmpty());
    // These are the database's own texts for the amounts, hence 5.0 here and 5.00 in the dialog.
    QCOMPARE(Q(QStringLiteral("select zhanghu||'|'||xianjin||'|'||memo from liushui")), QStringLiteral("5.0|7.0|买书 "));
    QCOMPARE(Q(QStringLiteral("select mem_zhye from member")), QStringLiteral("0.0"));
}

void TestPayScreen::cashWithChange()
{
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhye=0")), 0);
    MemberCart cart = CartBuying("12");
    CDlgPay dlg(cart, App::Operator());
    dlg.show();
    QVERIFY(!Find<QCheckBox>(&dlg, "useBalance")->isEnabled());
    auto* cash = Find<QLineEdit>(&dlg, "cash");
    cash->setFocus();
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("20"));
    // The field keeps the text as typed and is not reformatted to 20.00 under the cashier's
    // cursor.
    QCOMPARE(cash->text(), QStringLiteral("20"));
    QCOMPARE(Text(&dlg, "change"), QStringLiteral("8.00"));
    QCOMPARE(Text(&dlg, "due"), QStringLiteral("0"));
    m_prompt->Reply(true);
    QTest::keyClick(&dlg, Qt::Key_Return);  // Enter settles
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(Q(QStringLiteral("select zhanghu||'|'||xianjin from liushui")), QStringLiteral("0.0|12.0"));
}

// A bill of 0 switches off and disables all three means of payment, yet the settlement still has
// to be confirmed and writes the loan without a liushui row.
void TestPayScreen::loansOnlyNeedNoPayment()
{
    BookRecord b;
    b.name = QStringLiteral("边城");
    QVERIFY(BookStore(Db()).InsertBook(b));
    MemberCart cart;
    QVERIFY(MemberStore(Db()).LoadMemberCartById(1, cart));
    cart.entries << CartEntry::Borrow(b);
    CDlgPay dlg(cart, App::Operator());
    dlg.show();
    for (const char* box : {"useCoupon", "useBalance", "useCash"}) {
        // The box name is passed as the message, so a failure inside the loop tells which control
        // was wrong.
        QVERIFY2(!Find<QCheckBox>(&dlg, box)->isChecked(), box);
        QVERIFY2(!Find<QCheckBox>(&dlg, box)->isEnabled(), box);
    }
    QVERIFY(Find<QPushButton>(&dlg, "btnSettle")->isEnabled());
    m_prompt->Reply(true);
    Click(&dlg, "btnSettle");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(Q(QStringLiteral("select (select count(*) from bookbrow)||'|'||(select count(*) from liushui)")),
             QStringLiteral("1|0"));
}

// Uses one cart for two dialogs in turn, which works because leaving the first with Escape keeps
// its entry.
void TestPayScreen::escapeLeavesTheCart()
{
    MemberCart cart = CartBuying("12");
    CDlgPay dlg(cart, App::Operator());
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(cart.entries.size(), 1);
    QCOMPARE(Q(QStringLiteral("select count(*) from BookSale")), QStringLiteral("0"));

    // "No" to the confirmation writes nothing either
    CDlgPay again(cart, App::Operator());
    again.show();
    // No reply is queued, so the question counts as refused; the dialog must stay open for another
    // try.
    Click(&again, "btnSettle");
    QVERIFY(again.isVisible());
    QCOMPARE(Q(QStringLiteral("select count(*) from BookSale")), QStringLiteral("0"));
}

void TestPayScreen::returnsArePricedWhenTheDialogOpens()
{
    // F9 reaches the payment without the cart window: the return's fee is
    // worked out here, as of now (0.50 a day overdue, 1.00 a day held)
    QCOMPARE(Db().Execute(QStringLiteral("update membertype set mem_type_feiyong=1, mem_type_cqjs=0.5")), 0);
    MemberCart cart = CartBuying("12");
    LoanInfo loan;
    loan.id = 5;
    loan.title = QStringLiteral("边城");
    // Held from 25 February 10:00 to the fixed 1 March 10:00, five days across the leap day, for
    // 5.00; one overdue day adds 0.50.
    loan.borrowTime = QStringLiteral("2024-02-25 10:00:00");
    loan.dueDate = QStringLiteral("2024-02-28");
    cart.entries << CartEntry::Return(loan);  // fee not worked out
    CDlgPay dlg(cart, App::Operator());
    dlg.show();
    // 12 + 5 days held + 1 day overdue
    QCOMPARE(Text(&dlg, "total"), QStringLiteral("17.50"));
    // The fee of 5.50 is also written into the caller's cart entry, not merely added to the label.
    QCOMPARE(cart.entries[1].loan.fee, Money::FromCents(550));
}

void TestPayScreen::everyControlHasAName()
{
    MemberCart cart = CartBuying("12");
    CDlgPay dlg(cart, App::Operator());
    dlg.show();
    QCOMPARE(UnnamedControls(&dlg), QStringList());
}

QTEST_MAIN(TestPayScreen)
#include "tst_payscreen.moc"
