/*
 * Checks how the counter keeps one current cart and a queue of waiting ones. Switching to another
 * member parks the current cart with its entries and either brings back that member's waiting cart
 * or starts from the one handed in. Entries are added to and removed from the current cart, while
 * the search for a held loan covers the waiting ones too. After settling, NextCart serves the cart
 * that has waited longest. Signal spies confirm when the screen is told of a change and when it is
 * left alone.
 */
#include "circulation/CartRules.h"
#include "circulation/CartState.h"

#include <QSignalSpy>
#include <QTest>

namespace {

MemberCart Cart(int id, const QString& name)
{
    MemberCart c;
    c.member.id = id;
    c.member.name = name;
    return c;
}

// Only the title is set, and the tests tell books apart by it through Titles().
BookRecord Book(const QString& title)
{
    BookRecord b;
    b.name = title;
    return b;
}

// Reduces a cart to its entries in order, each as kind and title, so one comparison covers content
// and sequence. No cart gives an empty list.
QStringList Titles(const MemberCart* cart)
{
    QStringList t;
    if (cart)
        for (const CartEntry& e : cart->entries)
            t << CartEntry::KindName(e.kind) + QLatin1Char(':') + e.book.name;
    return t;
}

} // namespace

// The counter's carts: who is served, who waits with what, and the badge.
class TestCartState : public QObject {
    Q_OBJECT
private slots:
    void switchingBackBringsTheEntriesBack();
    void pickingTheCurrentMemberChangesNothing();
    void afterSettlingTheNextWaitingCartIsServed();
    void entriesNeedACurrentCart();
    void entryAmounts();
    void walkInBuyersNeverShareACart();
    void aLoanIsHeldByOneCartAtATime();
};

// Every walk-in buyer gets his own cart: a parked one keeps his purchases
// when the next walk-in is served, and comes back whole.
void TestCartState::walkInBuyersNeverShareACart()
{
    CartState state;
    state.NewWalkIn();
    QCOMPARE(state.Current()->member.id, -1);
    QCOMPARE(state.Current()->member.name, QStringLiteral("非会员"));
    QCOMPARE(state.Current()->type.id, -1);
    QVERIFY(state.AddEntry(CartEntry::Buy(Book(QStringLiteral("围城")), 1, Money::FromYuan(20))));
    // A copy is taken because the current cart is about to be replaced, and the copy is needed
    // later to ask for this very buyer again.
    const MemberCart first = *state.Current();
    state.NewWalkIn();  // the next walk-in buyer
    QCOMPARE(state.EntryCount(), 0);
    QCOMPARE(state.Waiting().size(), 1);
    QCOMPARE(CartRules::CardNoShown(state.Waiting().first()), QStringLiteral("非会员"));
    // Both walk-ins have the id -1, so the shown number is what lets the clerk tell the second
    // from the first.
    QCOMPARE(CartRules::CardNoShown(*state.Current()), QStringLiteral("非会员 2"));
    QVERIFY(state.AddEntry(CartEntry::Buy(Book(QStringLiteral("边城")), 1, Money::FromYuan(10))));
    // The member id cannot decide here, since it is -1 in both carts. The switch must find the
    // first buyer's cart by something else that the copy carries, and park the second one in
    // exchange.
    state.SwitchTo(&first);
    QCOMPARE(Titles(state.Current()), QStringList{QStringLiteral("买书:围城")});
    QCOMPARE(Titles(&state.Waiting().first()), QStringList{QStringLiteral("买书:边城")});
}

void TestCartState::aLoanIsHeldByOneCartAtATime()
{
    CartState state;
    LoanInfo loan;
    loan.id = 7;
    const MemberCart zhang = Cart(1, QStringLiteral("张三")), li = Cart(2, QStringLiteral("李四"));
    state.SwitchTo(&zhang);
    QVERIFY(!state.HoldingLoan(7));
    state.AddEntry(CartEntry::Return(loan));
    // HoldingLoan returns the cart that has the loan in a return or renewal entry, or null when no
    // cart has it, so the caller can name the member.
    QCOMPARE(state.HoldingLoan(7)->member.id, 1);
    state.SwitchTo(&li);  // zhang waits, still holding it
    QCOMPARE(state.HoldingLoan(7)->member.id, 1);
    QVERIFY(!state.HoldingLoan(8));
    // Removal works on the current cart by index, so zhang has to be served again before his entry
    // can go. After that the loan is free.
    state.SwitchTo(&zhang);
    state.RemoveEntry(0);
    QVERIFY(!state.HoldingLoan(7));
    state.AddEntry(CartEntry::Renew(loan));  // a renewal holds it too
    QCOMPARE(state.HoldingLoan(7)->member.id, 1);
}

void TestCartState::switchingBackBringsTheEntriesBack()
{
    CartState state;
    const MemberCart zhang = Cart(1, QStringLiteral("张三"));
    const MemberCart li = Cart(2, QStringLiteral("李四"));
    state.SwitchTo(&zhang);
    QVERIFY(state.AddEntry(CartEntry::Borrow(Book(QStringLiteral("边城")))));
    QVERIFY(state.AddEntry(CartEntry::Buy(Book(QStringLiteral("围城")), 1, Money::FromText(QStringLiteral("20.50")))));
    state.SwitchTo(&li);
    QCOMPARE(state.Current()->member.name, QStringLiteral("李四"));
    // The new member starts with an empty cart; the two entries went into the queue with zhang.
    QCOMPARE(state.EntryCount(), 0);
    QCOMPARE(state.Waiting().size(), 1);

    // the page hands a freshly loaded record: the waiting cart still wins
    state.SwitchTo(&zhang);
    QCOMPARE(Titles(state.Current()), (QStringList{QStringLiteral("借书:边城"), QStringLiteral("买书:围城")}));
    QCOMPARE(state.Waiting().size(), 1);
    QCOMPARE(state.Waiting().first().member.name, QStringLiteral("李四"));
    // The badge counts carts, not entries: the current one and the one waiting make 2.
    QCOMPARE(state.BadgeText(), QStringLiteral("{x 4}{i images/20.png }{x 4}小推车{x 4}{c #FF3030}({b}2{/b}){c}"));

    // Switching to null leaves nobody being served, and EntryCount then answers 0 without needing
    // a cart.
    state.SwitchTo(nullptr);
    QVERIFY(!state.Current());
    QCOMPARE(state.EntryCount(), 0);
}

void TestCartState::pickingTheCurrentMemberChangesNothing()
{
    CartState state;
    MemberCart zhang = Cart(1, QStringLiteral("张三"));
    state.SwitchTo(&zhang);
    state.AddEntry(CartEntry::Borrow(Book(QStringLiteral("边城"))));
    // The spy is attached after the setup, so the signal from the first switch is not counted.
    QSignalSpy changed(&state, &CartState::CurrentChanged);
    // The id is the same but the name differs, which shows that the record passed in is ignored
    // when that member is already being served.
    zhang.member.name = QStringLiteral("张三（新）");
    state.SwitchTo(&zhang);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(state.Current()->member.name, QStringLiteral("张三"));
    QCOMPARE(state.EntryCount(), 1);
    QVERIFY(state.Waiting().isEmpty());
}

void TestCartState::afterSettlingTheNextWaitingCartIsServed()
{
    CartState state;
    const MemberCart a = Cart(1, QStringLiteral("甲")), b = Cart(2, QStringLiteral("乙")), c = Cart(3, QStringLiteral("丙"));
    state.SwitchTo(&a);
    state.AddEntry(CartEntry::Borrow(Book(QStringLiteral("一"))));
    state.SwitchTo(&b);
    state.SwitchTo(&c);  // a and b wait, in that order
    QSignalSpy changed(&state, &CartState::CurrentChanged);
    // The settled cart of the third member is dropped, not parked. The queue is served first in,
    // first out, and the first member gets his entry back.
    state.NextCart();
    QCOMPARE(state.Current()->member.name, QStringLiteral("甲"));
    QCOMPARE(state.EntryCount(), 1);
    state.NextCart();
    QCOMPARE(state.Current()->member.name, QStringLiteral("乙"));
    state.NextCart();
    QVERIFY(!state.Current());
    // A count of 0 shows that none of the finished carts went back into the queue.
    QCOMPARE(state.BadgeText(), QStringLiteral("{x 4}{i images/20.png }{x 4}小推车{x 4}{c #FF3030}({b}0{/b}){c}"));
    // The last call announces a change as well, although no cart is left, so the screen learns
    // that it has to clear itself.
    QCOMPARE(changed.count(), 3);
}

void TestCartState::entriesNeedACurrentCart()
{
    CartState state;
    QSignalSpy entries(&state, &CartState::EntriesChanged);
    QVERIFY(!state.AddEntry(CartEntry::Borrow(Book(QStringLiteral("边城")))));
    // A refused entry must not raise the signal, or the screen would refresh for nothing.
    QCOMPARE(entries.count(), 0);
}

void TestCartState::entryAmounts()
{
    LoanInfo late;
    late.fee = Money::FromText(QStringLiteral("1.10"));
    MemRenewal renewal;
    renewal.amount = Money::FromYuan(30);
    QCOMPARE(CartEntry::Borrow(Book(QStringLiteral("x"))).Amount(), Money());
    QCOMPARE(CartEntry::Return(late).Amount(), Money::FromCents(110));
    // The same loan with its fee of 1.10 costs nothing when renewed; the fee counts only for a
    // return.
    QCOMPARE(CartEntry::Renew(late).Amount(), Money());
    // The amount covers both copies together, so 35.5 is not multiplied by 2.
    QCOMPARE(CartEntry::Buy(Book(QStringLiteral("x")), 2, Money::FromText(QStringLiteral("35.5"))).Amount(),
             Money::FromText(QStringLiteral("35.5")));
    QCOMPARE(CartEntry::Extend(renewal).Amount(), Money::FromYuan(30));
}

QTEST_GUILESS_MAIN(TestCartState)
#include "tst_cartstate.moc"
