/*
 * Works out and stores changes to an existing member's account: renewal figures, a lost, stopped
 * or enabled status, a replacement card and cancellation. The renewal part only reads and
 * computes. Status changes take two steps: PlanStatus reads and decides, and ApplyStatus stores
 * the plan once the operator has agreed. Cancellation expects CheckCancel and ReadForCancel first;
 * Cancel reads the money again but does not repeat the loan and cart checks. Each writing method
 * opens one DbTransaction, and a failed write returns before Commit. Audit records and the change
 * signal go through AfterCommit, so they follow stored work only.
 */
#include "MemberAccountRules.h"

#include "CounterLink.h"
#include "MemberEvents.h"
#include "MemberStore.h"

#include "accounts/AccountStore.h"
#include "accounts/LedgerStore.h"
#include "audit/AuditLog.h"

#include "common/TextRules.h"
#include "db/DBLocal.h"

namespace {

// The signal waits for the commit, so a listener that reads the member again finds the new values.
// The id is captured by value because the lambda may outlive this call.
void Announce(CDBLocal& db, int memberId)
{
    db.AfterCommit([memberId] { emit MemberEvents::Instance().MemberChanged(memberId); });
}

} // namespace

QString MemberAccountRules::AddMonths(const QString& expiry, int months)
{
    const QStringList parts = expiry.split(u'-');
    // Only the first two characters of the day count, so an expiry with a time after the date
    // works too. A missing part reads as 0, and qMax below turns a missing day into the 1st.
    const int year = parts.value(0).toInt(), month = parts.value(1).toInt(), day = parts.value(2).left(2).toInt();
    // Counting months with January as 0 makes a year's end no special case: 2024-11-15 plus 3 is
    // 24288 + 10 + 3 = 24301, so year 2025 with remainder 1, February. 2025-01-31 plus 1 starts at
    // 2025-02-01, adds 30 days and ends at 2025-03-03.
    const int total = (year * 12 + month - 1) + months;
    // the first of the month, then the days: a day past the month's end runs on
    const QDate first(total / 12, total % 12 + 1, 1);
    return DateText(first.addDays(qMax(day, 1) - 1));
}

bool MemberAccountRules::LongExpired(const QString& expiry, const QDateTime& now, int expDays)
{
    const QDateTime expires = ParseDateText(expiry.left(10) + QStringLiteral(" 00:00:00"));
    // The limit itself is not yet long: with expDays 30 and an expiry of 2025-03-01, any time on
    // 2025-03-31 is 30 days and gives false, while 2025-04-01 is 31 and gives true.
    return now > expires && expires.daysTo(now) - (now.time() < expires.time() ? 1 : 0) > expDays;
}

Notice MemberAccountRules::FromTodayQuestion()
{
    return Notice::Question(QStringLiteral("过期时间太长，是否从今天开始续期？"));
}

MemberAccountRules::Renewal MemberAccountRules::Renew(const MemberAndType& m, int periods, bool fromToday,
                                                     const QString& today)
{
    Renewal r;
    // Counted from the old expiry, a late renewal also covers the days since it ran out; counted
    // from today, it does not.
    r.expiry = AddMonths(fromToday ? today : m.member.expiry, m.type.validMonths * periods);
    // Loans left over are kept: 3 left on a card of 20, renewed for 2 periods, gives 43. A monthly
    // type passes the stored number through unchanged.
    r.leftTimes = m.member.leftTimes + (m.type.feeMode == MemTypeInfo::kCountCard ? m.type.totalCount * periods : 0);
    r.amount = m.type.fee.Times(periods);
    return r;
}

Outcome<MemberAndType> MemberAccountRules::ReadForRenewal(int memberId)
{
    using Out = Outcome<MemberAndType>;
    MemberAndType stored;
    MemberStore store(m_db);
    if (const DbStatus st = store.LoadMemberCartById(memberId, stored); !st)
        return Out::NotDone(Notice::Failure(st.reason, QStringLiteral("提示")));
    if (stored.member.status == MemberStatus::kCancelled)
        return Out::NotDone(Notice::Refusal(QStringLiteral("注销用户不能再续费"), QStringLiteral("提示")));
    // Renew adds its months to this expiry, so a member without one needs it before the record is
    // handed back.
    store.FillExpiry(stored.member, stored.type.validMonths);
    return Out::Done(stored);
}

// Enable leaves the switch, so the return below also serves as the fallback. TargetStatus has the
// same shape; keep the two in step, since the operator agrees to this word and the other's status
// is stored.
QString MemberAccountRules::ActionWord(StatusCommand command)
{
    switch (command) {
    case StatusCommand::Loss: return QStringLiteral("挂失");
    case StatusCommand::Stop: return QStringLiteral("停用");
    case StatusCommand::Enable: break;
    }
    return QStringLiteral("启用");
}

int MemberAccountRules::TargetStatus(StatusCommand command)
{
    switch (command) {
    case StatusCommand::Loss: return MemberStatus::kLost;
    case StatusCommand::Stop: return MemberStatus::kStopped;
    case StatusCommand::Enable: break;
    }
    return MemberStatus::kNormal;
}

Outcome<MemberAccountRules::StatusPlan> MemberAccountRules::PlanStatus(int memberId, StatusCommand command,
                                                                        const QDateTime& now)
{
    using Out = Outcome<StatusPlan>;
    // as stored now, not as the list read him
    MemberAndType stored;
    if (const DbStatus st = MemberStore(m_db).LoadMemberCartById(memberId, stored); !st)
        return Out::NotDone(Notice::Failure(st.reason, QStringLiteral("错误")));
    const MemberInfo& m = stored.member;
    // Compared as text, which works because both are written year first. An expiry holding only
    // the date is a prefix of that day's time text and so sorts before it, which makes the refusal
    // start on the expiry day itself.
    if (TimeText(now) > m.expiry)
        return Out::NotDone(Notice::Refusal(QStringLiteral("超期用户只允许续期或者注销操作"), QStringLiteral("提示")));
    StatusPlan plan;
    plan.memberId = memberId;
    plan.status = TargetStatus(command);
    // The stored status decides this, not the command: reporting a stopped member lost also gives
    // him back the stopped time.
    if (m.status == MemberStatus::kStopped && !m.operDate.isEmpty()) {
        // a stop freezes the membership: the time stopped is added on
        const QDateTime stoppedAt = ParseDateText(m.operDate);
        const QDateTime expires = ParseDateText(m.expiry.left(10) + QStringLiteral(" 00:00:00"));
        // A stop date that does not parse, lies in 1970 or earlier, or is not in the past leaves
        // the expiry alone. Otherwise the exact seconds are added to midnight of the expiry day:
        // stopped 2025-03-01 10:00 and enabled 2025-03-11 09:00 is 9 days 23 hours, so 2025-06-30
        // becomes 2025-07-09.
        if (stoppedAt.isValid() && stoppedAt.date().year() > 1970 && stoppedAt < now)
            plan.expiry = DateText(expires.addSecs(stoppedAt.secsTo(now)));
    }
    plan.question = Notice::Question(QStringLiteral("是否要%1的会员“%2”").arg(ActionWord(command), m.name));
    return Out::Done(plan);
}

Outcome<> MemberAccountRules::ApplyStatus(const StatusPlan& plan, StatusCommand command)
{
    const auto failed = [command](const QString& reason) {
        return Outcome<>::NotDone(
            Notice::Failure(QStringLiteral("%1 失败，原因：%2").arg(ActionWord(command), reason), QStringLiteral("错误")));
    };
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return failed(m_db.StatusOf(tx.Status()).reason);
    // the status it replaces, as stored, for the log
    MemberAndType stored;
    // Must come before SetStatus, which replaces the values the log needs. A failed read costs
    // only the audit record; the status change goes on.
    const bool found = MemberStore(m_db).LoadMemberCartById(plan.memberId, stored).Ok();
    if (const DbStatus st = MemberStore(m_db).SetStatus(plan.memberId, plan.status, plan.expiry); !st)
        return failed(st.reason);
    if (found) {
        QList<AuditChange> changes{
            {QStringLiteral("状态"), MemberStatus::ListText(stored.member.status), MemberStatus::ListText(plan.status)}};
        if (plan.expiry && *plan.expiry != stored.member.expiry)
            changes.append({QStringLiteral("到期日期"), stored.member.expiry, *plan.expiry});
        // Queued before Commit so that it belongs to this transaction. The id and the changes are
        // copied, as the lambda must not depend on this call's locals.
        m_db.AfterCommit([id = plan.memberId, changes] {
            Audit::Record(QStringLiteral("修改会员状态"), QStringLiteral("member"), QString::number(id), changes);
        });
    }
    Announce(m_db, plan.memberId);
    if (const int rc = tx.Commit(); rc != 0)
        return failed(m_db.StatusOf(rc).reason);
    return Outcome<>::Done();
}

Notice MemberAccountRules::CheckNewCard(const QString& oldCard, const QString& typed)
{
    // ReplaceCard trims in the same way, so the number checked here is the number stored.
    const QString card = typed.trimmed();
    const QString caption = QStringLiteral("提示");
    if (card.isEmpty())
        return Notice::Refusal(QStringLiteral("新卡号不能为空"), caption);
    if (card == oldCard)
        return Notice::Refusal(QStringLiteral("新卡号和原始卡号重复"), caption);
    MemberAndType holder;
    // Success is the refusing case here: somebody was found under the number, and his name goes
    // into the message.
    if (MemberStore(m_db).LoadMemberCartByCard(card, holder))
        return Notice::Refusal(
            QStringLiteral("新卡号【%1】已经被【%2】占用,请更换其他卡号").arg(card, holder.member.name), caption);
    return {};
}

Outcome<> MemberAccountRules::ReplaceCard(int memberId, const QString& newCard)
{
    const auto failed = [](const QString& reason) {
        return Outcome<>::NotDone(Notice::Failure(reason, QStringLiteral("错误")));
    };
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return failed(m_db.StatusOf(tx.Status()).reason);
    MemberAndType stored;  // a lost card found again is a change of status, logged
    // Read before the replacement, since the log pairs the old status and card number with the new
    // ones.
    const bool wasLost = MemberStore(m_db).LoadMemberCartById(memberId, stored).Ok()
        && stored.member.status == MemberStatus::kLost;
    if (const DbStatus st = MemberStore(m_db).ReplaceCard(memberId, newCard.trimmed()); !st)
        return failed(st.reason);
    if (wasLost)
        m_db.AfterCommit([memberId, changes = QList<AuditChange>{
                                        {QStringLiteral("状态"), MemberStatus::ListText(MemberStatus::kLost),
                                         MemberStatus::ListText(MemberStatus::kNormal)},
                                        {QStringLiteral("卡号"), stored.member.ShownCardNo(), newCard.trimmed()}}] {
            Audit::Record(QStringLiteral("修改会员状态"), QStringLiteral("member"), QString::number(memberId), changes);
        });
    Announce(m_db, memberId);
    if (const int rc = tx.Commit(); rc != 0)
        return failed(m_db.StatusOf(rc).reason);
    return Outcome<>::Done();
}

Notice MemberAccountRules::CheckCancel(int memberId)
{
    const QString caption = QStringLiteral("提示");
    int held = 0;
    // An unknown number of loans blocks the cancellation just as open loans do.
    if (!CounterLink::Installed().CountOpenLoans(m_db, memberId, held))
        return Notice::Refusal(QStringLiteral("获取用户借书状况失败！"), caption);
    if (held > 0)
        return Notice::Refusal(QStringLiteral("用户尚有未还图书存在，请先归还图书后再注销"), caption);
    if (CounterLink::Installed().CartHoldsEntries(memberId))
        return Notice::Refusal(QStringLiteral("该会员的小推车中还有未结算项目，不能注销"), caption);
    return {};
}

Notice MemberAccountRules::CancelQuestion(const QString& name) const
{
    return Notice::Question(QStringLiteral("注销操作不可撤销，确认要注销该会员[%1]吗?").arg(name), QStringLiteral("危险操作"));
}

MemberAccountRules::CancelView MemberAccountRules::ReadForCancel(int memberId)
{
    CancelView view;
    // A failed balance read does not stop the view. Cancel reads the balance again and gives up if
    // it cannot.
    static_cast<void>(AccountStore(m_db).ReadBalance(memberId, view.balance));
    YaJinInfo deposit;
    if (const DbStatus st = DepositStore(m_db).LoadMemberDeposit(memberId, deposit); !st) {
        view.depositShown = QStringLiteral("0");
        view.readFailure = Notice::Refusal(QStringLiteral("获取押金信息出错:") + st.reason, QStringLiteral("提示"));
        return view;
    }
    view.deposit = deposit;
    view.depositShown = QString::number(deposit.amount.WholeYuan());
    // The whole deposit is proposed; the operator may lower it, and Cancel refuses a higher one.
    view.depositRefund = deposit.amount;
    return view;
}

Outcome<> MemberAccountRules::Cancel(int memberId, const CancelForm& form, int operId)
{
    const QString caption = QStringLiteral("提示");
    // Tested on its own because a negative refund would pass the upper limits below.
    if (form.balanceRefund < Money() || form.depositRefund < Money())
        return Outcome<>::NotDone(Notice::Refusal(QStringLiteral("退款金额不能为负数"), caption));
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return Outcome<>::NotDone(Notice::Failure(m_db.StatusOf(tx.Status()).reason, caption));
    // what is stored now decides what may be paid back
    Money balance;
    if (const DbStatus st = AccountStore(m_db).ReadBalance(memberId, balance); !st)
        return Outcome<>::NotDone(Notice::Failure(st.reason, caption));
    YaJinInfo deposit;
    // Without a readable deposit the limit for its refund is zero, so the cancellation can go on
    // only if none is asked for.
    const bool holds = DepositStore(m_db).LoadMemberDeposit(memberId, deposit).Ok();
    MemberAndType stored;  // the status it replaces, for the log
    const QString statusBefore = MemberStore(m_db).LoadMemberCartById(memberId, stored).Ok()
        ? MemberStatus::ListText(stored.member.status)
        : QString();
    QString refused;
    // Both limits are tested before returning, so the operator sees both errors at once. No write
    // has happened yet at this point.
    if (form.balanceRefund > balance)
        refused += QStringLiteral("退还余额大于用户实际余额 \r\n");
    if (form.depositRefund > (holds ? deposit.amount : Money()))
        refused += QStringLiteral("退还押金大于用户实际押金 \r\n");
    if (!refused.isEmpty())
        return Outcome<>::NotDone(Notice::Refusal(refused, caption));

    if (const DbStatus st = MemberStore(m_db).SetStatus(memberId, MemberStatus::kCancelled); !st)
        return Outcome<>::NotDone(Notice::Failure(QStringLiteral("注销用户失败：") + st.reason, caption));
    // The deposit is closed even when nothing is paid back; the refund field then records zero.
    if (holds) {
        deposit.state = YaJinInfo::kReturned;
        deposit.amountReturned = form.depositRefund.CutToYuan();
        deposit.returnedTime = NowText();
        deposit.returnedOperId = operId;
        deposit.memo = form.remark;
        if (const DbStatus st = DepositStore(m_db).UpdateDeposit(deposit); !st)
            return Outcome<>::NotDone(Notice::Failure(QStringLiteral("退还押金操作失败：") + st.reason, caption));
    }
    // the balance paid back leaves the account
    if (form.balanceRefund > Money())
        if (const DbStatus st = AccountStore(m_db).DeductBalance(memberId, form.balanceRefund); !st)
            return Outcome<>::NotDone(Notice::Failure(QStringLiteral("注销用户失败：") + st.reason, caption));
    // Cut exactly as in the deposit row, so the two records agree: refunds of 80.50 from the
    // deposit and 12.30 from the balance store 80 as returned and 92.30 as cash in the ledger.
    const Money depositPaid = holds ? form.depositRefund.CutToYuan() : Money();
    // One ledger row covers both refunds, with the split in its memo. A cancellation that pays out
    // nothing writes no row.
    if (depositPaid > Money() || form.balanceRefund > Money()) {
        LedgerEntry e;
        e.memberId = memberId;
        e.action = LedgerAction::kRefund;
        e.cash = depositPaid + form.balanceRefund;
        e.operId = operId;
        e.memo = QStringLiteral("账户注销 退押金%1 退余额%2").arg(depositPaid.Text(), form.balanceRefund.Text());
        if (const DbStatus st = LedgerStore(m_db).AppendLedger(e); !st)
            return Outcome<>::NotDone(Notice::Failure(QStringLiteral("流水记录失败：") + st.reason, caption));
    }
    m_db.AfterCommit([memberId, changes = QList<AuditChange>{
                                    {QStringLiteral("状态"), statusBefore,
                                     MemberStatus::ListText(MemberStatus::kCancelled)},
                                    {QStringLiteral("退押金"), QString(), QString::number(depositPaid.WholeYuan())},
                                    {QStringLiteral("退余额"), QString(), form.balanceRefund.Text()}}] {
        Audit::Record(QStringLiteral("注销会员"), QStringLiteral("member"), QString::number(memberId), changes);
    });
    if (const int rc = tx.Commit(); rc != 0)
        return Outcome<>::NotDone(Notice::Failure(m_db.StatusOf(rc).reason, caption));
    Announce(m_db, memberId);
    return Outcome<>::Done();
}
