/*
 * Keeps one current cart and a list of waiting ones, and moves carts between them as buyers
 * change. Entries are added and removed in the current cart alone, while the lookups search both
 * places. A change of cart sends CurrentChanged before EntriesChanged.
 */
#include "CartState.h"

#include <algorithm>

void CartState::SwitchTo(const MemberCart* cart)
{
    if (cart && m_current && cart->SameBuyer(*m_current))
        return;
    if (!cart) {
        m_current.reset();
    } else {
        if (m_current)
            m_waiting.append(std::move(*m_current));
        // A moved-from optional still holds a value, so without this reset the test below would
        // never take the new cart.
        m_current.reset();
        for (qsizetype i = 0; i < m_waiting.size(); ++i) {
            if (m_waiting[i].SameBuyer(*cart)) {
                m_current = m_waiting.takeAt(i);
                break;
            }
        }
        if (!m_current)
            m_current = *cart;
    }
    emit CurrentChanged();
    emit EntriesChanged();
}

void CartState::NewWalkIn()
{
    // Counted up first, so numbers start at 1 and are not reused; SwitchTo finds no waiting match
    // and takes this empty cart.
    const MemberCart walkIn = MemberCart::WalkIn(++m_walkIns);
    SwitchTo(&walkIn);
}

// The pointer leads into the carts kept here, so use it before carts are switched or settled.
const MemberCart* CartState::HoldingLoan(int loanId) const
{
    const auto holds = [loanId](const MemberCart& cart) {
        return std::any_of(cart.entries.begin(), cart.entries.end(), [loanId](const CartEntry& e) {
            return (e.kind == CartEntry::kReturn || e.kind == CartEntry::kRenew) && e.loan.id == loanId;
        });
    };
    if (m_current && holds(*m_current))
        return &*m_current;
    for (const MemberCart& cart : m_waiting)
        if (holds(cart))
            return &cart;
    return nullptr;
}

// Compares the member id alone, so -1 asks about all walk-in buyers together.
bool CartState::HoldsEntriesOf(int memberId) const
{
    const auto his = [memberId](const MemberCart& cart) {
        return cart.member.id == memberId && !cart.entries.isEmpty();
    };
    return (m_current && his(*m_current)) || std::any_of(m_waiting.begin(), m_waiting.end(), his);
}

bool CartState::AnyEntries() const
{
    const auto holds = [](const MemberCart& cart) { return !cart.entries.isEmpty(); };
    return (m_current && holds(*m_current)) || std::any_of(m_waiting.begin(), m_waiting.end(), holds);
}

// The settled cart is dropped with what it holds, and the cart that has waited longest takes its
// place.
void CartState::NextCart()
{
    if (m_waiting.isEmpty())
        m_current.reset();
    else
        m_current = m_waiting.takeFirst();
    emit CurrentChanged();
    emit EntriesChanged();
}

bool CartState::AddEntry(const CartEntry& entry)
{
    if (!m_current)
        return false;
    m_current->entries.append(entry);
    emit EntriesChanged();
    return true;
}

void CartState::RemoveEntry(int position)
{
    if (!m_current || position < 0 || position >= m_current->entries.size())
        return;
    m_current->entries.removeAt(position);
    emit EntriesChanged();
}

void CartState::ClearEntries()
{
    if (!m_current)
        return;
    m_current->entries.clear();
    emit EntriesChanged();
}

int CartState::EntryCount() const
{
    return m_current ? static_cast<int>(m_current->entries.size()) : 0;
}
