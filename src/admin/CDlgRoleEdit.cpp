/*
 * One dialog serves both adding and editing a role, depending on whether the constructor received
 * a record. It fills the name and permission boxes from its own copy and, on confirm, passes the
 * new name and the boxes' value to RoleRules. The copy is replaced and the dialog closed only when
 * the save is done, so Role() after acceptance gives the record that the save returned.
 */
#include "CDlgRoleEdit.h"
#include "OperatorRules.h"
#include "PermissionBoxes.h"

#include "platform/Prompt.h"
#include "widgets/PageLook.h"
#include "session/AppState.h"
#include "shell/PermissionCheck.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The role pointer is read only during construction; the caller's record is copied and not
// changed, so it need not outlive the dialog.
CDlgRoleEdit::CDlgRoleEdit(const RoleRecord* role, QWidget* parent) : QDialog(parent), m_editing(role != nullptr)
{
    setObjectName(QStringLiteral("CDlgRoleEdit"));
    setWindowTitle(m_editing ? QStringLiteral("修改角色") : QStringLiteral("角色添加"));
    if (role)
        m_role = *role;

    QList<PermissionRecord> permissions;
    // A failed read is reported but does not stop the dialog from opening; the boxes are then
    // built from whatever the list holds.
    if (const DbStatus st = OperatorStore(App::Db()).ListPermissions(permissions); !st)
        Prompt::Error(st.reason, QStringLiteral("提示"));
    m_name = new QLineEdit(m_role.name, this);
    m_name->setObjectName(QStringLiteral("roleName"));
    m_boxes = new PermissionBoxes(permissions, true, this);
    m_boxes->setObjectName(QStringLiteral("permissions"));
    m_boxes->SetValue(m_role.value);
    m_all = new QCheckBox(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("selectAll"));
    // The link runs one way: toggling this box sets the others, but changing a single box does not
    // update it here.
    connect(m_all, &QCheckBox::toggled, m_boxes, &PermissionBoxes::SetAll);

    auto* confirm = PageLook::Button(m_editing ? QStringLiteral("修改") : QStringLiteral("添加"), "btnOK", this);
    confirm->setDefault(true);
    auto* cancel = PageLook::Button(QStringLiteral("取消"), "btnCancel", this);
    connect(confirm, &QPushButton::clicked, this, &CDlgRoleEdit::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("角色名称:"), m_name);
    QHBoxLayout* buttons = PageLook::ButtonRow({confirm, cancel}, Qt::AlignRight);
    buttons->insertWidget(0, m_all);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_boxes, 1);
    layout->addLayout(buttons);
    resize(360, 520);
}

std::optional<RoleRecord> CDlgRoleEdit::AddNew(QWidget* parent)
{
    if (!CheckPermission(Perm::MemTypeAdd))
        return std::nullopt;
    CDlgRoleEdit editor(nullptr, parent);
    if (editor.exec() != QDialog::Accepted)
        return std::nullopt;
    // The role is copied into the result before the editor on the stack is destroyed.
    return editor.Role();
}

void CDlgRoleEdit::OnConfirm()
{
    // A null pointer tells Save that the role is new; when editing, it gets the untouched old
    // record beside the new name and value.
    const Outcome<RoleRecord> out = RoleRules(App::Db()).Save(m_editing ? &m_role : nullptr, m_name->text(), m_boxes->Value());
    if (!out.done) {
        Prompt::Show(out.notices);
        return;
    }
    m_role = out.record;
    accept();
}
