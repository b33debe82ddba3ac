#pragma once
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
// returns 0 or a failure code; the reason is the database's last error text.
class OperatorStore {
public:
    explicit OperatorStore(CDBLocal& db) : m_db(db) {}

    int ListLoginRecords(QList<LoginRecord>& out);
    // id 0 in `out` when nobody has that name
    int ReadOperatorByName(const QString& name, OperatorRecord& out);
    int SaveLoginRecord(int uid, bool remember, const QString& loginTime);

    int ListRoles(QList<RoleRecord>& out);
    int ListPermissions(QList<PermissionRecord>& out);
    int ListOperators(QList<OperatorRecord>& out);  // without passwords
    // Stores the hash of `password`; sets op.id.
    int AddOperator(OperatorRecord& op, const QString& password);
    // Without a new password the stored one is kept.
    int UpdateOperator(const OperatorRecord& op, const QString* newPassword = nullptr);
    int DeleteOperator(int id);

    // -1 with `existing` filled when a role with the same value exists; else sets role.id.
    int AddRole(RoleRecord& role, RoleRecord& existing);
    int UpdateRole(const RoleRecord& role);
    int DeleteRole(int id);
    int RoleInUse(int id, bool& inUse);

private:
    CDBLocal& m_db;
};
