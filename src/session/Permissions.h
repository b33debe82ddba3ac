#pragma once
#include "common/Notice.h"

#include <QtGlobal>

// Permission bits of a role's value, as the commands test them.
namespace Perm {
inline constexpr quint32 BookAdd = 1;          // open the book list; add a book
inline constexpr quint32 BookDelete = 2;
inline constexpr quint32 BookModify = 4;
inline constexpr quint32 Borrow = 16;
inline constexpr quint32 Return = 32;
inline constexpr quint32 Renew = 64;
inline constexpr quint32 MemberAdd = 512;
inline constexpr quint32 MemberModify = 1024;  // modify, delete, cancel a member; renew a membership
inline constexpr quint32 MemTypeAdd = 2048;    // also: add a role
inline constexpr quint32 MemTypeModify = 4096; // also: edit or delete a role
inline constexpr quint32 OperatorAdd = 8192;
inline constexpr quint32 OperatorModify = 16384;
inline constexpr quint32 MemberChangeType = 524288;
inline constexpr quint32 DatabaseBackup = 65536;
inline constexpr quint32 DatabaseRestore = 131072;  // also: the data check and its repair
inline constexpr quint32 Sell = 1048576;
inline constexpr quint32 SaveLibraryInfo = 2097152;
inline constexpr quint32 Coupons = 4194304;
inline constexpr quint32 MemberDeleteAll = 16777216;

inline constexpr int SuperOperatorId = 1;
inline constexpr int SuperRoleId = 1;
} // namespace Perm

// Whether the logged-in operator's role holds the bit (read at login).
bool HasPermission(quint32 bit);
// What a refused command tells the operator.
Notice PermissionRefused();
