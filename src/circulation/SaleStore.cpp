/*
 * Writes sales and sale returns to booksale, keeps the book's sold-copies counter in step, and
 * reads sales back for lists. AddSale and ReturnSale each run in a DbTransaction that is committed
 * only after the last statement, so an early return leaves rows and counter unchanged. QuerySales
 * and SaleOf belong together: one fixes the column order that the other reads by position.
 */
#include "SaleStore.h"

#include "accounts/LedgerStore.h"
#include "common/TextRules.h"
#include "db/Changes.h"

namespace {

const char* const kSaleFailed = "记录图书卖出信息时出错：%s";
const char* const kLoadFailed = "售书信息获取失败,错误原因：\r\n%s";
const char* const kAlreadyReturned = "该售书记录已经退货";

QString Wrap(const char* text) { return QString::fromUtf8(text); }

// One row of the sales query by column position: booksale.* then the joined names.
SaleInfo SaleOf(const dbResult& r, int row)
{
    const auto I = [&](int c) { return NumericTextInt(r.Cell(row, c)); };
    const auto D = [&](int c) { return Money::FromText(r.Cell(row, c)); };
    SaleInfo s;
    // Positions 0 to 10 are booksale's own columns, the rest the joined ones. A column added to
    // that table, or a change to the select list, shifts everything after it.
    s.id = I(0);
    s.bookId = I(1);
    s.memberId = I(2);
    s.amount = D(3);
    s.status = I(4);
    s.saleTime = r.Cell(row, 5);
    s.saleOperId = I(6);
    s.refund = D(7);
    s.returnTime = r.Cell(row, 8);
    s.returnOperId = I(9);
    s.reason = r.Cell(row, 10);
    s.memCardNo = r.Cell(row, 11);
    s.memName = r.Cell(row, 12);
    // Positions 13 and 16 are skipped: they hold pym and bkPym, which serve only the keyword
    // search.
    s.barcode = r.Cell(row, 14);
    s.title = r.Cell(row, 15);
    s.saleOperName = r.Cell(row, 17);
    s.returnOperName = r.Cell(row, 18);
    return s;
}

} // namespace

DbStatus SaleStore::AddSale(int bookId, int memberId, Money amount, int quantity, int operId)
{
    // one row per copy, so that a sale return gives back exactly the copy it
    // names; each row its share of the amount, the odd cents on the first
    const int copies = qMax(1, quantity);
    // Whole cents, rounded down: 10.00 for 3 copies gives a share of 333 and 1 odd cent, so the
    // rows hold 3.34, 3.33 and 3.33 and add up to the amount exactly.
    const qint64 share = amount.Cents() / copies;
    const qint64 odd = amount.Cents() - share * copies;
    // Settlement calls this inside its own transaction on the same database, so this one has to
    // work nested as well as alone.
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status(), Wrap(kSaleFailed));
    int rc = 0;
    // Stops at the first failed insert; the counter update and the commit below are then skipped
    // too.
    for (int copy = 0; copy < copies && rc == 0; ++copy) {
        const Money price = Money::FromCents(share + (copy == 0 ? odd : 0));
        rc = m_db.Execute(QStringLiteral("INSERT INTO BOOKSALE(BK_ID,MEM_ID,BS_SPRICE,BS_sPER) VALUES(?,?,?,?);"),
                          {bookId, memberId, price.Stored(), operId});
    }
    // Raised by the number of rows written, since ReturnSale lowers it by one for each row
    // returned.
    if (rc == 0)
        rc = m_db.Execute(QStringLiteral("UPDATE BOOKINFO SET BOOK_ISCS=BOOK_ISCS+? WHERE BOOK_ID=?;"),
                          {copies, bookId});
    if (rc == 0)
        rc = tx.Commit();
    return m_db.StatusOf(rc, Wrap(kSaleFailed));
}

DbStatus SaleStore::ReturnSale(const SaleInfo& sale)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // The bs_zht=0 condition makes a second return change no row. The changed-row count is about
    // the latest statement, so it must be read before another one runs.
    int rc = m_db.Execute(QStringLiteral("update booksale set bs_zht=1,bs_tprice=?,bs_tdate=?,bs_toper=?,bs_memo=? "
                                         "where bs_id=? and bs_zht=0;"),
                          {sale.refund.Stored(), sale.returnTime, sale.returnOperId, sale.reason, sale.id});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // a sale is returned once: twice would count the copy and pay the refund twice
    if (const std::optional<int> changed = ChangedRows(m_db); !changed || *changed != 1) {
        m_db.SetLastError(Wrap(kAlreadyReturned));
        return DbStatus::Failure(Wrap(kAlreadyReturned));
    }
    // one copy back, whatever the row's quantity was
    rc = m_db.Execute(QStringLiteral("update bookinfo set book_iscs=book_iscs-1 where book_id=?;"), {sale.bookId});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // The refund is booked as cash under the sale's member; the member's account balance is not
    // touched here.
    LedgerEntry e;
    e.memberId = sale.memberId;
    e.action = LedgerAction::kRefund;
    e.cash = sale.refund;
    e.operId = sale.returnOperId;
    e.memo = QString::fromUtf8("退货 %1 图书").arg(sale.title);
    // Leaving before the commit also drops the returned mark and the lowered counter.
    if (const DbStatus st = LedgerStore(m_db).AppendLedger(e); !st)
        return st;
    return m_db.StatusOf(tx.Commit());
}

DbStatus SaleStore::QuerySales(QList<SaleInfo>& out, int hideReturned, const QString& memberKeyword,
                               const QString& bookKeyword, const QString& from, const QString& to, int memberId)
{
    // Left joins keep a sale listed when its member, book or operator is no longer found. The
    // users table is joined twice, for the seller and for the operator who took the book back.
    QString sql = QStringLiteral(
        " select booksale.* ,member.mem_cid as mcid,member.mem_xm as memname,member.mem_srm as pym , "
        "bookinfo.book_tm as tiaoma,bookinfo.book_mc as bkname,bookinfo.book_pym as bkPym,users.NAME as soper,"
        "thoper.name as toper from booksale left join member on member.mem_id=booksale.mem_id left join bookinfo on "
        "booksale.bk_id=bookinfo.book_id left join users on users.USR_ID=booksale.bs_sper left join (select * from "
        "users)thoper on thoper.usr_id=booksale.bs_toper ");
    // Each piece adds its values in the order of its question marks; the two lists must grow
    // together.
    QStringList pieces;
    QVariantList values;
    // 0 also hides returned sales; only a negative value shows them.
    if (hideReturned >= 0)
        pieces << QStringLiteral("bs_zht=0");
    if (memberId > 0) {
        pieces << QStringLiteral("booksale.mem_id=?");
        values << memberId;
    }
    if (!memberKeyword.isEmpty()) {
        pieces << QStringLiteral("(memName like ? escape '\\' or pym like ? escape '\\')");
        values << CDBLocal::ContainsPattern(memberKeyword) << CDBLocal::ContainsPattern(memberKeyword);
    }
    if (!bookKeyword.isEmpty()) {
        pieces << QStringLiteral("(bkname like ? escape '\\' or bkPym like ? escape '\\')");
        values << CDBLocal::ContainsPattern(bookKeyword) << CDBLocal::ContainsPattern(bookKeyword);
    }
    // An end without a start is ignored, and a start needs its end, as both are bound together.
    if (!from.isEmpty()) {
        pieces << QStringLiteral("bs_sdate>=? and bs_sdate<=?");
        values << from << to;
    }
    if (!pieces.isEmpty())
        sql += QStringLiteral(" where ") + pieces.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by booksale.bs_id");
    const auto r = m_db.Query(sql, values);
    if (!r)
        return m_db.StatusOf(-1, Wrap(kLoadFailed));
    // Rows are added behind what the list already holds; it is not cleared.
    out.reserve(out.size() + r->Rows());
    // Result rows are counted from 1.
    for (int i = 1; i <= r->Rows(); ++i)
        out.append(SaleOf(*r, i));
    return DbStatus::Success();
}
