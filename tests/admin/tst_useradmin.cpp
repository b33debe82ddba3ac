/*
 * Drives the user, role, password and login dialogs through their own controls against a temporary
 * database, then checks the recorded prompts, the widgets and the rows left in USERS and ROLES.
 * Before each test a new prompt recorder and data folder are made and operator 1 is logged in with
 * every bit set. Helpers insert roles and operators straight through OperatorStore, and the tests
 * do this before they build the dialog that has to list them. The logged-in operator is global
 * state behind App::Operator(), so a test that needs fewer rights overwrites it before it touches
 * a dialog. Dialogs are mostly clicked without being executed; where a click opens a second, modal
 * dialog, a callback or timer must be armed first.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "common/Password.h"
#include "admin/CDlgChangePwd.h"
#include "admin/CDlgLogin.h"
#include "admin/CDlgRoleEdit.h"
#include "admin/CDlgUserEdit.h"
#include "admin/CDlgUserRoleManage.h"
#include "admin/OperatorStore.h"
#include "admin/PermissionBoxes.h"
#include "audit/AuditLog.h"
#include "session/Permissions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

// on the box itself, where the operator clicks
static void ClickBox(QCheckBox* box)
{
    // Without a position QTest clicks the middle of the widget, which in a wide box can lie to the
    // right of the label and toggle nothing. For a box 20 pixels high this hits (6, 10). The box
    // must be in a window that is already shown and laid out.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which go around each
// test and each data row, and the _data slot, which supplies the rows. The helpers stay in the
// plain private section and are not run.
class TestUserAdmin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refusedWithoutTheBit_data();
    void refusedWithoutTheBit();
    void shortcutsTestTheSameBits();
    void clickShowsTheOperatorsBits();
    void superAccountCannotBeDeleted();
    void deleteAnOperatorAfterConfirmation();
    void newOperatorLogsInWithTheInitialPassword();
    void addingNeedsARoleAndAFreeName();
    void editingCannotTakeAnotherOperatorsName();
    void superAccountEditorIsLocked();
    void roleWithTheSamePermissionsIsRefused();
    void roleWithTheSameNameIsRefused();
    void roleInUseCannotBeDeleted();
    void superRoleIsProtected();
    void passwordChange();
    void everyControlHasAName();

private:
    // The id starts at 0 and the store writes the new one into the record, so the return value can
    // be used for AddOperator and for queries by ROLE_ID. A refused insert gives -1.
    int AddRole(const QString& name, quint32 value)
    {
        RoleRecord role{0, name, value};
        RoleRecord existing;
        if (!OperatorStore(m_folder->Db()).AddRole(role, existing).Ok())
            return -1;
        return role.id;
    }
    // The password is the same initial one that the add dialog proposes. A refused insert prints
    // its reason as a warning and does not stop the test.
    int AddOperator(const QString& name, int roleId)
    {
        OperatorRecord op;
        op.name = name;
        op.roleId = roleId;
        if (const DbStatus st = OperatorStore(m_folder->Db()).AddOperator(op, QStringLiteral("480273")); !st)
            qWarning("operator %s: %s", qPrintable(name), qPrintable(st.reason));
        return op.id;
    }
    // Skips the login dialog. The permission mask is taken as given and not from the operator's
    // role, so a test can try a mask that no role has. The name is read from USERS, so the row and
    // m_folder must exist first.
    void LogInAs(int id, quint32 permission)
    {
        App::Operator().id = id;
        App::Operator().permission = permission;
        App::Operator().name = m_folder->Scalar(QStringLiteral("select NAME from USERS where USR_ID=?"), {id});
    }
    // Changing the current item emits the list's signals, so the dialog reacts as it would to a
    // key press. QVERIFY returns from this helper and not from the calling test: with an unknown
    // name the failure is recorded, but the test goes on with the old selection.
    static void SelectUser(CDlgUserRoleManage& dlg, const QString& name)
    {
        auto* list = dlg.findChild<QListWidget*>(QStringLiteral("users"));
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->setCurrentItem(found.first());
    }
    static void SelectRole(CDlgUserRoleManage& dlg, const QString& name)
    {
        auto* list = dlg.findChild<QListWidget*>(QStringLiteral("roles"));
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->setCurrentItem(found.first());
    }
    // A table name cannot be a bound parameter, so it goes into the query text. The result is
    // text, hence comparisons with "2". A new folder already holds one operator and one role, and
    // these are counted too.
    QString Count(const char* table) { return m_folder->Scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))); }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestUserAdmin::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // Comes last because it reads the name from the new database. Operator 1 is the built-in
    // admin, here with all 32 bits set.
    LogInAs(1, 0xFFFFFFFFu);
}

void TestUserAdmin::cleanup()
{
    // The reverse of init(): the recorder outlives the folder, so it is still in place while the
    // folder is torn down.
    m_folder.reset();
    m_prompt.reset();
}

void TestUserAdmin::refusedWithoutTheBit_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<quint32>("bit");
    // Adding has a bit of its own, while editing and deleting share one, for operators and for
    // roles alike. The role buttons are guarded by the MemType bits.
    QTest::newRow("add user") << "btnUserAdd" << Perm::OperatorAdd;
    QTest::newRow("edit user") << "btnUserEdit" << Perm::OperatorModify;
    QTest::newRow("delete user") << "btnUserDelete" << Perm::OperatorModify;
    QTest::newRow("add role") << "btnRoleAdd" << Perm::MemTypeAdd;
    QTest::newRow("edit role") << "btnRoleEdit" << Perm::MemTypeModify;
    QTest::newRow("delete role") << "btnRoleDelete" << Perm::MemTypeModify;
}

void TestUserAdmin::refusedWithoutTheBit()
{
    QFETCH(QString, button);
    QFETCH(quint32, bit);
    const int clerk = AddOperator(QStringLiteral("clerk"), AddRole(QStringLiteral("柜员"), 16 | 32));
    // If the bit were 16, the mask would be 0x7FFFFFEF. The top bit is clear in each row as well,
    // unlike in the mask set by init().
    LogInAs(clerk, 0x7FFFFFFFu & ~bit);  // everything but the one bit
    CDlgUserRoleManage dlg;
    // Both lists get a selection, whichever button the row is about. Otherwise a delete button
    // could answer that nothing is selected, and the test would see the wrong prompt.
    SelectUser(dlg, QStringLiteral("clerk"));
    SelectRole(dlg, QStringLiteral("柜员"));
    Click(&dlg, button.toLatin1().constData());
    // Exactly one box means the click ended at the refusal, with no question or second message
    // after it. Both tables then still hold the built-in row plus the one added above.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("权限不足"));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Count("USERS"), QStringLiteral("2"));
    QCOMPARE(Count("ROLES"), QStringLiteral("2"));
}

// The "+" beside the role list adds a role, and a double click on a role
// edits it: each tests the bit of the button it stands for.
void TestUserAdmin::shortcutsTestTheSameBits()
{
    const int role = AddRole(QStringLiteral("借书"), 16);
    const int clerk = AddOperator(QStringLiteral("clerk"), role);
    LogInAs(clerk, 16);
    {
        OperatorRecord op;
        QVERIFY(OperatorStore(m_folder->Db()).ReadOperatorByName(QStringLiteral("clerk"), op).Ok());
        CDlgUserEdit editor(&op);
        // If the click did open a role editor, its modal loop would keep Click() from returning.
        // The timer fires inside that loop and closes the editor. It is local to this block, so it
        // cannot fire into the second half of the test.
        QTimer closer;
        closer.setSingleShot(true);
        connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(100);
        Click(&editor, "btnAddRole");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
        QVERIFY(!QApplication::activeModalWidget());
    }
    // Drops the refusal recorded above, so that the count of one further down belongs to the
    // double click alone.
    m_prompt->Clear();
    CDlgUserRoleManage dlg;
    auto* roles = dlg.findChild<QListWidget*>(QStringLiteral("roles"));
    SelectRole(dlg, QStringLiteral("借书"));
    // an editor that opens anyway is closed again, so the check below fails at once
    bool editorOpened = false;
    QTimer closer;
    closer.setSingleShot(true);
    connect(&closer, &QTimer::timeout, [&editorOpened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            editorOpened = true;
            modal->close();
        }
    });
    closer.start(100);
    // Signals are public, so the test can raise this one without showing the dialog or working out
    // where the row is. Sender and receiver share a thread, so the connected slot has finished
    // when emit returns and the checks can follow directly.
    emit roles->itemDoubleClicked(roles->currentItem());
    QVERIFY(!editorOpened);
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("权限不足"));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_folder->Scalar(QStringLiteral("select P_VALUE from ROLES where ROLE_ID=?"), {role}), QStringLiteral("16"));
}

// A mouse click on an operator shows his role's bits, as the arrow keys do.
void TestUserAdmin::clickShowsTheOperatorsBits()
{
    AddOperator(QStringLiteral("li"), AddRole(QStringLiteral("借还"), 16 | 32));
    CDlgUserRoleManage dlg;
    dlg.show();
    // The rows have no dependable position until the window is shown and laid out, and the clicks
    // below are aimed by position.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* users = dlg.findChild<QListWidget*>(QStringLiteral("users"));
    auto* bits = dlg.findChild<PermissionBoxes*>(QStringLiteral("userPermissions"));
    // The two expected values differ, 48 for li and 2097151 (0x1FFFFF, the 21 lowest bits) for
    // admin, so boxes that stayed on the first operator would fail on the second.
    for (const QString& name : {QStringLiteral("li"), QStringLiteral("admin")}) {
        QListWidgetItem* item = users->findItems(name, Qt::MatchExactly).value(0);
        QVERIFY(item);
        // visualItemRect() is in viewport coordinates, and it is the viewport that takes the mouse
        // events of a list, so the click must go there and not to the list widget.
        QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualItemRect(item).center());
        QCOMPARE(users->currentItem(), item);
        QCOMPARE(bits->Value(), name == u"li" ? quint32(16 | 32) : quint32(2097151));
    }
}

void TestUserAdmin::superAccountCannotBeDeleted()
{
    CDlgUserRoleManage dlg;
    // Relies on the dialog opening with no operator selected.
    Click(&dlg, "btnUserDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要删除的用户！"));
    SelectUser(dlg, QStringLiteral("admin"));
    // the permission boxes show the super role: every bit
    QVERIFY(dlg.findChild<PermissionBoxes*>(QStringLiteral("userPermissions"))->Box(Perm::OperatorAdd)->isChecked());
    Click(&dlg, "btnUserDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("admin 是超级用户，不能删除!"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(Count("USERS"), QStringLiteral("1"));
}

void TestUserAdmin::deleteAnOperatorAfterConfirmation()
{
    // Role 1 is the super role, yet this account can be deleted: the protection tested above
    // belongs to the admin account and not to its role.
    AddOperator(QStringLiteral("temp"), 1);
    CDlgUserRoleManage dlg;
    SelectUser(dlg, QStringLiteral("temp"));
    Click(&dlg, "btnUserDelete");  // answered No
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否要删除用户：temp"));
    QCOMPARE(Count("USERS"), QStringLiteral("2"));
    QVERIFY(LoggedActions().isEmpty());  // "no" deletes nothing and logs nothing
    // The recorder answers No unless told otherwise, so the Yes must be set before the click that
    // asks. The empty log above also shows that adding temp directly through the store left no
    // entry.
    m_prompt->Reply(true);
    Click(&dlg, "btnUserDelete");
    QCOMPARE(Count("USERS"), QStringLiteral("1"));
    QCOMPARE(dlg.findChild<QListWidget*>(QStringLiteral("users"))->count(), 1);
    const QList<AuditEntry> logged = LoggedActions();
    QCOMPARE(logged.size(), 1);
    // Action, table and old value are joined so that one comparison covers them. The name has to
    // come from the log entry, since the row itself is gone.
    QCOMPARE(logged[0].action + u' ' + logged[0].table + u' ' + logged[0].changes.first().before,
             QStringLiteral("删除操作员 USERS temp"));
}

void TestUserAdmin::newOperatorLogsInWithTheInitialPassword()
{
    AddRole(QStringLiteral("借还"), 16 | 32 | 64);
    CDlgUserRoleManage dlg;
    // Must be armed before btnUserAdd is clicked, because that click does not return while the
    // editor is open. The last step, btnOK, closes the editor and lets the click finish.
    WhenModal<CDlgUserEdit>([](CDlgUserEdit* editor) {
        QCOMPARE(editor->windowTitle(), QStringLiteral("用户添加"));
        QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("password"))->text(), QStringLiteral("480273"));
        QVERIFY(!editor->findChild<QCheckBox*>(QStringLiteral("disabled"))->isEnabled());
        editor->findChild<QLineEdit*>(QStringLiteral("userName"))->insert(QStringLiteral("小王"));
        auto* role = editor->findChild<QComboBox*>(QStringLiteral("role"));
        role->setCurrentIndex(role->findText(QStringLiteral("借还")));
        auto* boxes = editor->findChild<PermissionBoxes*>(QStringLiteral("permissions"));
        // Choosing the role in the combo box is enough to set the boxes: 16 + 32 + 64 = 112. The
        // test ticks none of them itself.
        QCOMPARE(boxes->Value(), quint32(16 | 32 | 64));
        Click(editor, "btnOK");
    });
    Click(&dlg, "btnUserAdd");
    auto* users = dlg.findChild<QListWidget*>(QStringLiteral("users"));
    QCOMPARE(users->count(), 2);
    QCOMPARE(users->currentItem()->text(), QStringLiteral("小王"));  // the new one is selected
    QVERIFY(Password::IsHash(m_folder->Scalar(QStringLiteral("select PWD from USERS where NAME='小王'"))));

    // Clears the admin that init() logged in, so the name and permissions checked at the end can
    // only have come from the login dialog.
    App::Operator() = CurrentOperator();
    CDlgLogin login;
    login.findChild<QComboBox*>(QStringLiteral("account"))->setEditText(QStringLiteral("小王"));
    login.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("480273"));
    Click(&login, "btnOK");
    // The dialog was never executed, but accepting it still sets its result, so the outcome can be
    // read this way. The permissions then come from the role of the new operator, again 112.
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(App::Operator().name, QStringLiteral("小王"));
    QCOMPARE(App::Operator().permission, quint32(16 | 32 | 64));
}

void TestUserAdmin::addingNeedsARoleAndAFreeName()
{
    // The checks run in a fixed order: name filled in, role chosen, name free. Each step below
    // repairs one fault, so that the next check is the one that answers.
    CDlgUserEdit editor;
    Click(&editor, "btnOK");
    QCOMPARE(m_prompt->LastText(), QStringLiteral(" 用户名必须填写 "));
    editor.findChild<QLineEdit*>(QStringLiteral("userName"))->setText(QStringLiteral("zhao"));
    Click(&editor, "btnOK");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请选择角色"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // Rejected is also the value a dialog starts with, so this shows that the editor was not
    // accepted, not that it was closed.
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    editor.findChild<QLineEdit*>(QStringLiteral("userName"))->setText(QStringLiteral("admin"));
    // Without a role the click would stop at the previous message and not reach the check for a
    // free name. The built-in role is the one entry here.
    editor.findChild<QComboBox*>(QStringLiteral("role"))->setCurrentIndex(0);
    Click(&editor, "btnOK");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("用户名:admin已存在"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("用户名不能重复"));
    QCOMPARE(Count("USERS"), QStringLiteral("1"));
}

void TestUserAdmin::editingCannotTakeAnotherOperatorsName()
{
    const int role = AddRole(QStringLiteral("r"), 16);
    AddOperator(QStringLiteral("li"), role);
    OperatorRecord li;
    QVERIFY(OperatorStore(m_folder->Db()).ReadOperatorByName(QStringLiteral("li"), li));
    {
        // The refused editor must leave the record it was given as it was. The second editor opens
        // on the same li, and if the name there had become admin, its save would be refused too.
        CDlgUserEdit editor(&li);
        QCOMPARE(editor.windowTitle(), QStringLiteral("修改用户"));
        editor.findChild<QLineEdit*>(QStringLiteral("userName"))->setText(QStringLiteral("admin"));
        Click(&editor, "btnOK");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("用户名:admin已存在"));
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }
    // keeping his own name and disabling the account is fine
    CDlgUserEdit editor(&li);
    editor.findChild<QCheckBox*>(QStringLiteral("disabled"))->setChecked(true);
    Click(&editor, "btnOK");
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // Reads name, lock flag and role in one string. With role id 2 the expected text would be
    // "li/1/2": same name, now disabled, same role.
    QCOMPARE(m_folder->Scalar(QStringLiteral("select NAME || '/' || locked || '/' || role_id from USERS where NAME='li'")),
             QStringLiteral("li/1/%1").arg(role));
}

void TestUserAdmin::superAccountEditorIsLocked()
{
    // Gives the combo box a second entry, so showing the super role is a real choice and not the
    // one possibility.
    AddRole(QStringLiteral("r"), 16);
    OperatorRecord admin;
    QVERIFY(OperatorStore(m_folder->Db()).ReadOperatorByName(QStringLiteral("admin"), admin));
    CDlgUserEdit editor(&admin);
    auto* role = editor.findChild<QComboBox*>(QStringLiteral("role"));
    QVERIFY(!role->isEnabled());
    QCOMPARE(role->currentText(), QStringLiteral("超级用户"));
    QVERIFY(!editor.findChild<QCheckBox*>(QStringLiteral("disabled"))->isEnabled());
    QCOMPARE(editor.findChild<PermissionBoxes*>(QStringLiteral("permissions"))->Value(), quint32(2097151));
    // The name stays editable although role and lock are fixed. The row must end as "boss/1/0":
    // new name, role still 1, still not locked.
    editor.findChild<QLineEdit*>(QStringLiteral("userName"))->setText(QStringLiteral("boss"));
    Click(&editor, "btnOK");
    QCOMPARE(m_folder->Scalar(QStringLiteral("select NAME || '/' || role_id || '/' || locked from USERS where USR_ID=1")),
             QStringLiteral("boss/1/0"));
}

void TestUserAdmin::roleWithTheSamePermissionsIsRefused()
{
    AddRole(QStringLiteral("借阅员"), 16 | 32);
    CDlgRoleEdit editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(editor.windowTitle(), QStringLiteral("角色添加"));
    // The spaces around the name are there to be trimmed: the row saved at the end holds the bare
    // name.
    editor.findChild<QLineEdit*>(QStringLiteral("roleName"))->setText(QStringLiteral("  柜台  "));
    auto* boxes = editor.findChild<PermissionBoxes*>(QStringLiteral("permissions"));
    // 16 + 32 = 48 is exactly the value of the role added above, while the names differ, so the
    // permissions alone cause the refusal.
    ClickBox(boxes->Box(16));
    ClickBox(boxes->Box(32));
    QCOMPARE(boxes->Value(), quint32(48));
    Click(&editor, "btnOK");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("已经有“借阅员” 这个角色和你要添加或修改的角色的权限完全一样"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("不允许两个角色的权限完全一样"));
    QCOMPARE(Count("ROLES"), QStringLiteral("2"));
    // The same editor stays usable after a refusal. One more box makes 48 + 64 = 112, which no
    // other role has, and the save goes through. Its new id is then read from editor.Role().
    ClickBox(boxes->Box(64));
    Click(&editor, "btnOK");
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(m_folder->Scalar(QStringLiteral("select UROLE || '/' || P_VALUE from ROLES where ROLE_ID=?"), {editor.Role().id}),
             QStringLiteral("柜台/112"));
}

void TestUserAdmin::roleWithTheSameNameIsRefused()
{
    AddRole(QStringLiteral("借阅员"), 16);
    const int other = AddRole(QStringLiteral("收银"), 1048576);
    // Repeats the stored row by hand, id included. The id lets the later save with the unchanged
    // name and value pass instead of clashing with the role's own row.
    const RoleRecord edited{other, QStringLiteral("收银"), 1048576};
    CDlgRoleEdit editor(&edited);
    QCOMPARE(editor.windowTitle(), QStringLiteral("修改角色"));
    // The two roles have different values, 16 and 1048576, so the name is the one possible
    // conflict.
    editor.findChild<QLineEdit*>(QStringLiteral("roleName"))->setText(QStringLiteral("借阅员"));
    Click(&editor, "btnOK");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("“借阅员” 这个角色已经存在"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("角色名不能重复"));
    QCOMPARE(m_folder->Scalar(QStringLiteral("select UROLE from ROLES where ROLE_ID=?"), {other}), QStringLiteral("收银"));
    // its own name and value are no conflict
    editor.findChild<QLineEdit*>(QStringLiteral("roleName"))->setText(QStringLiteral("收银"));
    Click(&editor, "btnOK");
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    // A name made of blanks counts as empty.
    editor.findChild<QLineEdit*>(QStringLiteral("roleName"))->setText(QStringLiteral(" "));
    Click(&editor, "btnOK");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请重新填写角色名称"));
}

void TestUserAdmin::roleInUseCannotBeDeleted()
{
    const int used = AddRole(QStringLiteral("在用"), 16);
    AddRole(QStringLiteral("空闲"), 32);
    AddOperator(QStringLiteral("li"), used);
    CDlgUserRoleManage dlg;
    SelectRole(dlg, QStringLiteral("在用"));
    // No reply is set, so a question would be answered No and would be the last text. Finding the
    // failure message instead shows that the check for operators comes before the confirmation.
    Click(&dlg, "btnRoleDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("再用角色不能删除,请先删除该角色的所有用户"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("删除角色信息失败"));
    QCOMPARE(Count("ROLES"), QStringLiteral("3"));

    SelectRole(dlg, QStringLiteral("空闲"));
    m_prompt->Reply(true);
    Click(&dlg, "btnRoleDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否要删除 空闲"));
    QCOMPARE(Count("ROLES"), QStringLiteral("2"));
    auto* roles = dlg.findChild<QListWidget*>(QStringLiteral("roles"));
    QCOMPARE(roles->count(), 2);
    QCOMPARE(roles->currentRow(), 0);  // the deleted one was last: the first is selected
}

void TestUserAdmin::superRoleIsProtected()
{
    // The session holds every bit, so both refusals come from the role itself and not from missing
    // rights.
    CDlgUserRoleManage dlg;
    SelectRole(dlg, QStringLiteral("超级用户"));
    Click(&dlg, "btnRoleEdit");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("该角色不允许修改"));
    Click(&dlg, "btnRoleDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("不能删除该角色"));
    QCOMPARE(Count("ROLES"), QStringLiteral("1"));
}

void TestUserAdmin::passwordChange()
{
    const QString before = m_folder->Scalar(QStringLiteral("select PWD from USERS where USR_ID=1"));
    // Fills all three fields each time, so no text from an earlier attempt is left over, and then
    // clicks OK. The dialog changes the password of the logged-in operator, here operator 1.
    auto fill = [](CDlgChangePwd& dlg, const char* old, const char* fresh, const char* confirm) {
        dlg.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->setText(QString::fromUtf8(old));
        dlg.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QString::fromUtf8(fresh));
        dlg.findChild<QLineEdit*>(QStringLiteral("confirmPassword"))->setText(QString::fromUtf8(confirm));
        Click(&dlg, "btnOK");
    };
    {
        CDlgChangePwd dlg;
        fill(dlg, "wrong", "n3w", "n3w");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("修改密码必须先输入原始密码!\r\n原始密码输入错误，请重新输入！"));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        fill(dlg, "480273", "n3w", "n3x");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("新密码两次输入的不一致,或者密码为空，请重新输入！"));
        // Two empty entries do match, so this reaches the rule against an empty password, which
        // shares its message with the mismatch above.
        fill(dlg, "480273", "", "");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("新密码两次输入的不一致,或者密码为空，请重新输入！"));
    }
    QCOMPARE(m_folder->Scalar(QStringLiteral("select PWD from USERS where USR_ID=1")), before);
    CDlgChangePwd dlg;
    fill(dlg, "480273", "n3w", "n3w");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("修改成功"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const QString after = m_folder->Scalar(QStringLiteral("select PWD from USERS where USR_ID=1"));
    // The new value must be a hash, accept the new password and no longer accept the old one.
    // Together these rule out both a password stored as text and a save that changed nothing.
    QVERIFY(Password::IsHash(after));
    QCOMPARE(Password::Verify(after, QStringLiteral("n3w")), Password::Check::Right);
    QCOMPARE(Password::Verify(after, QStringLiteral("480273")), Password::Check::Wrong);
}

void TestUserAdmin::everyControlHasAName()
{
    OperatorRecord admin;
    QVERIFY(OperatorStore(m_folder->Db()).ReadOperatorByName(QStringLiteral("admin"), admin).Ok());
    // This record has no row in ROLES. That does not matter here, because the editor is shown but
    // not saved.
    const RoleRecord role{2, QStringLiteral("r"), 16};
    // Functions and not finished dialogs, so each dialog is built after the one before it has been
    // destroyed. The user and role editors appear twice, once for adding and once for editing. The
    // captured records are declared earlier and outlive the dialogs.
    const std::function<QDialog*()> makers[] = {
        [] { return new CDlgUserRoleManage; },
        [] { return new CDlgUserEdit; },
        [&admin] { return new CDlgUserEdit(&admin); },
        [] { return new CDlgRoleEdit; },
        [&role] { return new CDlgRoleEdit(&role); },
        [] { return new CDlgChangePwd; },
        [] { return new CDlgLogin; },
    };
    for (const auto& make : makers) {
        std::unique_ptr<QDialog> dlg(make());
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        const QStringList unnamed = UnnamedControls(dlg.get());
        // The dialog's object name leads the message, as the loop alone would not tell which
        // dialog failed.
        QVERIFY2(unnamed.isEmpty(), qPrintable(dlg->objectName() + u'\n' + unnamed.join(u'\n')));
    }
}

QTEST_MAIN(TestUserAdmin)
#include "tst_useradmin.moc"
