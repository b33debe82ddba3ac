/*
 * Counts loans per member or per book and sums the prices, in SQL. RankMembers() and RankBooks()
 * supply the select, grouping and order; the private Rank() adds the time bounds, runs the query
 * and appends the rows. Both selects must yield id, code, name, count and sum in that order,
 * because Rank() reads the cells by position.
 */
#include "RankingStore.h"

#include "db/DBLocal.h"

namespace {

const char* const kFailed = "借书统计信息获取失败,错误原因：\r\n%s";

// The loans with their member and title, as the loan view joins them, table
// by table: through the view the engine would copy the whole catalogue first.
const QString kLoans = QStringLiteral("bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id left join "
                                      "bookInfo on bookbrow.bookbor_tsid=bookInfo.book_id ");

} // namespace

DbStatus RankingStore::RankMembers(const QString& from, const QString& to, QList<RankingRow>& out)
{
    // loans of no member (id 0) never rank, with a range or without
    return Rank(QStringLiteral("select bookbrow.bookbor_dzid,member.mem_cid,member.mem_xm ,count(*) as "
                               "cunt,CAST(sum(bookInfo.book_dj)as int) from ") + kLoans,
                QStringLiteral(" where bookbor_dzid>0"), QStringLiteral(" group by bookbrow.bookbor_dzid"),
                QStringLiteral(" ORDER BY cunt desc, mem_cid, bookbor_dzid"), from, to, out);
}

// The condition starts empty here, so the first bound, if there is one, has to open the where
// clause itself.
DbStatus RankingStore::RankBooks(const QString& from, const QString& to, QList<RankingRow>& out)
{
    return Rank(QStringLiteral("select bookbrow.bookbor_tsid,bookInfo.book_tm,bookInfo.book_mc ,count(*) as "
                               "cunt ,CAST(sum(bookInfo.book_dj)as int) from ") + kLoans,
                QString(), QStringLiteral(" group by bookbrow.bookbor_tsid "),
                QStringLiteral(" ORDER BY cunt desc, book_tm, bookbor_tsid"), from, to, out);
}

DbStatus RankingStore::Rank(QString select, QString condition, const QString& grouping, const QString& order,
                            const QString& from, const QString& to, QList<RankingRow>& out)
{
    QVariantList values;
    // Adds one test and its value together, keeping the placeholders and values in step. With only
    // `from` set, books get " where bookbor_djcrq>? ", while members, who already have a
    // condition, get " and bookbor_djcrq>? " after it. Both tests are strict, so a loan stamped
    // exactly with a bound is left out.
    const auto bound = [&](const QString& test, const QString& value) {
        condition += (condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + test;
        values << value;
    };
    if (!from.isEmpty())
        bound(QStringLiteral("bookbor_djcrq>? "), from);
    if (!to.isEmpty())
        bound(QStringLiteral("bookbor_djcrq<? "), to);
    const auto r = m_db.Query(select + condition + grouping + order, values);
    // Returns before `out` is touched, so a failed query leaves the caller's list as it was.
    if (!r)
        return m_db.StatusOf(-1, QString::fromUtf8(kFailed));
    out.reserve(out.size() + r->Rows());
    // Rows are numbered from 1, cells from 0.
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto cells = r->Row(i);
        out.append({cells->Int(0), cells->Text(1), cells->Text(2), cells->Int(3), cells->Int(4)});
    }
    return DbStatus::Success();
}
