/*
 * Declares a dialog that keeps, for each of its two pages, a list widget, the records shown in it
 * and a set of permission boxes. The widget pointers stay null until the constructor has built the
 * pages.
 */
#pragma once
#include "OperatorStore.h"

#include <QDialog>

class QListWidget;
class QTabWidget;
class PermissionBoxes;

// "用户&角色管理": operators on one page, roles on the other.
class CDlgUserRoleManage : public QDialog {
    Q_OBJECT
public:
    explicit CDlgUserRoleManage(QWidget* parent = nullptr);

    void AddUser();
    void EditUser();
    void DeleteUser();
    void AddRole();
    void EditRole();
    void DeleteRole();

private:
    struct PageActions {
        // The braced lists in the constructor fill these by position, so changing the order here
        // means changing it there.
        void (CDlgUserRoleManage::*add)();
        void (CDlgUserRoleManage::*edit)();
        void (CDlgUserRoleManage::*remove)();
        void (CDlgUserRoleManage::*show)();
        void (CDlgUserRoleManage::*open)();
    };
    // A list on the left, its permission bits on the right, add/edit/delete below.
    QWidget* BuildPage(const QString& kind, const QList<PermissionRecord>& permissions, QListWidget*& list,
                       PermissionBoxes*& bits, const PageActions& actions);
    void LoadUsers(int selectId = 0);
    void LoadRoles();
    void ShowUserBits();
    void ShowRoleBits();
    // Null when nothing is chosen; otherwise a pointer into the record list, good only until that
    // list is changed or reloaded.
    const OperatorRecord* SelectedUser() const;
    const RoleRecord* SelectedRole() const;
    // Tests no permission itself; EditRole does so before calling it.
    void OpenRoleEditor();

    QTabWidget* m_tabs = nullptr;
    QListWidget* m_users = nullptr;
    QListWidget* m_roleList = nullptr;
    PermissionBoxes* m_userBits = nullptr;
    PermissionBoxes* m_roleBits = nullptr;
    QList<OperatorRecord> m_operators;
    QList<RoleRecord> m_roles;
};
