/*
 * Keeps deposit rows together with the member status that depends on them. Paying stores a held
 * deposit, books it in the ledger and makes the member normal; giving it back changes the state
 * and cancels the member. Methods that write more than one statement commit last, so an early
 * return leaves the transaction uncommitted. The loaders share DepositOf, which reads cells by
 * position and therefore depends on the column order of the table.
 */
#include "DepositStore.h"

#include "LedgerStore.h"
#include "db/Changes.h"

namespace {

// Columns not listed here, the state and the taken time among them, get the table's own defaults.
const char* const kInsertDeposit = "INSERT INTO YaJin(mem_id,yj_je  ,yj_sOper ,yj_memo ) VALUES(?,?,?,?);";
const char* const kLoadFailed = "押金信息获取失败,错误原因：\r\n%s";

YaJinInfo DepositOf(const dbResult& r, int row)
{
    // Positions 0 to 9 are the table's columns as `select *` delivers them; a column added or
    // moved in the table shifts them, and with them the joined names in LoadDeposits.
    const auto cells = r.Row(row);
    YaJinInfo d;
    d.id = cells->Int(0);
    d.memberId = cells->Int(1);
    d.amount = cells->Amount(2);
    d.amountReturned = cells->Amount(3);
    d.state = cells->Int(4);
    d.takenTime = cells->Text(5);
    d.returnedTime = cells->Text(6);
    d.takenOperId = cells->Int(7);
    d.returnedOperId = cells->Int(8);
    d.memo = cells->Text(9);
    return d;
}

} // namespace

// The first row of a deposit query; a failure when it found none.
DbStatus DepositStore::FirstDeposit(const std::optional<dbResult>& r, YaJinInfo& out)
{
    if (!r)
        return m_db.StatusOf(-1, QString::fromUtf8(kLoadFailed));
    if (r->Rows() == 0) {
        // Finding no row is not a database error, so the last error is reset first; otherwise the
        // text of an earlier statement could end up in this message.
        m_db.SetLastError(QString());
        return m_db.StatusOf(-1, QString::fromUtf8(kLoadFailed));
    }
    // Result rows are counted from 1, while columns are counted from 0.
    out = DepositOf(*r, 1);
    return DbStatus::Success();
}

DbStatus DepositStore::PayDeposit(YaJinInfo& deposit, const QString& memberName, const QString& ledgerMemo,
                                  MakesNormal normal)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    int rc = m_db.Execute(QString::fromUtf8(kInsertDeposit),
                          {deposit.memberId, deposit.amount.WholeYuan(), deposit.takenOperId, deposit.memo});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // Read before any other statement runs, since a later insert would replace it. The id means a
    // stored deposit only if the whole method succeeds.
    deposit.id = static_cast<int>(m_db.LastInsertId());
    LedgerEntry entry;
    entry.memberId = deposit.memberId;
    entry.action = LedgerAction::kDeposit;
    entry.cash = deposit.amount;
    entry.operId = deposit.takenOperId;
    entry.memo = ledgerMemo.isEmpty() ? QStringLiteral("%1 缴纳押金").arg(memberName) : ledgerMemo;
    if (const DbStatus booked = LedgerStore(m_db).AppendLedger(entry); !booked)
        return booked;
    // a member who pays a deposit is normal again
    if (normal == MakesNormal::Always)
        rc = m_db.Execute(QStringLiteral("update member set mem_zhuangtai=? where mem_id=?;"), {0, deposit.memberId});
    else
        rc = m_db.Execute(QStringLiteral("update member set mem_zhuangtai=? where mem_id=? and mem_zhuangtai=?;"),
                          {0, deposit.memberId, 4});
    // Covers both updates above. The second one also asks for status 4, so a member in another
    // status matches no row and keeps his status.
    if (rc != 0)
        return m_db.StatusOf(rc);
    return m_db.StatusOf(tx.Commit());
}

DbStatus DepositStore::UpdateDeposit(YaJinInfo& deposit)
{
    // The state is derived in the caller's object before the row is written: 200 returned turns a
    // held deposit into a returned one, while 0 leaves the state the caller set.
    if (deposit.amountReturned > Money())
        deposit.state = YaJinInfo::kReturned;
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    int rc = m_db.Execute(QStringLiteral(
        "Update YaJin set yj_je=?, yj_jet=?  ,yj_zht=? ,yj_memo=?,yj_tdate=?,yj_toper=? where yj_id=?;"),
        {deposit.amount.WholeYuan(), deposit.amountReturned.WholeYuan(), deposit.state, deposit.memo, deposit.returnedTime,
         deposit.returnedOperId, deposit.id});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // Tests for any state past held, so a forfeited deposit cancels the member just as a returned
    // one does.
    if (deposit.state > YaJinInfo::kHeld) {
        // a member whose deposit went back (or was kept) is cancelled
        rc = m_db.Execute(QStringLiteral("update member set mem_zhuangtai=? where mem_id=?;"), {9, deposit.memberId});
        if (rc != 0)
            return m_db.StatusOf(rc);
    }
    return m_db.StatusOf(tx.Commit());
}

DbStatus DepositStore::LoadMemberDeposit(int memberId, YaJinInfo& out)
{
    // FirstDeposit takes the first row, so the descending order is what selects the newest
    // deposit.
    const auto r = m_db.Query(QStringLiteral("select * from yajin where mem_id=? and yj_zht=? order by yj_id desc;"),
                              {memberId, YaJinInfo::kHeld});
    return FirstDeposit(r, out);
}

DbStatus DepositStore::LoadDeposit(int depositId, YaJinInfo& out)
{
    const auto r = m_db.Query(QStringLiteral("select * from yajin where yj_id=?;"), {depositId});
    return FirstDeposit(r, out);
}

DbStatus DepositStore::SetHeldAmount(int depositId, Money amount)
{
    // The state is tested within the update itself, leaving no gap between check and write in
    // which the deposit could be returned.
    const int rc = m_db.Execute(QStringLiteral("update yajin set yj_je=? where yj_id=? and yj_zht=?;"),
                                {amount.WholeYuan(), depositId, YaJinInfo::kHeld});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // The count belongs to the statement just executed, so nothing may run in between.
    const std::optional<int> changed = ChangedRows(m_db);
    if (!changed)
        return m_db.StatusOf(-1);
    if (*changed != 1)
        return DbStatus::Failure(QStringLiteral("该押金已退还或已不存在"));
    return DbStatus::Success();
}

DbStatus DepositStore::LoadDeposits(QList<YaJinInfo>& out)
{
    // Left joins keep a deposit whose member or operator no longer exists. The users table is
    // joined twice, once for who took the deposit and once for who returned it.
    const auto r = m_db.Query(QStringLiteral(
        "select yajin.* ,member.mem_cid as memCid ,member.mem_xm as memName ,member.mem_srm as pym ,users.NAME as sName,"
        "toper.name as tname from yajin left join member on yajin.mem_id=member.mem_id  left join users on "
        "users.USR_ID=yajin.yj_sOper left join (select *from users)toper on toper.usr_id=yajin.yj_tOper  where  yj_zht=?"),
        {YaJinInfo::kHeld});
    if (!r)
        return m_db.StatusOf(-1, QString::fromUtf8(kLoadFailed));
    for (int i = 1; i <= r->Rows(); ++i) {
        YaJinInfo d = DepositOf(*r, i);
        // The joined columns follow the ten of the deposit; 12 is the pym column, which is not
        // copied.
        d.memCardNo = r->Cell(i, 10);
        d.memName = r->Cell(i, 11);
        d.takenOperName = r->Cell(i, 13);
        d.returnedOperName = r->Cell(i, 14);
        out.append(d);
    }
    return DbStatus::Success();
}

DbStatus DepositStore::AddToHeldDeposit(int memberId, Money amount, int operId)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // With held deposits 7 and 12, only 12 grows. Without one the subquery yields null, which
    // equals no id, so no row changes and the insert below takes over.
    int rc = m_db.Execute(QStringLiteral("update yajin set yj_je=yj_je+? where yj_id=(select max(yj_id) from yajin "
                                         "where mem_id=? and yj_zht=?);"),
                          {amount.WholeYuan(), memberId, YaJinInfo::kHeld});
    if (rc != 0)
        return m_db.StatusOf(rc);
    const std::optional<int> changed = ChangedRows(m_db);
    if (!changed)
        return m_db.StatusOf(-1);
    if (*changed == 0) {
        rc = m_db.Execute(QString::fromUtf8(kInsertDeposit), {memberId, amount.WholeYuan(), operId, QString()});
        if (rc != 0)
            return m_db.StatusOf(rc);
    }
    // Both the update and the insert path end here, so the back-payment is kept as one unit.
    return m_db.StatusOf(tx.Commit());
}
