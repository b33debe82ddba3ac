#pragma once
#include "MemberRecords.h"

#include "common/Notice.h"
#include "db/DbStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

class CDBLocal;

// One column of the member list.
struct MemberColumn {
    QString title;
    int width = 0;
};

// A colour as three channels; the page turns it into its toolkit's colour.
struct ListColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const ListColour&, const ListColour&) = default;
};

// The members of the list by status. Stopped members count towards the
// total only.
struct MemberCounts {
    int total = 0;
    int normal = 0;
    int lost = 0;
    int overdue = 0;
    int cancelled = 0;  // 3 (older files) and 9
    int noDeposit = 0;
    int error = 0;

    void Add(int status);
};

// The decisions of the member list page: what a row shows and in which
// colour, the summary row, and what is refused, asked and done for "修改",
// "操作", "删除" and "清空". An empty notice means nothing to say, go on.
class MemberListRules {
public:
    explicit MemberListRules(CDBLocal& db) : m_db(db) {}

    // --- the list ---------------------------------------------------------
    static QList<MemberColumn> Columns();
    // Remaining loans show only for a count card.
    static QStringList GridRow(const MemberAndType& cart) { return GridRow(cart.member, cart.type); }
    static QStringList GridRow(const MemberInfo& member, const MemTypeInfo& type);
    static ListColour StatusColour(int status);
    static constexpr ListColour kSummaryBack{193, 205, 205};
    static constexpr ListColour kSummaryText{0, 0, 255};
    // The non-zero counts, placed from the last column leftwards; the other
    // cells are empty. `columns` cells in all.
    static QStringList SummaryRow(const MemberCounts& counts, int columns);
    static Notice AfterLoad(const DbStatus& status);

    // --- row commands -----------------------------------------------------
    static Notice CheckModify(bool anySelected);
    static Notice CheckOperate(bool anySelected);
    static Notice CheckDelete(bool anySelected);
    static Notice ConfirmDelete();  // Yes/No
    // Refused while the member holds a book; otherwise deletes him with his
    // deposits and ledger rows in one transaction. Empty on success.
    Notice Delete(int memberId);

    // --- clear ------------------------------------------------------------
    static Notice ConfirmClear();  // Yes/No
    // Refused once any loan was ever recorded, returned or not. Takes the
    // safety copy into `backupFolder` (no copy, no clearing), then deletes
    // every member row. Empty on success.
    Notice Clear(const QString& backupFolder);

private:
    CDBLocal& m_db;
};
