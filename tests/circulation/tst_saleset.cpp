/*
 * Tests the sale of one title at two levels. The table-driven cases call the SaleSetRules
 * functions with a book, a discount and figures, and need no widgets; the later cases send key
 * presses and clicks to CDlgBookSaleSet and look at the notice shown by CDlgRemind. Book()
 * supplies the record for both levels, so a limit or amount expected from the rules can be
 * recognised again in the dialog. What the dialog tells the cashier is read back from the
 * RecordingPrompt held in m_prompt.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "circulation/CDlgBookSaleSet.h"
#include "circulation/CDlgRemind.h"
#include "circulation/SaleSetRules.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// At namespace scope because a message handler is a plain function pointer: the lambda in
// initTestCase may capture nothing, so it can reach the former handler only through static
// storage.
QtMessageHandler previousHandler = nullptr;

Money M(const char* text) { return Money::FromText(QString::fromLatin1(text)); }
Rate R(const char* text) { return Rate::FromText(QString::fromLatin1(text)); }

// A book with `available` copies left of five: one lent, the rest sold.
BookRecord Book(const char* price, int available)
{
    BookRecord b;
    // With no tiaoma set, this id is what the barcode field shows, padded to eight digits:
    // 00000012.
    b.id = 12;
    b.name = QStringLiteral("围城");
    b.dingjia = M(price);
    b.browTimes = 4;
    b.num = 5;
    b.borwnum = 1;
    // Keeps num - borwnum - selnum equal to available: for 3 left, selnum is 1 and 5 - 1 - 1 = 3.
    // Pass 0 to 4; a larger number would make selnum negative.
    b.selnum = 4 - available;
    return b;
}

} // namespace

// The purchase dialog: its figures worked out without widgets, then the
// dialog and the fading notice driven as the cashier meets them.
class TestSaleSet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void amount_data();
    void amount();
    void quantityChanged_data();
    void quantityChanged();
    void confirm_data();
    void confirm();

    void opensWithTheBookAndItsPrice();
    void typingTooManyTakesWhatIsLeft();
    void typedAmountIsWhatIsCharged();
    void okRefusesWhatCannotBeSold();
    void negativeDiscountKeepsTheFigures();
    void remindFadesAwayByItself();

private:
    // Searches nested children by type and object name. It yields null when nothing fits and the
    // callers use the result at once, so the names passed must be those the dialog sets.
    template <class W>
    W* Find(QWidget* w, const char* name)
    {
        return w->findChild<W*>(QString::fromLatin1(name));
    }
    void TypeInto(QWidget* field, const QString& text)
    {
        field->setFocus();
        // Selects the old content so that the keys replace it. Without this, typing 2 into a spin
        // box holding 1 would add a digit instead of setting 2.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
};

void TestSaleSet::initTestCase()
{
    // the offscreen platform says so at every step of the fade; nothing to learn from it
    previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (msg.contains(QLatin1String("This plugin does not support")))
            return;
        // All other messages go on to the handler that was active before, so real warnings are
        // still reported.
        previousHandler(type, ctx, msg);
    });
}

// Qt Test calls init and cleanup around each data row as well, so a box recorded in one row cannot
// satisfy the next.
void TestSaleSet::init() { m_prompt = std::make_unique<Prompt::RecordingPrompt>(); }

void TestSaleSet::cleanup() { m_prompt.reset(); }

void TestSaleSet::amount_data()
{
    QTest::addColumn<Money>("price");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<Rate>("discount");
    QTest::addColumn<Money>("expected");

    QTest::newRow("factor 1") << M("0.70") << 3 << R("1.0") << M("2.10");
    QTest::newRow("factor 0.85") << M("30.00") << 2 << R("0.85") << M("51.00");
    // A discount of 0 stands for no discount, so the result is 2 x 30.00 and not 0.00.
    QTest::newRow("0 is full price") << M("30.00") << 2 << R("0") << M("60.00");
    // rounding each copy first would give 0.51 and 118.93
    QTest::newRow("half a cent, rounded once") << M("0.33") << 3 << R("0.5") << M("0.50");
    // 19.99 x 7 = 139.93, and 139.93 x 0.85 = 118.9405, which rounds to 118.94. Rounding the
    // single copy to 16.99 first would lose a cent.
    QTest::newRow("rounded after the count") << M("19.99") << 7 << R("0.85") << M("118.94");
}

void TestSaleSet::amount()
{
    QFETCH(Money, price);
    QFETCH(int, quantity);
    QFETCH(Rate, discount);
    QFETCH(Money, expected);
    const Outcome<Money> out = SaleSetRules::Amount(price, quantity, discount);
    QVERIFY(out.done);
    QVERIFY(out.notices.isEmpty());
    QCOMPARE(out.record, expected);
}

void TestSaleSet::quantityChanged_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("typed");
    QTest::addColumn<Rate>("discount");
    QTest::addColumn<bool>("done");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<Money>("amount");
    QTest::addColumn<QStringList>("told");

    const QStringList none;
    QTest::newRow("within stock") << 4 << 3 << R("0.85") << true << 3 << M("76.50") << none;
    // Taking exactly what is left is allowed and raises no notice: 4 x 30.00 x 0.85 = 102.00.
    QTest::newRow("every copy left") << 4 << 4 << R("0.85") << true << 4 << M("102.00") << none;
    // The change still counts as done: 5 is cut to the 3 left, the amount follows the cut
    // quantity, and the notice tells the cashier.
    QTest::newRow("more than left") << 3 << 5 << R("0.85") << true << 3 << M("76.50")
                                    << QStringList{QStringLiteral("目前仅有3册可售")};
    // the control holds at least one copy; "确定" refuses it
    QTest::newRow("none left") << 0 << 2 << R("0") << true << 1 << M("30.00")
                               << QStringList{QStringLiteral("目前仅有0册可售")};
    // the figures from before the change stay, typed amount included
    QTest::newRow("negative discount") << 4 << 3 << R("-0.5") << false << 1 << M("20.00")
                                       << QStringList{QStringLiteral("折扣不能是负数")};
    // Both notices are given, stock first, yet the cut to 3 is not kept, because the discount
    // makes the whole change fail.
    QTest::newRow("too many, negative discount") << 3 << 5 << R("-0.5") << false << 1 << M("20.00")
                                                 << QStringList{QStringLiteral("目前仅有3册可售"),
                                                                QStringLiteral("折扣不能是负数")};
}

void TestSaleSet::quantityChanged()
{
    QFETCH(int, available);
    QFETCH(int, typed);
    QFETCH(Rate, discount);
    QFETCH(bool, done);
    QFETCH(int, quantity);
    QFETCH(Money, amount);
    QFETCH(QStringList, told);
    // 20.00 differs from the calculated price of one copy, so rows expecting it pass only if the
    // previous figures are handed back untouched.
    const SaleSetRules::Figures previous{1, M("20.00")};
    const Outcome<SaleSetRules::Figures> out =
        SaleSetRules::QuantityChanged(Book("30.00", available), discount, previous, typed);
    QCOMPARE(out.done, done);
    QCOMPARE(out.record.quantity, quantity);
    QCOMPARE(out.record.amount, amount);
    QStringList texts;
    for (const Notice& n : out.notices) {
        texts << n.text;
        QCOMPARE(n.title, QStringLiteral("提示"));
    }
    // Compares the whole list, so a missing, extra or reordered notice fails the row.
    QCOMPARE(texts, told);
}

void TestSaleSet::confirm_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<Money>("amount");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("every copy left") << 3 << 3 << M("76.50") << QString();
    // Zero is a valid amount; refusal starts below it, as the row with -0.01 shows.
    QTest::newRow("a gift") << 3 << 1 << M("0") << QString();
    QTest::newRow("more than left") << 3 << 4 << M("76.50") << QStringLiteral("购书数量超过图书剩余数量");
    QTest::newRow("none left") << 0 << 1 << M("30.00") << QStringLiteral("购书数量超过图书剩余数量");
    QTest::newRow("amount below 0") << 3 << 1 << M("-0.01") << QStringLiteral("折后总价不能是负数");
}

void TestSaleSet::confirm()
{
    QFETCH(int, available);
    QFETCH(int, quantity);
    QFETCH(Money, amount);
    QFETCH(QString, refusal);
    const Notice n = SaleSetRules::CheckConfirm(Book("30.00", available), {quantity, amount});
    QCOMPARE(n.text, refusal);
    if (!refusal.isEmpty())
        QCOMPARE(n.title, QStringLiteral("提示"));
}

void TestSaleSet::opensWithTheBookAndItsPrice()
{
    CDlgBookSaleSet dlg(Book("30.00", 4), R("0.85"));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("图书购买"));
    const auto text = [&](const char* name) { return Find<QLineEdit>(&dlg, name)->text(); };
    QCOMPARE(text("barcode"), QStringLiteral("00000012"));  // none typed: the id
    QCOMPARE(text("browTimes"), QStringLiteral("4"));
    QCOMPARE(text("title"), QStringLiteral("围城"));
    QCOMPARE(text("price"), QStringLiteral("30.00"));
    QCOMPARE(text("discount"), QStringLiteral("0.85"));
    QCOMPARE(Find<QSpinBox>(&dlg, "quantity")->value(), 1);
    // Worked out on opening, before any key is pressed: 1 x 30.00 x 0.85.
    QCOMPARE(text("amount"), QStringLiteral("25.50"));
    // Quantity and amount are absent from this list because the cashier may edit them.
    for (const char* shown : {"barcode", "browTimes", "title", "price", "discount"})
        QVERIFY2(Find<QLineEdit>(&dlg, shown)->isReadOnly(), shown);
    QCOMPARE(UnnamedControls(&dlg), QStringList());

    TypeInto(Find<QSpinBox>(&dlg, "quantity"), QStringLiteral("2"));
    QCOMPARE(text("amount"), QStringLiteral("51.00"));
    QVERIFY(m_prompt->boxes.isEmpty());

    // a barcode of its own is shown as it is
    BookRecord labelled = Book("30.00", 4);
    labelled.tiaoma = QStringLiteral("A-7");
    CDlgBookSaleSet other(labelled, R("0"));
    QCOMPARE(Find<QLineEdit>(&other, "barcode")->text(), QStringLiteral("A-7"));
}

void TestSaleSet::typingTooManyTakesWhatIsLeft()
{
    CDlgBookSaleSet dlg(Book("30.00", 3), R("0.85"));
    dlg.show();
    auto* quantity = Find<QSpinBox>(&dlg, "quantity");
    TypeInto(quantity, QStringLiteral("5"));
    // One box only: setting the control back to 3 is a change of value too, and must not raise a
    // second message.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("目前仅有3册可售"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(quantity->value(), 3);
    // Checked besides value() because a spin box's text can differ from its value while it is
    // being edited.
    QCOMPARE(quantity->text(), QStringLiteral("3"));
    QCOMPARE(Find<QLineEdit>(&dlg, "amount")->text(), QStringLiteral("76.50"));

    Click(&dlg, "btnOk");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Quantity(), 3);
    QCOMPARE(dlg.Amount(), M("76.50"));
}

void TestSaleSet::typedAmountIsWhatIsCharged()
{
    CDlgBookSaleSet dlg(Book("30.00", 4), R("0.85"));
    dlg.show();
    TypeInto(Find<QSpinBox>(&dlg, "quantity"), QStringLiteral("2"));
    // Typed after the quantity, since a change of quantity recalculates the amount and would
    // replace the 45.5.
    TypeInto(Find<QLineEdit>(&dlg, "amount"), QStringLiteral("45.5"));
    QTest::keyClick(Find<QLineEdit>(&dlg, "amount"), Qt::Key_Return);  // Enter is "确定"
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(m_prompt->boxes.isEmpty());
    QCOMPARE(dlg.Quantity(), 2);
    QCOMPARE(dlg.Amount(), M("45.50"));
}

void TestSaleSet::okRefusesWhatCannotBeSold()
{
    CDlgBookSaleSet dlg(Book("30.00", 4), R("0"));
    dlg.show();
    auto* amount = Find<QLineEdit>(&dlg, "amount");
    // The field lets a minus sign through, so the refusal has to come when OK is pressed.
    TypeInto(amount, QStringLiteral("-3"));
    Click(&dlg, "btnOk");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("折后总价不能是负数"));
    // The dialog stays open after a refusal, which lets the next step correct the amount in the
    // same dialog.
    QVERIFY(dlg.isVisible());

    TypeInto(amount, QStringLiteral("0"));
    Click(&dlg, "btnOk");
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Amount(), Money());

    // counters that leave nothing: the one copy the control holds is refused
    CDlgBookSaleSet none(Book("30.00", 0), R("0"));
    none.show();
    // Forgets the refusal of the first dialog, so the text read below belongs to this one.
    m_prompt->Clear();
    Click(&none, "btnOk");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("购书数量超过图书剩余数量"));
    QVERIFY(none.isVisible());
    // A QDialog's result is Rejected until it is accepted, so this shows that the click on OK did
    // not accept it.
    QCOMPARE(none.result(), int(QDialog::Rejected));
}

void TestSaleSet::negativeDiscountKeepsTheFigures()
{
    CDlgBookSaleSet dlg(Book("30.00", 4), R("-0.5"));
    // The message comes while the dialog is being constructed, before it is shown.
    QCOMPARE(m_prompt->LastText(), QStringLiteral("折扣不能是负数"));
    dlg.show();
    auto* amount = Find<QLineEdit>(&dlg, "amount");
    TypeInto(amount, QStringLiteral("12"));
    // Needed because the same text was recorded at construction and would hide a missing message
    // below.
    m_prompt->Clear();
    auto* quantity = Find<QSpinBox>(&dlg, "quantity");
    TypeInto(quantity, QStringLiteral("3"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("折扣不能是负数"));
    QCOMPARE(quantity->value(), 1);
    // The typed 12 survives the refused change and is only written out with two decimals.
    QCOMPARE(amount->text(), QStringLiteral("12.00"));
}

void TestSaleSet::remindFadesAwayByItself()
{
    QWidget page;
    auto* field = new QLineEdit(&page);
    field->setAccessibleName(QStringLiteral("图书"));
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(field);
    page.setGeometry(100, 100, 400, 300);
    page.show();
    page.activateWindow();
    field->setFocus();
    // Without an active window focusWidget() could be null, and the focus check below would fail
    // for a reason unrelated to the notice.
    QVERIFY(QTest::qWaitForWindowActive(&page));

    // A QPointer turns null when its object is destroyed, which is how the end of the fade is
    // noticed; a raw pointer would dangle.
    QPointer<CDlgRemind> remind =
        CDlgRemind::Show(&page, QStringLiteral("提示"), QStringLiteral("已加入小推车"));
    QVERIFY(remind->isVisible());
    QCOMPARE(remind->windowTitle(), QStringLiteral("提示"));
    QLabel* line = nullptr;
    for (QLabel* l : remind->findChildren<QLabel*>())
        if (l->accessibleName() == QStringLiteral("提示内容"))
            line = l;
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("已加入小推车"));
    const QPoint offCentre = remind->geometry().center() - page.geometry().center();
    // Allows two pixels in all, as halving odd and even sizes can shift a centre by one in each
    // direction.
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(QApplication::focusWidget(), field);  // typing goes on in the page

    // Keeps the event loop running while it waits, so the fade can proceed, and fails if the
    // notice still exists at the timeout.
    QTRY_VERIFY(!remind);
    QVERIFY(page.isVisible());
}

// Supplies the application object that the widgets above need before they can be created.
QTEST_MAIN(TestSaleSet)
#include "tst_saleset.moc"
