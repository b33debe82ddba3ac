/*
 * Builds the dialog that adds or edits one operator and stores the result on confirmation. The
 * constructor copies the given record, reads the permissions and roles from the database and fills
 * the controls before it connects any signal. The role combo box and m_roles run in parallel, so
 * one index serves both the permission preview and the save. OperatorRules decides whether the
 * input is accepted; the dialog closes with OK only when it reports the work done, and Operator()
 * then gives the record it returned.
 */
#include "CDlgUserEdit.h"
#include "CDlgRoleEdit.h"
#include "PermissionBoxes.h"
#include "OperatorRules.h"

#include "platform/Prompt.h"
#include "widgets/PageLook.h"
#include "session/AppState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgUserEdit::CDlgUserEdit(const OperatorRecord* op, QWidget* parent) : QDialog(parent), m_editing(op != nullptr)
{
    setObjectName(QStringLiteral("CDlgUserEdit"));
    setWindowTitle(m_editing ? QStringLiteral("修改用户") : QStringLiteral("用户添加"));
    // A copy, so the caller's list may be reloaded later without harm to this dialog.
    if (op)
        m_op = *op;

    OperatorStore store(App::Db());
    QList<PermissionRecord> permissions;
    // A failed read is reported but does not stop the dialog: the boxes are built from whatever
    // the list holds.
    if (const DbStatus st = store.ListPermissions(permissions); !st)
        Prompt::Error(st.reason, QStringLiteral("提示"));

    m_name = new QLineEdit(m_op.name, this);
    m_name->setObjectName(QStringLiteral("userName"));
    // the initial password every new account gets; it is changed by its owner
    m_password = new QLineEdit(App::Cfg().Text(Cfg::SecurityInitialPassword), this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setReadOnly(true);
    m_password->setEnabled(false);
    m_role = new QComboBox(this);
    m_role->setObjectName(QStringLiteral("role"));
    auto* addRole = new QPushButton(QStringLiteral("+"), this);
    addRole->setObjectName(QStringLiteral("btnAddRole"));
    addRole->setAccessibleName(QStringLiteral("添加角色"));
    addRole->setFixedWidth(28);
    m_disabled = new QCheckBox(QStringLiteral("停用"), this);
    m_disabled->setObjectName(QStringLiteral("disabled"));
    m_boxes = new PermissionBoxes(permissions, false, this);
    m_boxes->setObjectName(QStringLiteral("permissions"));

    auto* confirm = PageLook::Button(m_editing ? QStringLiteral("修改") : QStringLiteral("添加"), "btnOK", this);
    confirm->setDefault(true);
    auto* cancel = PageLook::Button(QStringLiteral("取消"), "btnCancel", this);

    auto* roleRow = new QHBoxLayout;
    roleRow->addWidget(m_role, 1);
    roleRow->addWidget(addRole);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名:"), m_name);
    form->addRow(QStringLiteral("密码:"), m_password);
    form->addRow(QStringLiteral("角色:"), roleRow);
    // the role row is a layout: its label cannot be the list's buddy
    m_role->setAccessibleName(QStringLiteral("角色"));
    form->addRow(QString(), m_disabled);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_boxes, 1);
    layout->addLayout(PageLook::ButtonRow({confirm, cancel}, Qt::AlignRight));
    resize(380, 560);

    // Filled before the signals are connected, so adding items does not call OnRoleChosen for each
    // change; FillRoles calls it once at its end.
    FillRoles();
    if (m_editing) {
        m_disabled->setChecked(m_op.locked > 0);
        // The super account keeps its role and stays enabled. OnRoleChosen returns early for it,
        // otherwise the role's value would replace the full set ticked here.
        if (IsSuper()) {
            m_role->setEnabled(false);
            addRole->setEnabled(false);
            m_boxes->SetAll(true);
            m_disabled->setEnabled(false);
        }
    } else {
        // A new account cannot start disabled: Add takes no such flag.
        m_disabled->setEnabled(false);
    }

    connect(m_role, &QComboBox::currentIndexChanged, this, &CDlgUserEdit::OnRoleChosen);
    connect(addRole, &QPushButton::clicked, this, &CDlgUserEdit::OnAddRole);
    connect(confirm, &QPushButton::clicked, this, &CDlgUserEdit::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool CDlgUserEdit::IsSuper() const { return m_editing && OperatorRules::IsSuper(m_op); }

void CDlgUserEdit::FillRoles()
{
    if (const DbStatus st = OperatorStore(App::Db()).ListRoles(m_roles); !st)
        Prompt::Error(st.reason, QStringLiteral("提示"));
    for (const RoleRecord& r : m_roles)
        m_role->addItem(r.name, r.id);
    // Qt selects the first item added to an empty combo box, so the choice is set afterwards: -1
    // for a new operator, and also when findData does not know the stored role id.
    m_role->setCurrentIndex(m_editing ? m_role->findData(m_op.roleId) : -1);
    OnRoleChosen();
}

void CDlgUserEdit::OnRoleChosen()
{
    if (IsSuper())
        return;
    const int i = m_role->currentIndex();
    // No choice gives index -1 and so the value 0.
    m_boxes->SetValue(i >= 0 && i < m_roles.size() ? m_roles[i].value : 0);
}

void CDlgUserEdit::OnAddRole()
{
    // the same right as "添加" on the role page
    const std::optional<RoleRecord> added = CDlgRoleEdit::AddNew(this);
    if (!added)
        return;
    // The record goes in before the item: if the combo box was empty, addItem selects the new
    // entry at once and OnRoleChosen looks it up in m_roles.
    m_roles.append(*added);
    m_role->addItem(added->name, added->id);
}

void CDlgUserEdit::OnConfirm()
{
    const int roleIndex = m_role->currentIndex();
    std::optional<RoleRecord> role;
    // Stays empty when no role is chosen; the rules receive that as it is and answer for it.
    if (roleIndex >= 0 && roleIndex < m_roles.size())
        role = m_roles[roleIndex];
    OperatorRules rules(App::Db(), App::Cfg().Text(Cfg::SecurityInitialPassword));
    const Outcome<OperatorRecord> out = m_editing ? rules.Edit(m_op, m_name->text(), role, m_disabled->isChecked())
                                                 : rules.Add(m_name->text(), role);
    if (!out.done) {
        // The dialog stays open with the entries as typed.
        Prompt::Show(out.notices);
        return;
    }
    m_op = out.record;
    accept();
}
