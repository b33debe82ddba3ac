#pragma once
#include "MemberRecords.h"

#include "db/DbStatus.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class CDBLocal;

// The members the running program shows (everyone but the cancelled), read
// once for all its pages: the member list and the counter pages' pickers.
// It lives as long as the program's database object and follows every
// member change the program announces (a registration, an edit, a
// settlement, a deletion); "刷新" reads it all again. The status shown
// depends on the day: a counter left running past midnight shows a member
// whose membership ran out as expired from then on.
class MemberCache : public QObject {
    Q_OBJECT
public:
    explicit MemberCache(CDBLocal& db);
    static MemberCache& Of(CDBLocal& db);

    // Read on first use; on a new day the shown statuses are worked out again.
    DbStatus Ensure();
    // A failed reading leaves no members (and is tried again at the next use).
    DbStatus Reload();
    // In id order. A record stays where it is until its member leaves the list.
    const std::vector<std::unique_ptr<ListedMember>>& Members() const { return m_members; }
    const ListedMember* Find(int memberId) const;
    // A slot for one kind of texts kept with each record (ListedMember::Texts).
    static int NewTextSlot();

signals:
    // After a change to one member: `listed` is his record, new or changed in place.
    void MemberShown(const ListedMember* listed, bool added);
    // His record is gone (deleted, cancelled): `gone` only finds the row
    // that showed it, it points at nothing any more.
    void MemberLeft(const void* gone);
    // Everything read again or worked out again: pages show the list anew.
    void Reloaded();

private:
    void OnMemberChanged(int memberId);
    void ReDerive(const QString& today);
    void CheckDay();

    CDBLocal& m_db;
    bool m_loaded = false;
    QString m_day;
    std::vector<std::unique_ptr<ListedMember>> m_members;
};
