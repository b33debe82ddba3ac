/*
 * Looks for contradictions in the database through a table of SQL readings and can recount the
 * copies out from the open loans. Check runs the engine's own check, then each entry of kReadings
 * through Rows, which turns the rows read into a finding. RecountCopiesOut uses the first of those
 * readings to list the books and then updates them, all in one transaction. Both sides share
 * OPEN_LOANS_PER_BOOK and the same comparison, so what the check reports is what the repair
 * changes.
 */
#include "DataCheckStore.h"

#include "db/DBLocal.h"

namespace {

// Each reading gives one text column per row concerned, as the operator reads it.
struct Reading {
    DataFinding::Kind kind;
    // UTF-8 text, so it goes through QString::fromUtf8 before it is run. In SQL a null operand
    // makes a whole || chain null, which is why names and codes are wrapped in ifnull.
    const char* sql;
};

// Each title's open loans, counted once for all titles (an open loan is one
// above status 1): the check and the repair read the same numbers.
#define OPEN_LOANS_PER_BOOK                                                                                            \
    "(select bookbor_tsid, count(*) as n from bookBrow where bookbor_bookstau>1 group by bookbor_tsid)"

// A count card is fee mode 1. The first reading is the one the repair mends.
const Reading kReadings[] = {
    // each count grouped once, not looked up per title: a catalogue of
    // 200,000 titles must not scan the loans 200,000 times
    {DataFinding::kCopiesOut,
     "select '《'||ifnull(b.book_mc,'')||'》('||ifnull(b.book_tm,b.book_id)||') 借出数 '||b.book_ijcs||'，未还借阅 '||"
     "ifnull(o.n,0) from bookInfo b left join " OPEN_LOANS_PER_BOOK " o on o.bookbor_tsid=b.book_id where b.book_ijcs is not "
     "ifnull(o.n,0) order by b.book_id"},
    {DataFinding::kCopiesSold,
     "select '《'||ifnull(b.book_mc,'')||'》('||ifnull(b.book_tm,b.book_id)||') 售出数 '||b.book_iscs||'，未退售书记录 '||"
     "ifnull(s.n,0) from bookInfo b left join (select bk_id, count(*) as n from BookSale where bs_zht=0 group by bk_id) s "
     "on s.bk_id=b.book_id where b.book_iscs is not ifnull(s.n,0) order by b.book_id"},
    {DataFinding::kLoanOfNoBook,
     "select '借阅流水 '||bookbor_lsh||'（图书编号 '||bookbor_tsid||'）' from bookBrow where bookbor_bookstau>1 and "
     "bookbor_tsid not in (select book_id from bookInfo) order by bookbor_lsh"},
    {DataFinding::kLoanOfNoMember,
     "select '借阅流水 '||bookbor_lsh||'（会员编号 '||bookbor_dzid||'）' from bookBrow where bookbor_bookstau>1 and "
     "bookbor_dzid not in (select mem_id from member) order by bookbor_lsh"},
    {DataFinding::kDepositOfNoMember,
     "select '押金 '||yj_id||'（会员编号 '||ifnull(mem_id,'')||'，'||ifnull(yj_je,0)||'元）' from YaJin where mem_id is null "
     "or mem_id not in (select mem_id from member) order by yj_id"},
    {DataFinding::kTwoHeldDeposits,
     "select ifnull(m.mem_xm,'')||'('||ifnull(nullif(m.mem_cId,''),y.mem_id)||') 押金 '||count(*)||' 笔' from YaJin y "
     "join member m on m.mem_id=y.mem_id where y.yj_zht=0 group by y.mem_id having count(*)>1 order by y.mem_id"},
    {DataFinding::kNegativeLeftTimes,
     "select ifnull(m.mem_xm,'')||'('||ifnull(nullif(m.mem_cId,''),m.mem_id)||') 剩余次数 '||m.mem_leftTimes from member m "
     "join membertype t on t.mem_type_id=m.mem_type_id where t.mem_type_sfmoshi=1 and m.mem_leftTimes<0 order by m.mem_id"},
    {DataFinding::kNegativeBalance,
     "select ifnull(mem_xm,'')||'('||ifnull(nullif(mem_cId,''),mem_id)||') 账户余额 '||printf('%.2f',mem_zhye) from member "
     "where mem_zhye<0 order by mem_id"},
    {DataFinding::kMemberOfNoType,
     "select ifnull(mem_xm,'')||'('||ifnull(nullif(mem_cId,''),mem_id)||') 会员类型编号 '||ifnull(mem_type_id,'') from member "
     "where mem_zhuangtai<9 and (mem_type_id is null or mem_type_id not in (select mem_type_id from membertype)) "
     "order by mem_id"},
    {DataFinding::kSaleOfNoBook,
     "select '售书记录 '||bs_id||'（图书编号 '||ifnull(bk_id,'')||'）' from BookSale where bk_id is null or bk_id not in "
     "(select book_id from bookInfo) order by bs_id"},
};

} // namespace

// Runs one reading and appends a finding only when it gave rows, so an empty list means nothing
// was found. On a failure the rows gathered so far are dropped and `out` stays as it was.
DbStatus DataCheckStore::Rows(DataFinding::Kind kind, const QString& sql, QList<DataFinding>& out)
{
    DataFinding f{kind, {}};
    if (const int rc = m_db.ForEachRow(sql, {}, [&f](const dbStatementRow& row) { f.rows << row.Text(0); }); rc != 0)
        return m_db.StatusOf(rc);
    if (!f.rows.isEmpty())
        out.append(f);
    return DbStatus::Success();
}

DbStatus DataCheckStore::Check(QList<DataFinding>& out)
{
    // the engine's check first: on a damaged file the readings may mislead
    DataFinding integrity{DataFinding::kIntegrity, {}};
    if (const int rc = m_db.ForEachRow(QStringLiteral("PRAGMA integrity_check;"), {},
                                       [&integrity](const dbStatementRow& row) {
                                           // SQLite answers a sound file with the single row "ok";
                                           // any other row describes a problem and is kept as
                                           // text. Such rows make a finding, not a failed status,
                                           // so the readings below still run.
                                           if (row.Text(0) != QLatin1String("ok"))
                                               integrity.rows << row.Text(0);
                                       });
        rc != 0)
        return m_db.StatusOf(rc);
    if (!integrity.rows.isEmpty())
        out.append(integrity);
    // The first reading that fails ends the check. `out` may then already hold earlier findings,
    // so it is complete only when the status is a success.
    for (const Reading& r : kReadings)
        if (const DbStatus st = Rows(r.kind, QString::fromUtf8(r.sql), out); !st)
            return st;
    return DbStatus::Success();
}

DbStatus DataCheckStore::RecountCopiesOut(int& changed, QStringList* found)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // It has to be read before the update: afterwards the stored counts agree with the loans and
    // the same reading would return no rows.
    if (found) {
        // read in the same transaction: exactly the books the update mends
        QList<DataFinding> before;
        // Taken by position, so the copies-out entry must stay first in kReadings; with another
        // one there, `found` would list rows that the update does not touch.
        if (const DbStatus st = Rows(DataFinding::kCopiesOut, QString::fromUtf8(kReadings[0].sql), before); !st)
            return st;
        *found = before.isEmpty() ? QStringList() : before.first().rows;
    }
    // The left join keeps titles without open loans, whose missing count becomes 0. A book stored
    // with 3 copies out and two open loans is set to 2; one stored with 1 and no open loan is set
    // to 0. "is not" also treats a null count as different, where "<>" would skip it. The alias b
    // is a second view of bookInfo, tied to the updated row by book_id.
    const int rc = m_db.Execute(
        QStringLiteral("update bookInfo set book_ijcs=ifnull(o.n,0) from bookInfo b left join " OPEN_LOANS_PER_BOOK
                       " o on o.bookbor_tsid=b.book_id where b.book_id=bookInfo.book_id and bookInfo.book_ijcs is not "
                       "ifnull(o.n,0);"),
        {});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // changes() gives the row count of the latest insert, update or delete on this connection, so
    // no other write may come between. SQLite counts a row even when its new value equals the old
    // one; the number means books whose count moved only because the update's where clause leaves
    // out those that already agree.
    const auto r = m_db.Query(QStringLiteral("select changes();"));
    if (!r)
        return m_db.StatusOf(-1);
    // Set before the commit, so the caller may rely on it only when the returned status is a
    // success.
    changed = r->Cell(1, 0).toInt();
    return m_db.StatusOf(tx.Commit());
}
