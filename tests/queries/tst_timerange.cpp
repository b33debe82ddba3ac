/*
 * Checks time ranges at three levels under a pinned clock: the TimeRange functions as plain
 * calculations, CTimeRangeButton with its menu and signal, and CDlgFromTo with its two date
 * fields. Bounds are compared as texts, and an empty text means that the bound is absent. The
 * button test is one running sequence, so each expected count of RangeChosen builds on the choices
 * made before it.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "common/Clock.h"
#include "queries/CDlgFromTo.h"
#include "queries/CTimeRangeButton.h"

#include <QDateEdit>
#include <QMenu>
#include <QSignalSpy>

using TimeRange::Choice;

// The time ranges the query pages share: the menu's periods, the free range
// of whole days, and the button that tells the choice.
class TestTimeRange : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_prompt = std::make_unique<Prompt::RecordingPrompt>();
        // The dates expected below are counted back from this moment.
        Clock::SetNow(QDateTime(QDate(2024, 3, 11), QTime(10, 20, 30)));
    }
    void cleanup()
    {
        Clock::Reset();
        m_prompt.reset();
    }

    void recentPeriods_data();
    void recentPeriods();
    void freeRangeIsWholeDays();
    void buttonTellsTheChoice();
    void freeRangeRefusesAnEndBeforeTheStart();

private:
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
};

void TestTimeRange::recentPeriods_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("text");
    // Periods are counted in days, 7, 15, 30 and 90, not in calendar months: 30 days before 11
    // March 2024 is 10 February, where a calendar month would give the 11th. The time of day is
    // kept.
    QTest::newRow("week") << Choice::Week << "2024-03-04 10:20:30" << "最近一周";
    QTest::newRow("half month") << Choice::HalfMonth << "2024-02-25 10:20:30" << "最近半月";
    QTest::newRow("month") << Choice::Month << "2024-02-10 10:20:30" << "最近一月";
    QTest::newRow("three months") << Choice::ThreeMonths << "2023-12-12 10:20:30" << "最近仨月";
    QTest::newRow("none") << Choice::None << "" << "不限时间";
}

void TestTimeRange::recentPeriods()
{
    QFETCH(Choice, choice);
    QFETCH(QString, from);
    QFETCH(QString, text);
    const TimeRange::Range r = TimeRange::Recent(choice, Clock::Now());
    QCOMPARE(r.from, from);
    QCOMPARE(r.to, QString());
    QCOMPARE(r.buttonText, text);
}

void TestTimeRange::freeRangeIsWholeDays()
{
    // The same day at both ends is valid and covers that day from its first to its last second.
    const TimeRange::Range r = TimeRange::Free(QDate(2024, 3, 1), QDate(2024, 3, 1));
    QCOMPARE(r.from, QStringLiteral("2024-03-01 00:00:00"));
    QCOMPARE(r.to, QStringLiteral("2024-03-01 23:59:59"));
    QCOMPARE(r.buttonText, QStringLiteral("2024-03-01到2024-03-01"));
    QVERIFY(TimeRange::CheckFree(QDate(2024, 3, 1), QDate(2024, 3, 1)).Empty());
    QCOMPARE(TimeRange::CheckFree(QDate(2024, 3, 2), QDate(2024, 3, 1)).text, QStringLiteral("开始时间晚于结束时间"));
}

void TestTimeRange::buttonTellsTheChoice()
{
    CTimeRangeButton button;
    button.show();
    QSignalSpy told(&button, &CTimeRangeButton::RangeChosen);
    QStringList items;
    for (QAction* a : button.Menu()->actions())
        items << a->text();
    QCOMPARE(items, (QStringList{"最近一周", "最近半月", "最近一月", "最近仨月", "自由选择", "不做限制"}));

    // picked from the menu as the operator does
    QTimer::singleShot(100, [&] {
        // Runs from the timer armed before the button is clicked, so it can act even if that click
        // does not return while the menu is open.
        QMenu* menu = button.Menu();
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(0)).center());
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_COMPARE(told.size(), 1);
    QCOMPARE(button.text(), QStringLiteral("最近一周"));
    QCOMPARE(button.Current().from, QStringLiteral("2024-03-04 10:20:30"));

    // a free range, then a cancelled one: nothing told, the text kept
    WhenModal<CDlgFromTo>([](CDlgFromTo* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("时间段选择"));
        // The dialog opens on the last 30 days of the pinned clock, the same start day as the
        // month row above.
        QCOMPARE(dlg->findChild<QDateEdit*>(QStringLiteral("from"))->date(), QDate(2024, 2, 10));
        QCOMPARE(dlg->findChild<QDateEdit*>(QStringLiteral("to"))->date(), QDate(2024, 3, 11));
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    });
    // The modal watch has to be set before this call, because the call waits for the dialog. The
    // signal has been counted by the time it returns.
    button.Choose(Choice::Free);
    QCOMPARE(told.size(), 2);
    QCOMPARE(button.text(), QStringLiteral("2024-02-10到2024-03-11"));
    WhenModal<CDlgFromTo>([](CDlgFromTo* dlg) { dlg->reject(); });
    button.Choose(Choice::Free);
    QCOMPARE(told.size(), 2);
    QCOMPARE(button.text(), QStringLiteral("2024-02-10到2024-03-11"));

    // then no limit: both bounds gone
    button.Choose(Choice::None);
    // Lifting the limit is a choice too, so it is told like the others.
    QCOMPARE(told.size(), 3);
    QCOMPARE(button.Current().from, QString());
    QCOMPARE(button.Current().to, QString());
    QCOMPARE(button.text(), QStringLiteral("不限时间"));
}

void TestTimeRange::freeRangeRefusesAnEndBeforeTheStart()
{
    CDlgFromTo dlg;
    dlg.findChild<QDateEdit*>(QStringLiteral("from"))->setDate(QDate(2024, 3, 6));
    dlg.findChild<QDateEdit*>(QStringLiteral("to"))->setDate(QDate(2024, 3, 5));
    dlg.show();
    dlg.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("开始时间晚于结束时间"));
    QVERIFY(dlg.isVisible());
    // Rejected is also a dialog's initial result, so it shows that OK was not accepted, while the
    // visibility check shows that the dialog was not closed.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestTimeRange)
#include "tst_timerange.moc"
