#pragma once
#include "MemberListRules.h"

#include "accounts/DepositStore.h"
#include "common/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class CDBLocal;

// The decisions of the deposit page and its editor: what a row shows, who
// may record or correct a deposit, and the two writes. An empty notice
// means nothing to say, go on.
class DepositRules {
public:
    explicit DepositRules(CDBLocal& db) : m_db(db) {}

    // --- the list ---------------------------------------------------------
    static QList<MemberColumn> Columns();
    static QStringList GridRow(const YaJinInfo& deposit);
    // The state's colour, for every cell of the row.
    static ListColour StateColour(int state);
    // The held deposits of members; the failure with its caption.
    Outcome<QList<YaJinInfo>> Load();

    // --- who may ----------------------------------------------------------
    // One gate for "补登", "修正" and the double click.
    static bool MayCorrect(int operId) { return operId == 1; }

    // --- the editor -------------------------------------------------------
    // "补登" needs a member picked.
    static Notice CheckPicked(bool picked);
    // Asked before a deposit of 0 is accepted (Yes/No).
    static Notice ConfirmAmount(int amount);

    // --- "补登" -------------------------------------------------------------
    // A deposit recorded afterwards for a picked member who holds none: held,
    // booked, and a member waiting for his deposit made normal (nobody else's
    // status changes). The record as stored, for the list.
    // Without a member (none picked) it is refused.
    Outcome<YaJinInfo> RecordLater(const MemberInfo* member, int amount, int operId, const QString& operName,
                                   const QDateTime& now);

    // --- "修正" -------------------------------------------------------------
    static Notice CheckCorrect(bool anySelected);
    // The held deposit's amount set to `amount`, and the difference to what
    // it held (read inside the transaction) booked. The record as stored.
    Outcome<YaJinInfo> Correct(int depositId, int amount, int operId);

private:
    CDBLocal& m_db;
};
