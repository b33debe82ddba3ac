#pragma once
#include "MemberRecords.h"

#include "accounts/DepositStore.h"
#include "common/Outcome.h"

#include <QDateTime>
#include <optional>

class CDBLocal;

// The member list's account commands apart from the screens: the renewal's
// arithmetic, reporting a card lost, stopping and enabling, a new card. Each
// command reads the member again first and writes only what it changes.
class MemberAccountRules {
public:
    explicit MemberAccountRules(CDBLocal& db) : m_db(db) {}

    // --- renewal
    // The expiry moved by `months`, the day kept and normalised by the
    // calendar as the database does (2025-02-30 is 2025-03-02).
    static QString AddMonths(const QString& expiry, int months);
    // Expired more than `expDays` whole days ago: start from today?
    static bool LongExpired(const QString& expiry, const QDateTime& now, int expDays);
    static Notice FromTodayQuestion();  // Yes/No
    struct Renewal {
        QString expiry;     // the new expiry
        int leftTimes = 0;  // count-card loans after it
        Money amount;       // the type's fee for the periods
    };
    static Renewal Renew(const MemberAndType& member, int periods, bool fromToday, const QString& today);
    // The member to renew, as stored now (his expiry filled in when it was
    // never stored); a cancelled member is refused.
    Outcome<MemberAndType> ReadForRenewal(int memberId);

    // --- "挂失", "停用", "启用"
    enum class StatusCommand { Loss, Stop, Enable };
    static QString ActionWord(StatusCommand command);
    static int TargetStatus(StatusCommand command);
    // What the command will store: refused on or after the expiry day; a
    // stopped member's expiry moved on by the time he was stopped. Carries
    // the question to ask before it is applied.
    struct StatusPlan {
        int memberId = 0;
        int status = 0;
        std::optional<QString> expiry;
        Notice question;
    };
    Outcome<StatusPlan> PlanStatus(int memberId, StatusCommand command, const QDateTime& now);
    Outcome<> ApplyStatus(const StatusPlan& plan, StatusCommand command);

    // --- "补卡"
    // The new number as typed: empty, the old one, or another member's are refused.
    Notice CheckNewCard(const QString& oldCard, const QString& newCard);
    Outcome<> ReplaceCard(int memberId, const QString& newCard);

    // --- "注销"
    // Refused while he holds books or his cart holds entries (they would be
    // settled for a cancelled member).
    Notice CheckCancel(int memberId);
    Notice CancelQuestion(const QString& name) const;  // Yes/No
    struct CancelView {
        Money balance;
        std::optional<YaJinInfo> deposit;  // his held deposit, the newest
        QString depositShown;              // "0" for none
        Money depositRefund;               // proposed: the held deposit
        Notice readFailure;                // the deposit could not be read
    };
    CancelView ReadForCancel(int memberId);
    struct CancelForm {
        Money balanceRefund;
        Money depositRefund;
        QString remark;
    };
    // One transaction: the member cancelled, his held deposit returned with
    // its refund, the balance lowered by its refund, the ledger row for the
    // cash paid out. The refunds are checked against what is stored inside
    // the transaction.
    Outcome<> Cancel(int memberId, const CancelForm& form, int operId);

private:
    CDBLocal& m_db;
};
