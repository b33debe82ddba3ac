#pragma once
#include "MemberRecords.h"

#include "db/DbStatus.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

class CDBLocal;

// The member table and the member view (member joined with his type).
// A membership renewal as written: the new expiry, the status when it is
// to be written, and the count-card loans it adds to those stored.
struct MembershipExtension {
    QString expiry;
    std::optional<int> status;
    int addedTimes = 0;
};

class MemberStore {
public:
    // AddMember's codes beside success.
    static constexpr int kCardUsed = 1;
    static constexpr int kLedgerFailed = 2;
    static constexpr int kDepositFailed = 3;
    static constexpr int kInsertFailed = 4;
    static constexpr int kOpenFailed = 5;

    explicit MemberStore(CDBLocal& db) : m_db(db) {}

    // Inserts the member, takes his deposit (unless he is stored as "no
    // deposit") and books his fee, all in one transaction that joins a
    // caller's. Sets member.id. Codes above; the reason in the status.
    DbStatus AddMember(MemberInfo& member);
    // Stamps operDate and writes everything but the balances, the
    // registration money and the upload mark.
    DbStatus UpdateMember(MemberInfo& member);
    // Writes a renewal relative to the stored member: the loan counts and
    // the balance are left as they are.
    DbStatus ExtendMembership(int memberId, const MembershipExtension& ext);
    // Only the status (and, given, the expiry) of the stored member, stamped
    // with the time: what else changed since he was read stays.
    DbStatus SetStatus(int memberId, int status, const std::optional<QString>& expiry = std::nullopt);
    // A new card number; a card reported lost is found again.
    DbStatus ReplaceCard(int memberId, const QString& cardNo);
    // Logged, with the count that went, once committed.
    DbStatus DeleteAllMembers();
    // Exists when any member holds the card number.
    DbStatus MemberCardExists(const QString& cardNo);
    // Exists when a member other than `memberId` holds the card number.
    DbStatus CardHeldByOther(const QString& cardNo, int memberId);

    // Members of exactly this name.
    DbStatus LoadMembersNamed(const QString& name, QList<MemberInfo>& out);
    // Members whose phone holds `phone` as typed (no wildcards), and of
    // exactly `name` when one is given.
    DbStatus LoadMembersByPhone(const QString& phone, const std::optional<QString>& name, QList<MemberInfo>& out);
    // `select` is a statement over member with placeholders for `values`.
    DbStatus LoadMembersWhere(const QString& select, const QVariantList& values, QList<MemberInfo>& out);
    // `select` is a statement over fullMemView. An empty expiry is worked out
    // and stored; a normal member past his expiry reads as expired (5) while
    // the table keeps 0.
    DbStatus LoadMemberCarts(const QString& select, const QVariantList& values, QList<MemberAndType>& out);
    // Everyone but the cancelled: the member list and the counter pickers.
    DbStatus LoadActiveMemberCarts(QList<MemberAndType>& out);
    // The same in id order, each type read once and shared by its members.
    DbStatus LoadActiveMembers(std::vector<std::unique_ptr<ListedMember>>& out);
    // What a member's status reads as today: a normal member past his expiry
    // is expired (5) while the table keeps 0.
    static int ShownStatus(int stored, const QString& expiry, const QString& today);
    // As stored: no back-fill, no derived status. A failure when none.
    DbStatus LoadMemberCartByCard(const QString& cardNo, MemberAndType& out);
    DbStatus LoadMemberCartById(int memberId, MemberAndType& out);
    // Imported members come without an expiry: it is worked out from the
    // registration and the type's months, and stored.
    void FillExpiry(MemberInfo& member, int validMonths);
    // The last member id handed out (0 for a fresh file).
    DbStatus NextMemberSeq(int& seq);
    // `start` (or today when empty) plus calendar months, by the engine's date
    // function (31 January + 1 month = 2 or 3 March). Empty when it fails.
    QString ExpiryFrom(const QString& start, int months);
    // Members not cancelled who borrowed nothing with from < time < to (an
    // empty bound is open).
    DbStatus LoadIdleMembers(const QString& from, const QString& to, QList<MemberInfo>& out);

    // The member, his deposits and his ledger rows, in one transaction; his
    // loan history stays. On failure `failedStep` is 0, 1 or 2 for the
    // member, deposit or ledger deletion. Logged, as he was, once committed.
    DbStatus DeleteMember(int memberId, int& failedStep);

private:
    // Members from a statement over fullMemView (or over member alone), each
    // type read once and shared, the expiry filled in and the status shown.
    DbStatus ReadListed(const QString& select, const QVariantList& values,
                        std::vector<std::unique_ptr<ListedMember>>& out);

    CDBLocal& m_db;
};
