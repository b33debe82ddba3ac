#pragma once
#include "TimeRange.h"

#include "circulation/CirculationRecords.h"
#include "common/Outcome.h"
#include "membership/MemberListRules.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class CDBLocal;

// The decisions of the sales bill: what is listed, what a row shows, the
// page's time ranges, and taking a sold copy back.
class SaleQueryRules {
public:
    explicit SaleQueryRules(CDBLocal& db) : m_db(db) {}

    struct Filter {
        bool hideReturned = false;  // "不显示已退"
        int memberId = 0;           // a picked member: his sales only
        QString memberName;         // the picked member's name, as the picker shows it
        QString memberText;         // typed: in member names and pinyin
        QString bookText;           // in titles and their pinyin
        QString from;               // "yyyy-MM-dd HH:mm"; empty: no limit
        QString to;                 // the whole minute it names included
    };

    static QList<MemberColumn> Columns();
    static QStringList GridRow(const SaleInfo& sale);

    // The range the page keeps for a choice of the range menu: cut to the
    // minute, a recent period ending now.
    static TimeRange::Range PageRange(const TimeRange::Range& chosen, const QDateTime& now);
    // A member picked (null: the field emptied): his sales, by his id.
    static void Pick(Filter& filter, int memberId, const QString& name);
    // "查询" with what is typed in the picker: the picked member stays while
    // it still shows his name; other text is looked for in names.
    static void Typed(Filter& filter, const QString& typed);

    // The sales, in the order sold; the failure with its caption.
    Outcome<QList<SaleInfo>> Run(const Filter& filter);

    // --- "退书" -------------------------------------------------------------
    // A sale must be chosen, and not returned yet.
    static Notice CheckReturn(const SaleInfo* chosen);
    // The refund lies between 0 and the amount charged.
    static Notice CheckRefund(Money refund, Money charged);
    // The sale marked returned, one copy back in stock and the refund booked
    // as a cash refund, all or nothing. The record as stored.
    Outcome<SaleInfo> Return(const SaleInfo& sale, Money refund, const QString& reason, int operId,
                             const QDateTime& now);

private:
    CDBLocal& m_db;
};
