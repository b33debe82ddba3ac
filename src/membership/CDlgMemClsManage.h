#pragma once
#include "MemTypeStore.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CFilterBarGridCtrl;

// The membership-type page: "添加", "修改", "删除", "刷新", "清空" over the
// list of types.
class CDlgMemClsManage : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgMemClsManage(QWidget* parent = nullptr);
    ~CDlgMemClsManage() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Add();
    void Modify();
    void Delete();
    void Load();
    void Import();  // "导入", then the list read again
    void Clear();

private:
    // The editor on one row's record (no permission test); the row is
    // rewritten when it closes with OK.
    void EditRow(int row);
    int SelectedRow() const;

    CFilterBarGridCtrl* m_grid = nullptr;
    // the records behind the rows; the grid only points at them
    std::vector<std::unique_ptr<MemTypeInfo>> m_records;
};
