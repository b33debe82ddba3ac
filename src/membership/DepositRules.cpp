/*
 * Shows stored deposits as coloured list rows and carries out the two deposit writes, one for a
 * late entry and one for a correction. Both writes follow the same path: open a transaction, read
 * what is stored, write through DepositStore, queue the follow-up work with AfterCommit, and
 * commit last. A failed step returns a notice before Commit is reached, so what was queued must
 * not be relied on until then. The small checks give an empty notice when the page may go on.
 */
#include "DepositRules.h"
#include "MemberEvents.h"

#include "accounts/LedgerStore.h"
#include "audit/AuditLog.h"
#include "db/DBLocal.h"

// The order must match GridRow cell for cell; a column added here needs its cell there at the same
// place.
QList<MemberColumn> DepositRules::Columns()
{
    return {{QStringLiteral("会员卡号"), 70},        {QStringLiteral("会员姓名"), 100},
            {QStringLiteral("收取金额"), 70},        {QStringLiteral("退还/没收金额"), 100},
            {QStringLiteral("当前状态"), 70},        {QStringLiteral("收取日期"), 80},
            {QStringLiteral("收取操作员"), 80},      {QStringLiteral("退还/没收日期"), 80},
            {QStringLiteral("退还/没收操作员"), 80}, {QStringLiteral("备注"), 100}};
}

namespace {

// The number in brackets is the stored state. A state outside the three known ones still gets a
// text, so the row can be listed.
QString StateText(int state)
{
    switch (state) {
    case YaJinInfo::kHeld: return QStringLiteral("已收取(0)");
    case YaJinInfo::kReturned: return QStringLiteral("已退还(1)");
    case YaJinInfo::kForfeited: return QStringLiteral("已没收(2)");
    default: return QStringLiteral("错误");
    }
}

// A member as the log names him: his card and name.
QString MemberShown(const MemberInfo& m) { return QStringLiteral("%1 %2").arg(m.ShownCardNo(), m.name); }

} // namespace

QStringList DepositRules::GridRow(const YaJinInfo& d)
{
    // Without a card number the member id stands in, padded to eight digits: member 42 shows as
    // 00000042.
    const QString card = d.memCardNo.isEmpty() ? QStringLiteral("%1").arg(d.memberId, 8, 10, QLatin1Char('0')) : d.memCardNo;
    return {card,
            d.memName,
            QString::number(d.amount.WholeYuan()),
            QString::number(d.amountReturned.WholeYuan()),
            StateText(d.state),
            d.takenTime,
            d.takenOperName,
            d.returnedTime,
            d.returnedOperName,
            d.memo};
}

// Blue for returned and red for forfeited; held deposits and unknown states stay black.
ListColour DepositRules::StateColour(int state)
{
    switch (state) {
    case YaJinInfo::kReturned: return {0, 0, 255};
    case YaJinInfo::kForfeited: return {255, 0, 0};
    default: return {0, 0, 0};
    }
}

Outcome<QList<YaJinInfo>> DepositRules::Load()
{
    QList<YaJinInfo> all;
    // A failed read comes back as not done, so the page can tell it from an empty list.
    if (const DbStatus st = DepositStore(m_db).LoadDeposits(all); !st)
        return Outcome<QList<YaJinInfo>>::NotDone(
            Notice::Failure(QStringLiteral("失败原因:") + st.reason, QStringLiteral("获取押金信息失败")));
    QList<YaJinInfo> listed;
    // Rows with member id 0 belong to no member and are left out. as_const keeps the loop from
    // detaching the list.
    listed.reserve(all.size());
    for (const YaJinInfo& d : std::as_const(all))
        if (d.memberId != 0)
            listed.append(d);
    return Outcome<QList<YaJinInfo>>::Done(listed);
}

// RecordLater gives this same refusal when it is called without a usable member.
Notice DepositRules::CheckPicked(bool picked)
{
    if (picked)
        return {};
    return Notice::Refusal(QStringLiteral("请选择会员"), QStringLiteral("提示"));
}

Notice DepositRules::ConfirmAmount(int amount)
{
    if (amount != 0)
        return {};
    return Notice::Question(QStringLiteral("确认押金为0？"));
}

Outcome<YaJinInfo> DepositRules::RecordLater(const MemberInfo* member, int amount, int operId, const QString& operName,
                                             const QDateTime& now)
{
    using Out = Outcome<YaJinInfo>;
    // Settled before the transaction opens; an id of 0 or less counts as no member picked.
    if (!member || member->id <= 0)
        return Out::NotDone(CheckPicked(false));
    const QString caption = QStringLiteral("补登押金失败");
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return Out::NotDone(Notice::Failure(m_db.StatusOf(tx.Status()).reason, caption));
    // what is stored now decides: a second held deposit would be paid back twice
    const int memberId = member->id;
    DepositStore store(m_db);
    YaJinInfo held;
    // Here a successful read is the refusal: the member already has a deposit, and its amount is
    // changed through Correct.
    if (store.LoadMemberDeposit(memberId, held))
        return Out::NotDone(Notice::Refusal(QStringLiteral("该会员已有押金，请使用修正"), QStringLiteral("提示")));
    YaJinInfo d;
    d.memberId = memberId;
    d.amount = Money::FromYuan(amount);
    d.memName = member->name;
    // The card number is taken as stored, possibly empty; GridRow puts the padded id in its place
    // when the row is shown.
    d.memCardNo = member->cardNo;
    d.takenOperId = operId;
    d.takenOperName = operName;
    d.takenTime = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    d.memo = QStringLiteral("押金补登");
    // Must run before the audit entry is queued below, because it sets d.id and the lambda there
    // copies that id.
    if (const DbStatus st = store.PayDeposit(d, member->name, QString(), DepositStore::MakesNormal::OnlyWithoutDeposit); !st)
        return Out::NotDone(Notice::Failure(st.reason, caption));
    // Queued, so that listeners who read the member again find the committed state. The lambda
    // holds the id and not the member pointer, which may no longer be valid when it runs.
    m_db.AfterCommit([memberId] { emit MemberEvents::Instance().MemberChanged(memberId); });
    m_db.AfterCommit([id = d.id, changes = Audit::Added({{QStringLiteral("会员"), MemberShown(*member)},
                                                         {QStringLiteral("押金"), QString::number(amount)}})] {
        Audit::Record(QStringLiteral("补登押金"), QStringLiteral("YaJin"), QString::number(id), changes);
    });
    // Follow-up work has to be queued before this call. A result other than 0 is a failure, and
    // StatusOf turns it into the reason shown.
    if (const int rc = tx.Commit(); rc != 0)
        return Out::NotDone(Notice::Failure(m_db.StatusOf(rc).reason, caption));
    return Out::Done(d);
}

Notice DepositRules::CheckCorrect(bool anySelected)
{
    if (anySelected)
        return {};
    return Notice::Note(QStringLiteral("请选中你要修改的项"));
}

// Replaces the amount of an existing deposit and books only the difference, so that the ledger's
// sum for the deposit follows the new amount. Amount and ledger entry share one transaction:
// neither is committed without the other.
Outcome<YaJinInfo> DepositRules::Correct(int depositId, int amount, int operId)
{
    using Out = Outcome<YaJinInfo>;
    const QString caption = QStringLiteral("修正押金失败");
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return Out::NotDone(Notice::Failure(m_db.StatusOf(tx.Status()).reason, caption));
    DepositStore store(m_db);
    // the old amount as stored, not as the list read it
    YaJinInfo d;
    if (const DbStatus st = store.LoadDeposit(depositId, d); !st)
        return Out::NotDone(Notice::Failure(st.reason, caption));
    // Kept before d.amount is overwritten; the ledger difference and the audit entry both need it.
    const Money old = d.amount;
    d.amount = Money::FromYuan(amount);
    if (const DbStatus st = store.SetHeldAmount(depositId, d.amount); !st)
        return Out::NotDone(Notice::Failure(st.reason, caption));
    LedgerEntry e;
    e.memberId = d.memberId;
    e.action = LedgerAction::kDeposit;
    // Signed: correcting 100 to 150 books 50, correcting 100 to 80 books -20.
    e.cash = d.amount - old;
    e.operId = operId;
    e.memo = QStringLiteral("押金补登");
    if (const DbStatus st = LedgerStore(m_db).AppendLedger(e); !st)
        return Out::NotDone(Notice::Failure(st.reason, caption));
    // The audit entry carries the old and the new amount in whole yuan, copied now because d and
    // old are gone once the function returns.
    m_db.AfterCommit([depositId, changes = QList<AuditChange>{{QStringLiteral("押金"), QString::number(old.WholeYuan()),
                                                              QString::number(d.amount.WholeYuan())}}] {
        Audit::Record(QStringLiteral("修改押金"), QStringLiteral("YaJin"), QString::number(depositId), changes);
    });
    if (const int rc = tx.Commit(); rc != 0)
        return Out::NotDone(Notice::Failure(m_db.StatusOf(rc).reason, caption));
    return Out::Done(d);
}
