#pragma once
#include <span>

// The file format: table, view and seed statements exactly as every
// installation's SYS.mdb has them, in execution order.
namespace Schema {
std::span<const char* const> Tables();
std::span<const char* const> Views();
std::span<const char* const> SeedStatements();
// Indexes of ours for the queries, each "IF NOT EXISTS".
std::span<const char* const> QueryIndexes();
// Descriptions of the permission bits, bit i-1 for POW_ID i.
std::span<const char* const> PermissionNames();
inline constexpr int kCurrentVersion = 11;
}
