#pragma once
#include "OperatorStore.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QCheckBox;
class PermissionBoxes;

// Adds a role, or edits one (with `role` given). On OK the role is stored
// and Role() holds its id, name and value.
class CDlgRoleEdit : public QDialog {
    Q_OBJECT
public:
    explicit CDlgRoleEdit(const RoleRecord* role = nullptr, QWidget* parent = nullptr);
    const RoleRecord& Role() const { return m_role; }
    // "添加" of a role wherever it is offered: tests its right, runs the
    // editor and gives the stored role (none when refused or cancelled).
    static std::optional<RoleRecord> AddNew(QWidget* parent);

private:
    void OnConfirm();

    bool m_editing;
    RoleRecord m_role;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_all = nullptr;
    PermissionBoxes* m_boxes = nullptr;
};
