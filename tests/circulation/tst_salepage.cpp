/*
 * Drives the selling page through a real main window, from choosing the buyer to the rows written
 * at payment. The buyer sets the price: a member gets his type's discount, a walk-in buyer pays in
 * full. Buy() puts copies of a grid row into the current cart through the purchase dialog, and
 * Settle() pays for that cart with F9, after which a waiting cart may move up. The tests look at
 * the cart between these two steps, since the sale rows are written only at payment.
 */
#include "CounterDesk.h"

#include "catalogue/BookStore.h"
#include "circulation/CDlgBookSale.h"
#include "circulation/CDlgBookSaleSet.h"
#include "circulation/CDlgPay.h"
#include "circulation/SalePageRules.h"
#include "membership/CMemberPicker.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

// The selling counter in the main window: 张三 on a type with a 0.85
// discount, walk-in buyers, and 围城 (3 copies at 30.00) and 边城 (1 copy).
class TestSalePage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aMemberBuysTwoCopiesAtHisDiscount();
    void walkInBuyersPayFullPriceAndKeepTheirOwnCarts();
    void aBookLentInTheCartCannotBeBought();

private:
    CDlgBookSale* Open() { return m_desk->Open<CDlgBookSale>("bkBuy", 804); }
    int Row(CDlgBookSale* page, const QString& title);
    // Buys `quantity` copies of the row through the purchase dialog; its
    // amount as shown (typed over when `typed` is given).
    QString Buy(CDlgBookSale* page, int row, int quantity, const QString& typed = QString());
    void Settle(CDlgBookSale* page);
    QString Q(const QString& sql) { return m_desk->Q(sql); }

    // Owns the desk that m_prompt and m_carts point into, so both are valid only between init()
    // and cleanup().
    std::unique_ptr<CounterDesk> m_desk;
    Prompt::RecordingPrompt* m_prompt = nullptr;
    CartState* m_carts = nullptr;
};

void TestSalePage::init()
{
    m_desk = std::make_unique<CounterDesk>(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    m_prompt = &m_desk->prompt;
    m_carts = &m_desk->carts;
    CDBLocal& db = m_desk->Db();
    // The 0.85 is the discount factor: the member pays 85 percent of the list price.
    QCOMPARE(db.Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_ikjsl,mem_type_cssj,"
                 "mem_type_fZheKou) values(1,'银卡',0,5,5,0.85);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_zhye) values"
                 "(1,'A01','张三','ZS',1,0,'2025-01-01',0);")),
             0);
    // 围城 goes in first and so becomes book 1, the id that the first test queries. Both books cost
    // 30.00, so the amounts in the tests differ only by quantity, discount or what was typed.
    for (const auto& [title, copies] : {std::pair{"围城", 3}, {"边城", 1}}) {
        BookRecord b;
        b.name = QString::fromUtf8(title);
        b.num = copies;
        b.dingjia = Money::FromYuan(30);
        QVERIFY(BookStore(db).InsertBook(b));
    }
    m_desk->ShowWindow();
}

void TestSalePage::cleanup()
{
    m_desk.reset();
}

// Looks for the exact title in column 2 and gives -1 if no row has it. The tests pass the result
// on unchecked, so the title has to be one that init() inserted.
int TestSalePage::Row(CDlgBookSale* page, const QString& title)
{
    for (int row = 0; row < page->Grid()->RowCount(); ++row)
        if (page->Grid()->ItemText(row, 2) == title)
            return row;
    return -1;
}

QString TestSalePage::Buy(CDlgBookSale* page, int row, int quantity, const QString& typed)
{
    QString shown;
    // Has to be set up before BuyRow, which opens the dialog. If the dialog never appears, the
    // result stays empty and the caller's comparison fails.
    WhenModal<CDlgBookSaleSet>([&](CDlgBookSaleSet* dlg) {
        auto* spin = dlg->findChild<QSpinBox*>(QStringLiteral("quantity"));
        auto* amount = dlg->findChild<QLineEdit*>(QStringLiteral("amount"));
        // The quantity comes first because the amount follows it: 2 copies at 30.00 and 0.85 show
        // 51.00. A typed amount goes in last, so that it is the one confirmed. "0" is not an empty
        // text and therefore counts as typed.
        spin->setValue(quantity);
        shown = amount->text();
        if (!typed.isEmpty())
            amount->setText(typed);
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    page->BuyRow(row);
    return shown;
}

// Pays for the current cart and expects success. The reply to the confirmation is queued before
// Enter, since the question comes up while that key press is still being handled. A failed check
// ends only this helper, not the test that called it.
void TestSalePage::Settle(CDlgBookSale* page)
{
    // the test platform leaves activation to chance after a dialog: F9 needs the window's
    m_desk->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_desk->window.get()));
    page->BookField()->setFocus();
    bool paid = false;
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        m_prompt->Reply(true);  // "确认"
        QTRY_VERIFY(pay->focusWidget());
        QTest::keyClick(pay->focusWidget(), Qt::Key_Return);
        paid = pay->result() == QDialog::Accepted;
    });
    QTest::keyClick(page->BookField(), Qt::Key_F9);
    QVERIFY(paid);
}

void TestSalePage::aMemberBuysTwoCopiesAtHisDiscount()
{
    CDlgBookSale* page = Open();
    QVERIFY(page);
    page->Picker()->Edit()->setFocus();
    QTest::keyClicks(page->Picker()->Edit(), QStringLiteral("A01"));
    QTest::keyClick(page->Picker()->Edit(), Qt::Key_Return);
    QCOMPARE(m_carts->Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("memDiscount"))->text(), QStringLiteral("0.85"));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("memType"))->text(), QStringLiteral("银卡"));

    const int row = Row(page, QStringLiteral("围城"));
    // 30.00 × 2 × 0.85 = 51.00. The entry's charge is for both copies together, not for one.
    QCOMPARE(Buy(page, row, 2), QStringLiteral("51.00"));
    QCOMPARE(m_carts->EntryCount(), 1);
    QCOMPARE(m_carts->Current()->entries[0].quantity, 2);
    QCOMPARE(m_carts->Current()->entries[0].charge, Money::FromYuan(51));
    // The grid already counts the copies in the cart: of 3 copies, 2 show as sold and 1 as left,
    // although nothing has been paid yet.
    QCOMPARE(page->Grid()->ItemText(row, 8), QStringLiteral("2"));  // 售出, until the list is read again
    QCOMPARE(page->Grid()->ItemText(row, 9), QStringLiteral("1"));  // 现有
    QVERIFY(m_prompt->boxes.isEmpty());

    Settle(page);
    // one sale row per copy, sharing the amount; the ledger row is his
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_id||':'||bs_sprice) from booksale")), QStringLiteral("1:25.5,1:25.5"));
    QCOMPARE(Q(QStringLiteral("select book_iscs from bookInfo where book_id=1")), QStringLiteral("2"));
    QCOMPARE(Q(QStringLiteral("select mem_id from liushui")), QStringLiteral("1"));
}

void TestSalePage::walkInBuyersPayFullPriceAndKeepTheirOwnCarts()
{
    CDlgBookSale* page = Open();
    QVERIFY(page);
    page->WalkIn()->click();
    QVERIFY(!page->Picker()->isEnabled());
    // Walk-in buyers share the member id -1, so their carts can't be told apart by id, and the
    // tests go by the entries instead.
    QCOMPARE(m_carts->Current()->member.id, -1);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("memDiscount"))->text(), QStringLiteral("不打折"));
    QCOMPARE(Buy(page, Row(page, QStringLiteral("围城")), 1), QStringLiteral("30.00"));
    // the next walk-in buyer: a cart of his own
    page->WalkIn()->click();
    page->WalkIn()->click();
    QCOMPARE(m_carts->EntryCount(), 0);
    QCOMPARE(m_carts->Waiting().size(), 1);
    QCOMPARE(m_carts->Waiting().first().entries.size(), 1);
    // a gift: the amount typed over with 0
    QCOMPARE(Buy(page, Row(page, QStringLiteral("边城")), 1, QStringLiteral("0")), QStringLiteral("30.00"));
    QCOMPARE(m_carts->Current()->entries[0].charge, Money());
    Settle(page);
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_id||':'||bs_sprice) from booksale")), QStringLiteral("-1:0.0"));
    // the first walk-in buyer is served next, with his purchase
    QCOMPARE(m_carts->Current()->member.id, -1);
    QCOMPARE(m_carts->EntryCount(), 1);
    Settle(page);
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_id||':'||bs_sprice) from (select * from booksale order by bs_id)")),
             QStringLiteral("-1:0.0,-1:30.0"));
    // Two sales were settled but there is one ledger row: the gift moved no money and left none.
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_id) from liushui")), QStringLiteral("-1"));
}

void TestSalePage::aBookLentInTheCartCannotBeBought()
{
    CDlgBookSale* page = Open();
    QVERIFY(page);
    page->Picker()->Edit()->setFocus();
    QTest::keyClicks(page->Picker()->Edit(), QStringLiteral("A01"));
    QTest::keyClick(page->Picker()->Edit(), Qt::Key_Return);
    const int row = Row(page, QStringLiteral("围城"));
    // The loan entry is put into the cart directly, without the lending page. It is made from the
    // grid's own record, so it is about the very book that BuyRow then tries to sell.
    m_carts->AddEntry(CartEntry::Borrow(*page->Grid()->Record<BookRecord>(row)));
    // No dialog handler is set up here: the refusal has to come before the purchase dialog opens.
    page->BuyRow(row);
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->boxes[0].text, QStringLiteral("图书已经加入当前会员的小推车，不能重复添加"));
    QCOMPARE(m_carts->EntryCount(), 1);
    // no row chosen for "购买本书"
    page->Grid()->clearSelection();
    page->Grid()->setCurrentIndex({});
    page->RowMenu()->actions().last()->trigger();
    QCOMPARE(m_prompt->boxes.size(), 2);
    QCOMPARE(m_prompt->boxes[1].text, QStringLiteral("请先选中要购买的图书"));
}

QTEST_MAIN(TestSalePage)
#include "tst_salepage.moc"
