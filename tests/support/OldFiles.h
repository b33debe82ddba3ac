#pragma once
#include <QString>

// SYS.mdb files as earlier releases left them (versions 1 to 10), built from
// the current schema and the upgrade steps worked backwards: the tables and
// views that version had, and rows in every table a step copies.
namespace OldFiles {

struct Rows {
    int members = 7;
    int memberTypes = 3;
    int books = 9;
    int loans = 12;
    int sales = 5;
    int ledger = 8;
    // The first member's card number is stored as text (otherwise as an
    // integer where the card column of that version is numeric).
    bool textFirstCard = false;
};

// Categories of a file below version 11: text codes, the root "-" first.
// One code looks like a number to catch renumbering that rewrites a row twice.
inline constexpr int kCategories = 7;

// Writes a new file at `path` (replacing one that is there). Empty on
// success, else the reason. A version-1 file has no DBINFO row.
QString Build(const QString& path, int version, const Rows& rows = Rows());

} // namespace OldFiles
