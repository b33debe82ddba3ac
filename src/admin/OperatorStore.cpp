/*
 * Reads and writes the operator, role, permission and login tables with SQL through a shared
 * CDBLocal, and turns rows into records. A query without a result becomes a failure status, and
 * the list methods append to the caller's list without clearing it. Rows are counted from 1 and
 * columns from 0, so column numbers must follow the select list or, where it says *, the order of
 * the table's columns. Statements that belong together run under a DbTransaction or DbOpenScope.
 * Whether a change is allowed is decided in OperatorRules and RoleRules, not here.
 */
#include "OperatorStore.h"

#include "common/Password.h"
#include "db/DBLocal.h"

namespace {
// Widens without a sign: 0x80000000 is bound as 2147483648, not as a negative number. Reading goes
// through Int64 and back to quint32, so the top bit survives both ways.
qint64 Bits(quint32 value) { return static_cast<qint64>(value); }
const char* const kHashFailed = "密码加密失败";
}

DbStatus OperatorStore::ListLoginRecords(QList<LoginRecord>& out)
{
    // The left join keeps a login row whose operator has been deleted.
    const auto r = m_db.Query(QStringLiteral(
        "  select usrlog.* ,users.* from usrlog left join users on usrlog.[UID]=users.[USR_ID] ORDER BY USRLOG.LOGINTIME DESC;"));
    if (!r)
        return m_db.StatusOf(-1);
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        LoginRecord rec;
        // The login row fills columns 0 to 3, so column n of users is found at 4 + n: name (1) at
        // 5, role_id (3) at 7, locked (4) at 8.
        rec.uid = row->Int(1);
        rec.remember = row->Int(2);
        rec.loginTime = row->Text(3);
        rec.name = row->Text(5);
        rec.roleId = row->Int(7);
        rec.locked = row->Int(8);
        out.append(rec);
    }
    return DbStatus::Success();
}

DbStatus OperatorStore::ReadOperatorByName(const QString& name, OperatorRecord& out)
{
    const auto r = m_db.Query(QStringLiteral(
        "select users.*,roles.* from users left join roles on users.role_id=roles.role_id  where users.name=?;"), {name});
    // Cleared before the result is looked at, so a failed query and an unknown name both leave id
    // 0; the returned status tells them apart.
    out = OperatorRecord();
    if (!r)
        return m_db.StatusOf(-1);
    if (r->Rows() == 0)
        return DbStatus::Success();
    const auto row = r->Row(1);
    out.id = row->Int(0);
    out.name = row->Text(1);
    out.passwordHash = row->Text(2);
    out.roleId = row->Int(3);
    out.locked = static_cast<char>(row->Int(4));
    // users fills columns 0 to 4 and roles begins at 5 with its id, so the role's name is at 6 and
    // its value at 7. A new column in users would shift both.
    out.roleName = row->Text(6);
    out.permission = static_cast<quint32>(row->Int64(7));
    return DbStatus::Success();
}

// Keeps one row per operator: the first login inserts it, later ones overwrite its remember flag
// and time. The lookup and the write share a transaction, so the choice between insert and update
// still holds when the write runs.
DbStatus OperatorStore::SaveLoginRecord(int uid, bool remember, const QString& loginTime)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    const auto r = m_db.Query(QStringLiteral("SELECT * FROM USRLOG where UID=?"), {uid});
    if (!r)
        return m_db.StatusOf(-1);
    const int rc = r->Rows() == 0
        ? m_db.Execute(QStringLiteral("INSERT INTO [USRLOG]([UID],[REMBER],[LOGINTIME]) VALUES(?,?,?);"),
                       {uid, remember ? 1 : 0, loginTime})
        : m_db.Execute(QStringLiteral("UPDATE USRLOG SET REMBER=?,LOGINTIME=? WHERE UID=?"),
                       {remember ? 1 : 0, loginTime, uid});
    if (rc != 0)
        return m_db.StatusOf(rc);
    return m_db.StatusOf(tx.Commit());
}

DbStatus OperatorStore::ListRoles(QList<RoleRecord>& out)
{
    const auto r = m_db.Query(QStringLiteral("SELECT ROLE_ID,UROLE,P_VALUE FROM ROLES "));
    if (!r)
        return m_db.StatusOf(-1);
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        out.append({row->Int(0), row->Text(1), static_cast<quint32>(row->Int64(2))});
    }
    return DbStatus::Success();
}

DbStatus OperatorStore::ListPermissions(QList<PermissionRecord>& out)
{
    const auto r = m_db.Query(QStringLiteral("SELECT DESCRIB,POW_VALUE FROM pow;"));
    if (!r)
        return m_db.StatusOf(-1);
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        out.append({static_cast<quint32>(row->Int64(1)), row->Text(0)});
    }
    return DbStatus::Success();
}

// passwordHash stays empty in these records. They can still go to UpdateOperator without a new
// password, since that leaves PWD alone.
DbStatus OperatorStore::ListOperators(QList<OperatorRecord>& out)
{
    const auto r = m_db.Query(QStringLiteral(
        "select users.USR_ID,users.name,users.locked,users.role_id,roles.urole ,roles.P_VALUE as pow from users "
        "left join roles on roles.ROLE_ID=users.role_id;"));
    if (!r)
        return m_db.StatusOf(-1);
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        OperatorRecord op;
        op.id = row->Int(0);
        op.name = row->Text(1);
        op.locked = static_cast<char>(row->Int(2));
        op.roleId = row->Int(3);
        op.roleName = row->Text(4);
        op.permission = static_cast<quint32>(row->Int64(5));
        out.append(op);
    }
    return DbStatus::Success();
}

DbStatus OperatorStore::AddOperator(OperatorRecord& op, const QString& password)
{
    const QString hash = Password::Hash(password);
    // An empty hash means hashing failed; stopping here keeps an account without a usable password
    // out of the table.
    if (hash.isEmpty())
        return DbStatus::Failure(QString::fromUtf8(kHashFailed));
    DbOpenScope scope(m_db);  // the new id is read from this same connection
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    const int rc = m_db.Execute(QStringLiteral("INSERT INTO users(NAME,PWD,role_id,LOCKED) VALUES(?,?,?,'0');"),
                                {op.name, hash, op.roleId});
    // `op` changes only when the row is in, so after a failure the caller's record is as it was.
    if (rc == 0) {
        op.id = static_cast<int>(m_db.LastInsertId());
        op.passwordHash = hash;
        op.locked = 0;
    }
    return m_db.StatusOf(rc);
}

// Writes name, role id and lock, and the hash when a new password is given. op.passwordHash is not
// written in either case, and being const, `op` does not receive the new hash. The role's name and
// value belong to the role's own row and are not saved from here.
DbStatus OperatorStore::UpdateOperator(const OperatorRecord& op, const QString* newPassword)
{
    if (!newPassword)
        return m_db.StatusOf(m_db.Execute(QStringLiteral("UPDATE users SET NAME=?, role_id=?,locked=? WHERE USR_ID=?"),
                                          {op.name, op.roleId, static_cast<int>(op.locked), op.id}));
    const QString hash = Password::Hash(*newPassword);
    if (hash.isEmpty())
        return DbStatus::Failure(QString::fromUtf8(kHashFailed));
    return m_db.StatusOf(m_db.Execute(QStringLiteral("UPDATE users SET NAME=?,pwd=?, role_id=?,locked=? WHERE USR_ID=?"),
                                      {op.name, hash, op.roleId, static_cast<int>(op.locked), op.id}));
}

DbStatus OperatorStore::DeleteOperator(int id)
{
    return m_db.StatusOf(m_db.Execute(QStringLiteral("DELETE FROM users  WHERE USR_ID=?"), {id}));
}

// Looks for a role with the same value, then inserts. Just the value is compared here; equal names
// are refused by RoleRules::Save.
DbStatus OperatorStore::AddRole(RoleRecord& role, RoleRecord& existing)
{
    DbTransaction tx(m_db);  // the check and the insert see the same table
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    const auto r = m_db.Query(QStringLiteral("SELECT ROLE_ID,UROLE FROM ROLES WHERE P_VALUE=?"), {Bits(role.value)});
    if (!r)
        return m_db.StatusOf(-1);
    if (r->Rows() > 0) {
        existing = {r->Row(1)->Int(0), r->Row(1)->Text(1), role.value};
        // nothing was written: end cleanly, so an outer transaction goes on
        if (const int rc = tx.Commit(); rc != 0)
            return m_db.StatusOf(rc);
        return DbStatus::Exists();
    }
    const int rc = m_db.Execute(QStringLiteral("INSERT INTO [ROLES]([UROLE],[P_VALUE]) VALUES(?,?);"),
                                {role.name, Bits(role.value)});
    if (rc != 0)
        return m_db.StatusOf(rc);
    const int id = static_cast<int>(m_db.LastInsertId());
    const DbStatus committed = m_db.StatusOf(tx.Commit());
    // The id is handed out after the commit has succeeded, so a role that was not kept does not
    // carry one.
    if (committed)
        role.id = id;
    return committed;
}

DbStatus OperatorStore::UpdateRole(const RoleRecord& role)
{
    return m_db.StatusOf(m_db.Execute(QStringLiteral("UPDATE ROLES SET UROLE=?,P_VALUE=? WHERE ROLE_ID=?"),
                                      {role.name, Bits(role.value), role.id}));
}

// Does not ask whether operators still hold the role; RoleRules::Delete does that first through
// RoleInUse.
DbStatus OperatorStore::DeleteRole(int id)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    const int rc = m_db.Execute(QStringLiteral("DELETE FROM ROLES WHERE ROLE_ID=?"), {id});
    if (rc != 0)
        return m_db.StatusOf(rc);
    return m_db.StatusOf(tx.Commit());
}

DbStatus OperatorStore::RoleInUse(int id, bool& inUse)
{
    const auto r = m_db.Query(QStringLiteral("select * from users where users.ROLE_ID=?;"), {id});
    if (!r)
        return m_db.StatusOf(-1);
    // Set on success alone, so the caller must look at the status before trusting it.
    inUse = r->Rows() > 0;
    return DbStatus::Success();
}
