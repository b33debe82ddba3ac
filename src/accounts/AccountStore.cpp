/*
 * Moves a member's balance and loan counters with updates that add a difference in SQL, so no
 * value read earlier can overwrite a newer one. TopUp combines the steps: it changes the balance,
 * books the cash through LedgerStore and reads the result back before committing. The smaller
 * methods open no transaction of their own and rely on the caller's.
 */
#include "AccountStore.h"
#include "LedgerStore.h"

#include "db/DBLocal.h"

namespace {

const char* const kReadCountFailed = "修改借阅次数失败，原因：%s";

} // namespace

DbStatus AccountStore::ReadBalance(int memberId, Money& balance)
{
    const auto r = m_db.Query(QStringLiteral("select mem_zhye from member where mem_id=?"), {memberId});
    if (!r)
        return m_db.StatusOf(-1);
    // A missing member is told apart from a failed query; in both cases `balance` keeps its old
    // value.
    if (r->Rows() < 1)
        return DbStatus::Failure(QStringLiteral("会员不存在"));
    balance = Money::FromText(r->Cell(1, 0));
    return DbStatus::Success();
}

DbStatus AccountStore::ChangeBalance(int memberId, Money difference)
{
    // kept with two decimals, as every amount is written
    const int rc = m_db.Execute(QStringLiteral("update member set mem_zhye=round(mem_zhye + ?, 2) where mem_id=?;"),
                                {difference.Stored(), memberId});
    if (rc != 0)
        return m_db.StatusOf(rc);
    return DbStatus::Success();
}

DbStatus AccountStore::TopUp(int memberId, Money paid, Money bonus, int operId, Money& newBalance)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // The balance grows by both amounts but the ledger gets only the cash: 100 paid with a bonus
    // of 20 adds 120 and books 100.
    if (const DbStatus st = ChangeBalance(memberId, paid + bonus); !st)
        return st;
    LedgerEntry entry;
    entry.memberId = memberId;
    entry.action = LedgerAction::kTopUp;
    entry.cash = paid;
    entry.operId = operId;
    entry.memo = QStringLiteral("会员充值");
    if (const DbStatus booked = LedgerStore(m_db).AppendLedger(entry); !booked)
        return booked;
    Money balance;
    // Reading inside the transaction also catches an unknown member, whose update matched no row:
    // the failure returns before the commit.
    if (const DbStatus st = ReadBalance(memberId, balance); !st)
        return st;
    if (const int rc = tx.Commit(); rc != 0)
        return m_db.StatusOf(rc);
    // Set only after the commit succeeded, so the caller never sees a balance that was not kept.
    newBalance = balance;
    return DbStatus::Success();
}

DbStatus AccountStore::DeductBalance(int memberId, Money amount) { return ChangeBalance(memberId, -amount); }

DbStatus AccountStore::UseOneLoanCount(int memberId) { return AddLeftTimes(memberId, -1); }

DbStatus AccountStore::AddLeftTimes(int memberId, int difference)
{
    return m_db.StatusOf(m_db.Execute(
        QStringLiteral("update member set mem_leftTimes=mem_leftTimes + ? where mem_id=?;"), {difference, memberId}));
}

DbStatus AccountStore::AddReadCount(int memberId)
{
    return m_db.StatusOf(
        m_db.Execute(QStringLiteral("update member set mem_jycs=mem_jycs+1 where mem_id=?"), {memberId}),
        QString::fromUtf8(kReadCountFailed));
}
