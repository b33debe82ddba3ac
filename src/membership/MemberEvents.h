#pragma once
#include <QObject>

// Tells the open counter pages that a member was added or changed, so their
// pickers show his status, expiry, balance and card number as stored.
class MemberEvents : public QObject {
    Q_OBJECT
public:
    static MemberEvents& Instance();

signals:
    void MemberChanged(int memberId);
    // A membership type was added, changed or removed.
    void TypesChanged();
};
