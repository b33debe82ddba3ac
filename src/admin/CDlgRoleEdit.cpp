#include "CDlgRoleEdit.h"
#include "PermissionBoxes.h"

#include "session/AppState.h"
#include "db/DBLocal.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgRoleEdit::CDlgRoleEdit(const RoleRecord* role, QWidget* parent) : QDialog(parent), m_editing(role != nullptr)
{
    setObjectName(QStringLiteral("CDlgRoleEdit"));
    setWindowTitle(m_editing ? QStringLiteral("修改角色") : QStringLiteral("角色添加"));
    if (role)
        m_role = *role;

    QList<PermissionRecord> permissions;
    OperatorStore(App::Db()).ListPermissions(permissions);
    m_name = new QLineEdit(m_role.name, this);
    m_name->setObjectName(QStringLiteral("roleName"));
    m_boxes = new PermissionBoxes(permissions, true, this);
    m_boxes->setObjectName(QStringLiteral("permissions"));
    m_boxes->SetValue(m_role.value);
    m_all = new QCheckBox(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("selectAll"));
    connect(m_all, &QCheckBox::toggled, m_boxes, &PermissionBoxes::SetAll);

    auto* confirm = new QPushButton(m_editing ? QStringLiteral("修改") : QStringLiteral("添加"), this);
    confirm->setObjectName(QStringLiteral("btnOK"));
    confirm->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(confirm, &QPushButton::clicked, this, &CDlgRoleEdit::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("角色名称:"), m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_all);
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_boxes, 1);
    layout->addLayout(buttons);
    resize(360, 520);
}

void CDlgRoleEdit::OnConfirm()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Prompt::Info(QStringLiteral("请重新填写角色名称"), QStringLiteral("角色名称不能为空"));
        return;
    }
    const quint32 value = m_boxes->Value();

    CDBLocal& db = App::Db();
    OperatorStore store(db);
    QList<RoleRecord> roles;
    if (store.ListRoles(roles) != 0) {
        Prompt::Info(QStringLiteral("获取现有角色失败：") + db.LastError());
        return;
    }
    for (const RoleRecord& other : roles) {
        if (m_editing && other.id == m_role.id)
            continue;
        if (other.name == name) {
            Prompt::Info(QStringLiteral("“") + name + QStringLiteral("” 这个角色已经存在"), QStringLiteral("角色名不能重复"));
            return;
        }
        if (other.value == value) {
            Prompt::Info(QStringLiteral("已经有“") + other.name + QStringLiteral("” 这个角色和你要添加或修改的角色的权限完全一样"),
                         QStringLiteral("不允许两个角色的权限完全一样"));
            return;
        }
    }

    RoleRecord changed{m_role.id, name, value};
    if (m_editing) {
        if (store.UpdateRole(changed) != 0) {
            Prompt::Info(db.LastError());
            return;
        }
    } else {
        RoleRecord existing;
        const int rc = store.AddRole(changed, existing);
        if (rc == -1) {
            Prompt::Info(QStringLiteral("已经有角色：“") + existing.name + QStringLiteral("”和你要添加的角色的权限一样"),
                         QStringLiteral("不能添加两个权限完全一样的角色"));
            return;
        }
        if (rc != 0) {
            Prompt::Info(db.LastError());
            return;
        }
    }
    m_role = changed;
    accept();
}
