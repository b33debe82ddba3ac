#pragma once
#include "session/SpreadsheetImport.h"

#include <QHash>

// The membership spreadsheet imports: membership types, and members with
// their type named as the type list names it.
namespace MembershipImports {

using SpreadsheetImport::RowMap;
using SpreadsheetImport::RowResult;

// A type of that name already there is "重复"; the editor's checks do not
// apply to imported rows.
RowResult StoreMemType(CDBLocal& db, const RowMap& row);

// `typeIds`: the types' ids by name, read before the import. An unknown
// type writes nothing ("会员类型错误"); a card number in use is "重复".
// `operId` registers the member; no deposit and no fee are taken.
RowResult StoreMember(CDBLocal& db, const RowMap& row, const QHash<QString, int>& typeIds, int operId);

} // namespace MembershipImports
