#include "GuiTestSupport.h"
#include "TestSupport.h"
#include "../circulation/CounterDesk.h"

#include "admin/CDlgSysSettings.h"
#include "session/Config.h"
#include "session/Permissions.h"
#include "session/SysParmStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTabWidget>

// "系统设置" opened from the main window as the operator does: what each page
// shows and stores, and the library's name in the window afterwards.
class TestSettingsDialog : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_desk = std::make_unique<CounterDesk>(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
        QVERIFY(SysParmStore(m_desk->Db()).WriteRows({{2, QStringLiteral("老馆")}, {3, QStringLiteral("某地")},
                                                      {4, QStringLiteral("王")}, {5, QStringLiteral("123")}}));
        QVERIFY(m_desk->carts.ReadLibraryInfo(m_desk->Db()));
    }
    void cleanup() { m_desk.reset(); }

    void savesFromBothPages();
    void withoutTheRightNothingChanges();

private:
    std::unique_ptr<CounterDesk> m_desk;
};

void TestSettingsDialog::savesFromBothPages()
{
    m_desk->ShowWindow();
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("老馆"));
    bool ran = false;
    WhenModal<CDlgSysSettings>([&](CDlgSysSettings* dlg) {
        ran = true;
        QCOMPARE(dlg->windowTitle(), QStringLiteral("系统设置"));
        QCOMPARE(dlg->Tabs()->tabText(0), QStringLiteral("提醒设置"));
        QCOMPARE(dlg->Tabs()->tabText(1), QStringLiteral("系统参数"));
        QCOMPARE(dlg->Tabs()->currentIndex(), 0);
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("ciKa"))->text(), QStringLiteral("1"));
        dlg->findChild<QLineEdit*>(QStringLiteral("mem"))->setText(QStringLiteral("7"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnSaveReminders"))->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("提醒设置保存成功，下次将按照新设置参数提醒您！"));

        dlg->Tabs()->setCurrentIndex(1);
        auto* raise = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("raise"));
        QVERIFY(!raise->isEnabled());  // until the raise is switched on
        dlg->findChild<QCheckBox*>(QStringLiteral("holiday"))->click();
        QVERIFY(raise->isEnabled());
        QCOMPARE(raise->value(), 0.5);
        dlg->findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(1);  // "本"
        QCOMPARE(raise->value(), 1.0);
        dlg->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("新馆"));
        dlg->findChild<QCheckBox*>(QStringLiteral("needAuthor"))->click();
        dlg->findChild<QPushButton*>(QStringLiteral("btnSaveLibrary"))->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("保存成功"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnExit"))->click();
    });
    m_desk->window->OnCommand(CVellumstackDlg::CommandOfItem(QStringLiteral("btnSettings")));
    QVERIFY(ran);
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("新馆"));
    QCOMPARE(App::Cfg().Text(Cfg::WarnMem), QStringLiteral("7"));
    QCOMPARE(App::Cfg().Text(Cfg::HolidayUse), QStringLiteral("1"));
    QCOMPARE(App::Cfg().Text(Cfg::HolidayMode), QStringLiteral("1"));
    QCOMPARE(App::Cfg().Text(Cfg::HolidayBkAdd), QStringLiteral("1.00"));
    QCOMPARE(App::Cfg().Text(Cfg::EditAuthor), QStringLiteral("1"));
    QCOMPARE(m_desk->Q(QStringLiteral("select sysParmValue from sysParm where sysParmId=2")), QStringLiteral("新馆"));
}

void TestSettingsDialog::withoutTheRightNothingChanges()
{
    App::Operator().permission &= ~Perm::SaveLibraryInfo;
    m_desk->ShowWindow();
    WhenModal<CDlgSysSettings>([&](CDlgSysSettings* dlg) {
        dlg->Tabs()->setCurrentIndex(1);
        auto* holiday = dlg->findChild<QCheckBox*>(QStringLiteral("holiday"));
        holiday->click();
        QVERIFY(!holiday->isChecked());  // back as it was
        QCOMPARE(m_desk->prompt.LastTitle(), QStringLiteral("权限不足"));
        QVERIFY(!dlg->findChild<QDoubleSpinBox*>(QStringLiteral("raise"))->isEnabled());
        dlg->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("新馆"));
        dlg->findChild<QPushButton*>(QStringLiteral("btnSaveLibrary"))->click();
        QCOMPARE(m_desk->prompt.LastText(), QStringLiteral("你没有权限进行此操作"));
        dlg->reject();
    });
    m_desk->window->OnCommand(CVellumstackDlg::CommandOfItem(QStringLiteral("btnSettings")));
    QCOMPARE(m_desk->window->LibraryName(), QStringLiteral("老馆"));
    QCOMPARE(m_desk->Q(QStringLiteral("select sysParmValue from sysParm where sysParmId=2")), QStringLiteral("老馆"));
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
