/*
 * Works out what the borrowing page shows and decides whether a picked book enters the current
 * cart, without touching a widget. Book lists come from BookStore, while the member panel and the
 * borrow checks lean on BorrowRules. Refusals, questions and failures go back as notices for the
 * page to show. Borrow takes the allowance that Panel computed, so Panel has to run for the
 * current member first.
 */
#include "BorrowPageRules.h"
#include "CartState.h"
#include "LoanStore.h"

#include "catalogue/BookListRules.h"

QStringList BorrowPageRules::BookCells(const BookRecord& b)
{
    return {b.tiaoma.isEmpty() ? BookStore::AutoBarcode(b.id) : b.tiaoma,
            b.isbn,
            b.name,
            b.fenlei,
            b.zuozhe,
            b.pubname,
            QString::number(b.num),
            QString::number(b.borwnum),
            QString::number(b.selnum),
            QString::number(BorrowRules::Available(b)),
            BookListRules::PriceText(b.dingjia),
            b.shuja};
}

Notice BorrowPageRules::LoadBooks(int list, const QString& keyword, QList<BookRecord>& out)
{
    constexpr int kTopDays = 30;
    out.clear();
    BookStore books(m_db);
    DbStatus st;
    // kNewest has no case of its own: it and any unknown number load the first page of 100.
    switch (list) {
    case kAddedRecently: st = books.LoadBooksAddedWithin(out, 15); break;
    case kMostBorrowed: st = books.LoadTopBorrowedBooks(out, kTopDays, 100); break;
    case kLatestFifty: st = books.LoadLatestBooks(out, 50); break;
    case kSearch: st = books.SearchBooks(out, keyword); break;
    default: st = books.LoadBookPage(out, QString(), 0, 100); break;
    }
    if (!st)
        return Notice::Failure(st.reason, QString());
    // Tested after the failure, so a failed load is not reported as a month without loans.
    if (list == kMostBorrowed && out.isEmpty())
        return Notice::Note(QStringLiteral("没有找到相关的图书，可能是最近%1天内无人借书!").arg(kTopDays));
    return {};
}

BorrowerPanel BorrowPageRules::Panel(const MemberCart* cart, const HolidaySettings& holiday, const QString& today,
                                     Notice& failure)
{
    failure = {};
    BorrowerPanel p;
    if (!cart || cart->member.id == -1)
        return p;
    p.cardNo = cart->member.ShownCardNo();
    p.name = cart->member.name;
    p.sex = cart->member.sex;
    const int limit = BorrowRules::HolidayLoanLimit(cart->type.bookLimit, cart, holiday, today);
    p.limit = QString::number(limit);
    const Outcome<QString> held = BorrowRules(m_db).HeldBooks(cart->member.id);
    if (!held.done) {
        failure = held.Message();
        p.counted = false;
        return p;
    }
    p.borrowed = held.record;
    // A limit of 5 with 3 books held leaves 2, the figure CheckCanAdd later compares with the
    // cart's entries.
    p.allowance = limit - held.record.toInt();
    p.left = cart->type.feeMode == MemTypeInfo::kCountCard ? QString::number(cart->member.leftTimes)
                                                           : QStringLiteral("不限");
    return p;
}

Outcome<> BorrowPageRules::Borrow(CartState& carts, BookRecord& row, int allowance, const Ask& ask)
{
    MemberCart* current = carts.Current();
    // Has to come first: it refuses a null cart, and the checks below dereference `current`.
    if (Notice n = BorrowRules::CheckCanAdd(current, row, allowance); !n.Empty())
        return Outcome<>::NotDone(n);
    BorrowRules rules(m_db);
    const Notice history = rules.CheckHistory(*current, row);
    if (history.kind == Notice::Kind::Question) {
        if (!ask(history))
            return {};
    } else if (!history.Empty()) {
        return Outcome<>::NotDone(history);
    }
    if (Notice n = BorrowRules::CheckNotInCart(*current, row.id); !n.Empty())
        return Outcome<>::NotDone(n);
    // Last, because the row may have gone stale since the list was loaded or while the question
    // stood open.
    if (Notice n = rules.CheckStillAvailable(row); !n.Empty())
        return Outcome<>::NotDone(n);
    carts.AddEntry(CartEntry::Borrow(row));
    row.borwnum += 1;  // shown only: the stored counters change at settlement
    return Outcome<>::Done();
}
