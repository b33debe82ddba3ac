#pragma once
#include "BorrowRules.h"

#include "catalogue/BookStore.h"
#include "membership/MemberListRules.h"

#include <QList>
#include <QStringList>
#include <functional>

class CartState;
class CDBLocal;

// What the borrowing counter shows of the member being served.
struct BorrowerPanel {
    QString cardNo;
    QString name;
    QString sex;
    QString limit;     // "可借数量"
    QString borrowed;  // "已借数量"
    QString left;      // "剩余次数": the count card's loans, or "不限"
    int allowance = 0; // limit minus the books he holds
    bool counted = true;  // false: his open loans could not be counted
};

// The borrowing counter's lists and its borrow action, apart from the page.
class BorrowPageRules {
public:
    // The book lists of "快速查询" and "搜".
    enum BookList { kNewest = 0, kAddedRecently = 1, kMostBorrowed = 2, kLatestFifty = 3, kSearch = 4 };

    explicit BorrowPageRules(CDBLocal& db) : m_db(db) {}

    static QStringList BookCells(const BookRecord& book);
    static bool Greyed(const BookRecord& book) { return BorrowRules::Available(book) <= 0; }

    // Replaces `out` with the list; a failed or empty-handed load says why.
    Notice LoadBooks(int list, const QString& keyword, QList<BookRecord>& out);

    // The member as the page shows him; with no member (or the non-member)
    // everything is empty. A failed count leaves `borrowed` empty, `counted`
    // false and `failure` set.
    BorrowerPanel Panel(const MemberCart* cart, const HolidaySettings& holiday, const QString& today,
                        Notice& failure);

    // Puts `row` into the current cart as a loan after every check, in
    // order; `ask` answers the question about a book borrowed before. On
    // success the row counts one more copy out. Not done and nothing to
    // tell when the question was answered No.
    using Ask = std::function<bool(const Notice&)>;
    Outcome<> Borrow(CartState& carts, BookRecord& row, int allowance, const Ask& ask);

private:
    CDBLocal& m_db;
};
