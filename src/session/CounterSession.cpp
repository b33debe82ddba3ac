/*
 * Fills the session's parameter map and emits LibraryInfoChanged once the new map is in place,
 * even after a failed read.
 */
#include "CounterSession.h"

#include "SysParmStore.h"

DbStatus CounterSession::ReadLibraryInfo(CDBLocal& db)
{
    QMap<int, QString> info;
    const DbStatus st = SysParmStore(db).ReadAll(info);
    SetLibraryInfo(std::move(info));  // unreadable parameters leave it empty
    return st;
}

void CounterSession::SetLibraryInfo(QMap<int, QString> info)
{
    m_libraryInfo = std::move(info);
    emit LibraryInfoChanged();
}
