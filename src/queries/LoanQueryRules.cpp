/*
 * Builds the filter of the loan query and turns loans, rankings and idle lists into rows of text.
 * LoanQuery changes one condition at a time in a LoanFilter, which Query() hands to the loan
 * store. For the rankings page a Kind selects the menu item, the columns and the reading done by
 * Rank(), so these must agree for each kind. Store failures come back as a Notice with the store's
 * reason.
 */
#include "LoanQueryRules.h"

#include "circulation/LoanStore.h"
#include "membership/MemberStore.h"

namespace {

// Pads to eight digits: 42 gives "00000042". OrId() falls back on this where a card number or
// barcode is empty, so the row can still be identified.
QString IdText(int id) { return QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')); }
QString OrId(const QString& text, int id) { return text.isEmpty() ? IdText(id) : text; }

} // namespace

void LoanQuery::MemberTextLeft(const QString& pickerText)
{
    // Only an emptied picker (blanks count as empty) clears the member. Any other text leaves the
    // id set by PickMember() or TakeOver(), since the text itself is not looked up here.
    if (pickerText.trimmed().isEmpty())
        m_filter.memberId = 0;
}

void LoanQuery::HideReturned(bool hide)
{
    m_filter.status = hide ? LoanFilter::kOpen : LoanFilter::kAnyStatus;
}

void LoanQuery::SetRange(const QString& from, const QString& to)
{
    m_filter.from = from;
    m_filter.to = to;
}

// Same order as the cells of LoanRow(), which are matched to these columns by position.
QList<MemberColumn> LoanQueryRules::LoanColumns()
{
    return {{QStringLiteral("会员卡号"), 50}, {QStringLiteral("会员姓名"), 50}, {QStringLiteral("自编条码"), 50},
            {QStringLiteral("图书名称"), 80}, {QStringLiteral("作者"), 40},     {QStringLiteral("出版社"), 60},
            {QStringLiteral("所在书架"), 40}, {QStringLiteral("借书日期"), 50}, {QStringLiteral("应还日期"), 50},
            {QStringLiteral("归还日期"), 50}};
}

QStringList LoanQueryRules::LoanRow(const LoanInfo& l)
{
    // an old file may hold the text "NULL" for a loan never returned
    const QString returned = l.returnTime == QLatin1String("NULL") ? QString() : l.returnTime;
    return {OrId(l.memCardNo, l.memberId), l.memName, OrId(l.barcode, l.bookId), l.title, l.author, l.publisher,
            l.shelf, l.borrowTime, l.dueDate, returned};
}

Outcome<QList<LoanInfo>> LoanQueryRules::Query(const LoanFilter& filter)
{
    QList<LoanInfo> loans;
    // On failure the list is dropped and only the reason returned, so the caller never receives a
    // partly filled result.
    if (const DbStatus st = LoanStore(m_db).QueryLoans(loans, filter); !st)
        return Outcome<QList<LoanInfo>>::NotDone(Notice::Failure(st.reason, QString()));
    return Outcome<QList<LoanInfo>>::Done(loans);
}

// The three texts are menu, button and export name, in that order. They differ in places, so one
// can't stand in for another.
QList<LoanQueryRules::KindItem> LoanQueryRules::Kinds()
{
    return {{QStringLiteral("会员借阅排行"), QStringLiteral("会员阅读排行"), QStringLiteral("会员阅读排行"), kMemberRanking},
            {QStringLiteral("图书借阅排行"), QStringLiteral("图书借阅排行"), QStringLiteral("图书借阅排行"), kBookRanking},
            {QStringLiteral("查询未借阅会员"), QStringLiteral("未借阅会员"), QStringLiteral("未阅读会员"), kIdleMembers},
            {QStringLiteral("查询未借阅图书"), QStringLiteral("未借阅图书"), QStringLiteral("未借阅图书"), kIdleBooks}};
}

// The number of columns varies by kind: four for the rankings and idle books, three for idle
// members. Rank() must append rows of the same width and order.
QList<MemberColumn> LoanQueryRules::RankingColumns(Kind kind)
{
    switch (kind) {
    case kMemberRanking:
        return {{QStringLiteral("会员卡号"), 100}, {QStringLiteral("名字"), 300}, {QStringLiteral("阅读数量"), 60},
                {QStringLiteral("阅读价值"), 60}};
    case kBookRanking:
        return {{QStringLiteral("图书编码"), 100}, {QStringLiteral("图书名称"), 300}, {QStringLiteral("借阅次数"), 60},
                {QStringLiteral("馆藏价值"), 60}};
    case kIdleMembers:
        return {{QStringLiteral("会员卡号"), 100}, {QStringLiteral("会员名称"), 200}, {QStringLiteral("电话号码"), 200}};
    case kIdleBooks:
        return {{QStringLiteral("图书编码"), 150}, {QStringLiteral("图书名称"), 200}, {QStringLiteral("作者"), 200},
                {QStringLiteral("录入日期"), 200}};
    // kNone and unknown values have no columns.
    default: return {};
    }
}

Notice LoanQueryRules::CheckExport(Kind kind)
{
    if (kind != kNone)
        return {};
    return Notice::Refusal(QStringLiteral("请先查询借阅项目"), QStringLiteral("没有可导出的内容"));
}

// Each branch loads its own record type and flattens it to text. A failed load returns at once; a
// kind outside the four, such as kNone, falls through all branches and is Done with no rows.
Outcome<QList<QStringList>> LoanQueryRules::Rank(Kind kind, const QString& from, const QString& to)
{
    using Out = Outcome<QList<QStringList>>;
    QList<QStringList> rows;
    const auto failed = [](const DbStatus& st) { return Out::NotDone(Notice::Failure(st.reason, QString())); };
    if (kind == kMemberRanking || kind == kBookRanking) {
        QList<RankingRow> ranked;
        RankingStore store(m_db);
        // Both rankings share RankingRow, so only the store call differs: code and name are card
        // number and member, or barcode and title.
        const DbStatus st = kind == kMemberRanking ? store.RankMembers(from, to, ranked) : store.RankBooks(from, to, ranked);
        if (!st)
            return failed(st);
        for (const RankingRow& r : std::as_const(ranked))
            rows.append({OrId(r.code, r.id), r.name, QString::number(r.loans), QString::number(r.value)});
    } else if (kind == kIdleMembers) {
        QList<MemberInfo> members;
        if (const DbStatus st = MemberStore(m_db).LoadIdleMembers(from, to, members); !st)
            return failed(st);
        for (const MemberInfo& m : std::as_const(members))
            rows.append({m.ShownCardNo(), m.name, m.phone});
    } else if (kind == kIdleBooks) {
        // This reading takes no bounds: from and to have no effect on the list of idle books.
        QList<BookRecord> books;
        if (const DbStatus st = BookStore(m_db).LoadNeverBorrowedBooks(books); !st)
            return failed(st);
        for (const BookRecord& b : std::as_const(books))
            rows.append({OrId(b.tiaoma, b.id), b.name, b.zuozhe, b.dengji});
    }
    return Out::Done(rows);
}
