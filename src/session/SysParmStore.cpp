#include "SysParmStore.h"

#include "db/DBLocal.h"

DbStatus SysParmStore::ReadAll(QMap<int, QString>& out)
{
    const auto r = m_db.Query(QStringLiteral("select * from sysParm"));
    if (!r)
        return m_db.StatusOf(-1);
    for (int i = 1; i <= r->Rows(); ++i)
        out.insert(r->Row(i)->Int(0), r->Row(i)->Text(1));
    return DbStatus::Success();
}
