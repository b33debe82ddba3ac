/*
 * Lists the stored coupons in a grid and lets the operator add one or generate a batch. The rows
 * hold plain pointers into m_records, so AppendRow fills both together, and the grid is emptied
 * before the records are freed. Add appends just the coupon it stored, while Generate reads the
 * whole list again.
 */
#include "CDlgCouponsManage.h"
#include "CDlgCouponAdd.h"
#include "CDlgCouponCreate.h"
#include "CouponRules.h"
#include "ListPageSupport.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QPushButton>

using Rules = CouponRules;

CDlgCouponsManage::CDlgCouponsManage(QWidget* parent) : CModulePage(parent)
{
    setObjectName(QStringLiteral("CDlgCouponsManage"));
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* generate = PageLook::Button(QStringLiteral("生成"), "btnGenerate", this);
    auto* refresh = PageLook::Button(QStringLiteral("刷新"), "btnRefresh", this);

    m_grid = ListPage::NewGrid(this, "coupons", QStringLiteral("代金券"), true, Rules::Columns());

    PageLook::ButtonsOver(this, {add, generate, refresh}, m_grid);

    connect(add, &QPushButton::clicked, this, &CDlgCouponsManage::Add);
    connect(generate, &QPushButton::clicked, this, &CDlgCouponsManage::Generate);
    connect(refresh, &QPushButton::clicked, this, &CDlgCouponsManage::Load);

    Load();
}

CDlgCouponsManage::~CDlgCouponsManage()
{
    m_grid->RemoveAll();  // rows first, then the records they point at
}

void CDlgCouponsManage::AppendRow(const CouponInfo& coupon)
{
    // Each record is a heap object of its own, so the address given to the grid stays valid when
    // the vector grows and moves its elements.
    m_records.push_back(std::make_unique<CouponInfo>(coupon));
    m_grid->AddRow(Rules::GridRow(coupon), m_records.back().get());
}

void CDlgCouponsManage::Load()
{
    // The rows go first, or they would point at freed records after the clear.
    m_grid->RemoveAll();
    m_records.clear();
    QList<CouponInfo> coupons;
    if (const DbStatus st = CouponStore(App::Db()).LoadCoupons(coupons); !st)  // the list stays empty
        Prompt::Error(st.reason, QStringLiteral("提示"));
    for (const CouponInfo& coupon : std::as_const(coupons))
        AppendRow(coupon);
    m_grid->AdjustLayout();
}

void CDlgCouponsManage::Add()
{
    CDlgCouponAdd dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog has only checked the form, so storing can still fail; the grid is then left as it
    // was. On success the row shows the record that came back, not the form.
    const Outcome<CouponInfo> out = Rules(App::Db()).Add(Rules::FromForm(dialog.Form()));
    if (!out.done) {
        Prompt::Show(out.notices);
        return;
    }
    AppendRow(out.record);
    m_grid->AdjustLayout();
}

void CDlgCouponsManage::Generate()
{
    CDlgCouponCreate dialog(this);
    dialog.exec();
    Load();  // whatever it stored, even when it was closed without generating
}
