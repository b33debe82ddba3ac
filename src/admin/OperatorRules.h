#pragma once
#include "OperatorStore.h"

#include "common/Outcome.h"

#include <optional>

class CDBLocal;

// The decisions of operator administration: names, roles and the super
// account. Each returns what the operator is told (empty: nothing, go on).
class OperatorRules {
public:
    OperatorRules(CDBLocal& db, QString initialPassword)
        : m_db(db), m_initialPassword(std::move(initialPassword))
    {
    }

    static bool IsSuper(const OperatorRecord& op);

    // A new operator with the initial password; he needs a free name and a role.
    Outcome<OperatorRecord> Add(const QString& name, const std::optional<RoleRecord>& role);
    // The super account keeps its role and can never be stopped.
    Outcome<OperatorRecord> Edit(const OperatorRecord& original, const QString& name, const std::optional<RoleRecord>& role,
                 bool disabled);

    // Before the question "是否要删除用户：": why the operator cannot go (or nothing).
    static Notice CheckDelete(const OperatorRecord* op);
    Notice Delete(const OperatorRecord& op);  // empty on success

    // The logged-in operator changes his own password: the new one twice,
    // the old one checked against the stored hash.
    // The record is where the operator corrects; with None the dialog closes.
    enum class Focus { None, Confirm, Old };
    Outcome<Focus> ChangePassword(int operatorId, const QString& operatorName, const QString& oldPassword,
                                   const QString& newPassword, const QString& confirmation);

private:
    Notice NameTaken(const QString& name, int ownId);

    CDBLocal& m_db;
    QString m_initialPassword;
};

// The decisions of role administration.
class RoleRules {
public:
    explicit RoleRules(CDBLocal& db) : m_db(db) {}

    static bool IsSuper(const RoleRecord& role);

    // `editing` null adds a role. Names are trimmed; no two roles share a
    // name or a permission value.
    Outcome<RoleRecord> Save(const RoleRecord* editing, const QString& name, quint32 value);

    static Notice CheckEdit(const RoleRecord& role);
    // Before the question "是否要删除 %s": why the role cannot go (or nothing).
    Notice CheckDelete(const RoleRecord* role);
    Notice Delete(const RoleRecord& role);  // empty on success

private:
    // One log row for a saved role: a change of its rights is "修改权限".
    void RecordEdit(const RoleRecord& before, const RoleRecord& after);

    CDBLocal& m_db;
};
