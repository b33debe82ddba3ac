/*
 * Checks how a bill is split between account, cash and coupon, without opening a dialog. Each
 * table row gives a total and a balance, and for the handler tests a list of operator steps that
 * Run replays on a PayState. Shown then puts the visible state into one line and Booked does the
 * same for the amounts to be recorded, so a row states both in full and a side effect on another
 * field cannot pass unnoticed. The two lines can differ on purpose, since a field may show an
 * amount that is not booked.
 */
#include "circulation/PayState.h"

#include <QTest>

namespace {

// The values suit bills of 10 to 15 yuan: the first coupon leaves a rest or just covers the bill,
// the second covers more than all of it. The ids are not 0, because Booked shows #0 when no coupon
// applies.
QList<CouponInfo> Coupons()
{
    CouponInfo ten;
    ten.id = 7;
    ten.code = QStringLiteral("VIP000004D2");
    ten.value = Money::FromYuan(10);
    CouponInfo twenty;
    twenty.id = 8;
    twenty.code = QStringLiteral("GIFT20");
    twenty.value = Money::FromYuan(20);
    return {ten, twenty};
}

// A switch as "on"/"off", "-" when its box is disabled, and "[field?]" when
// its field does not follow it (never wanted: a disabled field that counts
// or an editable one that does not).
QString SwitchText(PayState::Switch s, bool fieldEnabled)
{
    // The marks are appended independently of each other: a box that is ticked but locked reads
    // "on-", one that is clear and locked "off-".
    QString t = s.on ? QStringLiteral("on") : QStringLiteral("off");
    if (!s.enabled)
        t += QLatin1Char('-');
    // The field is measured against the tick alone, not against whether the box is enabled, so
    // "on-" still requires an editable field.
    if (fieldEnabled != s.on)
        t += QStringLiteral("[field?]");
    return t;
}

// Everything the dialog shows, in one line.
QString Shown(const PayState& s)
{
    // The first arg call fills %1 to %9 in one pass; the second then fills the one marker left,
    // %10.
    return QStringLiteral("pay %1 | balance %2 %3 | cash %4 %5 | coupon %6 %7 | due %8 | change %9 | %10")
        .arg(s.PayableText(),
             SwitchText(s.BalanceSwitch(), s.AccountFieldEnabled()), s.AccountAmount().Text(),
             SwitchText(s.CashSwitch(), s.CashFieldEnabled()), s.CashAmount().Text(),
             SwitchText(s.CouponSwitch(), s.CouponFieldsEnabled()), QString::number(s.CouponValue().WholeYuan()),
             s.DueText(), s.ChangeText())
        .arg(s.CanSettle() ? QStringLiteral("settle") : QStringLiteral("wait"));
}

QString Booked(const PayState& s)
{
    const SettlementPayment p = s.Settled();
    return QStringLiteral("account %1, cash %2, coupon %3 #%4 %5")
        .arg(p.account.Text(), p.cash.Text(), QString::number(p.couponValue.WholeYuan()), QString::number(p.couponId),
             p.couponCode);
}

// Runs "what:value" steps as the operator would through the dialog; returns
// the texts of the notices they raised.
QStringList Run(PayState& s, const QStringList& steps)
{
    QStringList notices;
    for (const QString& step : steps) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so "R:" passes an empty text on to the rounding
        // field.
        const QString value = step.section(QLatin1Char(':'), 1);
        // Any value other than "on" switches off; the steps that carry an amount or a code ignore
        // this flag.
        const bool on = value == QLatin1String("on");
        // Only the two balance steps can fill this; after the others it stays empty and nothing is
        // added.
        Notice n;
        if (what == QLatin1String("balance"))
            n = s.BalanceClicked(on);
        else if (what == QLatin1String("Ac"))
            n = s.BalanceEdited(Money::FromText(value));
        else if (what == QLatin1String("cash"))
            s.CashClicked(on);
        else if (what == QLatin1String("Ca"))
            s.CashEdited(Money::FromText(value));
        else if (what == QLatin1String("coupon"))
            s.CouponClicked(on);
        else if (what == QLatin1String("code"))
            s.CouponCodeTyped(value);
        else if (what == QLatin1String("R"))
            s.RoundingEdited(value);
        else
            qFatal("unknown step %s", qPrintable(step));
        if (!n.Empty()) {
            // The caption is checked here once, so the rows list only the texts. qFatal is used
            // because QCOMPARE cannot return from a function that has a value to give back.
            if (n.title != QStringLiteral("提示"))
                qFatal("unexpected caption %s", qPrintable(n.title));
            notices << n.text;
        }
    }
    return notices;
}

} // namespace

// The settlement dialog's split of the bill between account, cash and coupon.
class TestPayState : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs each function with the one named the same plus _data: that one fills the
    // table, and the test then runs once per row.
    void opening_data();
    void opening();
    void handlers_data();
    void handlers();
    void codeFieldFocus_data();
    void codeFieldFocus();
};

// States right after construction, before any operator step. The cents are rounded off, the
// account pays as much as it can and cash takes the rest; a coupon is never on at this point.
void TestPayState::opening_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QString>("rounding");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("booked");

    // With nothing payable every box is off and locked, but the dialog may still settle, as loans
    // have to be recorded.
    QTest::newRow("loans only") << 0.0 << 30.0 << "0.00"
        << "pay 0.00 | balance off- 0.00 | cash off- 0.00 | coupon off- 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 0.00, coupon 0 #0 ";
    QTest::newRow("loans only, empty account") << 0.0 << 0.0 << "0.00"
        << "pay 0.00 | balance off- 0.00 | cash off- 0.00 | coupon off- 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 0.00, coupon 0 #0 ";
    // 0.80 is rounded off completely, leaving the same state as a bill of 0.
    QTest::newRow("under one yuan is cut away") << 0.80 << 30.0 << "0.80"
        << "pay 0.00 | balance off- 0.00 | cash off- 0.00 | coupon off- 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 0.00, coupon 0 #0 ";
    // Cash is off here but not locked, so the operator may still tick it.
    QTest::newRow("account covers, cents cut") << 12.80 << 50.0 << "0.80"
        << "pay 12.00 | balance on 12.00 | cash off 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 ";
    QTest::newRow("account exactly the bill") << 12.0 << 12.0 << "0.00"
        << "pay 12.00 | balance on 12.00 | cash off 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 ";
    QTest::newRow("account short: the rest in cash") << 12.0 << 5.0 << "0.00"
        << "pay 12.00 | balance on 5.00 | cash on 7.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 7.00, coupon 0 #0 ";
    // 5.1f widened to double is about 5.0999999. It has to be read as 5.10, so that cash comes to
    // 6.90 and no cent is lost.
    QTest::newRow("single-precision balance") << 12.0 << double(5.1f) << "0.00"
        << "pay 12.00 | balance on 5.10 | cash on 6.90 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 5.10, cash 6.90, coupon 0 #0 ";
    QTest::newRow("empty account: all in cash") << 12.0 << 0.0 << "0.00"
        << "pay 12.00 | balance off- 0.00 | cash on 12.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 12.00, coupon 0 #0 ";
    // A negative balance contributes 0 instead of raising the cash part to 15.00. The balance text
    // itself still shows -3.00.
    QTest::newRow("overdrawn account pays nothing") << 12.0 << -3.0 << "0.00"
        << "pay 12.00 | balance off- 0.00 | cash on 12.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 12.00, coupon 0 #0 ";
}

void TestPayState::opening()
{
    QFETCH(double, total);
    QFETCH(double, balance);
    QFETCH(QString, rounding);
    QFETCH(QString, shown);
    QFETCH(QString, booked);

    // Const, as the checks below only read: building the state must already settle the whole
    // split.
    const PayState s(Money::FromStored(total), Money::FromStored(balance), Coupons());
    QCOMPARE(Shown(s), shown);
    QCOMPARE(Booked(s), booked);
    QCOMPARE(s.RoundingText(), rounding);
    // The total keeps its cents even when they are rounded off: 12.80 here beside a payable 12.00.
    QCOMPARE(s.TotalText(), QString::asprintf("%.2f", total));
    QCOMPARE(s.BalanceText(), QString::asprintf("%.2f", balance));
    // The code field opens with its prompt text, which must not count as a code; Booked above
    // shows none.
    QCOMPARE(s.CouponText(), QStringLiteral("输入代金券编码"));
}

// Each row compares only the state after its last step, but the notices of all its steps. Booked
// is written out beside Shown because the two part ways with change, cleared boxes and coupons.
void TestPayState::handlers_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("balance");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QStringList>("notices");

    // --- 抹零 ----------------------------------------------------------
    QTest::newRow("no rounding: the cents are paid from the account") << 12.80 << 50.0 << QStringList{"R:0"}
        << "pay 12.80 | balance on 12.80 | cash off- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.80, cash 0.00, coupon 0 #0 " << QStringList{};
    QTest::newRow("empty rounding counts as 0") << 12.80 << 50.0 << QStringList{"R:"}
        << "pay 12.80 | balance on 12.80 | cash off- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.80, cash 0.00, coupon 0 #0 " << QStringList{};
    // Without rounding the account still gives its 5.00, and the cents fall to cash: 12.80 - 5.00
    // = 7.80.
    QTest::newRow("no rounding, short account") << 12.80 << 5.0 << QStringList{"R:0"}
        << "pay 12.80 | balance on 5.00 | cash on 7.80 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 7.80, coupon 0 #0 " << QStringList{};
    QTest::newRow("no rounding, empty account") << 12.80 << 0.0 << QStringList{"R:0"}
        << "pay 12.80 | balance off- 0.00 | cash on 12.80 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 12.80, coupon 0 #0 " << QStringList{};
    // The operator may take off more than the cents: 12.80 - 2.80 = 10.00.
    QTest::newRow("more rounded off") << 12.80 << 50.0 << QStringList{"R:2.8"}
        << "pay 10.00 | balance on 10.00 | cash off- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 10.00, cash 0.00, coupon 0 #0 " << QStringList{};
    // On opening, this bill was rounded to 0 with every box locked; taking the rounding back must
    // unlock the account and charge it 0.80.
    QTest::newRow("cents of a bill under one yuan become payable") << 0.80 << 30.0 << QStringList{"R:0"}
        << "pay 0.80 | balance on 0.80 | cash off- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 0.80, cash 0.00, coupon 0 #0 " << QStringList{};
    // The coupon of 10 first covers part of 15. Rounding off 6 leaves 9, less than the coupon, so
    // account and cash fall to 0 and the surplus 1.00 shows as change.
    QTest::newRow("rounding below the coupon drops account and cash") << 15.0 << 50.0
        << QStringList{"coupon:on", "code:VIP000004D2", "R:6"}
        << "pay 9.00 | balance off- 0.00 | cash off- 0.00 | coupon on 10 | due 0 | change 1.00 | settle"
        << "account 0.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};

    // --- what may stay uncollected ----------------------------------------
    QTest::newRow("0.50 uncollected") << 12.0 << 0.0 << QStringList{"Ca:11.5"}
        << "pay 12.00 | balance off- 0.00 | cash on 11.50 | coupon off 0 | due 0.50 | change 0 | settle"
        << "account 0.00, cash 11.50, coupon 0 #0 " << QStringList{};
    // The last amount that may stay open: less than one yuan due still settles, and exactly 1.00
    // has to wait. The cash is booked as received, 11.01, not as the full bill.
    QTest::newRow("0.99 uncollected") << 12.0 << 0.0 << QStringList{"Ca:11.01"}
        << "pay 12.00 | balance off- 0.00 | cash on 11.01 | coupon off 0 | due 0.99 | change 0 | settle"
        << "account 0.00, cash 11.01, coupon 0 #0 " << QStringList{};
    // The texts differ by case: while something is due, change reads "0"; once nothing is due, due
    // reads "0" and change has two decimals.
    QTest::newRow("1.00 uncollected") << 12.0 << 0.0 << QStringList{"Ca:11"}
        << "pay 12.00 | balance off- 0.00 | cash on 11.00 | coupon off 0 | due 1.00 | change 0 | wait"
        << "account 0.00, cash 11.00, coupon 0 #0 " << QStringList{};
    // 2.3 - 1.3 is 0.9999999999999998 in binary
    QTest::newRow("1.00 uncollected from binary fractions") << 2.30 << 0.0 << QStringList{"R:0", "Ca:1.3"}
        << "pay 2.30 | balance off- 0.00 | cash on 1.30 | coupon off 0 | due 1.00 | change 0 | wait"
        << "account 0.00, cash 1.30, coupon 0 #0 " << QStringList{};
    // Clearing the box keeps 7.00 in the field but stops counting it, so 12 - 5 = 7.00 is due and
    // the booked cash is 0.
    QTest::newRow("cash switched off leaves its part due") << 12.0 << 5.0 << QStringList{"cash:off"}
        << "pay 12.00 | balance on 5.00 | cash off 7.00 | coupon off 0 | due 7.00 | change 0 | wait"
        << "account 5.00, cash 0.00, coupon 0 #0 " << QStringList{};

    // --- cash and change --------------------------------------------------
    QTest::newRow("cash 20 on 12") << 12.0 << 0.0 << QStringList{"Ca:20"}
        << "pay 12.00 | balance off- 0.00 | cash on 20.00 | coupon off 0 | due 0 | change 8.00 | settle"
        << "account 0.00, cash 12.00, coupon 0 #0 " << QStringList{};
    // The account already pays the 12, so the 5 in cash is all change and none of it is booked.
    QTest::newRow("cash added where the account covers") << 12.0 << 50.0 << QStringList{"cash:on", "Ca:5"}
        << "pay 12.00 | balance on 12.00 | cash on 5.00 | coupon off 0 | due 0 | change 5.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 " << QStringList{};
    // 5 from the account and 10 in cash exceed 12 by 3; the change comes out of the cash, which is
    // booked as 7.
    QTest::newRow("change with account and cash") << 12.0 << 5.0 << QStringList{"Ca:10"}
        << "pay 12.00 | balance on 5.00 | cash on 10.00 | coupon off 0 | due 0 | change 3.00 | settle"
        << "account 5.00, cash 7.00, coupon 0 #0 " << QStringList{};

    // --- the balance amount -----------------------------------------------
    QTest::newRow("balance 5 of 12") << 12.0 << 50.0 << QStringList{"Ac:5"}
        << "pay 12.00 | balance on 5.00 | cash on 7.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 7.00, coupon 0 #0 " << QStringList{};
    // 8 is more than the account's 5, so a notice is raised, the amount drops to 5.00 and cash is
    // set to the other 7.00.
    QTest::newRow("balance above the account") << 12.0 << 5.0 << QStringList{"Ac:8"}
        << "pay 12.00 | balance on 5.00 | cash on 7.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 7.00, coupon 0 #0 " << QStringList{"余额付款不能大于账户余额"};
    // 30 is within the account's 50 but above the bill, so it is lowered to 12 without a notice,
    // and cash, on after the first step, goes off again.
    QTest::newRow("balance above the bill") << 12.0 << 50.0 << QStringList{"Ac:5", "Ac:30"}
        << "pay 12.00 | balance on 12.00 | cash off- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 " << QStringList{};
    // Both limits apply in turn: above the account's 20, hence the notice, and then no more than
    // the 12 to be paid.
    QTest::newRow("balance above both") << 12.0 << 20.0 << QStringList{"Ac:30"}
        << "pay 12.00 | balance on 12.00 | cash off- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 " << QStringList{"余额付款不能大于账户余额"};
    // The account field keeps its 12.00 although it no longer pays. Cash takes the whole bill, and
    // its box is locked while ticked, being the only payment left.
    QTest::newRow("balance switched off: cash pays it all") << 12.0 << 50.0 << QStringList{"balance:off"}
        << "pay 12.00 | balance off 12.00 | cash on- 12.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 12.00, coupon 0 #0 " << QStringList{};
    // Ticking the box again works the split out anew, 5 from the account and 7 in cash, with no
    // trace of the detour.
    QTest::newRow("balance off and on again") << 12.0 << 5.0 << QStringList{"balance:off", "balance:on"}
        << "pay 12.00 | balance on 5.00 | cash on 7.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 7.00, coupon 0 #0 " << QStringList{};
    // The coupon counts first: 15 - 10 leaves 5, of which the account gives the typed 2 and cash
    // 3.
    QTest::newRow("balance beside a coupon") << 15.0 << 50.0 << QStringList{"coupon:on", "code:VIP000004D2", "Ac:2"}
        << "pay 15.00 | balance on 2.00 | cash on 3.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 2.00, cash 3.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // The ceiling is the rest after the coupon, 5, not the bill of 15. No notice, because 9 is
    // well within the account.
    QTest::newRow("balance beside a coupon, above the rest") << 15.0 << 50.0 << QStringList{"coupon:on", "code:VIP000004D2", "Ac:9"}
        << "pay 15.00 | balance on 5.00 | cash off- 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // exactly the rest is not above it: cash stays on, with nothing to take
    QTest::newRow("balance exactly the rest beside a coupon") << 15.0 << 50.0
        << QStringList{"coupon:on", "code:VIP000004D2", "Ac:5"}
        << "pay 15.00 | balance on 5.00 | cash on- 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // Typing exactly 12 leaves cash ticked and locked at 0.00, whereas typing 30 turned it off.
    // Both book the same amounts.
    QTest::newRow("balance typed as exactly the bill") << 12.0 << 50.0 << QStringList{"Ac:5", "Ac:12"}
        << "pay 12.00 | balance on 12.00 | cash on- 0.00 | coupon off 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 " << QStringList{};

    // --- the coupon -------------------------------------------------------
    // the code field is editable only once the box is ticked; typing runs
    // the coupon handler with the box as it is
    QTest::newRow("coupon covers all") << 12.0 << 50.0 << QStringList{"coupon:on", "code:GIFT20"}
        << "pay 12.00 | balance off- 12.00 | cash off- 0.00 | coupon on 20 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 0.00, coupon 20 #8 GIFT20" << QStringList{};
    // A coupon equal to the bill leaves no rest, so the cash that was on for the empty account
    // goes off.
    QTest::newRow("coupon exactly the bill") << 10.0 << 0.0 << QStringList{"coupon:on", "code:VIP000004D2"}
        << "pay 10.00 | balance off- 0.00 | cash off- 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // 12 - 10 leaves 2 for the account, replacing the 12.00 it was set to on opening.
    QTest::newRow("coupon, account pays the rest") << 12.0 << 50.0 << QStringList{"coupon:on", "code:VIP000004D2"}
        << "pay 12.00 | balance on 2.00 | cash off 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 2.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // the rest equal to the balance is paid from it: no cash
    QTest::newRow("coupon leaves exactly the balance") << 15.0 << 5.0 << QStringList{"coupon:on", "code:VIP000004D2"}
        << "pay 15.00 | balance on 5.00 | cash off 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // Three sources at once: 10 from the coupon, the account's last 1.00, and 4.00 in cash.
    QTest::newRow("coupon, short account, cash") << 15.0 << 1.0 << QStringList{"coupon:on", "code:VIP000004D2"}
        << "pay 15.00 | balance on 1.00 | cash on 4.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 1.00, cash 4.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // Same bill with nothing in the account: its box stays locked and the whole rest of 5.00 is
    // cash.
    QTest::newRow("coupon, empty account, cash") << 15.0 << 0.0 << QStringList{"coupon:on", "code:VIP000004D2"}
        << "pay 15.00 | balance off- 0.00 | cash on 5.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 0.00, cash 5.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // Spaces at the ends and inside the code are dropped before the lookup, the full-width one at
    // the end included, and the code is booked without them.
    QTest::newRow("code with spaces") << 12.0 << 50.0 << QStringList{"coupon:on", "code: VIP0000 04D2　"}
        << "pay 12.00 | balance on 2.00 | cash off 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 2.00, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
    // Codes match by exact letter case. The box stays on with a value of 0, so the account pays
    // everything; the typed text is still carried along with id 0.
    QTest::newRow("code in the wrong letter case") << 12.0 << 50.0 << QStringList{"coupon:on", "code:vip000004d2"}
        << "pay 12.00 | balance on 12.00 | cash off 0.00 | coupon on 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 vip000004d2" << QStringList{};
    // Each change of the text repeats the lookup, so shortening a valid code takes its 20 away and
    // the account pays the 12 again.
    QTest::newRow("code corrected to no coupon") << 12.0 << 50.0 << QStringList{"coupon:on", "code:GIFT20", "code:GIFT2"}
        << "pay 12.00 | balance on 12.00 | cash off 0.00 | coupon on 0 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 GIFT2" << QStringList{};
    // The 20 stays visible but is not booked, and neither are its id and code; the account takes
    // the bill back.
    QTest::newRow("coupon unticked: it no longer pays") << 12.0 << 50.0 << QStringList{"coupon:on", "code:GIFT20", "coupon:off"}
        << "pay 12.00 | balance on 12.00 | cash off 0.00 | coupon off 20 | due 0 | change 0.00 | settle"
        << "account 12.00, cash 0.00, coupon 0 #0 " << QStringList{};
    // the refresh reads the coupon's value whether ticked or not
    QTest::newRow("unticked coupon still weighs on the boxes") << 12.0 << 50.0
        << QStringList{"coupon:on", "code:GIFT20", "coupon:off", "Ac:5"}
        << "pay 12.00 | balance on- 5.00 | cash on- 7.00 | coupon off 20 | due 0 | change 0.00 | settle"
        << "account 5.00, cash 7.00, coupon 0 #0 " << QStringList{};
    // Taking the rounding back with a coupon in use sends the cents to the account: 12.80 - 10 =
    // 2.80.
    QTest::newRow("coupon then no rounding") << 12.80 << 50.0 << QStringList{"coupon:on", "code:VIP000004D2", "R:0"}
        << "pay 12.80 | balance on 2.80 | cash off- 0.00 | coupon on 10 | due 0 | change 0.00 | settle"
        << "account 2.80, cash 0.00, coupon 10 #7 VIP000004D2" << QStringList{};
}

void TestPayState::handlers()
{
    QFETCH(double, total);
    QFETCH(double, balance);
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QString, booked);
    QFETCH(QStringList, notices);

    PayState s(Money::FromStored(total), Money::FromStored(balance), Coupons());
    // Run comes first because it changes the state that the two comparisons after it read. The
    // notices have to match in number and order.
    QCOMPARE(Run(s, steps), notices);
    QCOMPARE(Shown(s), shown);
    QCOMPARE(Booked(s), booked);
}

// Follows the text of the code field as the focus comes and goes. The prompt is ordinary text in
// that field, so it has to be removed on entry and put back when nothing is left.
void TestPayState::codeFieldFocus_data()
{
    QTest::addColumn<QStringList>("steps");  // "in", "out" or a typed text
    QTest::addColumn<QString>("text");

    QTest::newRow("prompt cleared on focus") << QStringList{"in"} << "";
    QTest::newRow("prompt back when left empty") << QStringList{"in", "out"} << "输入代金券编码";
    // The outer and inner spaces go when the field is left, not while typing.
    QTest::newRow("spaces removed on leaving") << QStringList{"in", " GIFT 20 ", "out"} << "GIFT20";
    // Entering again keeps a real code; only the prompt text is cleared.
    QTest::newRow("spaces removed on entering") << QStringList{"in", "GIFT 20", "out", "in"} << "GIFT20";
    // Removing the spaces leaves nothing, so the field counts as empty and the prompt returns.
    QTest::newRow("only spaces: prompt again") << QStringList{"in", "   ", "out"} << "输入代金券编码";
    // Leaving the field strips the space, which makes the text equal to the prompt, so the next
    // entry clears it.
    QTest::newRow("a typed prompt text is cleared too") << QStringList{"in", "输入 代金券编码", "out", "in"} << "";
}

void TestPayState::codeFieldFocus()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, text);

    PayState s(Money::FromYuan(12), Money::FromYuan(50), Coupons());
    // Ticks the box first, as an operator must before typing a code. The amounts above play no
    // part in the field's text.
    s.CouponClicked(true);
    // "in" and "out" are reserved words here; anything else is taken as text typed into the field.
    for (const QString& step : steps) {
        if (step == QLatin1String("in"))
            s.CouponFocusIn();
        else if (step == QLatin1String("out"))
            s.CouponFocusOut();
        else
            s.CouponCodeTyped(step);
    }
    QCOMPARE(s.CouponText(), text);
}

// PayState needs no widgets, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestPayState)
#include "tst_paystate.moc"
