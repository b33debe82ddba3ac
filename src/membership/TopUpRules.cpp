#include "TopUpRules.h"
#include "MemberEvents.h"

#include "accounts/AccountStore.h"
#include "audit/AuditLog.h"
#include "db/DBLocal.h"

// GridRow returns its cells in this same order, so a column added, moved or removed here needs the
// same change there.
QList<MemberColumn> TopUpRules::Columns()
{
    return {{QStringLiteral("会员卡号"), 70}, {QStringLiteral("会员姓名"), 100}, {QStringLiteral("证件号码"), 70},
            {QStringLiteral("联系电话"), 100}, {QStringLiteral("当前状态"), 70}, {QStringLiteral("账户余额"), 80},
            {QStringLiteral("注册日期"), 80}, {QStringLiteral("到期日期"), 80}, {QStringLiteral("备注"), 100}};
}

namespace {

QString StatusWord(int status)
{
    switch (status) {
    case MemberStatus::kNormal: return QStringLiteral("正常");
    case MemberStatus::kLost: return QStringLiteral("挂失");
    case MemberStatus::kStopped: return QStringLiteral("停用");
    case MemberStatus::kExpired: return QStringLiteral("超期");
    case MemberStatus::kCancelled: return QStringLiteral("注销");
    default: return QStringLiteral("错误");
    }
}

} // namespace

QStringList TopUpRules::GridRow(const MemberInfo& m)
{
    return {m.ShownCardNo(), m.name,   m.idCard,    m.phone,  StatusWord(m.status),
            m.balance.Text(), m.regDate, m.expiry, m.remark};
}

// Normal, cancelled and unknown statuses share the default colour; only the status word tells them
// apart.
ListColour TopUpRules::StatusColour(int status)
{
    switch (status) {
    case MemberStatus::kLost: return {0, 0, 255};
    case MemberStatus::kStopped: return {50, 50, 50};
    case MemberStatus::kExpired: return {255, 0, 0};
    default: return {0, 0, 0};
    }
}

Notice TopUpRules::AfterLoad(const DbStatus& status)
{
    if (status)
        return {};
    return Notice::Failure(status.reason, QStringLiteral("获取会员信息失败"));
}

Notice TopUpRules::CheckSelected(bool anySelected)
{
    if (anySelected)
        return {};
    return Notice::Note(QStringLiteral("先从列表中选中要充值的会员"));
}

Outcome<Money> TopUpRules::TopUp(const MemberInfo& member, Money paid, Money bonus, int operId)
{
    using Out = Outcome<Money>;
    const QString caption = QStringLiteral("提示");
    const Money total = paid + bonus;
    if (total < Money())
        return Out::NotDone(Notice::Refusal(QStringLiteral("充值不能为负数"), caption));
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return Out::NotDone(Notice::Failure(m_db.StatusOf(tx.Status()).reason, QStringLiteral("粗错了")));
    Money balance;
    if (const DbStatus st = AccountStore(m_db).TopUp(member.id, paid, bonus, operId, balance); !st)
        return Out::NotDone(Notice::Failure(st.reason, QStringLiteral("粗错了")));
    // a negative payment is a correction, but it may not leave a debt
    if (balance < Money())
        return Out::NotDone(Notice::Refusal(QStringLiteral("充值后余额不能为负数"), caption));
    const int memberId = member.id;
    m_db.AfterCommit([memberId] { emit MemberEvents::Instance().MemberChanged(memberId); });
    // the change is relative to the stored balance: before is after less the total
    QList<AuditChange> changes{{QStringLiteral("余额"), (balance - total).Text(), balance.Text()},
                               {QStringLiteral("充值金额"), QString(), paid.Text()}};
    if (!bonus.IsZero())
        changes.append({QStringLiteral("赠送金额"), QString(), bonus.Text()});
    m_db.AfterCommit([memberId, changes] {
        Audit::Record(QStringLiteral("充值"), QStringLiteral("member"), QString::number(memberId), changes);
    });
    if (const int rc = tx.Commit(); rc != 0)
        return Out::NotDone(Notice::Failure(m_db.StatusOf(rc).reason, QStringLiteral("粗错了")));
    return Out::Done(balance, Notice::Note(QStringLiteral("%1 成功充值%2 \r\n 当前账户余额为%3")
                                               .arg(member.name, total.Text(), balance.Text()),
                                           QStringLiteral("充值成功")));
}
