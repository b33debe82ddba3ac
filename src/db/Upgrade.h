#pragma once
#include "DbStatus.h"

#include <QString>
#include <span>

class CDBLocal;

// The steps that bring an older SYS.mdb to the current version. Like the
// schema, these statements are the file format: word for word, as data.
namespace Upgrade {

struct Statement {
    const char* sql;
    // Put before the engine's reason when the statement fails; null: the
    // reason alone.
    const char* message;
};

// The fixed statements of the step from `from` to from + 1 (1 … 9; the
// step from 10 renumbers the categories first, then runs CategoryRebuild).
// Empty for any other version.
std::span<const Statement> Step(int from);

// For files up to version 5 whose first member's card number is stored as
// an integer: rebuilds member with a text card column.
std::span<const Statement> MemberCardRepair();
inline constexpr const char* kMemberCardProbe = "SELECT * FROM member limit 0,1";
inline constexpr const char* kMemberStatusFix = "update member set mem_zhuangtai=9 where mem_zhuangtai=3;";

// Step 10 → 11: the category table with integer ids.
std::span<const Statement> CategoryRebuild();

// Brings an older file to the current version. Before the first step the
// file is copied to `backupFolder` (<day>_BEFORE_UPGRADE_v<old version>.bak);
// without that copy no step runs. A failure carries the reason to show: the
// failed copy, or the step's message with the engine's reason (the file then
// stays at the version of the last whole step). Start-up runs it, and so does
// a restore of an older file.
DbStatus Run(CDBLocal& db, const QString& backupFolder);

} // namespace Upgrade
