#pragma once
#include "MemberRecords.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CFilterBarGridCtrl;
class QMenu;
class QPushButton;

// The member list page: "添加", "修改", "刷新", "操作", "清空" over the list
// of members not cancelled, with a summary row of counts at the end.
class CDlgMemManage : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgMemManage(QWidget* parent = nullptr);
    ~CDlgMemManage() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    QMenu* OperationsMenu() const { return m_menu; }

    // The member of the current row; null with no row or on the summary row.
    const ListedMember* CurrentMember() const;

    // "刷新"
    void Load();
    void Import();  // "导入", then the list read again
    void Add();
    void Modify();
    // Shows the operations menu below its button; refused without a member.
    void Operate();
    void Delete();
    void Clear();
    // "挂失", "停用", "启用", "补卡"
    void ReportLost();
    void Stop();
    void Enable();
    void ReplaceCard();
    void CancelMember();  // "注销"
    void Renew();         // "续期"

private:
    // A command of the operations menu, in menu order; `group` changes where
    // a separator goes. Commands without a handler are not offered yet.
    struct Operation {
        const char* text;
        int group;
        void (CDlgMemManage::*run)();
    };
    static const Operation kOperations[];

    void BuildOperationsMenu();
    void EditMember(const MemberInfo* member);
    void ShowAll();
    void ShowSummaryRow(int row);  // the last row: its colours and counts
    void OnMemberShown(const ListedMember* listed, bool added);
    void ShowRow(int row, const ListedMember& listed);
    void UpdateSummary();
    void RunStatusCommand(int command);

    CFilterBarGridCtrl* m_grid = nullptr;
    QPushButton* m_operate = nullptr;
    QMenu* m_menu = nullptr;
};
