#pragma once
#include "CartEntry.h"

#include "session/CounterSession.h"

#include <QList>
#include <optional>

// The carts the counter keeps while it serves several members: the current
// one, and the others waiting with their entries until their member is
// picked again.
class CartState : public CounterSession {
    Q_OBJECT
public:
    using CounterSession::CounterSession;

    // The current cart; null when nobody is being served.
    MemberCart* Current() { return m_current ? &*m_current : nullptr; }
    const MemberCart* Current() const { return m_current ? &*m_current : nullptr; }
    const QList<MemberCart>& Waiting() const { return m_waiting; }

    // A page picked a member (none: nobody). Picking the current member
    // changes nothing; another member's waiting cart comes back whole.
    void SwitchTo(const MemberCart* cart);
    // A new walk-in buyer's cart becomes current (the one served before waits).
    void NewWalkIn();
    // After the current cart was settled: the first waiting cart, or none.
    void NextCart();
    // The cart, current or waiting, holding this loan as a return or a
    // renewal; null when none does. A loan goes into one cart once.
    const MemberCart* HoldingLoan(int loanId) const;
    // Whether the member's cart, served or waiting, holds anything.
    bool HoldsEntriesOf(int memberId) const;
    // Whether any cart, served or waiting, holds anything.
    bool AnyEntries() const;
    // Appends to the current cart; false when there is none.
    bool AddEntry(const CartEntry& entry);
    // Removes one entry (by position) or all of the current cart's entries.
    void RemoveEntry(int position);
    void ClearEntries();
    // Entries of the current cart, 0 when there is none.
    int EntryCount() const override;

signals:
    // The current cart is another one (or none): pages show its member.
    void CurrentChanged();

private:
    std::optional<MemberCart> m_current;
    QList<MemberCart> m_waiting;
    int m_walkIns = 0;
};
