#pragma once
#include "db/DbStatus.h"

#include <QList>
#include <QString>

class CDBLocal;

// An operator with his role. `passwordHash` is what USERS.PWD holds: a hash,
// or the password itself in files from before hashing.
struct OperatorRecord {
    int id = 0;
    char locked = 0;
    QString name;
    QString passwordHash;
    int roleId = 0;
    QString roleName;
    quint32 permission = 0;
};

struct RoleRecord {
    int id = 0;
    QString name;
    quint32 value = 0;
};

struct PermissionRecord {
    quint32 value = 0;
    QString description;
};

// One USRLOG row with its operator, newest login first.
struct LoginRecord {
    int uid = 0;
    int remember = 0;
    QString loginTime;
    QString name;
    int roleId = 0;
    int locked = 0;
};

// Operators, roles, permissions and the login records. Every operation
// returns a status: success, a failure with its reason, or (AddRole) "exists".
class OperatorStore {
public:
    explicit OperatorStore(CDBLocal& db) : m_db(db) {}

    DbStatus ListLoginRecords(QList<LoginRecord>& out);
    // id 0 in `out` when nobody has that name
    DbStatus ReadOperatorByName(const QString& name, OperatorRecord& out);
    DbStatus SaveLoginRecord(int uid, bool remember, const QString& loginTime);

    DbStatus ListRoles(QList<RoleRecord>& out);
    DbStatus ListPermissions(QList<PermissionRecord>& out);
    DbStatus ListOperators(QList<OperatorRecord>& out);  // without passwords
    // Stores the hash of `password`; sets op.id.
    DbStatus AddOperator(OperatorRecord& op, const QString& password);
    // Without a new password the stored one is kept.
    DbStatus UpdateOperator(const OperatorRecord& op, const QString* newPassword = nullptr);
    DbStatus DeleteOperator(int id);

    // kExists with `existing` filled when a role with the same value exists; else sets role.id.
    DbStatus AddRole(RoleRecord& role, RoleRecord& existing);
    DbStatus UpdateRole(const RoleRecord& role);
    DbStatus DeleteRole(int id);
    DbStatus RoleInUse(int id, bool& inUse);

private:
    CDBLocal& m_db;
};
