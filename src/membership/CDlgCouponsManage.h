#pragma once
#include "CouponStore.h"

#include "shell/CModulePage.h"

#include <memory>
#include <vector>

class CFilterBarGridCtrl;

// The coupon page: "添加", "生成", "刷新" over the list of every coupon.
class CDlgCouponsManage : public CModulePage {
    Q_OBJECT
public:
    explicit CDlgCouponsManage(QWidget* parent = nullptr);
    ~CDlgCouponsManage() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Add();
    void Generate();
    void Load();

private:
    void AppendRow(const CouponInfo& coupon);

    CFilterBarGridCtrl* m_grid = nullptr;
    // the records behind the rows; the grid only points at them
    std::vector<std::unique_ptr<CouponInfo>> m_records;
};
