/*
 * Decides whether an operator account or a role may be added, changed or deleted, and carries the
 * change out. A request passes its checks first, then goes to OperatorStore, and only after the
 * store reports success is a row written to the audit log, so a refused or failed change leaves no
 * trace there. Refusals and failures travel back as a Notice, alone or inside an Outcome; an empty
 * Notice means go on. The super account and the super role are recognised by id. Nothing is cached
 * between calls: names, roles and password hashes are read from the database when a check needs
 * them.
 */
#include "OperatorRules.h"

#include "audit/AuditLog.h"
#include "common/Password.h"
#include "session/Permissions.h"

namespace {

using Fields = QList<std::pair<QString, QString>>;

const QString kOperatorTable = QStringLiteral("USERS");
const QString kRoleTable = QStringLiteral("ROLES");

// An operator as the log shows him: the labels of his dialog, never his password.
Fields OperatorFields(const OperatorRecord& op)
{
    // The stopped flag has to stay last: Add drops the last field of this list for a new account.
    return {{QStringLiteral("用户名"), op.name},
            {QStringLiteral("角色"), op.roleName},
            {QStringLiteral("停用"), op.locked > 0 ? QStringLiteral("是") : QStringLiteral("否")}};
}

Fields RoleFields(const RoleRecord& role)
{
    return {{QStringLiteral("角色名称"), role.name}, {QStringLiteral("权限"), QString::number(role.value)}};
}

// The names of the rights among `bits`, in the order of the rights table.
QString RightNames(const QList<PermissionRecord>& rights, quint32 bits)
{
    QStringList names;
    // A right with value 0 is skipped, as its bits would count as contained in any number. A right
    // of several bits is named only when all of them are set: with bits 6, a right of value 2 is
    // named, one of value 3 is not, since 6 & 3 gives 2.
    for (const PermissionRecord& p : rights)
        if (p.value != 0 && (bits & p.value) == p.value)
            names << p.description;
    return names.join(QStringLiteral("、"));
}

} // namespace

// Goes by the id, so the account stays protected after it is renamed.
bool OperatorRules::IsSuper(const OperatorRecord& op) { return op.id == Perm::SuperOperatorId; }

// Add passes 0 as `ownId`, Edit the account's own id, so that saving an account under its present
// name is no clash. A failed read also gives a notice, which stops the caller: a name that could
// not be looked up is not taken to be free.
Notice OperatorRules::NameTaken(const QString& name, int ownId)
{
    OperatorRecord existing;
    if (const DbStatus st = OperatorStore(m_db).ReadOperatorByName(name, existing); !st)
        return Notice::Note(st.reason);
    // one account per name: the login finds accounts by their name
    if (existing.id != 0 && existing.id != ownId)
        return Notice::Note(QStringLiteral("用户名:") + name + QStringLiteral("已存在"), QStringLiteral("用户名不能重复"));
    return {};
}

Outcome<OperatorRecord> OperatorRules::Add(const QString& name, const std::optional<RoleRecord>& role)
{
    using Out = Outcome<OperatorRecord>;
    if (name.isEmpty())
        return Out::NotDone(Notice::Note(QStringLiteral(" 用户名必须填写 ")));
    if (Notice taken = NameTaken(name, 0); !taken.Empty())
        return Out::NotDone(taken);
    if (!role)
        return Out::NotDone(Notice::Note(QStringLiteral("请选择角色")));
    // The id is still 0 here; AddOperator sets it, and the log row below needs it.
    OperatorRecord op;
    op.name = name;
    op.roleId = role->id;
    op.roleName = role->name;
    op.permission = role->value;
    if (!OperatorStore(m_db).AddOperator(op, m_initialPassword))
        return Out::NotDone(Notice::Note(QStringLiteral("添加用户失败")));
    Fields added = OperatorFields(op);
    added.removeLast();  // a new account is never stopped
    Audit::Record(QStringLiteral("添加操作员"), kOperatorTable, QString::number(op.id), Audit::Added(added));
    return Out::Done(op);
}

// For the super account only the name is taken over; the role and `disabled` are passed over
// without a message. For the others a missing role keeps the present one.
Outcome<OperatorRecord> OperatorRules::Edit(const OperatorRecord& original, const QString& name,
                                           const std::optional<RoleRecord>& role, bool disabled)
{
    using Out = Outcome<OperatorRecord>;
    if (name.isEmpty())
        return Out::NotDone(Notice::Note(QStringLiteral(" 用户名必须填写 ")));
    if (Notice taken = NameTaken(name, original.id); !taken.Empty())
        return Out::NotDone(taken);
    // Starting from a copy keeps the id and whatever the dialog does not edit.
    OperatorRecord op = original;
    op.name = name;
    if (!IsSuper(original)) {
        if (role) {
            op.roleId = role->id;
            op.roleName = role->name;
            op.permission = role->value;
        }
        op.locked = disabled ? 1 : 0;
    }
    if (const DbStatus st = OperatorStore(m_db).UpdateOperator(op); !st)
        return Out::NotDone(Notice::Note(st.reason));
    // Compares what the log shows, not the records: a save that changes none of those fields is
    // stored but gets no log row.
    if (const QList<AuditChange> changes = Audit::Diff(OperatorFields(original), OperatorFields(op)); !changes.isEmpty())
        Audit::Record(QStringLiteral("修改操作员"), kOperatorTable, QString::number(op.id), changes);
    return Out::Done(op);
}

// A null pointer means that nothing is selected; this has to be tested before the record is looked
// at.
Notice OperatorRules::CheckDelete(const OperatorRecord* op)
{
    if (!op)
        return Notice::Note(QStringLiteral("请先选中要删除的用户！"));
    if (IsSuper(*op))
        return Notice::Note(op->name + QStringLiteral(" 是超级用户，不能删除!"));
    return {};
}

// Asks CheckDelete again, so the super account is kept even if the caller did not ask. The log row
// is built from the record passed in, because the stored one is gone by then.
Notice OperatorRules::Delete(const OperatorRecord& op)
{
    if (Notice refused = CheckDelete(&op); !refused.Empty())
        return refused;
    if (const DbStatus st = OperatorStore(m_db).DeleteOperator(op.id); !st)
        return Notice::Failure(st.reason, QStringLiteral("用户删除失败"));
    Audit::Record(QStringLiteral("删除操作员"), kOperatorTable, QString::number(op.id), Audit::Removed(OperatorFields(op)));
    return {};
}

Outcome<OperatorRules::Focus> OperatorRules::ChangePassword(int operatorId, const QString& operatorName,
                                                            const QString& oldPassword, const QString& newPassword,
                                                            const QString& confirmation)
{
    using Out = Outcome<Focus>;
    // Two empty entries are equal, so the empty case needs its own test. Both tests come before
    // the database is read.
    if (newPassword.isEmpty() || newPassword != confirmation)
        return Out::NotDone(Notice::Note(QStringLiteral("新密码两次输入的不一致,或者密码为空，请重新输入！")), Focus::Confirm);
    OperatorStore store(m_db);
    // the stored row, not the copy taken at login: the check is against its hash
    OperatorRecord op;
    const DbStatus read = store.ReadOperatorByName(operatorName, op);
    if (!read)
        return Out::NotDone(Notice::Note(QStringLiteral("修改失败，原因：") + read.reason), Focus::None);
    // An unknown name leaves id 0 and a name that now belongs to someone else gives another id;
    // both end in the same message as a wrong old password. The id is compared first, so the
    // password is not tried against another account. Only Check::Wrong refuses; any other result
    // lets the change go on.
    if (op.id != operatorId || Password::Verify(op.passwordHash, oldPassword) == Password::Check::Wrong)
        return Out::NotDone(Notice::Note(QStringLiteral("修改密码必须先输入原始密码!\r\n原始密码输入错误，请重新输入！")), Focus::Old);
    // Writes back the row just read, so name, role and stopped flag stay as stored and only the
    // password changes.
    if (const DbStatus st = store.UpdateOperator(op, &newPassword); !st)
        return Out::NotDone(Notice::Note(QStringLiteral("修改失败，原因：") + st.reason), Focus::None);
    // The log says that the password changed, with neither the old nor the new value.
    Audit::Record(QStringLiteral("修改操作员"), kOperatorTable, QString::number(op.id),
                  {{QStringLiteral("密码"), QString(), QStringLiteral("已修改")}});
    return Out::Done(Focus::None, Notice::Note(QStringLiteral("修改成功")));
}

bool RoleRules::IsSuper(const RoleRecord& role) { return role.id == Perm::SuperRoleId; }

// Adding and editing share the checks and part only at the write. On success the returned role
// carries its id, for a new role the one AddRole has set.
Outcome<RoleRecord> RoleRules::Save(const RoleRecord* editing, const QString& typedName, quint32 value)
{
    using Out = Outcome<RoleRecord>;
    // Trimmed before the checks: a name of blanks counts as empty, and " A " clashes with an
    // existing "A".
    const QString name = typedName.trimmed();
    if (name.isEmpty())
        return Out::NotDone(Notice::Note(QStringLiteral("请重新填写角色名称"), QStringLiteral("角色名称不能为空")));
    if (editing && IsSuper(*editing))
        return Out::NotDone(CheckEdit(*editing));

    OperatorStore store(m_db);
    QList<RoleRecord> roles;
    if (const DbStatus st = store.ListRoles(roles); !st)
        return Out::NotDone(Notice::Note(QStringLiteral("获取现有角色失败：") + st.reason));
    for (const RoleRecord& other : roles) {
        // The edited role is in the list too; without this skip, saving it would clash with its
        // own name and value.
        if (editing && other.id == editing->id)
            continue;
        if (other.name == name)
            return Out::NotDone(Notice::Note(QStringLiteral("“") + name + QStringLiteral("” 这个角色已经存在"), QStringLiteral("角色名不能重复")));
        // Only equal values clash: beside a role with 5, another 5 is refused, while 7, which
        // contains the same bits, is allowed.
        if (other.value == value)
            return Out::NotDone(Notice::Note(QStringLiteral("已经有“") + other.name +
                             QStringLiteral("” 这个角色和你要添加或修改的角色的权限完全一样"),
                         QStringLiteral("不允许两个角色的权限完全一样")));
    }

    RoleRecord changed{editing ? editing->id : 0, name, value};
    if (editing) {
        if (const DbStatus st = store.UpdateRole(changed); !st)
            return Out::NotDone(Notice::Note(st.reason));
        RecordEdit(*editing, changed);
        return Out::Done(changed);
    }
    RoleRecord existing;
    const DbStatus st = store.AddRole(changed, existing);
    // The store looks for the same value itself when it adds. This case comes before the general
    // failure, so that the message can name the role that already has the rights.
    if (st.code == DbStatus::kExists)
        return Out::NotDone(Notice::Note(QStringLiteral("已经有角色：“") + existing.name + QStringLiteral("”和你要添加的角色的权限一样"),
                     QStringLiteral("不能添加两个权限完全一样的角色")));
    if (!st)
        return Out::NotDone(Notice::Note(st.reason));
    Audit::Record(QStringLiteral("添加角色"), kRoleTable, QString::number(changed.id), Audit::Added(RoleFields(changed)));
    return Out::Done(changed);
}

// Three cases: nothing changed gives no row, a new name alone gives "修改角色", and a new value gives
// "修改权限", with a new name in the same row.
void RoleRules::RecordEdit(const RoleRecord& before, const RoleRecord& after)
{
    QList<AuditChange> changes = Audit::Diff(RoleFields(before), RoleFields(after));
    if (changes.isEmpty())
        return;
    if (before.value == after.value) {
        Audit::Record(QStringLiteral("修改角色"), kRoleTable, QString::number(after.id), changes);
        return;
    }
    // the bit value alone says little: the rights given and taken by name
    QList<PermissionRecord> rights;
    // If the rights cannot be read, the row is still written, with the plain numbers only.
    if (OperatorStore(m_db).ListPermissions(rights)) {
        // The bits set in one value and not in the other. From 3 to 6, 6 & ~3 gives 4 as added and
        // 3 & ~6 gives 1 as removed; bit 2 is in both and is not mentioned.
        if (const QString given = RightNames(rights, after.value & ~before.value); !given.isEmpty())
            changes.append({QStringLiteral("增加的权限"), QString(), given});
        if (const QString taken = RightNames(rights, before.value & ~after.value); !taken.isEmpty())
            changes.append({QStringLiteral("去掉的权限"), taken, QString()});
    }
    Audit::Record(QStringLiteral("修改权限"), kRoleTable, QString::number(after.id), changes);
}

Notice RoleRules::CheckEdit(const RoleRecord& role)
{
    if (IsSuper(role))
        return Notice::Note(QStringLiteral("该角色不允许修改"));
    return {};
}

// Not static like the check for operators, since it has to ask the database whether an operator
// still holds the role. If that cannot be read, the role stays.
Notice RoleRules::CheckDelete(const RoleRecord* role)
{
    if (!role)
        return Notice::Note(QStringLiteral("请选择你要删除的角色"), QStringLiteral("没选中你要删除的角色 "));
    if (IsSuper(*role))
        return Notice::Note(QStringLiteral("不能删除该角色"));
    bool inUse = false;
    if (const DbStatus st = OperatorStore(m_db).RoleInUse(role->id, inUse); !st)
        return Notice::Note(QStringLiteral("获取角色信息失败：") + st.reason);
    if (inUse)
        return Notice::Note(QStringLiteral("再用角色不能删除,请先删除该角色的所有用户"), QStringLiteral("删除角色信息失败"));
    return {};
}

// The check runs again right before the deletion, which catches a role given to an operator after
// the user was asked.
Notice RoleRules::Delete(const RoleRecord& role)
{
    if (Notice refused = CheckDelete(&role); !refused.Empty())
        return refused;
    if (const DbStatus st = OperatorStore(m_db).DeleteRole(role.id); !st)
        return Notice::Note(st.reason);
    Audit::Record(QStringLiteral("删除角色"), kRoleTable, QString::number(role.id), Audit::Removed(RoleFields(role)));
    return {};
}
