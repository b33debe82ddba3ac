/*
 * Runs a dialog with one tab for operators and one for roles, both made by the same builder from a
 * set of member function pointers. Row n of a list widget stands for element n of the record list
 * behind it, and every lookup of the chosen entry depends on that. After a user is added, edited
 * or deleted the whole user list is read again, while role changes patch the widget and the
 * records in place. Each change ends with the permission boxes showing the entry now chosen.
 */
#include "CDlgUserRoleManage.h"
#include "CDlgRoleEdit.h"
#include "CDlgUserEdit.h"
#include "OperatorRules.h"
#include "PermissionBoxes.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"
#include "widgets/PageLook.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Three kinds of operator: the super account, a normal one, a disabled one.
QIcon OperatorIcon(const OperatorRecord& op)
{
    // The super test comes first, so a super account keeps its own colour even with locked above
    // 0; the red bar below leaves it out in the same way.
    const QColor color = OperatorRules::IsSuper(op) ? QColor(218, 165, 32)
        : op.locked > 0                                  ? QColor(150, 150, 150)
                                                         : QColor(30, 111, 168);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(14, 4, 20, 20));
    // Qt counts pie angles in sixteenths of a degree, so 180 * 16 = 2880 is a half circle. Its
    // centre lies at y = 26 + 18 = 44, so the upper half drawn here fits the 48 pixel height.
    p.drawPie(QRectF(6, 26, 36, 36), 0, 180 * 16);
    if (op.locked > 0 && !OperatorRules::IsSuper(op)) {
        p.setPen(QPen(QColor(200, 0, 0), 4));
        p.drawLine(8, 40, 40, 8);
    }
    return QIcon(pixmap);
}

} // namespace

CDlgUserRoleManage::CDlgUserRoleManage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgUserRoleManage"));
    setWindowTitle(QStringLiteral("用户&角色管理"));
    // Read once and used for the boxes of both pages.
    QList<PermissionRecord> permissions;
    if (const DbStatus st = OperatorStore(App::Db()).ListPermissions(permissions); !st)
        Prompt::Error(st.reason, QStringLiteral("提示"));

    m_tabs = new QTabWidget(this);
    // BuildPage sets m_users and m_userBits through its reference parameters, so they can be used
    // only after this call. The pointers are matched by position: add, edit, remove, show, open;
    // EditUser serves both the button and the double click.
    m_tabs->addTab(BuildPage(QStringLiteral("User"), permissions, m_users, m_userBits,
                             {&CDlgUserRoleManage::AddUser, &CDlgUserRoleManage::EditUser,
                              &CDlgUserRoleManage::DeleteUser, &CDlgUserRoleManage::ShowUserBits,
                              &CDlgUserRoleManage::EditUser}),
                   QStringLiteral("用户管理"));
    // operators show as large icons of their kind
    m_users->setObjectName(QStringLiteral("users"));
    m_users->setAccessibleName(QStringLiteral("用户"));
    m_users->setViewMode(QListView::IconMode);
    m_users->setIconSize(QSize(48, 48));
    m_users->setResizeMode(QListView::Adjust);
    m_users->setMovement(QListView::Static);
    m_users->setGridSize(QSize(96, 80));
    // a double click on a role is "编辑", with its permission test
    m_tabs->addTab(BuildPage(QStringLiteral("Role"), permissions, m_roleList, m_roleBits,
                             {&CDlgUserRoleManage::AddRole, &CDlgUserRoleManage::EditRole,
                              &CDlgUserRoleManage::DeleteRole, &CDlgUserRoleManage::ShowRoleBits,
                              &CDlgUserRoleManage::EditRole}),
                   QStringLiteral("角色管理"));
    m_roleList->setObjectName(QStringLiteral("roles"));
    m_roleList->setAccessibleName(QStringLiteral("角色"));
    auto* quit = PageLook::Button(QStringLiteral("退出"), "btnQuit", this);
    connect(quit, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(PageLook::ButtonRow({quit}, Qt::AlignRight));
    resize(720, 560);

    // Loaded last, because both loaders write to the lists and the permission boxes built above.
    LoadUsers();
    LoadRoles();
}

QWidget* CDlgUserRoleManage::BuildPage(const QString& kind, const QList<PermissionRecord>& permissions,
                                       QListWidget*& list, PermissionBoxes*& bits, const PageActions& actions)
{
    auto* page = new QWidget;
    list = new QListWidget(page);
    bits = new PermissionBoxes(permissions, false, page);
    bits->setObjectName(kind.toLower() + QStringLiteral("Permissions"));
    // The kind names the controls: "User" gives userPermissions, btnUserAdd, btnUserEdit and
    // btnUserDelete.
    const QByteArray prefix = "btn" + kind.toLatin1();
    auto* add = PageLook::Button(QStringLiteral("添加"), (prefix + "Add").constData(), page);
    auto* edit = PageLook::Button(QStringLiteral("编辑"), (prefix + "Edit").constData(), page);
    auto* del = PageLook::Button(QStringLiteral("删除"), (prefix + "Delete").constData(), page);
    connect(add, &QPushButton::clicked, this, actions.add);
    connect(edit, &QPushButton::clicked, this, actions.edit);
    connect(del, &QPushButton::clicked, this, actions.remove);
    // a mouse click changes the current row before the selection: show the
    // bits once both agree, as the arrow keys do
    connect(list, &QListWidget::currentRowChanged, this, actions.show);
    // Needed as well when the selection changes while the current row stays the same.
    connect(list, &QListWidget::itemSelectionChanged, this, actions.show);
    connect(list, &QListWidget::itemDoubleClicked, this, actions.open);

    auto* lists = new QHBoxLayout;
    lists->addWidget(list, 3);
    lists->addWidget(bits, 2);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists, 1);
    layout->addLayout(PageLook::ButtonRow({add, edit, del}));
    return page;
}

void CDlgUserRoleManage::LoadUsers(int selectId)
{
    // The records are emptied before the widget: clearing it can signal a row change, and
    // SelectedUser then finds no record instead of an old one.
    m_operators.clear();
    m_users->clear();
    // All records are in place before the first row is added, so the signals from setCurrentItem
    // below already find theirs.
    if (const DbStatus st = OperatorStore(App::Db()).ListOperators(m_operators); !st)
        Prompt::Info(st.reason);
    for (const OperatorRecord& op : m_operators) {
        auto* item = new QListWidgetItem(OperatorIcon(op), op.name, m_users);
        item->setData(Qt::UserRole, op.id);
        if (op.id == selectId)
            m_users->setCurrentItem(item);
    }
    // Called directly because no signal need follow when no operator matched selectId.
    ShowUserBits();
}

void CDlgUserRoleManage::LoadRoles()
{
    // Emptied first for the same reason as in LoadUsers.
    m_roles.clear();
    m_roleList->clear();
    if (const DbStatus st = OperatorStore(App::Db()).ListRoles(m_roles); !st)
        Prompt::Info(st.reason);
    for (const RoleRecord& r : m_roles)
        m_roleList->addItem(r.name);
    ShowRoleBits();
}

const OperatorRecord* CDlgUserRoleManage::SelectedUser() const
{
    const int row = m_users->currentRow();
    // A row can be current without being selected, and then no user counts as chosen. The row test
    // comes first, as currentItem is null without a current row.
    return row >= 0 && row < m_operators.size() && m_users->currentItem()->isSelected() ? &m_operators[row] : nullptr;
}

const RoleRecord* CDlgUserRoleManage::SelectedRole() const
{
    // Goes by the current row alone, without the selection test that SelectedUser makes.
    const int row = m_roleList->currentRow();
    return row >= 0 && row < m_roles.size() ? &m_roles[row] : nullptr;
}

void CDlgUserRoleManage::ShowUserBits()
{
    const OperatorRecord* op = SelectedUser();
    m_userBits->SetValue(op ? op->permission : 0);
}

void CDlgUserRoleManage::ShowRoleBits()
{
    const RoleRecord* role = SelectedRole();
    m_roleBits->SetValue(role ? role->value : 0);
}

void CDlgUserRoleManage::AddUser()
{
    if (!CheckPermission(Perm::OperatorAdd))
        return;
    CDlgUserEdit editor(nullptr, this);
    // The editor has already stored the operator; the reload shows it and selects it by its id.
    if (editor.exec() == QDialog::Accepted)
        LoadUsers(editor.Operator().id);
}

void CDlgUserRoleManage::EditUser()
{
    if (!CheckPermission(Perm::OperatorModify))
        return;
    const OperatorRecord* op = SelectedUser();
    if (!op) {
        Prompt::Info(QStringLiteral("请先选中要修改的用户！"));
        return;
    }
    CDlgUserEdit editor(op, this);
    if (editor.exec() == QDialog::Accepted)
        LoadUsers(editor.Operator().id);
}

void CDlgUserRoleManage::DeleteUser()
{
    // Deleting needs the same right as editing.
    if (!CheckPermission(Perm::OperatorModify))
        return;
    const OperatorRecord* op = SelectedUser();
    // The pointer may be null and is passed on as it is. CheckDelete has to refuse null, because
    // op is dereferenced from here on.
    if (const Notice refused = OperatorRules::CheckDelete(op); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    if (!Prompt::Ask(QStringLiteral("是否要删除用户：") + op->name))
        return;
    const Notice failed =
        OperatorRules(App::Db(), App::Cfg().Text(Cfg::SecurityInitialPassword)).Delete(*op);
    if (!failed.Empty()) {
        Prompt::Show(failed);
        return;
    }
    // No id is passed, so the loop selects no operator after a deletion.
    LoadUsers();
}

void CDlgUserRoleManage::AddRole()
{
    const std::optional<RoleRecord> added = CDlgRoleEdit::AddNew(this);
    if (!added)
        return;
    // The record is appended before the row becomes current, since setCurrentRow triggers
    // ShowRoleBits, which reads m_roles at that index.
    m_roles.append(*added);
    m_roleList->addItem(added->name);
    m_roleList->setCurrentRow(m_roleList->count() - 1);
}

void CDlgUserRoleManage::EditRole()
{
    if (!CheckPermission(Perm::MemTypeModify))
        return;
    OpenRoleEditor();
}

void CDlgUserRoleManage::OpenRoleEditor()
{
    const RoleRecord* role = SelectedRole();
    if (!role)
        return;
    // Asked before the editor opens, so a role that may not be changed costs the operator no
    // typing.
    if (const Notice refused = RoleRules::CheckEdit(*role); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    const int row = m_roleList->currentRow();
    CDlgRoleEdit editor(role, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Replaced at the same index, which keeps the order and the current row without a reload.
    m_roles[row] = editor.Role();
    m_roleList->item(row)->setText(editor.Role().name);
    // The row did not change, so no signal refreshes the boxes.
    ShowRoleBits();
}

void CDlgUserRoleManage::DeleteRole()
{
    if (!CheckPermission(Perm::MemTypeModify))
        return;
    const RoleRecord* role = SelectedRole();
    RoleRules rules(App::Db());
    // As with users, a null role must be refused here, because the question below reads its name.
    if (const Notice refused = rules.CheckDelete(role); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    if (!Prompt::Ask(QStringLiteral("是否要删除 %1").arg(role->name)))
        return;
    if (const Notice failed = rules.Delete(*role); !failed.Empty()) {
        Prompt::Show(failed);
        return;
    }
    // Taken before anything is removed: role points into m_roles and must not be used after
    // removeAt.
    const int row = m_roleList->currentRow();
    m_roles.removeAt(row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_roleList->takeItem(row);
    // The entry that moved up becomes current: deleting row 2 of 5 leaves row 2 current. Deleting
    // the last one, row 4 of 5, leaves 4 rows, and since 4 < 4 fails, row 0 is chosen.
    m_roleList->setCurrentRow(row < m_roleList->count() ? row : 0);
    // The removal may already have made this row current, in which case setCurrentRow signals
    // nothing; the boxes are set here once list and records agree again.
    ShowRoleBits();
}
