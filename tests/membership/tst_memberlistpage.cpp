/*
 * Drives a CDlgMemManage page through clicks, menu picks and change events, then compares the
 * grid, the database, the recorded message boxes and the logged rows. Each test starts with a
 * fresh data folder, prompt recorder, operator and one member type. Members are inserted by plain
 * SQL behind the page's back, so the grid shows them only after a load or a MemberChanged signal.
 * Answers to questions and handlers for modal dialogs have to be set up before the click that
 * needs them, because the checks after the click already read the outcome.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "LoggedRows.h"
#include "TestSupport.h"

#include "circulation/CDlgPay.h"
#include "circulation/CounterLinkInstall.h"
#include "membership/CDlgCardReplace.h"
#include "membership/CDlgMemEdit.h"
#include "membership/CDlgMemLogout.h"
#include "membership/CDlgMemXuQi.h"
#include "membership/CDlgMemManage.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberEvents.h"
#include "membership/MemberListRules.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QCheckBox>
#include <QDir>
#include <QDateEdit>
#include <QSpinBox>
#include <QMenu>

namespace {

// Reads the colour from column 0 for the whole row. A cell without a foreground yields an invalid
// QColor, which is not equal to QColor(0, 0, 0), so a row expected to be black must have black set
// explicitly.
QColor TextColour(const CFilterBarGridCtrl* grid, int row)
{
    return grid->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>();
}

// Picks a command of an open menu with the mouse.
void Pick(QMenu* menu, const QString& text)
{
    // A failed check here returns from Pick alone: the test is marked as failed, but its function
    // carries on after the call.
    QVERIFY(menu->isVisible());
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            // actionGeometry is already in the menu's own coordinates, as mouseClick expects, so
            // the centre needs no mapping.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    // Reached when no action carried the text; without it a renamed entry would show up only as a
    // puzzling failure further on.
    QFAIL(qPrintable(QStringLiteral("no menu entry ") + text));
}

} // namespace

// The member list page driven as the operator does; what the grid shows and
// what the database holds afterwards.
class TestMemberListPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around each data row as well, so rows of one test share no
    // members, boxes or log entries.
    void init();
    void cleanup();

    void pageLayout();
    void listShowsMembersWithColoursAndSummary();
    void redrawFollowsTheRecord();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void commandsNeedAMemberRow_data();
    void commandsNeedAMemberRow();
    void permissionRefused_data();
    void permissionRefused();
    void editorOpensAndWhatItStoresIsListed_data();
    void editorOpensAndWhatItStoresIsListed();
    void deleteFromTheMenu_data();
    void deleteFromTheMenu();
    void clearSequence_data();
    void clearSequence();
    void refreshAndLoadFailure();
    void lossAndANewCardFromTheMenu();
    void cancellationFromTheMenu();
    void renewalIsStoredOnlyWhenPaid_data();
    void renewalIsStoredOnlyWhenPaid();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Inserts a member directly and returns its id. The name is "会员" plus the card number, so card
    // "A" belongs to "会员A", the name quoted by the message checks. The default expiry lies far
    // ahead, so a member is expired only if a test asks for it.
    int AddMember(const QString& card, int status = 0, const QString& expiry = QStringLiteral("2099-01-01"))
    {
        // QCOMPARE leaves its function with a bare return, which does not compile in one returning
        // int; the void lambda gives it something to return from.
        [&] {
            QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_type_id,mem_zcrq,mem_dgqsj,"
                                                 "mem_zhuangtai) values(?,?,?,'2024-01-01',?,?)"),
                                  {card, QStringLiteral("会员") + card, m_type, expiry, status}),
                     0);
        }();
        // The highest id is that of the row just inserted, as ids grow from 1 in a new database;
        // several tests rely on the first member having id 1.
        return Q(QStringLiteral("select max(mem_id) from member")).toInt();
    }
    // Status 2 is a book still out, which blocks deleting and cancelling. Status 1 blocks neither,
    // yet still counts as a loan record when all members are to be cleared.
    void AddLoan(int memberId, int loanStatus)
    {
        QCOMPARE(Db().Execute(QStringLiteral("insert into bookbrow(bookbor_dzid,bookbor_tsid,bookbor_bookstau) values(?,1,?)"),
                              {memberId, loanStatus}),
                 0);
    }
    int Members() { return Q(QStringLiteral("select count(*) from member")).toInt(); }
    // The texts of column 0 (card numbers) of the member rows, in order.
    static QStringList Cards(const CFilterBarGridCtrl* grid)
    {
        QStringList cards;
        // The last row is the summary, so the loop stops one short of it; a grid holding only the
        // summary gives an empty list.
        for (int row = 0; row + 1 < grid->RowCount(); ++row)
            cards << grid->ItemText(row, 0);
        return cards;
    }
    // The bottom right cell, where the summary keeps the total number of members.
    static QString LastCell(const CFilterBarGridCtrl* grid)
    {
        return grid->ItemText(grid->RowCount() - 1, grid->ColumnCount() - 1);
    }

    // Takes the place of real message boxes: it keeps each box shown in boxes and gives the answer
    // set with Reply.
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    // Id of the member type made in init; AddMember gives it to each member it inserts.
    int m_type = 0;
};

// Builds the state the tests share. The folder has to exist before the member type is stored,
// since Db() goes through m_folder.
void TestMemberListPage::init()
{
    InstallCounterLink();  // as the app does at start-up
    InstallRenewalSettlement();
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // The operator is global and outlives a test, so it is reset here; otherwise the permission
    // bit taken away by permissionRefused would still be missing in the next test.
    App::Operator() = CurrentOperator();
    // Id and name form the "1 admin:" with which the expected log rows begin.
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    // All 32 bits set, so no command is refused unless a test clears one.
    App::Operator().permission = 0xFFFFFFFFu;
    MemTypeInfo t;
    t.name = QStringLiteral("月卡");
    // One renewal period is twelve months; the renewal test counts on this when it buys two.
    t.validMonths = 12;
    t.bookLimit = 5;
    QVERIFY(MemTypeStore(Db()).AddMemType(t));
    // AddMemType puts the new id into t, so it can be read only after the call has succeeded.
    m_type = t.id;
}

// Undoes init in reverse order, so that the prompt recorder outlives the database folder.
void TestMemberListPage::cleanup()
{
    m_folder.reset();
    m_prompt.reset();
}

// Looks at the page with an empty database first and adds a member only for the menu, which does
// not open without a selected member.
void TestMemberListPage::pageLayout()
{
    CDlgMemManage page;
    page.resize(1000, 500);
    page.show();
    // Sizes and positions are settled only once the window is on screen, and the margins are
    // measured below.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStringList buttons;
    for (QPushButton* b : page.findChildren<QPushButton*>())
        buttons << b->text();
    // findChildren follows the order of the child objects, so this compares that order and not
    // screen positions. It also proves that the page holds no further push button.
    QCOMPARE(buttons, (QStringList{QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("刷新"),
                                   QStringLiteral("操作"), QStringLiteral("清空"), QStringLiteral("导入"),
                                   QStringLiteral("导出")}));
    CFilterBarGridCtrl* grid = page.Grid();
    const QList<MemberColumn> columns = MemberListRules::Columns();
    QCOMPARE(grid->ColumnCount(), columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        QCOMPARE(grid->ColumnTitle(c), columns[c].title);
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    QVERIFY(grid->FilterBarEnabled());
    QCOMPARE(grid->FilterEdit(0)->placeholderText(), QStringLiteral("<全部>"));
    QCOMPARE(grid->geometry().left(), 8);
    // QRect::right() is left + width - 1, hence the extra 1: on a page 1000 wide with a grid from
    // 8 and 984 wide, right() is 991 and 1000 - 991 - 1 = 8.
    QCOMPARE(page.width() - grid->geometry().right() - 1, 8);
    // only the summary row, and it is empty
    QCOMPARE(grid->RowCount(), 1);
    // QStringList(n) is a list of n empty strings, one for each column.
    QCOMPARE(Cells(grid, 0), QStringList(columns.size()));
    QVERIFY(m_prompt->boxes.isEmpty());
    QCOMPARE(UnnamedControls(&page), QStringList{});

    AddMember(QStringLiteral("A"));
    // The insert sent no signal, so the page has to be told to read the table again before row 0
    // is a member.
    page.Load();
    grid->SelectRow(0);
    Click(&page, "btnOperate");
    QMenu* menu = page.OperationsMenu();
    QTRY_VERIFY(menu->isVisible());
    QStringList entries;
    // Separators are written as "|" so that the grouping of the commands is compared along with
    // their order.
    for (QAction* action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(entries, (QStringList{QStringLiteral("续期"), QStringLiteral("|"), QStringLiteral("挂失"),
                                   QStringLiteral("补卡"), QStringLiteral("|"), QStringLiteral("注销"), QStringLiteral("|"),
                                   QStringLiteral("停用"), QStringLiteral("启用"), QStringLiteral("|"),
                                   QStringLiteral("删除")}));
    QCOMPARE(UnnamedControls(menu), QStringList{});
    menu->hide();
}

// Covers the stored states in one list. Six members are inserted and the cancelled one is left
// out, which gives five member rows and the summary in row 5.
void TestMemberListPage::listShowsMembersWithColoursAndSummary()
{
    // Taken from today's date so that the member is expired on whatever day the test runs.
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    AddMember(QStringLiteral("N"), 0);
    AddMember(QStringLiteral("L"), 1);
    AddMember(QStringLiteral("S"), 2);
    AddMember(QStringLiteral("X"), 0, yesterday);  // expired: shown as 5, stored as 0
    AddMember(QStringLiteral("C"), 9);             // cancelled: not listed
    // A member without a card number. Being the sixth inserted it has id 6, and the list shows
    // that id padded to eight digits, "00000006".
    AddMember(QString(), 4);

    CDlgMemManage page;
    page.show();
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 6);
    QCOMPARE(Cards(grid), (QStringList{QStringLiteral("N"), QStringLiteral("L"), QStringLiteral("S"),
                                       QStringLiteral("X"), QStringLiteral("00000006")}));
    QCOMPARE(grid->ItemText(3, 9), QStringLiteral("超期(5)"));
    QCOMPARE(grid->ItemText(1, 1), QStringLiteral("月卡"));
    // By row: normal black, lost blue, status 2 grey, expired red, and status 4, deposit unpaid,
    // yellow.
    const QColor expected[] = {QColor(0, 0, 0), QColor(0, 0, 255), QColor(100, 100, 100), QColor(255, 0, 0),
                               QColor(255, 255, 0)};
    for (int row = 0; row < 5; ++row)
        QCOMPARE(TextColour(grid, row), expected[row]);

    const int summary = 5;
    QCOMPARE(grid->model()->index(summary, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(193, 205, 205));
    QCOMPARE(grid->model()->index(summary, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    // The counts are packed towards the right, with the total in the last column, and a state
    // nobody is in takes no cell. The expired member is stored as 0 but not counted as normal, so
    // normal is 1. Status 2 has no count of its own, which is why four ones stand beside a total
    // of 5.
    QCOMPARE(Cells(grid, summary).mid(7),
             (QStringList{QString(), QStringLiteral("未交押金：1"), QStringLiteral("挂失：1"),
                          QStringLiteral("超期：1"), QStringLiteral("正常：1"), QStringLiteral("会员总数：5")}));

    QVERIFY(grid->SelectRow(1));
    QVERIFY(page.CurrentMember());
    QCOMPARE(page.CurrentMember()->member.cardNo, QStringLiteral("L"));
    // The summary row can be selected like any other, but it yields no member; the commands depend
    // on that null to refuse it.
    QVERIFY(grid->SelectRow(summary));
    QCOMPARE(page.CurrentMember(), nullptr);
    QVERIFY(m_prompt->boxes.isEmpty());
}

// A change made elsewhere must reach the row's text, its colour and the summary through the signal
// alone, without a reload by the test.
void TestMemberListPage::redrawFollowsTheRecord()
{
    AddMember(QStringLiteral("A"));
    AddMember(QStringLiteral("B"));
    // The page is not shown here, so its rows come from the constructor.
    CDlgMemManage page;
    CFilterBarGridCtrl* grid = page.Grid();
    grid->SelectRow(1);
    // Points at the page's own record. It is read for the id before the signal goes out and not
    // afterwards, since the signal makes the page renew that row.
    const ListedMember* listed = page.CurrentMember();
    QVERIFY(listed);
    // stored by another page, and announced as every change is
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhuangtai=1, mem_cId='B2' where mem_id=?"),
                          {listed->member.id}),
             0);
    // The signal is handled before emit returns, so the grid can be compared at once without
    // waiting.
    emit MemberEvents::Instance().MemberChanged(listed->member.id);
    QCOMPARE(grid->ItemText(1, 0), QStringLiteral("B2"));
    QCOMPARE(grid->ItemText(1, 9), QStringLiteral("挂失(1)"));
    QCOMPARE(TextColour(grid, 1), QColor(0, 0, 255));
    // Nobody is expired or owes a deposit, so the lost count sits directly left of the normal one,
    // in column 10.
    QCOMPARE(Cells(grid, 2).mid(10), (QStringList{QStringLiteral("挂失：1"), QStringLiteral("正常：1"),
                                                  QStringLiteral("会员总数：2")}));
}

void TestMemberListPage::commandsNeedAMemberRow_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("onSummary");
    QTest::addColumn<QString>("text");
    const QString modify = QStringLiteral("请先选中你要修改的会员");
    // Three commands in two situations give six rows. The double click is added once below, as it
    // needs a row to land on.
    for (bool onSummary : {false, true}) {
        const char* where = onSummary ? "summary row" : "no row";
        QTest::addRow("modify, %s", where) << QStringLiteral("modify") << onSummary << modify;
        QTest::addRow("operate, %s", where) << QStringLiteral("operate") << onSummary << QStringLiteral("请先选中会员");
        QTest::addRow("delete, %s", where) << QStringLiteral("delete") << onSummary
                                           << QStringLiteral("请先选中你要删除的会员");
    }
    QTest::newRow("double click on the summary row") << QStringLiteral("double") << true << modify;
}

void TestMemberListPage::commandsNeedAMemberRow()
{
    QFETCH(QString, command);
    QFETCH(bool, onSummary);
    QFETCH(QString, text);
    AddMember(QStringLiteral("A"));
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CFilterBarGridCtrl* grid = page.Grid();
    // With one member the summary is row 1. Otherwise nothing is selected, as a new page starts
    // without a current row.
    if (onSummary)
        QVERIFY(grid->SelectRow(1));
    // an editor opened by mistake is closed again and noted
    bool editorOpened = false;
    // A modal dialog would hold the click until it is closed, but timers still fire in its event
    // loop, so the guard can reject it and let the test fail instead of hang.
    QTimer guard;
    guard.setInterval(50);
    connect(&guard, &QTimer::timeout, this, [&editorOpened] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            editorOpened = true;
            dlg->reject();
        }
    });
    guard.start();
    if (command == QLatin1String("modify"))
        Click(&page, "btnModify");
    else if (command == QLatin1String("operate"))
        Click(&page, "btnOperate");
    else if (command == QLatin1String("delete"))
        page.Delete();
    else
        DoubleClickRow(grid, 1);
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), text);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QVERIFY(!page.OperationsMenu()->isVisible());
    QVERIFY(!editorOpened);
    QCOMPARE(Members(), 1);
}

void TestMemberListPage::permissionRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<quint32>("bit");
    // The bit each command asks for; a double click opens the same editor as the modify button and
    // so needs the same one.
    QTest::newRow("add") << QStringLiteral("add") << quint32(512);
    QTest::newRow("modify") << QStringLiteral("modify") << quint32(1024);
    QTest::newRow("double click") << QStringLiteral("double") << quint32(1024);
    // only a role holding every bit may delete
    QTest::newRow("delete") << QStringLiteral("delete") << quint32(0x1000000);
}

void TestMemberListPage::permissionRefused()
{
    QFETCH(QString, command);
    QFETCH(quint32, bit);
    AddMember(QStringLiteral("A"));
    // Clears just the tested bit, for add 0xFFFFFFFF & ~512 = 0xFFFFFDFF. All other rights stay,
    // so a refusal can only come from this one.
    App::Operator().permission = 0xFFFFFFFFu & ~bit;
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.Grid()->SelectRow(0));
    if (command == QLatin1String("add"))
        Click(&page, "btnAdd");
    else if (command == QLatin1String("modify"))
        Click(&page, "btnModify");
    else if (command == QLatin1String("double"))
        DoubleClickRow(page.Grid(), 0);
    else {
        // The menu opens even without the right to delete; the refusal comes when the entry is
        // picked.
        Click(&page, "btnOperate");
        Pick(page.OperationsMenu(), QStringLiteral("删除"));
    }
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("权限不足"));
    QCOMPARE(Members(), 1);
}

void TestMemberListPage::editorOpensAndWhatItStoresIsListed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    QTest::newRow("add, cancelled") << QStringLiteral("add") << false;
    QTest::newRow("add, OK") << QStringLiteral("add") << true;
    QTest::newRow("modify, OK") << QStringLiteral("modify") << true;
    QTest::newRow("double click, cancelled") << QStringLiteral("double") << false;
}

// Checks which editor opens and that the list follows the signal sent while the editor is still
// open, whatever way it was started.
void TestMemberListPage::editorOpensAndWhatItStoresIsListed()
{
    QFETCH(QString, command);
    QFETCH(bool, ok);
    AddMember(QStringLiteral("A"));
    const int b = AddMember(QStringLiteral("B"));
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.Grid()->SelectRow(1));
    const bool adding = command == QLatin1String("add");
    // Registered before the click, because the click does not return until the editor has closed.
    const ModalWatch editor = WhenModal<CDlgMemEdit>([&](CDlgMemEdit* dlg) {
        QCOMPARE(dlg->Modifying(), !adding);
        if (!adding)
            QCOMPARE(dlg->Member().id, b);
        // what the editor stores, it announces; the list follows
        if (ok) {
            // A new member is inserted even in the modify case, so each OK row ends with three
            // cards and each cancelled row with two.
            const int added = AddMember(QStringLiteral("NEW"));
            emit MemberEvents::Instance().MemberChanged(added);
        }
        // Closes the editor with the wanted result directly, without filling its fields or
        // pressing its buttons.
        dlg->done(ok ? QDialog::Accepted : QDialog::Rejected);
    });
    if (adding)
        Click(&page, "btnAdd");
    else if (command == QLatin1String("modify"))
        Click(&page, "btnModify");
    else
        DoubleClickRow(page.Grid(), 1);
    // Without this the cancelled rows would also pass if no editor had opened, since their list
    // stays as it was.
    QVERIFY(editor.Ran());
    QStringList cards{QStringLiteral("A"), QStringLiteral("B")};
    if (ok)
        cards << QStringLiteral("NEW");
    QCOMPARE(Cards(page.Grid()), cards);
    QCOMPARE(LastCell(page.Grid()), QStringLiteral("会员总数：%1").arg(cards.size()));
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestMemberListPage::deleteFromTheMenu_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("loanStatus");  // 0: none
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QString>("refusal");
    const QStringList all{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // The member has a loan with status 1, which shows that a returned book does not stand in the
    // way of deleting.
    QTest::newRow("deleted") << true << 1 << QStringList{QStringLiteral("A"), QStringLiteral("C")} << QString();
    QTest::newRow("answered no") << false << 0 << all << QString();
    // The question comes before the check for loans, so this row answers yes and then sees a
    // second box.
    QTest::newRow("book still out") << true << 2 << all << QStringLiteral("该会员尚有未还图书");
}

void TestMemberListPage::deleteFromTheMenu()
{
    QFETCH(bool, yes);
    QFETCH(int, loanStatus);
    QFETCH(QStringList, cards);
    QFETCH(QString, refusal);
    AddMember(QStringLiteral("A"));
    // B is the lost member, so that deleting it changes a count in the summary as well as the
    // total.
    const int b = AddMember(QStringLiteral("B"), 1);
    AddMember(QStringLiteral("C"));
    if (loanStatus != 0)
        AddLoan(b, loanStatus);
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(LastCell(grid), QStringLiteral("会员总数：3"));
    AddMember(QStringLiteral("LATE"));  // added elsewhere; the delete does not reload

    QVERIFY(grid->SelectRow(1));
    // The answer is fetched while the pick below is being handled, so it has to be waiting by
    // then.
    m_prompt->Reply(yes);
    Click(&page, "btnOperate");
    Pick(page.OperationsMenu(), QStringLiteral("删除"));
    QVERIFY(!m_prompt->boxes.isEmpty());
    QCOMPARE(m_prompt->boxes.first().text,
             QStringLiteral("删除会员将会删除会员资料及其押金、消费流水，且不可恢复。\r\n是否真的要删除？"));
    QCOMPARE(m_prompt->boxes.first().title, QStringLiteral("危险操作，不可恢复"));
    QVERIFY(m_prompt->boxes.first().question);
    if (refusal.isEmpty()) {
        QCOMPARE(m_prompt->boxes.size(), 1);
    } else {
        QCOMPARE(m_prompt->boxes.size(), 2);
        QCOMPARE(m_prompt->LastText(), refusal);
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("禁止删除"));
    }
    // After a delete the grid holds A and C without "LATE", although the table has three members
    // by then: the row was removed in place.
    QCOMPARE(Cards(grid), cards);
    // Three expected cards mean that nothing was deleted; the same test picks the expected log and
    // summary below.
    QCOMPARE(Q(QStringLiteral("select count(*) from member where mem_id=?"), {b}).toInt(), cards.size() == 3 ? 1 : 0);
    const QStringList logged = LoggedRows();
    QCOMPARE(logged.size(), cards.size() == 3 ? 0 : 1);
    if (!logged.isEmpty())
        QVERIFY2(logged[0].startsWith(QStringLiteral("1 admin: 删除会员 member/%1 卡号: B → ").arg(b)), qPrintable(logged[0]));
    // the summary follows the rows left: B was the one lost member
    const QStringList summary = Cells(grid, grid->RowCount() - 1).mid(grid->ColumnCount() - 3);
    // With B gone the lost count disappears and its cell, third from the right, is empty.
    if (cards.size() == 2)
        QCOMPARE(summary, (QStringList{QString(), QStringLiteral("正常：2"), QStringLiteral("会员总数：2")}));
    else
        QCOMPARE(summary, (QStringList{QStringLiteral("挂失：1"), QStringLiteral("正常：2"), QStringLiteral("会员总数：3")}));
    // the rows left still carry their own members
    for (int row = 0; row + 1 < grid->RowCount(); ++row)
        QCOMPARE(grid->Record<MemberAndType>(row)->member.cardNo, cards[row]);
}

void TestMemberListPage::clearSequence_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("anyLoan");
    QTest::addColumn<int>("membersLeft");
    QTest::newRow("answered no") << false << false << 2;
    QTest::newRow("a loan was recorded") << true << true << 2;
    QTest::newRow("cleared") << true << false << 0;
}

// Clearing has three ends: answered no, refused because of a loan, and done. Members, grid, backup
// folder and log must agree on which one it was.
void TestMemberListPage::clearSequence()
{
    QFETCH(bool, yes);
    QFETCH(bool, anyLoan);
    QFETCH(int, membersLeft);
    const int a = AddMember(QStringLiteral("A"));
    AddMember(QStringLiteral("B"));
    // Status 1 is a returned book. It would not stop a single delete, but it does stop clearing
    // all members.
    if (anyLoan)
        AddLoan(a, 1);
    CDlgMemManage page;
    page.show();
    m_prompt->Reply(yes);
    Click(&page, "btnClear");
    QCOMPARE(m_prompt->boxes.first().text, QStringLiteral("清空操作会清除所有会员信息，是否真的要清除？"));
    QCOMPARE(m_prompt->boxes.first().title, QStringLiteral("提示"));
    QVERIFY(m_prompt->boxes.first().question);
    if (anyLoan) {
        QCOMPARE(m_prompt->boxes.size(), 2);
        QCOMPARE(m_prompt->LastText(), QStringLiteral("已经又会员借书记录，不允许清空会员信息？"));
    } else {
        QCOMPARE(m_prompt->boxes.size(), 1);
    }
    QCOMPARE(Members(), membersLeft);
    QCOMPARE(page.Grid()->RowCount(), membersLeft + 1);
    // Any file in the backup folder counts as the copy. One must exist after clearing and none
    // after a refusal, so a refused attempt may not leave a copy behind.
    const bool copied = !QDir(App::ProgramFolder() + QStringLiteral("backup")).entryList(QDir::Files).isEmpty();
    QCOMPARE(copied, membersLeft == 0);
    QCOMPARE(LoggedRows(), membersLeft == 0 ? QStringList{QStringLiteral("1 admin: 清空会员 member/ 会员数: 2 → 0")}
                                            : QStringList{});
}

void TestMemberListPage::refreshAndLoadFailure()
{
    AddMember(QStringLiteral("A"));
    CDlgMemManage page;
    page.show();
    // Inserted without a signal after the page has loaded, so it must stay unseen until the
    // refresh button is pressed.
    AddMember(QStringLiteral("B"));
    QCOMPARE(Cards(page.Grid()), QStringList{QStringLiteral("A")});
    Click(&page, "btnRefresh");
    QCOMPARE(Cards(page.Grid()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    QCOMPARE(LastCell(page.Grid()), QStringLiteral("会员总数：2"));
    QVERIFY(m_prompt->boxes.isEmpty());

    // The list is read through this view, so dropping it makes the next load fail while the
    // database stays open.
    QCOMPARE(Db().Execute(QStringLiteral("DROP VIEW fullMemView")), 0);
    Click(&page, "btnRefresh");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY2(m_prompt->LastText().startsWith(QStringLiteral("用户完整信息获取失败")), qPrintable(m_prompt->LastText()));
    // Rows from the last good load must not remain after a failed one, where they could pass for
    // current data.
    QCOMPARE(page.Grid()->RowCount(), 1);  // the summary row only
}

// "挂失" asks and stores the status alone; "补卡" refuses a number in use,
// keeps the dialog open, and a free one finds the lost card again.
void TestMemberListPage::lossAndANewCardFromTheMenu()
{
    AddMember(QStringLiteral("A"));
    AddMember(QStringLiteral("B"));
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CFilterBarGridCtrl* grid = page.Grid();
    QVERIFY(grid->SelectRow(0));
    m_prompt->Reply(true);
    Click(&page, "btnOperate");
    Pick(page.OperationsMenu(), QStringLiteral("挂失"));
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->boxes[0].text, QStringLiteral("是否要挂失的会员“会员A”"));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_cId='A'")), QStringLiteral("1"));
    // The first member in a new database has id 1, hence "member/1".
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("1 admin: 修改会员状态 member/1 状态: 正常(0) → 挂失(1)")});
    QVERIFY(LastCell(grid).contains(QStringLiteral("会员总数：2")));
    QVERIFY(Cells(grid, grid->RowCount() - 1).contains(QStringLiteral("挂失：1")));

    bool accepted = false;
    // The handler tries both numbers in one opening of the dialog, which proves that the refusal
    // left it open with the field still usable.
    WhenModal<CDlgCardReplace>([&](CDlgCardReplace* dlg) {
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("newCard"));
        field->setText(QStringLiteral("B"));
        Click(dlg, "btnOk");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("新卡号【B】已经被【会员B】占用,请更换其他卡号"));
        QVERIFY(dlg->isVisible());
        field->setText(QStringLiteral("A2"));
        Click(dlg, "btnOk");
        // result() becomes Accepted only when the dialog has accepted, so it is read after the
        // second click.
        accepted = dlg->result() == QDialog::Accepted;
    });
    QVERIFY(grid->SelectRow(0));
    Click(&page, "btnOperate");
    Pick(page.OperationsMenu(), QStringLiteral("补卡"));
    QVERIFY(accepted);
    // One stored change does both: the number becomes A2 and the status goes from 1, lost, back to
    // 0.
    QCOMPARE(Q(QStringLiteral("select mem_cId||'/'||mem_zhuangtai from member where mem_id=1")), QStringLiteral("A2/0"));
    QCOMPARE(Cards(grid), (QStringList{QStringLiteral("A2"), QStringLiteral("B")}));
}

// "注销": refused while a book is out, then asked, and the dialog pays back
// what it is told once "财务已结清" is ticked; the row leaves the list.
void TestMemberListPage::cancellationFromTheMenu()
{
    const int a = AddMember(QStringLiteral("A"));
    AddMember(QStringLiteral("B"));
    // Sets up a balance of 50, a deposit of 200 and a book still out, the three things a
    // cancellation has to look at.
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_zhye=50 where mem_id=?"), {a}), 0);
    QCOMPARE(Db().Execute(QStringLiteral("insert into yajin(mem_id,yj_je,yj_zht,yj_sdate) values(?,200,0,'2024-01-01')"),
                          {a}),
             0);
    AddLoan(a, 2);
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CFilterBarGridCtrl* grid = page.Grid();
    QVERIFY(grid->SelectRow(0));
    Click(&page, "btnOperate");
    Pick(page.OperationsMenu(), QStringLiteral("注销"));
    // The refusal comes before the dialog, so no handler is registered for this first attempt.
    QCOMPARE(m_prompt->LastText(), QStringLiteral("用户尚有未还图书存在，请先归还图书后再注销"));
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai from member where mem_id=?"), {a}), QStringLiteral("0"));

    // Marks the book as returned, which removes the one obstacle to the second attempt.
    QCOMPARE(Db().Execute(QStringLiteral("update bookbrow set bookbor_bookstau=1")), 0);
    m_prompt->Reply(true);
    bool accepted = false;
    WhenModal<CDlgMemLogout>([&](CDlgMemLogout* dlg) {
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("deposit"))->text(), QStringLiteral("200"));
        QCOMPARE(dlg->findChild<QLineEdit*>(QStringLiteral("depositRefund"))->text(), QStringLiteral("200"));
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("btnOk"));
        QVERIFY(!ok->isEnabled());
        // Less than the balance is paid back on purpose, so that the remainder and the cash total
        // can be told apart from a full refund.
        dlg->findChild<QLineEdit*>(QStringLiteral("balanceRefund"))->setText(QStringLiteral("30"));
        dlg->findChild<QCheckBox*>(QStringLiteral("settled"))->click();
        QVERIFY(ok->isEnabled());
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        ok->click();
        accepted = dlg->result() == QDialog::Accepted;
    });
    QVERIFY(grid->SelectRow(0));
    Click(&page, "btnOperate");
    Pick(page.OperationsMenu(), QStringLiteral("注销"));
    QVERIFY(accepted);
    QCOMPARE(m_prompt->boxes.last().text, QStringLiteral("注销操作不可撤销，确认要注销该会员[会员A]吗?"));
    // Status 9 is cancelled, and 50 - 30 leaves a balance of 20.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'/'||mem_zhye from member where mem_id=?"), {a}), QStringLiteral("9/20.0"));
    // The cash entry holds both refunds together: deposit 200 + balance 30 = 230.
    QCOMPARE(Q(QStringLiteral("select xianjin from liushui where action=3")), QStringLiteral("230.0"));
    QCOMPARE(Cards(grid), QStringList{QStringLiteral("B")});
    // the refused first try left nothing; the cancellation its one row
    QCOMPARE(LoggedRows(), QStringList{QStringLiteral("1 admin: 注销会员 member/%1 状态: 正常(0) → 注销(9)；"
                                                      "退押金:  → 200；退余额:  → 30.00")
                                           .arg(a)});
}

void TestMemberListPage::renewalIsStoredOnlyWhenPaid_data()
{
    QTest::addColumn<bool>("paid");
    QTest::newRow("paid") << true;
    // left without settling: nothing of it stays, neither stored nor in a cart
    QTest::newRow("not paid") << false;
}

void TestMemberListPage::renewalIsStoredOnlyWhenPaid()
{
    QFETCH(bool, paid);
    const int a = AddMember(QStringLiteral("A"), 0, QStringLiteral("2099-01-31"));
    // The type from init has no fee set here, so 30 is written before the page loads; the amount
    // is then 2 × 30 = 60.
    QCOMPARE(Db().Execute(QStringLiteral("update membertype set mem_type_huifei=30")), 0);
    CDlgMemManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(page.Grid()->SelectRow(0));
    // Copied out of the dialog inside the handler, because the dialog may be gone by the time they
    // are compared.
    QString amount, expiry;
    WhenModal<CDlgMemXuQi>([&](CDlgMemXuQi* dlg) {
        dlg->findChild<QSpinBox*>(QStringLiteral("periods"))->setValue(2);
        amount = dlg->findChild<QLineEdit*>(QStringLiteral("amount"))->text();
        expiry = dlg->findChild<QDateEdit*>(QStringLiteral("newExpiry"))->date().toString(Qt::ISODate);
        QCOMPARE(UnnamedControls(dlg), QStringList{});
        Click(dlg, "btnOk");
    });
    bool shown = false;
    // The payment dialog opens after the renewal dialog within the same pick, so both handlers are
    // registered before the menu is used.
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        shown = true;
        QCOMPARE(pay->State().Total(), Money::FromYuan(60));
        m_prompt->Reply(true);  // "确认"
        Click(pay, paid ? "btnSettle" : "btnCancel");
    });
    Click(&page, "btnOperate");
    Pick(page.OperationsMenu(), QStringLiteral("续期"));
    QCOMPARE(amount, QStringLiteral("60"));
    QCOMPARE(expiry, QStringLiteral("2101-01-31"));  // two periods of twelve months
    QVERIFY(shown);
    // Pressing OK in the renewal dialog stores nothing yet: the new date and the one cash entry
    // appear only after settling, and after a cancel the old date stands and no entry exists.
    QCOMPARE(Q(QStringLiteral("select mem_dgqsj from member where mem_id=?"), {a}),
             paid ? QStringLiteral("2101-01-31") : QStringLiteral("2099-01-31"));
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), paid ? QStringLiteral("1") : QStringLiteral("0"));
    // the row follows what is stored
    QVERIFY(Cells(page.Grid(), 0).contains(paid ? QStringLiteral("2101-01-31") : QStringLiteral("2099-01-31")));
}

// Supplies main() with the application object the widgets need; the .moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMemberListPage)
#include "tst_memberlistpage.moc"
