/*
 * Maps membership types to rows of the membertype table and back, and answers questions about
 * their use and names. Both writes take their values from one list, and the reads share one
 * template that goes by column position, so the table's order, the statements and these two
 * helpers must change together. The store applies no rules of its own: whether a type is valid or
 * may be deleted is for the caller to settle first.
 */
#include "MemTypeStore.h"

#include "db/DBLocal.h"

namespace {

// The statements wrote the rates with "%lf" and the discount with "%.2f".
double Written(Rate value, int decimals) { return value.Text(decimals).toDouble(); }

// Every column but the id, in the statements' order.
QVariantList Values(const MemTypeInfo& t)
{
    // Sixteen values for the sixteen placeholders that INSERT and UPDATE have in common; swapping
    // two here would put both into the wrong columns without an SQL error where the types agree.
    // The discount is written with two decimals, so finer digits do not reach the table, while the
    // other rates keep six.
    return {t.name,       t.validMonths,          t.deposit.WholeYuan(), t.fee.WholeYuan(), t.xianzhi,  t.feeMode,
            Written(t.loanFee, 6), t.totalCount, Written(t.overdueFee, 6), t.limitMode, t.bookLimit, t.renewals,
            t.loanDays,   Written(t.fineMultiplier, 6), Written(t.discount, 2), t.holiday};
}

// One body for both row classes, which only need Int, Text and Ratio. `first` is where the type's
// seventeen columns begin: 0 for a plain SELECT * from membertype, while in a joined row starting
// at column 10 the name comes from column 11.
template <class Row>
MemTypeInfo ReadTypeFrom(const Row& row, int first)
{
    MemTypeInfo t;
    t.id = row.Int(first + 0);
    t.name = row.Text(first + 1);
    t.validMonths = row.Int(first + 2);
    t.deposit = Money::FromYuan(row.Int(first + 3));
    t.fee = Money::FromYuan(row.Int(first + 4));
    t.xianzhi = row.Text(first + 5);
    t.feeMode = row.Int(first + 6);
    t.loanFee = row.Ratio(first + 7);
    t.totalCount = row.Int(first + 8);
    t.overdueFee = row.Ratio(first + 9);
    t.limitMode = row.Int(first + 10);
    t.bookLimit = row.Int(first + 11);
    t.renewals = row.Int(first + 12);
    t.loanDays = row.Int(first + 13);
    t.fineMultiplier = row.Ratio(first + 14);
    t.discount = row.Ratio(first + 15);
    t.holiday = row.Int(first + 16);
    return t;
}

} // namespace

MemTypeInfo MemTypeStore::ReadType(const qvSqliteRow& row, int first)
{
    return ReadTypeFrom(row, first);
}

MemTypeInfo MemTypeStore::ReadType(const dbStatementRow& row, int first)
{
    return ReadTypeFrom(row, first);
}

DbStatus MemTypeStore::AddMemType(MemTypeInfo& type)
{
    DbOpenScope scope(m_db);  // the new id is read from this same connection
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    const int rc = m_db.Execute(
        QStringLiteral("INSERT INTO membertype(mem_type_mc,mem_type_iyxsj,mem_type_yajin,mem_type_huifei,mem_type_xianzhi,"
                       "mem_type_sfmoshi,mem_type_feiyong,mem_type_totalCount,mem_type_cqjs,mem_type_slxzmoshi,"
                       "mem_type_ikjsl,mem_type_xjcs,mem_type_cssj,mem_type_fjbs,mem_type_fZheKou,mem_type_uHoliday) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
        Values(type));
    if (rc != 0)
        return m_db.StatusOf(rc);
    // Read straight after the insert, before another insert on the connection can replace it.
    type.id = static_cast<int>(m_db.LastInsertId());
    return DbStatus::Success();
}

DbStatus MemTypeStore::UpdateMemType(const MemTypeInfo& type)
{
    QVariantList values = Values(type);
    // The id must come last: it fills the seventeenth placeholder, the one in the WHERE clause.
    values.append(type.id);
    return m_db.StatusOf(m_db.Execute(
        QStringLiteral("UPDATE membertype SET mem_type_mc=?,mem_type_iyxsj=?,mem_type_yajin=?,mem_type_huifei=?,"
                       "mem_type_xianzhi=?,mem_type_sfmoshi=?,mem_type_feiyong=?,mem_type_totalCount=?,mem_type_cqjs=?,"
                       "mem_type_slxzmoshi=?,mem_type_ikjsl=?,mem_type_xjcs=?,mem_type_cssj=?,mem_type_fjbs=?,"
                       "mem_type_fZheKou=?,mem_type_uHoliday=? where mem_type_id=?;"),
        values));
}

// Does not look at members who refer to the type; MemTypeRules::Delete counts them before calling
// this. An id that matches no row is not an SQL error.
DbStatus MemTypeStore::DeleteMemType(int typeId)
{
    return m_db.StatusOf(m_db.Execute(QStringLiteral("Delete from membertype where mem_type_id=? ;"), {typeId}));
}

DbStatus MemTypeStore::LoadMemTypes(QList<MemTypeInfo>& out)
{
    // Emptied before the query, so a failed load leaves an empty list and not the previous one.
    out.clear();
    const auto r = m_db.Query(QStringLiteral("SELECT * from membertype "));
    if (!r)
        return m_db.StatusOf(-1, QString::fromUtf8("会员类型获取失败,错误原因：\r\n%s"));
    out.reserve(r->Rows());
    for (int i = 1; i <= r->Rows(); ++i)
        out.append(ReadType(*r->Row(i)));
    return DbStatus::Success();
}

// The count has no condition on a member's status, so cancelled members keep a type in use. On
// failure `count` is 0, which makes the returned status the only way to tell an error from no
// members.
DbStatus MemTypeStore::CountMembers(std::optional<int> typeId, int& count)
{
    count = 0;
    const auto r = typeId ? m_db.Query(QStringLiteral("SELECT count(*) from member where mem_type_id=?;"), {*typeId})
                          : m_db.Query(QStringLiteral("SELECT count(*) from member;"));
    if (!r)
        return m_db.StatusOf(-1);
    if (r->Rows() > 0)
        count = r->Row(1)->Int(0);
    return DbStatus::Success();
}

// Success means the name is free and Exists that it is taken; a failed query gives a third result,
// which says nothing about the name.
DbStatus MemTypeStore::MemTypeNameExists(const QString& name)
{
    const auto r = m_db.Query(QStringLiteral("SELECT * from membertype where mem_type_mc=?;"), {name});
    if (!r)
        return m_db.StatusOf(-1);
    return r->Rows() > 0 ? DbStatus::Exists() : DbStatus::Success();
}

DbStatus MemTypeStore::MemTypeIdsByName(QHash<QString, int>& out)
{
    out.clear();
    const auto r = m_db.Query(QStringLiteral("SELECT * from membertype "));
    if (!r)
        return m_db.StatusOf(-1);
    // Column 1 is the name and column 0 the id. QHash::insert replaces an existing key, so if two
    // rows share a name, say id 3 followed by id 8, the map ends up with 8.
    for (int i = 1; i <= r->Rows(); ++i)
        out.insert(r->Cell(i, 1), r->Row(i)->Int(0));
    return DbStatus::Success();
}
