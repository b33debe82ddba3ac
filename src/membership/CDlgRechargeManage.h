#pragma once
#include "MemberRecords.h"

#include "shell/CModulePage.h"

class CFilterBarGridCtrl;

// The top-up page: "充值", "刷新" over the members not cancelled, with their
// balances; a row follows its member as he changes.
class CDlgRechargeManage : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgRechargeManage(QWidget* parent = nullptr);
    ~CDlgRechargeManage() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    const ListedMember* CurrentMember() const;
    void Load();    // "刷新"
    void TopUp();   // "充值"

private:
    void ShowAll();
    void OnMemberShown(const ListedMember* listed, bool added);

    CFilterBarGridCtrl* m_grid = nullptr;
};
