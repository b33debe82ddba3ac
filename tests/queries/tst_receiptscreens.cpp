/*
 * Takes a cart through settlement and looks at three results: whether the print question came up,
 * whether a PDF was written, and whether the receipt was stored. A test sets the mode with
 * SetMode, fills the cart with CartWith and calls Settle; Asked, Printed and Kept then read the
 * results. The reprint tests start from a stored receipt and go through the ledger's row menu or
 * the list of today's receipts. These helpers share one folder, one prompt recorder and one
 * CartState, so init has to run first, and the mode has to be written before the settlement that
 * is to follow it.
 */
#include "GuiTestSupport.h"
#include "PdfText.h"
#include "TestSupport.h"

#include "audit/AuditDb.h"
#include "audit/ReceiptPrint.h"
#include "audit/ReceiptSettings.h"
#include "catalogue/BookStore.h"
#include "circulation/CDlgPay.h"
#include "circulation/CartState.h"
#include "common/Clock.h"
#include "membership/CounterLink.h"
#include "membership/MemberStore.h"
#include "platform/WidgetPrompt.h"
#include "queries/CDlgQueryLiushui.h"
#include "queries/CDlgTodayReceipts.h"
#include "session/Config.h"
#include "session/SysParmStore.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QDateTimeEdit>
#include <QDir>
#include <QMenu>
#include <QMessageBox>

// The receipt at the counter: settled through the real payment dialog, asked
// for or printed straight away as cfg.ini says, kept in audit.db and printed
// again from the ledger page. Printed as PDF files into the data folder.
class TestReceiptScreens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void afterTheSettlement_data();
    void afterTheSettlement();
    void theQuestionTakesEnterAndEscape_data();
    void theQuestionTakesEnterAndEscape();
    void aRenewalSettledFromTheMemberList();
    void aPrintThatFailsIsToldAndTheSettlementStands();
    void reprintFromTheLedgerRow();
    void reprintFromTodaysList();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // Writes through the program's own settings file, where the settlement finds it. Without a
    // folder the PDFs go to receipts in the data folder, which is where Printed looks.
    void SetMode(ReceiptSettings::Mode mode, const QString& folder = QString())
    {
        ReceiptSettings s;
        s.mode = mode;
        s.folder = folder;
        QVERIFY(s.Write(App::Cfg()));
    }
    // The member's cart with one entry, made current.
    void CartWith(const CartEntry& entry)
    {
        MemberCart cart;
        QVERIFY(MemberStore(Db()).LoadMemberCartById(1, cart));
        // The switch has to come first: AddEntry is given no cart and works on the current one.
        m_carts->SwitchTo(&cart);
        QVERIFY(m_carts->AddEntry(entry));
    }
    // Puts 围城 in stock and returns an entry buying one copy at `charge`. Each call inserts another
    // book record.
    CartEntry Buying(const char* charge)
    {
        BookRecord b;
        b.name = QStringLiteral("围城");
        b.num = 3;
        // QVERIFY returns without a value when it fails, which a function with a return type does
        // not allow, so it sits in a void lambda.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        return CartEntry::Buy(b, 1, Money::FromText(QString::fromLatin1(charge)));
    }
    // Settles the current cart as the cashier does; `answer` for the
    // question that is to follow the settlement.
    bool Settle(std::optional<bool> answer = {})
    {
        // Set up before SettleCurrentCart, which does not return while the payment dialog is open.
        // Replies are used in the order they are queued, so the answer about money received goes
        // before the one about printing.
        const ModalWatch watch = WhenModal<CDlgPay>([&](CDlgPay* pay) {
            m_prompt->Reply(true);  // "确认 钱、券都已收妥？"
            if (answer)
                m_prompt->Reply(*answer);
            Click(pay, "btnSettle");
        });
        const bool settled = SettleCurrentCart(*m_carts, nullptr);
        // Two things have to hold: the settlement reported success, and the payment dialog really
        // came up.
        return settled && watch.Ran();
    }
    // Sorted by name, so that the files keep a fixed order. A folder that does not exist gives an
    // empty list, which is how "nothing printed" is seen.
    QStringList Printed() const
    {
        QStringList files;
        for (const QFileInfo& f : QDir(m_folder->File(QStringLiteral("receipts"))).entryInfoList({QStringLiteral("*.pdf")},
                                                                                                QDir::Files, QDir::Name))
            files << f.filePath();
        return files;
    }
    // Compares the exact text, because the payment dialog's own confirmation is recorded among the
    // boxes as well.
    bool Asked() const
    {
        for (const auto& box : m_prompt->boxes)
            if (box.question && box.text == QStringLiteral("打印小票？"))
                return true;
        return false;
    }
    // Loads the day that init pins the clock to. A test that moved the clock to another date would
    // find nothing here.
    QList<Receipt> Kept() const
    {
        QList<Receipt> list;
        [&] { QVERIFY(ReceiptStore(AuditDb::PathIn(m_folder->Folder())).LoadDay(QDate(2024, 3, 1), list)); }();
        return list;
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<CartState> m_carts;
};

void TestReceiptScreens::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    // Receipts are timed 10:00:00 on this day, and a loan falls due five days later, on
    // 2024-03-06.
    Clock::SetNow(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    App::Operator().permission = 0xFFFFFFFFu;
    m_carts = std::make_unique<CartState>();
    // The type is inserted before the member that refers to it. The member's balance of 5 is less
    // than the 12.80 of a purchase, so a payment is split between balance and cash.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_cssj) values(1,'月卡',0,5);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj,mem_zhye) "
                 "values(1,'A01','张三',1,0,'2025-01-01',5);")),
             0);
    // The library's name is looked for on the printed slip.
    QVERIFY(SysParmStore(Db()).WriteRows({{SysParmStore::kLibraryName, QStringLiteral("书香小馆")},
                                          {SysParmStore::kAddress, QStringLiteral("东城路8号")},
                                          {SysParmStore::kPhone, QStringLiteral("010-1234")}}));
}

// The carts go first, while the database is still there.
void TestReceiptScreens::cleanup()
{
    m_carts.reset();
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestReceiptScreens::afterTheSettlement_data()
{
    // The mode travels as an int, which needs no metatype declaration, and is turned back into the
    // enum in the test.
    QTest::addColumn<int>("mode");
    // Has a meaning only in rows where the question is expected; the other rows carry false to
    // fill the column.
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("printed");
    QTest::newRow("not printed") << int(ReceiptSettings::kNever) << false << false << false;
    QTest::newRow("asked, yes") << int(ReceiptSettings::kAsk) << true << true << true;
    QTest::newRow("asked, no") << int(ReceiptSettings::kAsk) << false << true << false;
    QTest::newRow("printed without asking") << int(ReceiptSettings::kAuto) << false << false << true;
}

void TestReceiptScreens::afterTheSettlement()
{
    QFETCH(int, mode);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, printed);
    SetMode(ReceiptSettings::Mode(mode));
    CartWith(Buying("12.80"));
    // An answer is queued only for a row that expects the question. If it came up in another row,
    // the Asked check below would fail.
    QVERIFY(Settle(asked ? std::optional<bool>(answer) : std::nullopt));
    QCOMPARE(Asked(), asked);
    const QStringList files = Printed();
    QCOMPARE(files.size(), printed ? 1 : 0);
    if (printed) {
        const QString text = PdfText(files.first());
        // The amounts follow from the 12.80 charge: 0.80 is taken off, leaving 12.00 due; the
        // balance gives its 5.00 and goes to 0.00, and the other 7.00 is cash. The whole slip is
        // printed on failure, to show which text is missing.
        for (const char* expected : {"书香小馆", "会员姓名：张三", "买书 围城", "合计 12.80", "应付 12.00", "余额支付 5.00",
                                     "现金 7.00", "账户余额 0.00"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
    }
    // kept whether printed or not, and linked to its ledger row
    const QList<Receipt> kept = Kept();
    QCOMPARE(kept.size(), 1);
    // The settlement wrote a single ledger row, so the query needs no condition to find it.
    QCOMPARE(kept.first().ledgerId, Q(QStringLiteral("select ls_ID from liushui")).toInt());
    QCOMPARE(kept.first().memberName, QStringLiteral("张三"));
    QCOMPARE(m_carts->Current(), nullptr);  // on to the next cart, none waiting
}

// The real box, as the cashier meets it: Enter prints, Escape goes on without.
void TestReceiptScreens::theQuestionTakesEnterAndEscape_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("printed");
    QTest::newRow("Enter prints") << int(Qt::Key_Return) << 1;
    QTest::newRow("Escape skips") << int(Qt::Key_Escape) << 0;
}

void TestReceiptScreens::theQuestionTakesEnterAndEscape()
{
    QFETCH(int, key);
    QFETCH(int, printed);
    SetMode(ReceiptSettings::kAsk);
    // No cart is settled here. AfterSettlement is called directly, and a time and a name are
    // enough for it to ask and print.
    Receipt r;
    r.time = QStringLiteral("2024-03-01 10:00:00");
    r.memberName = QStringLiteral("非会员");
    WidgetPrompt boxes;
    // The recorder answers without showing anything, so it is exchanged for the widget service
    // during this one call. Install returns the service it replaces.
    Prompt::Service* recording = Prompt::Install(&boxes);
    QString asked;
    const ModalWatch watch = WhenModal<QMessageBox>([&](QMessageBox* box) {
        asked = box->text();
        QTest::keyClick(box, Qt::Key(key));
    });
    ReceiptPrint::AfterSettlement(r);
    // Put back before the first check, since a failing check returns at once and `boxes`, a local,
    // must not stay installed after it is gone.
    Prompt::Install(recording);
    QVERIFY(watch.Ran());
    QCOMPARE(asked, QStringLiteral("打印小票？"));
    QCOMPARE(Printed().size(), printed);
}

void TestReceiptScreens::aRenewalSettledFromTheMemberList()
{
    SetMode(ReceiptSettings::kAuto);
    // Needed before the SettleRenewal call below, which goes through the installed link to reach
    // the payment dialog.
    InstallRenewalSettlement();
    RenewalToSettle renewal;
    renewal.memberId = 1;
    renewal.expiry = QStringLiteral("2026-01-01");
    renewal.amount = Money::FromYuan(30);
    // Settle works on a current cart, and a renewal has none, so the dialog is handled here in the
    // same way.
    const ModalWatch watch = WhenModal<CDlgPay>([&](CDlgPay* pay) {
        m_prompt->Reply(true);
        Click(pay, "btnSettle");
    });
    QVERIFY(CounterLink::Installed().SettleRenewal(nullptr, renewal));
    QVERIFY(watch.Ran());
    QVERIFY(!Asked());
    QCOMPARE(Printed().size(), 1);
    const QString text = PdfText(Printed().first());
    QVERIFY2(text.contains(QStringLiteral("续期 会员有效期至2026-01-01 30.00")), qPrintable(text));
    // The settlement stores the new expiry itself, in place of the 2025-01-01 from init.
    QCOMPARE(Q(QStringLiteral("select mem_dgqsj from member")), QStringLiteral("2026-01-01"));
}

void TestReceiptScreens::aPrintThatFailsIsToldAndTheSettlementStands()
{
    // A plain file takes the name that the receipts path needs for a folder. Nothing can be
    // created beneath a file, so the print fails whatever rights the account has.
    QFile blocker(m_folder->File(QStringLiteral("blocked")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetMode(ReceiptSettings::kAuto, m_folder->File(QStringLiteral("blocked/receipts")));
    CartWith(Buying("3"));
    // Settle still returns true: the failed print comes after the settlement and does not undo it.
    QVERIFY(Settle());
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // Only the start is compared, as the reason that follows it depends on the system.
    QVERIFY2(m_prompt->LastText().startsWith(QStringLiteral("小票打印失败：")), qPrintable(m_prompt->LastText()));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("1"));
    QCOMPARE(Kept().size(), 1);  // for a reprint once the printer works
    QCOMPARE(m_carts->Current(), nullptr);
}

void TestReceiptScreens::reprintFromTheLedgerRow()
{
    SetMode(ReceiptSettings::kAuto);
    CartWith(Buying("12.80"));
    QVERIFY(Settle());
    QCOMPARE(Printed().size(), 1);
    SetMode(ReceiptSettings::kNever);  // a reprint is asked for: printed whatever the setting after a settlement

    CDlgQueryLiushui page;
    page.resize(1100, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // the ledger row's time is the engine's clock, not the test's
    page.findChild<QDateTimeEdit*>(QStringLiteral("from"))->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    page.findChild<QDateTimeEdit*>(QStringLiteral("to"))->setDateTime(QDateTime(QDate(2100, 1, 1), QTime(0, 0)));
    Click(&page, "btnQuery");
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 2);  // the settlement's row and the total
    // the right button on the row opens its menu
    QVERIFY(grid->SelectRow(0));
    const QRect cell = grid->visualRect(grid->model()->index(0, 2));
    // A real right-button press is sent to the middle of the cell; the menu may take a moment, so
    // its visibility is polled.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, cell.center());
    QTRY_VERIFY(page.RowMenu()->isVisible());
    QCOMPARE(page.RowMenu()->actions().first()->text(), QStringLiteral("补打小票"));
    page.RowMenu()->hide();
    // The action is triggered directly once the menu is hidden, and it works on the selected row.
    page.RowMenu()->actions().first()->trigger();
    const QStringList files = Printed();
    QCOMPARE(files.size(), 2);
    const QString first = PdfText(files[0]);
    QVERIFY(first.contains(QStringLiteral("会员姓名：张三")));
    // The text is compared and not the bytes, since a PDF can carry the time it was made.
    QCOMPARE(PdfText(files[1]), first);  // the same slip, from what was kept

    // the total row has none
    m_prompt->Clear();
    // Row 1 is the total. The recorder was cleared just before, so the message read next comes
    // from this attempt.
    QVERIFY(grid->SelectRow(1));
    page.RowMenu()->actions().first()->trigger();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("这条流水没有小票"));
    QCOMPARE(Printed().size(), 2);
}

void TestReceiptScreens::reprintFromTodaysList()
{
    // a loans-only settlement writes no ledger row: its receipt is on today's list
    BookRecord b;
    b.name = QStringLiteral("边城");
    QVERIFY(BookStore(Db()).InsertBook(b));
    // This cart has a loan and nothing to pay for, yet it goes through the same payment dialog.
    CartWith(CartEntry::Borrow(b));
    QVERIFY(Settle());
    CartWith(Buying("12.80"));
    QVERIFY(Settle());
    // No mode was set in this test, and the setting as it stands in a new folder prints nothing.
    QCOMPARE(Printed().size(), 0);

    CDlgQueryLiushui page;
    page.show();
    const ModalWatch watch = WhenModal<CDlgTodayReceipts>([&](CDlgTodayReceipts* list) {
        QCOMPARE(UnnamedControls(list), QStringList{});
        CFilterBarGridCtrl* grid = list->Grid();
        QCOMPARE(grid->RowCount(), 2);
        // The loan's receipt comes first, with the pinned time, card number and name, and a total
        // of 0.00.
        QCOMPARE((QStringList{grid->ItemText(0, 0), grid->ItemText(0, 1), grid->ItemText(0, 2)}),
                 (QStringList{"10:00:00", "A01 张三", "0.00"}));
        // The list shows the total before the 0.80 is taken off, not the 12.00 paid.
        QCOMPARE(grid->ItemText(1, 2), QStringLiteral("12.80"));
        QVERIFY(grid->SelectRow(0));
        // Reprinting leaves the list open. The close button ends its event loop, so that the click
        // that opened it can return.
        Click(list, "btnReprint");
        Click(list, "btnClose");
    });
    Click(&page, "btnTodayReceipts");
    QVERIFY(watch.Ran());
    QCOMPARE(Printed().size(), 1);
    const QString text = PdfText(Printed().first());
    QVERIFY2(text.contains(QStringLiteral("借书 边城")), qPrintable(text));
    // The member type's loan time of 5 days counted from 2024-03-01.
    QVERIFY(text.contains(QStringLiteral("应还日期：2024-03-06")));
    // The other receipt on the list is for 围城, so its absence shows that just the selected one was
    // printed.
    QVERIFY(!text.contains(QStringLiteral("围城")));
}

QTEST_MAIN(TestReceiptScreens)
#include "tst_receiptscreens.moc"
