#pragma once
#include "MemTypeStore.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Member status (member.mem_zhuangtai), as every screen reads it.
namespace MemberStatus {
inline constexpr int kNormal = 0;
inline constexpr int kLost = 1;
inline constexpr int kStopped = 2;
inline constexpr int kOldCancelled = 3;  // older files; the upgrade turns it into 9
inline constexpr int kNoDeposit = 4;
inline constexpr int kExpired = 5;       // derived on loading, stored only when saved
inline constexpr int kCancelled = 9;

// The list's text for a status; anything unknown is "错误".
QString ListText(int status);
}

// One member row, the table's columns in order.
struct MemberInfo {
    int id = -1;              // mem_id; -1 until stored
    QString cardNo;           // mem_cId; empty shows as the id in eight digits
    QString name;             // mem_xm
    QString pinyin;           // mem_srm
    QString birth;            // mem_birth, "%Y-%m-%d"
    QString sex;              // mem_xb
    QString idCard;           // mem_sfzh
    QString phone;            // mem_lxdh
    QString qq;               // mem_dzyj, QQ or WeChat
    int typeId = -1;          // mem_type_id
    QString regDate;          // mem_zcrq
    QString expiry;           // mem_dgqsj, valid up to and including this day
    int loanCount = 0;        // mem_jycs
    int status = MemberStatus::kLost;  // every store sets it first
    Money balance;            // mem_zhye
    Money balance2;           // mem_zsye, read only
    Money deposit;            // mem_yaJin, whole yuan taken at registration
    Money fee;                // mem_huifei, whole yuan taken at registration
    int leftTimes = 0;        // mem_leftTimes, count-card loans left
    int operId = 0;           // mem_czy, who registered him
    QString remark;           // mem_mbz
    QString password;         // mem_mm, a hash (older files: the text itself)
    int uploadMark = 0;       // mem_asy
    QString operDate;         // mem_operDate, last update

    // The card number as shown: the id in eight digits when none is stored.
    QString ShownCardNo() const;
};

// A member with his membership type, as the member list and the counter
// pages load him.
struct MemberAndType {
    MemberInfo member;
    MemTypeInfo type;
};

// The running program's record of a member (see MemberCache): his type held
// once for all members of that type.
struct ListedMember {
    MemberInfo member;                        // status as shown today
    std::shared_ptr<const MemTypeInfo> type;  // never null; empty for a missing type
    int storedStatus = MemberStatus::kNormal; // as the table holds it
    MemberAndType Copy() const { return {member, *type}; }

    // The texts a page shows for him, made at the first showing and kept
    // for the next page opened, until the record changes (the cache forgets
    // them then). Each kind of text has its slot (MemberCache::NewTextSlot).
    template <typename Make>
    QStringList Texts(int slot, const Make& make) const
    {
        if (size_t(slot) < shown.size() && !shown[size_t(slot)].isEmpty())
            return shown[size_t(slot)];
        QStringList made = make(*this);  // may fill other slots first
        if (size_t(slot) >= shown.size())
            shown.resize(size_t(slot) + 1);
        shown[size_t(slot)] = made;
        return made;
    }
    void ForgetTexts() { shown.clear(); }

private:
    mutable std::vector<QStringList> shown;
};
