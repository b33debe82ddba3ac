#pragma once
#include "accounts/DepositStore.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CFilterBarGridCtrl;
class QPushButton;

// The deposit page: "刷新", "补登", "修正" over the deposits held. It reads
// them again whenever a member changes (a registration or a cancellation
// elsewhere changes what is held).
class CDlgYaJinManage : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgYaJinManage(QWidget* parent = nullptr);
    ~CDlgYaJinManage() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Load();
    void RecordLater();  // "补登"
    void Correct();      // "修正"

private:
    void AppendRow(const YaJinInfo& deposit);
    void ShowRow(int row, const YaJinInfo& deposit);
    const YaJinInfo* CurrentDeposit() const;
    void LoadSoon();

    CFilterBarGridCtrl* m_grid = nullptr;
    bool m_loadQueued = false;
    // the records behind the rows; the grid only points at them
    std::vector<std::unique_ptr<YaJinInfo>> m_records;
};
