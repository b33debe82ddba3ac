#pragma once
#include "OperatorStore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class PermissionBoxes;

// Adds an operator (with the initial password), or edits one (`op` given):
// name, role and the "停用" flag. On OK the operator is stored.
class CDlgUserEdit : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUserEdit(const OperatorRecord* op = nullptr, QWidget* parent = nullptr);
    const OperatorRecord& Operator() const { return m_op; }

private:
    void FillRoles();
    void OnRoleChosen();
    void OnAddRole();
    void OnConfirm();
    bool IsSuper() const;

    bool m_editing;
    OperatorRecord m_op;
    QList<RoleRecord> m_roles;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_role = nullptr;
    QCheckBox* m_disabled = nullptr;
    PermissionBoxes* m_boxes = nullptr;
};
