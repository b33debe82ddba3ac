/*
 * Turns loan operations into SQL on bookBrow and keeps the copies-out counter of bookInfo in step.
 * Lending and both kinds of return change the loan row and the book row inside one DbTransaction;
 * a renewal is a single UPDATE of the loan. Closing and renewing repeat the open condition in
 * their WHERE clause and then ask ChangedRows, so the stored row decides and not the caller's
 * LoanInfo, which may be stale. The list readers end in ListLoans, which maps rows by position.
 */
#include "LoanStore.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/Changes.h"

namespace {

QString Wrap(const char* text) { return QString::fromUtf8(text); }

const char* const kInsertFailed = "插入借书记录时失败，原因：%s";
const char* const kCounterFailed = "更新图书借出册数时失败，原因：%s";
const char* const kCountFailed = "失败,错误原因：\r\n%s";
const char* const kLoadFailed = "借书信息获取失败,错误原因：\r\n%s";
const char* const kAlreadyReturned = "该借阅已经归还";
const char* const kNoMember = "借阅的会员不存在";
const char* const kForceLoanFailed = "更新借书记录失败";
const char* const kForceBookFailed = "更新图书状态";

// The rows and columns of BookBrowView, joined table by table: through the
// view the engine first copies every title with its publisher and shelf,
// which costs a fifth of a second on a large catalogue whatever the loans
// asked for. The same left joins on unique keys, so the same rows.
const char* const kLoanRows =
    "SELECT bookbrow.*, member.mem_cId, member.mem_xm, member.mem_srm, member.mem_lxdh, bookInfo.book_tm, "
    "bookInfo.book_isbn, bookInfo.book_mc, bookInfo.book_dj, bookInfo.book_pym, bookInfo.book_zz, publisher.publish_mc, "
    "shujia.shuJia_name from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id left join bookInfo on "
    "bookbrow.bookbor_tsid=bookInfo.book_id left join publisher on publisher.publish_id=bookInfo.book_cbs left join "
    "shujia on shujia.shuJia_id=bookInfo.book_szsj ";

// One BookBrowView row by column position, read while it is the statement's
// row; the view's ISBN (18) and price (20) are not read.
LoanInfo LoanOf(const dbStatementRow& r)
{
    // Positions 0 to 12 come from bookbrow.*, 13 to 16 from member, 17 to 22 from bookInfo, then
    // publisher and shelf. A column added to bookbrow would shift the later fields without an
    // error.
    LoanInfo l;
    l.id = r.Int(0);
    l.memberId = r.Int(1);
    l.bookId = r.Int(2);
    l.borrowTime = r.Text(3);
    l.dueDate = r.Text(4);
    l.returnTime = r.Text(5);
    l.renewCount = r.Int(6);
    l.lendOperId = r.Int(8);
    l.renewRecord = r.Text(9);
    l.returnOperId = r.Int(10);
    l.status = r.Int(11);
    l.remark = r.Text(12);
    l.memCardNo = r.Text(13);
    l.memName = r.Text(14);
    l.memPym = r.Text(15);
    l.memPhone = r.Text(16);
    l.barcode = r.Text(17);
    l.title = r.Text(19);
    l.bookPym = r.Text(21);
    l.author = r.Text(22);
    l.publisher = r.Text(23);
    l.shelf = r.Text(24);
    return l;
}

} // namespace

// Inserts the loan and raises the book counters in one transaction, so no loan is committed
// without its copy counted out. The new id stays in a local until the commit succeeds; before that
// the caller's record is unchanged.
DbStatus LoanStore::AddLoan(LoanInfo& loan)
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // The renewal record starts as a dash and not as NULL: RenewLoan extends it with ||, and in
    // SQL text joined to NULL is NULL.
    int rc = m_db.Execute(QStringLiteral("INSERT INTO bookBrow(bookbor_dzid, bookbor_tsid, bookbor_djcrq,bookbor_dyhrq, "
                                         "bookbor_bookstau,bookbor_jcczy,bookbor_xjczy  ) VALUES(?,?,?,?,?,?,?);"),
                          {loan.memberId, loan.bookId, loan.borrowTime, loan.dueDate, LoanStatus::kOnLoan,
                           loan.lendOperId, QStringLiteral("-")});
    if (rc != 0)
        return m_db.StatusOf(rc, Wrap(kInsertFailed));
    const int id = static_cast<int>(m_db.LastInsertId());
    // book_ijcs counts the copies out and goes down again on a return; book_ijccs counts the times
    // lent and is not lowered by one.
    rc = m_db.Execute(
        QStringLiteral("update bookinfo set book_ijcs=book_ijcs+1,book_ijccs=book_ijccs+1 where book_id=?"),
        {loan.bookId});
    if (rc != 0)
        return m_db.StatusOf(rc, Wrap(kCounterFailed));
    if (const int committed = tx.Commit(); committed != 0)
        return m_db.StatusOf(committed);
    loan.id = id;
    loan.status = LoanStatus::kOnLoan;
    loan.renewRecord = QStringLiteral("-");
    return DbStatus::Success();
}

DbStatus LoanStore::CountOpenLoans(int memberId, int& count)
{
    const auto r = memberId >= 1
        ? m_db.Query(QStringLiteral("SELECT count(*) from BookBrow where bookbor_dzid=? and bookbor_bookstau>1 ;"),
                     {memberId})
        : m_db.Query(QStringLiteral("SELECT count(*) from BookBrow;"));
    if (!r)
        return m_db.StatusOf(-1, Wrap(kCountFailed));
    count = r->Rows() > 0 ? NumericTextInt(r->Cell(1, 0)) : 0;
    return DbStatus::Success();
}

// The highest serial number comes first, so row 1 is the newest loan. Having no loan is a success;
// after a failed query all three outputs are untouched.
DbStatus LoanStore::GetLatestLoan(int memberId, int bookId, int& status, QString& borrowTime, QString& returnTime)
{
    const auto r = m_db.Query(QStringLiteral("SELECT bookbor_lsh,bookbor_bookstau,bookbor_djcrq,bookbor_dhsrq from "
                                             "BookBrow where bookbor_dzid=? and bookbor_tsid=? order by bookbor_lsh desc;"),
                              {memberId, bookId});
    if (!r)
        return m_db.StatusOf(-1, Wrap(kCountFailed));
    if (r->Rows() == 0) {
        status = -1;
        return DbStatus::Success();
    }
    status = NumericTextInt(r->Cell(1, 1));
    borrowTime = r->Cell(1, 2);
    returnTime = r->Cell(1, 3);
    return DbStatus::Success();
}

// Ascending order makes the oldest match win if there are several. No loan and a failed read both
// give an empty result; only status tells them apart.
std::optional<LoanInfo> LoanStore::FindOpenLoanOfBook(int bookId, DbStatus* status)
{
    QList<LoanInfo> found;
    const DbStatus st = ListLoansWhere(found, QStringLiteral("bookbor_tsid=? and bookbor_bookstau=? order by bookbor_lsh;"),
                                       {bookId, LoanStatus::kOnLoan});
    if (status)
        *status = st;
    if (!st || found.isEmpty())
        return std::nullopt;
    return found.first();
}

// LoanOf reads by position, so the given SQL must yield the columns of kLoanRows in the same
// order. Loans already in the list stay in front of the new ones.
DbStatus LoanStore::ListLoans(QList<LoanInfo>& out, const QString& sql, const QVariantList& values)
{
    // a failed read keeps the list as it was
    QList<LoanInfo> read;
    if (const int rc = m_db.ForEachRow(sql, values, [&read](const dbStatementRow& row) { read.append(LoanOf(row)); });
        rc != 0)
        return m_db.StatusOf(rc, Wrap(kLoadFailed));
    if (out.isEmpty())
        out.swap(read);  // appending would copy every loan
    else
        out.append(std::move(read));
    return DbStatus::Success();
}

// The condition is pasted into the SQL, so it must be fixed program text, with outside values as ?
// marks bound in order. It may end in an order by clause, as in FindOpenLoanOfBook.
DbStatus LoanStore::ListLoansWhere(QList<LoanInfo>& out, const QString& where, const QVariantList& values)
{
    return ListLoans(out, QString::fromUtf8(kLoanRows) + QStringLiteral("where ") + where, values);
}

// An id of 0, an empty text or a negative status adds no condition; with none set, every loan is
// listed. Each step appends its marks and values together, which keeps the binding order right.
// Member 7 with status kOpen gives where bookbor_dzid=? and bookbor_bookstau> ? with the values 7
// and kReturned.
DbStatus LoanStore::QueryLoans(QList<LoanInfo>& out, const LoanFilter& f)
{
    QString sql = QString::fromUtf8(kLoanRows);
    QVariantList values;
    bool first = true;
    // Each call uses up the first-condition flag, so it must run exactly once per condition added,
    // the two-sided date range included.
    const auto Join = [&]() {
        const QString word = first ? QStringLiteral(" where ") : QStringLiteral(" and ");
        first = false;
        return word;
    };
    if (f.bookId != 0) {
        sql += Join() + QStringLiteral("bookbor_tsid=? ");
        values << f.bookId;
    }
    if (!f.barcode.isEmpty()) {
        sql += Join() + QStringLiteral("book_tm=? ");
        values << f.barcode;
    }
    if (f.memberId != 0) {
        sql += Join() + QStringLiteral("bookbor_dzid=? ");
        values << f.memberId;
    }
    if (f.status >= 0) {
        if (f.status == LoanFilter::kOpen) {
            sql += Join() + QStringLiteral("bookbor_bookstau> ? ");
            values << LoanStatus::kReturned;
        } else {
            sql += Join() + QStringLiteral("bookbor_bookstau=? ");
            values << f.status;
        }
    }
    // With both ends given, a loan lent exactly at from or to is left out; with from alone, the
    // start itself counts. The end is looked at only when from is set.
    if (!f.from.isEmpty()) {
        if (!f.to.isEmpty()) {
            sql += Join() + QStringLiteral("bookbor_djcrq > ? and bookbor_djcrq<? ");
            values << f.from << f.to;
        } else {
            sql += Join() + QStringLiteral("bookbor_djcrq >=? ");
            values << f.from;
        }
    }
    // The brackets keep the six alternatives together: and binds tighter than or, so without them
    // an ISBN match would get past the member and status conditions.
    if (!f.keyword.isEmpty()) {
        sql += Join() + QStringLiteral("(book_mc like ? escape '\\' or book_isbn like ? escape '\\' or "
                                       "book_tm like ? escape '\\' or book_pym like ? escape '\\' "
                                       "or book_zz like ? escape '\\' or publish_mc like ? escape '\\')");
        const QString pattern = CDBLocal::ContainsPattern(f.keyword);
        for (int i = 0; i < 6; ++i)
            values << pattern;
    }
    sql += QStringLiteral(" order by bookbor_lsh;");  // the lending order, whatever index the engine takes
    return ListLoans(out, sql, values);
}

DbStatus LoanStore::ReturnLoan(const LoanInfo& loan)
{
    // Only an open loan is closed, and the copy counted back only then: a
    // loan returned twice (two carts, a forced return first) must not drive
    // copies-out below the truth.
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    int rc = m_db.Execute(QStringLiteral("UPDATE bookBrow SET bookbor_dhsrq=?, bookbor_bookstau=?,bookbor_ghczy=? "
                                         "WHERE bookbor_lsh=? and bookbor_bookstau>1;"),
                          {NowText(), LoanStatus::kReturned, loan.returnOperId, loan.id});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // Asked straight after the UPDATE, before another statement can replace the number. One row
    // means this call closed the loan; zero means it was closed already or does not exist.
    const std::optional<int> changed = ChangedRows(m_db);
    if (!changed)
        return m_db.StatusOf(-1);
    if (*changed == 0) {
        // nothing was written: end cleanly, the caller decides about its own transaction
        if (const int committed = tx.Commit(); committed != 0)
            return m_db.StatusOf(committed);
        return DbStatus::Failure(Wrap(kAlreadyReturned));
    }
    // The book comes from the stored loan row, not from loan.bookId, so a stale record cannot
    // lower the counter of another title.
    rc = m_db.Execute(QStringLiteral("UPDATE bookInfo SET book_ijcs=book_ijcs-1 WHERE book_id="
                                     "(select bookbor_tsid from bookBrow where bookbor_lsh=?);"),
                      {loan.id});
    if (rc != 0)
        return m_db.StatusOf(rc);
    return m_db.StatusOf(tx.Commit());
}

// Stricter than ReturnLoan: both updates must change exactly one row, and a failure gives one of
// two fixed texts instead of the database's reason.
DbStatus LoanStore::ForceReturnLoan(const LoanInfo& loan)
{
    // no return time and no returning operator: the copy was found on the
    // shelf, nobody handed it in
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return DbStatus::Failure(Wrap(kForceLoanFailed));
    int rc = m_db.Execute(QStringLiteral("update bookbrow set bookbor_bookstau=? where bookbor_lsh=? and bookbor_bookstau>?;"),
                          {LoanStatus::kReturned, loan.id, LoanStatus::kReturned});
    if (rc != 0)
        return DbStatus::Failure(Wrap(kForceLoanFailed));
    if (const std::optional<int> changed = ChangedRows(m_db); !changed || *changed != 1)
        return DbStatus::Failure(Wrap(kForceLoanFailed));
    rc = m_db.Execute(QStringLiteral("update bookInfo set book_ijcs=book_ijcs-1 where book_id="
                                     "(select bookbor_tsid from bookBrow where bookbor_lsh=?);"),
                      {loan.id});
    if (rc != 0)
        return DbStatus::Failure(Wrap(kForceBookFailed));
    if (const std::optional<int> changed = ChangedRows(m_db); !changed || *changed != 1)
        return DbStatus::Failure(Wrap(kForceBookFailed));
    if (tx.Commit() != 0)
        return DbStatus::Failure(Wrap(kForceLoanFailed));
    return DbStatus::Success();
}

// The new due date starts from the caller's loan.dueDate, which is not read again here, so the
// record must be current. It is updated only after the UPDATE changed a row.
DbStatus LoanStore::RenewLoan(LoanInfo& loan, const QString& operName)
{
    // The left join still gives a row for a member without a known type, so no row at all means
    // the member is missing.
    const auto r = m_db.Query(QStringLiteral("select membertype.mem_type_cssj from member left join membertype on "
                                             "membertype.mem_type_id=member.mem_type_id where member.mem_id=?;"),
                              {loan.memberId});
    if (!r)
        return m_db.StatusOf(-1);
    if (r->Rows() == 0)
        return DbStatus::Failure(Wrap(kNoMember));
    // Kept in 64 bits because the product with 86400 would overflow a 32-bit int from 24856 days
    // on. A due date of 1 March with 30 days adds 2592000 seconds and becomes 31 March.
    const qint64 days = NumericTextInt(r->Cell(1, 0));
    const QString due = DateText(ParseDateText(loan.dueDate).addSecs(days * 86400));
    const QString record = QStringLiteral(" %1 %2;").arg(operName, NowText());
    const int rc = m_db.Execute(QStringLiteral("UPDATE bookBrow SET bookbor_dyhrq=?,bookbor_ixjcs=bookbor_ixjcs+1,"
                                               "bookbor_xjczy=bookbor_xjczy ||?,bookbor_bookstau=? WHERE bookbor_lsh=? "
                                               "and bookbor_bookstau>?;"),
                                {due, record, LoanStatus::kRenewed, loan.id, LoanStatus::kReturned});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // a loan returned meanwhile is not reopened by its renewal
    if (const std::optional<int> changed = ChangedRows(m_db); !changed || *changed != 1)
        return DbStatus::Failure(Wrap(kAlreadyReturned));
    loan.dueDate = due;
    loan.renewCount += 1;
    loan.renewRecord += record;
    loan.status = LoanStatus::kRenewed;
    return DbStatus::Success();
}
