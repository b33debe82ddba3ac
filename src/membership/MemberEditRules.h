#pragma once
#include "MemberRecords.h"

#include "common/Outcome.h"
#include "db/DbStatus.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

class CDBLocal;

// The read-only texts the member editor shows for a type.
struct MemTypeSummary {
    QString deposit;
    QString fee;
    QString bookLimit;
    QString loanDays;
    QString countLoans;  // shown only for a count card
    bool countVisible = false;
    QString overdueFee;
    QString loanFee;
    QString validity;
};

// What the operator typed into the member editor.
struct MemberForm {
    std::optional<MemTypeInfo> type;  // the selected type
    QString cardNo;
    QString name;
    QString sex;
    QString idCard;
    QDate birth;
    QString phone;
    QString qq;
    QString password;  // empty keeps the stored one
    QString confirm;
    QString remark;
};

// Money asked on a type change; the operator may change both amounts.
struct BackPayment {
    Money deposit;  // whole yuan
    Money fee;      // whole yuan
};

// The member editor's decisions and writes: card number, birth date from
// the identity number, the questions, the type change and what registration,
// re-activation and modification store. An empty notice means go on.
class MemberEditRules {
public:
    explicit MemberEditRules(CDBLocal& db) : m_db(db) {}

    static MemTypeSummary Summary(const MemTypeInfo& type);
    static QStringList SexNames();
    static QStringList StatusNames();  // the status list's entries, always disabled
    // The status list's index for a status; -1 shows nothing.
    static int StatusIndex(int status);

    // The card number a new member is offered: the next id in eight digits.
    // On failure the notice (title "获取id失败") and an empty number.
    QString DefaultCardNo(Notice& failure);
    // The birth date in an 18- or 15-character identity number, when it reads
    // as a day.
    static std::optional<QDate> BirthFromIdCard(const QString& idCard);
    // Younger than 3 or older than 18 years (in whole days) asks first.
    static bool AgeNeedsQuestion(const QDate& birth, const QDateTime& now);
    static Notice AgeQuestion();  // Yes/No

    // Modify mode: a monthly membership cannot become a count card or back.
    static Notice CheckTypeChange(const MemTypeInfo& previous, const MemTypeInfo& selected);

    // The checks of OK before any question, in order; `focusType` is set
    // when the type list should take the focus.
    static Notice CheckForm(const MemberForm& form, bool* focusType = nullptr);
    static Notice CheckPassword(const MemberForm& form);

    // Add mode, leaving the name or the phone field: the first member of that
    // name, or whose phone contains the typed one. Nothing found or a failed
    // query gives none.
    std::optional<MemberInfo> FindByName(const QString& name);
    std::optional<MemberInfo> FindByPhone(const QString& phone);
    // Whether the found member is the one being typed (a cancelled one: whether
    // to enable him again). Yes/No.
    static Notice SamePersonQuestion(const MemberInfo& found);
    static QString EditTitle();  // the title once the editor works on a found member

    // --- add -------------------------------------------------------------
    // A member of this name whose phone contains this one is a duplicate.
    Notice CheckDuplicate(const MemberForm& form);
    static Notice RegistrationQuestion(const MemTypeInfo& type);  // Yes/No
    // A new member from the form, as registered today by `operId`.
    MemberInfo NewMember(const MemberForm& form, int operId);
    // Registers (member, deposit and fee in one transaction); the record is
    // the member as stored, id set.
    Outcome<MemberInfo> Register(MemberInfo member);

    // --- modify ----------------------------------------------------------
    // A card number another member holds is refused.
    Notice CheckCardFree(const MemberForm& form, const MemberInfo& member);
    static bool NeedsReactivation(const MemberInfo& member) { return member.status == MemberStatus::kCancelled; }
    static Notice ReactivationQuestion(const MemTypeInfo& type);  // Yes/No
    // The differences when the new type is dearer; nothing is refunded.
    static BackPayment DueOnTypeChange(const MemTypeInfo& previous, const MemTypeInfo& selected);
    // Confirming a back-payment of nothing asks first (Yes/No); else empty.
    static Notice NothingToPayQuestion(const BackPayment& paid);
    // Stores the change in one transaction: the re-activation's deposit and
    // fee when `reactivate`; on a type change the back-payment (none when the
    // operator cancelled it) and the expiry from the new type; then the
    // member. The record is the member as stored; when not done, `member`.
    Outcome<MemberInfo> SaveModified(const MemberInfo& member, const MemberForm& form, const MemTypeInfo& previousType,
                                     bool reactivate, const std::optional<BackPayment>& paid, int operId);

private:
    void Fill(MemberInfo& member, const MemberForm& form) const;

    CDBLocal& m_db;
};
