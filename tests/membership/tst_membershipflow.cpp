/*
 * Runs one GUI scenario through the membership type and member dialogs: two types are created, a
 * member registers on one and moves to the other, deletions are refused while he exists, and
 * everything is then cleared. Input goes through real widgets found by object name, while results
 * are read back from the grids, the recorded prompts and SQL on the test database. The steps share
 * that database and the fixed clock, so each one depends on the rows left by those before it.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "circulation/CounterLinkInstall.h"
#include "common/Clock.h"
#include "membership/CDlgFeeBuJiao.h"
#include "membership/CDlgMemClsEdit.h"
#include "membership/CDlgMemClsManage.h"
#include "membership/CDlgMemEdit.h"
#include "membership/CDlgMemManage.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>

namespace {

void Type(QWidget* w, const char* name, const QString& text)
{
    // Lookup is by object name, so renaming a widget in a dialog fails here with that name as the
    // message.
    auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(edit, name);
    edit->clear();
    // insert respects the field's validator, whereas setText would put in text the operator could
    // not have typed.
    edit->insert(text);
}

void Pick(QMenu* menu, const QString& text)
{
    // The popup may take a few event loop turns to appear, and action geometry is only useful once
    // it is laid out.
    QTRY_VERIFY(menu->isVisible());
    for (QAction* action : menu->actions())
        if (action->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    QFAIL(qPrintable(text));
}

QStringList Column(CFilterBarGridCtrl* grid, int column)
{
    QStringList cells;
    for (int row = 0; row < grid->RowCount(); ++row)
        cells << grid->ItemText(row, column);
    return cells;
}

} // namespace

// Types and members through their pages as an operator handles them, with
// every money movement checked as one ledger row.
class TestMembershipFlow : public QObject {
    Q_OBJECT
private slots:
    void typesAndMembersFromCreationToClearing();
};

void TestMembershipFlow::typesAndMembersFromCreationToClearing()
{
    InstallCounterLink();  // as the app does at start-up
    Prompt::RecordingPrompt prompt;
    TestDataFolder folder;
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().permission = 0xFFFFFFFFu;
    // Expiry dates are counted from this day, so the dates expected below hold only with the clock
    // fixed.
    Clock::SetNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    const auto ledger = [&] {
        // The inner select orders by ls_ID so the joined text follows the order of entry; each
        // item reads action:amount, as in 2:50.0 for a deposit of 50.
        return folder.Scalar(QStringLiteral("select group_concat(action||':'||xianjin, ' ') from "
                                            "(select * from liushui order by ls_ID)"));
    };

    // two monthly types
    CDlgMemClsManage types;
    types.show();
    for (const auto& [name, months, deposit, fee] :
         {std::tuple{"普通卡", "3", "50", "30"}, std::tuple{"年卡", "12", "100", "200"}}) {
        // The handler is set up before the click that opens the dialog, because a modal dialog
        // holds up the code after that click until it closes.
        WhenModal<CDlgMemClsEdit>([&](CDlgMemClsEdit* dlg) {
            Type(dlg, "name", QString::fromUtf8(name));
            Type(dlg, "validMonths", QString::fromLatin1(months));
            Type(dlg, "deposit", QString::fromLatin1(deposit));
            Type(dlg, "fee", QString::fromLatin1(fee));
            Click(dlg, "btnOk");
        });
        Click(&types, "btnAdd");
    }
    QCOMPARE(Column(types.Grid(), 0), (QStringList{QStringLiteral("普通卡"), QStringLiteral("年卡")}));

    // a member registers on the cheaper one: deposit and fee, one row each
    CDlgMemManage members;
    members.show();
    QVERIFY(QTest::qWaitForWindowExposed(&members));
    WhenModal<CDlgMemEdit>([&](CDlgMemEdit* dlg) {
        dlg->findChild<QComboBox*>(QStringLiteral("memType"))->setCurrentIndex(0);
        Type(dlg, "name", QStringLiteral("王小明"));
        Type(dlg, "phone", QStringLiteral("13900001111"));
        dlg->findChild<QDateEdit*>(QStringLiteral("birth"))->setDate(QDate(2016, 5, 1));
        // The answer has to be queued before OK, since the prompt comes up during that click.
        prompt.Reply(true);  // fee and deposit taken
        Click(dlg, "btnOk");
    });
    Click(&members, "btnAdd");
    QCOMPARE(members.Grid()->ItemText(0, 2), QStringLiteral("王小明"));
    QCOMPARE(members.Grid()->ItemText(0, 8), QStringLiteral("2024-06-15"));
    // The total sits in the last column of the row below the single member.
    QCOMPARE(members.Grid()->ItemText(1, members.Grid()->ColumnCount() - 1), QStringLiteral("会员总数：1"));
    QCOMPARE(ledger(), QStringLiteral("2:50.0 4:30.0"));

    // he moves up to the year card and pays the difference
    QVERIFY(members.Grid()->SelectRow(0));
    WhenModal<CDlgMemEdit>([&](CDlgMemEdit* dlg) {
        dlg->findChild<QComboBox*>(QStringLiteral("memType"))->setCurrentIndex(1);
        // Nested because OK in the edit dialog opens the payment dialog, which must be answered
        // before that click can return.
        WhenModal<CDlgFeeBuJiao>([](CDlgFeeBuJiao* pay) { Click(pay, "btnOk"); });
        Click(dlg, "btnOk");
    });
    Click(&members, "btnModify");
    QCOMPARE(members.Grid()->ItemText(0, 1), QStringLiteral("年卡"));
    // Twelve months run from today, 2024-03-15, and not from the old expiry of 2024-06-15, which
    // would give 2025-06-15.
    QCOMPARE(members.Grid()->ItemText(0, 8), QStringLiteral("2025-03-15"));
    // Only differences are charged: deposit 100 - 50 = 50 and fee 200 - 30 = 170, added as new
    // rows while the first two stay as they were.
    QCOMPARE(ledger(), QStringLiteral("2:50.0 4:30.0 2:50.0 4:170.0"));
    // The held deposit is one row raised to the full 100, unlike the ledger, which keeps both
    // payments of 50.
    QCOMPARE(folder.Scalar(QStringLiteral("select yj_je from YaJin")), QStringLiteral("100"));

    // his type cannot go, nor can all types, while he is a member
    QVERIFY(types.Grid()->SelectRow(1));
    prompt.Reply(true);
    Click(&types, "btnDelete");
    QCOMPARE(prompt.LastText(), QStringLiteral("会员类型“年卡”已经再用，\r\n请确保所有会员都不是该类型后再删除!"));
    Click(&types, "btnClear");
    QCOMPARE(prompt.LastText(), QStringLiteral("所有或者部分会员类型已经在用，不能直接删除！"));

    // once he is deleted (with his deposit and ledger), the types clear
    QVERIFY(members.Grid()->SelectRow(0));
    prompt.Reply(true);
    Click(&members, "btnOperate");
    Pick(members.OperationsMenu(), QStringLiteral("删除"));
    // Three counts joined as text, so 000 means that member, deposit and ledger tables are all
    // empty.
    QCOMPARE(folder.Scalar(QStringLiteral("select (select count(*) from member)||(select count(*) from YaJin)||"
                                          "(select count(*) from liushui)")),
             QStringLiteral("000"));
    prompt.Reply(true);
    Click(&types, "btnClear");
    QCOMPARE(types.Grid()->RowCount(), 0);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from membertype")), QStringLiteral("0"));
    Clock::Reset();
}

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMembershipFlow)
#include "tst_membershipflow.moc"
