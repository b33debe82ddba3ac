/*
 * Reads the numbered parameters into a map and writes a map back as one transaction.
 */
#include "SysParmStore.h"

#include "db/DBLocal.h"

DbStatus SysParmStore::ReadAll(QMap<int, QString>& out)
{
    const auto r = m_db.Query(QStringLiteral("select * from sysParm"));
    if (!r)
        return m_db.StatusOf(-1);
    // Result rows count from 1 but columns from 0; with "select *" the id must be the table's
    // first column and the value its second.
    for (int i = 1; i <= r->Rows(); ++i)
        out.insert(r->Row(i)->Int(0), r->Row(i)->Text(1));
    return DbStatus::Success();
}

DbStatus SysParmStore::WriteRows(const QMap<int, QString>& rows)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // The value is bound before the id, matching the statement's column order. The first failing
    // row returns before Commit is reached.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (const int rc = m_db.Execute(QStringLiteral("replace into sysparm (sysParmValue,sysParmId) values(?, ?);"),
                                        {it.value(), it.key()});
            rc != 0)
            return m_db.StatusOf(rc);
    return m_db.StatusOf(tx.Commit());
}
