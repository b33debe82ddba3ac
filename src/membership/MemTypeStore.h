#pragma once
#include "common/Money.h"
#include "db/DbStatus.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class CDBLocal;
class qvSqliteRow;
class dbStatementRow;

// One membership type: the tariff a member is registered on. Fields in the
// table's column order.
struct MemTypeInfo {
    static constexpr int kMonthly = 0;    // "包月": unlimited loans while valid
    static constexpr int kCountCard = 1;  // "次卡": each lending settlement uses one loan

    int id = 0;                // mem_type_id
    QString name;              // mem_type_mc
    int validMonths = 0;       // mem_type_iyxsj, one membership period
    Money deposit;             // mem_type_yajin, whole yuan
    Money fee;                 // mem_type_huifei, whole yuan per period
    QString xianzhi;           // mem_type_xianzhi, always empty, nothing reads it
    int feeMode = kMonthly;    // mem_type_sfmoshi
    Rate loanFee;              // mem_type_feiyong, yuan per book per day
    int totalCount = 0;        // mem_type_totalCount, loans per period on a count card
    Rate overdueFee;           // mem_type_cqjs, yuan per book per day past due
    int limitMode = 0;         // mem_type_slxzmoshi, 0: the limit counts books
    int bookLimit = 0;         // mem_type_ikjsl, most books held at once
    int renewals = 0;          // mem_type_xjcs, per loan
    int loanDays = 0;          // mem_type_cssj, loan period
    Rate fineMultiplier;       // mem_type_fjbs
    Rate discount;             // mem_type_fZheKou, 0..1, 0 = full price
    int holiday = 0;           // mem_type_uHoliday, 1: the temporary limit raise applies

    bool operator==(const MemTypeInfo&) const = default;
};

// The membertype table and the member counts that guard its deletion.
class MemTypeStore {
public:
    explicit MemTypeStore(CDBLocal& db) : m_db(db) {}

    DbStatus AddMemType(MemTypeInfo& type);  // sets type.id
    DbStatus UpdateMemType(const MemTypeInfo& type);
    DbStatus DeleteMemType(int typeId);
    // Replaces `out` with every type in the order the table returns them.
    DbStatus LoadMemTypes(QList<MemTypeInfo>& out);
    // Members of one type, or (no type) all members, whatever their status.
    DbStatus CountMembers(std::optional<int> typeId, int& count);
    // Exists (code 1) when a type has exactly this name, Success when none
    // has; a failed query gives kFailed, which callers read as "not there".
    DbStatus MemTypeNameExists(const QString& name);
    // Name to id; of two types with one name the later row wins.
    DbStatus MemTypeIdsByName(QHash<QString, int>& out);

    // A type from the row's 17 columns starting at `first` (the member view
    // carries it after the member's).
    static MemTypeInfo ReadType(const qvSqliteRow& row, int first = 0);
    static MemTypeInfo ReadType(const dbStatementRow& row, int first = 0);

private:
    CDBLocal& m_db;
};
