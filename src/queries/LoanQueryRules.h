#pragma once
#include "RankingStore.h"

#include "catalogue/BookStore.h"
#include "circulation/CirculationRecords.h"
#include "common/Outcome.h"
#include "membership/MemberListRules.h"

#include <QList>
#include <QStringList>

class CDBLocal;

// The loan query page's filter: every condition set so far stays until
// changed. A new page asks for open loans only.
class LoanQuery {
public:
    LoanQuery() { m_filter.status = LoanFilter::kOpen; }
    const LoanFilter& Filter() const { return m_filter; }

    // A filter handed over by another page replaces this one.
    void TakeOver(const LoanFilter& filter) { m_filter = filter; }
    void PickMember(int memberId) { m_filter.memberId = memberId; }
    // "查询" with the picker emptied: any member.
    void MemberTextLeft(const QString& pickerText);
    void SetKeyword(const QString& bookText) { m_filter.keyword = bookText; }
    // The operator edits the book field: a book handed over by another page
    // no longer holds, or later queries would find nothing for no visible reason.
    void BookFieldEdited() { m_filter.bookId = 0; }
    void HideReturned(bool hide);
    void SetRange(const QString& from, const QString& to);

private:
    LoanFilter m_filter;
};

// The decisions of the loan query page and the rankings page.
class LoanQueryRules {
public:
    explicit LoanQueryRules(CDBLocal& db) : m_db(db) {}

    // --- the loan query ---------------------------------------------------
    static QList<MemberColumn> LoanColumns();
    static QStringList LoanRow(const LoanInfo& loan);
    // Not done: the grid keeps what it showed, the reason is told.
    Outcome<QList<LoanInfo>> Query(const LoanFilter& filter);

    // --- the rankings -----------------------------------------------------
    enum Kind { kNone = -1, kMemberRanking = 0, kBookRanking = 1, kIdleMembers = 2, kIdleBooks = 3 };
    struct KindItem {
        QString menuText;
        QString buttonText;
        QString exportName;
        Kind kind;
    };
    // In menu order; the button's text with no kind is "查询项目".
    static QList<KindItem> Kinds();
    static QList<MemberColumn> RankingColumns(Kind kind);
    // "导出" before any kind was queried.
    static Notice CheckExport(Kind kind);
    // The rows of the kind over the range, as the grid shows them.
    Outcome<QList<QStringList>> Rank(Kind kind, const QString& from, const QString& to);

private:
    CDBLocal& m_db;
};
