#include "RankingStore.h"

#include "db/DBLocal.h"

namespace {

const char* const kFailed = "借书统计信息获取失败,错误原因：\r\n%s";

} // namespace

DbStatus RankingStore::RankMembers(const QString& from, const QString& to, QList<RankingRow>& out)
{
    // loans of no member (id 0) never rank, with a range or without
    return Rank(QStringLiteral("select bookbrowview.bookbor_dzid,bookbrowview.mem_cid,bookbrowview.mem_xm ,count(*) as "
                               "cunt,CAST(sum(book_dj)as int) from bookbrowview "),
                QStringLiteral(" where bookbor_dzid>0"), QStringLiteral(" group by bookbrowview.bookbor_dzid"),
                QStringLiteral(" ORDER BY cunt desc, mem_cid, bookbor_dzid"), from, to, out);
}

DbStatus RankingStore::RankBooks(const QString& from, const QString& to, QList<RankingRow>& out)
{
    return Rank(QStringLiteral("select bookbrowview.bookbor_tsid,bookbrowview.book_tm,bookbrowview.book_mc ,count(*) as "
                               "cunt ,CAST(sum(book_dj)as int) from bookbrowview "),
                QString(), QStringLiteral(" group by bookbrowview.bookbor_tsid "),
                QStringLiteral(" ORDER BY cunt desc, book_tm, bookbor_tsid"), from, to, out);
}

DbStatus RankingStore::Rank(QString select, QString condition, const QString& grouping, const QString& order,
                            const QString& from, const QString& to, QList<RankingRow>& out)
{
    QVariantList values;
    const auto bound = [&](const QString& test, const QString& value) {
        condition += (condition.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ")) + test;
        values << value;
    };
    if (!from.isEmpty())
        bound(QStringLiteral("bookbor_djcrq>? "), from);
    if (!to.isEmpty())
        bound(QStringLiteral("bookbor_djcrq<? "), to);
    const auto r = m_db.Query(select + condition + grouping + order, values);
    if (!r)
        return m_db.StatusOf(-1, QString::fromUtf8(kFailed));
    out.reserve(out.size() + r->Rows());
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto cells = r->Row(i);
        out.append({cells->Int(0), cells->Text(1), cells->Text(2), cells->Int(3), cells->Int(4)});
    }
    return DbStatus::Success();
}
