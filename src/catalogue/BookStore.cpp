#include "BookStore.h"

#include "BookSearchIndex.h"

#include "audit/AuditLog.h"
#include "common/Clock.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"

#include <QHash>

namespace {

const char* const kLoadFailed = "图书信息获取失败,错误原因：\r\n%s";
const char* const kCountFailed = "图书数量获取失败,错误原因：\r\n%s";
const char* const kLastIdFailed = "失败,错误原因：\r\n%s";
const char* const kInsertFailed = "Insert Error: %s";
const char* const kOpenFailed = "数据库打开失败！";
// The title the online lookup stores when it found nothing.
const char* const kLookupPlaceholder = "未搜索到,请手动录入";

QString Wrap(const char* text) { return QString::fromUtf8(text); }

// Lent or renewed (status 2 or 3); 1 is returned.
const QString kOpenLoanIds = QStringLiteral("select bookbor_tsid from bookBrow where bookbor_bookstau>1");
const char* const kOnLoan = "《%s》还有未归还的借阅，不能删除";

DbStatus OnLoanRefusal(const QString& title)
{
    return DbStatus::Failure(Wrap(kOnLoan).replace(QLatin1String("%s"), title));
}

// "?,?,…" for n values.
QString Marks(qsizetype n)
{
    QString marks;
    for (qsizetype i = 0; i < n; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}

const QString kBookTable = QStringLiteral("bookInfo");
// Ids bound per statement: the engine limits the parameters of one.
constexpr qsizetype kIdSlice = 500;

// What the log keeps of the listed books about to be deleted, read under the
// transaction's write lock, appended to `rows` in the order of `ids`.
bool LogRowsOfDeleted(CDBLocal& db, const QList<int>& ids, QList<AuditEntry>& rows)
{
    QHash<int, QList<AuditChange>> fields;
    for (qsizetype from = 0; from < ids.size(); from += kIdSlice) {
        const qsizetype n = qMin(kIdSlice, ids.size() - from);
        const auto r = db.Query(QStringLiteral("select book_id,book_tm,book_mc,book_isbn,book_zz,book_izcs from bookInfo "
                                               "where book_id in(%1);")
                                    .arg(Marks(n)),
                                QVariantList(ids.begin() + from, ids.begin() + from + n));
        if (!r)
            return false;
        for (int row = 1; row <= r->Rows(); ++row)
            fields.insert(NumericTextInt(r->Cell(row, 0)),
                          Audit::Removed({{QStringLiteral("条码"), r->Cell(row, 1)},
                                          {QStringLiteral("书名"), r->Cell(row, 2)},
                                          {QStringLiteral("ISBN"), r->Cell(row, 3)},
                                          {QStringLiteral("作者"), r->Cell(row, 4)},
                                          {QStringLiteral("册数"), r->Cell(row, 5)}}));
    }
    for (int id : ids) {
        const auto it = fields.find(id);
        if (it == fields.end())
            continue;  // not there (or listed twice): nothing of it is deleted
        AuditEntry e;
        e.action = QStringLiteral("删除图书");
        e.table = kBookTable;
        e.record = QString::number(id);
        e.changes = std::move(*it);
        fields.erase(it);
        rows.append(std::move(e));
    }
    return true;
}

// The view's rows of the books a keyword found (their ids as one value).
const QString kViewRowsOfIds =
    QStringLiteral("select * from bookView where id in (select value from json_each(?)) order by id;");

// Days before now as a stored time text.
QString CutOff(int days) { return TimeText(Clock::Now().addSecs(-static_cast<qint64>(days) * 86400)); }

int IntCell(const dbResult& r, int row, int column) { return NumericTextInt(r.Cell(row, column)); }

// One bookView row by column position. Queries that join more columns after
// the view's (the ranking) still start with the view's 42; a column a query
// does not have keeps the new record's value.
BookRecord RecordOf(const dbResult& r, int row)
{
    const int columns = r.Columns();
    BookRecord b;
    const auto T = [&](int c, QString& field) {
        if (c < columns)
            field = r.Cell(row, c);
    };
    const auto I = [&](int c, int& field) {
        if (c < columns)
            field = NumericTextInt(r.Cell(row, c));
    };
    I(0, b.id);
    T(1, b.tiaoma);
    T(2, b.name);
    T(3, b.pym);
    T(4, b.flid);
    T(5, b.fenlei);
    I(6, b.gclxId);
    T(7, b.guancang);
    T(8, b.zuozhe);
    if (9 < columns)
        b.dingjia = Money::FromText(r.Cell(row, 9));
    I(10, b.pubid);
    T(11, b.pubname);
    T(12, b.chbanriqi);
    T(13, b.guanJianCi);
    T(14, b.isbn);
    T(15, b.cbm);
    I(16, b.banCiId);
    T(17, b.banCi);
    T(18, b.issn);
    T(19, b.gncn);
    I(20, b.cbzqId);
    T(21, b.zhouqiName);
    T(22, b.zbdw);
    I(23, b.yyId);
    T(24, b.yuyan);
    I(25, b.ztxtId);
    T(26, b.zaiTi);
    I(27, b.fujianid);
    T(28, b.fujian);
    T(29, b.dengji);
    I(30, b.num);
    I(31, b.borwnum);
    I(32, b.selnum);
    I(33, b.shujiaid);
    T(34, b.shuja);
    I(35, b.browTimes);
    T(36, b.jianjie);
    T(37, b.remark);
    I(38, b.operid);
    T(39, b.opername);
    T(40, b.readAge1);
    I(41, b.readAge2);
    return b;
}

} // namespace

QString BookStore::AutoBarcode(int id) { return QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')); }

DbStatus BookStore::LoadBookList(QList<BookRecord>& out, const QString& sql, const QVariantList& values)
{
    const auto r = m_db.Query(sql, values);
    if (!r)
        return m_db.StatusOf(-1, Wrap(kLoadFailed));
    out.reserve(out.size() + r->Rows());
    for (int i = 1; i <= r->Rows(); ++i)
        out.append(RecordOf(*r, i));
    return DbStatus::Success();
}

DbStatus BookStore::LoadLatestBooks(QList<BookRecord>& out, int limit)
{
    return LoadBookList(out, QStringLiteral("SELECT * from bookView order by id desc limit ? offset 0 "), {limit});
}

DbStatus BookStore::LoadBooksAddedWithin(QList<BookRecord>& out, int days)
{
    return LoadBookList(out, QStringLiteral("SELECT * from bookView where dengji>?"), {CutOff(days)});
}

DbStatus BookStore::LoadTopBorrowedBooks(QList<BookRecord>& out, int days, int limit)
{
    return LoadBookList(out,
                        QStringLiteral("select * From bookView inner join (select  bookbor_tsid as id , count(1) cnt "
                                       "from bookBrow where bookbor_djcrq>? group by bookbor_tsid order by cnt desc  "
                                       "limit ? offset 0)top10 on top10.id=bookView.id"),
                        {CutOff(days), limit});
}

DbStatus BookStore::SearchBooks(QList<BookRecord>& out, const QString& keyword)
{
    // the matches in table order, the view joined for them alone
    const std::vector<int>* ids = nullptr;
    if (const DbStatus st = Matches(keyword, kLoadFailed, ids); !st)
        return st;
    if (ids->empty())
        return DbStatus::Success();
    return LoadBookList(out, kViewRowsOfIds, {BookSearchIndex::IdList(ids->data(), ids->data() + ids->size())});
}

DbStatus BookStore::Matches(const QString& keyword, const char* failure, const std::vector<int>*& ids)
{
    if (const DbStatus st = BookSearchIndex::Of(m_db).Find(keyword, ids); !st)
        return DbStatus::Failure(Wrap(failure).replace(QLatin1String("%s"), st.reason));
    return DbStatus::Success();
}

DbStatus BookStore::CountBooks(const QString& keyword, int& count)
{
    if (!keyword.isEmpty()) {
        const std::vector<int>* ids = nullptr;
        if (const DbStatus st = Matches(keyword, kCountFailed, ids); !st)
            return st;
        count = static_cast<int>(ids->size());
        return DbStatus::Success();
    }
    const auto r = m_db.Query(QStringLiteral("SELECT count(*) from bookInfo "));
    if (!r)
        return m_db.StatusOf(-1, Wrap(kCountFailed));
    count = r->Rows() > 0 ? IntCell(*r, 1, 0) : 0;
    return DbStatus::Success();
}

DbStatus BookStore::LoadBookPage(QList<BookRecord>& out, const QString& keyword, int offset, int limit)
{
    // The offset is counted over the bare key (or the filter over bookInfo),
    // and the view joined for the page's rows only: a deep page then no
    // longer builds every view row before it.
    if (keyword.isEmpty())
        return LoadBookList(out,
                            QStringLiteral("select * from bookView where id in (select book_id from bookInfo "
                                           "order by book_id desc limit ? offset ?) order by id desc;"),
                            {limit, offset});
    // the matches in table order
    const std::vector<int>* ids = nullptr;
    if (const DbStatus st = Matches(keyword, kLoadFailed, ids); !st)
        return st;
    const size_t from = std::min(ids->size(), static_cast<size_t>(std::max(0, offset)));
    const size_t to = std::min(ids->size(), from + static_cast<size_t>(std::max(0, limit)));
    if (from == to)
        return DbStatus::Success();
    return LoadBookList(out, kViewRowsOfIds, {BookSearchIndex::IdList(ids->data() + from, ids->data() + to)});
}

DbStatus BookStore::LoadNeverBorrowedBooks(QList<BookRecord>& out)
{
    return LoadBookList(out, QStringLiteral("select * from bookView where browTimes=0 order by id;"));
}

DbStatus BookStore::LoadLowStockBooks(QList<BookRecord>& out, int threshold)
{
    return LoadBookList(out, QStringLiteral("SELECT * from bookView where (num - selnum)<=? order by id;"), {threshold});
}

DbStatus BookStore::FindBookById(BookRecord& book)
{
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return DbStatus::Failure(Wrap(kOpenFailed));
    QList<BookRecord> found;
    const DbStatus st = LoadBookList(found, QStringLiteral("SELECT * from bookView  where id=? ;"), {book.id});
    if (st && !found.isEmpty())
        book = found.first();
    return st;
}

DbStatus BookStore::FindBookByBarcode(BookRecord& book)
{
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return DbStatus::Failure(Wrap(kOpenFailed));
    QList<BookRecord> found;
    const DbStatus st =
        LoadBookList(found, QStringLiteral("SELECT * from bookView  where tiaoma=? ;"), {book.tiaoma});
    if (st && !found.isEmpty())
        book = found.first();
    return st;
}

DbStatus BookStore::FindBookByIsbn(BookRecord& book, bool& found)
{
    found = false;
    QList<BookRecord> list;
    const DbStatus st =
        LoadBookList(list, QStringLiteral("SELECT * from bookView where isbn=? order by id desc ;"), {book.isbn});
    if (!st || list.isEmpty() || list.first().name == Wrap(kLookupPlaceholder))
        return st;
    const int id = book.id;
    book = list.first();
    book.id = id;
    found = true;
    return st;
}

DbStatus BookStore::GetLastBookId(int& id)
{
    const auto r = m_db.Query(QStringLiteral("SELECT seq from sqlite_sequence where name='bookInfo' ;"));
    if (!r)
        return m_db.StatusOf(-1, Wrap(kLastIdFailed));
    id = r->Rows() > 0 ? IntCell(*r, 1, 0) : 0;
    return DbStatus::Success();
}

DbStatus BookStore::InsertBook(BookRecord& book)
{
    // The title row and the rest of the record go in together or not at all;
    // the guard also keeps one connection for the last insert id.
    if (book.id != 0)
        return DbStatus::Exists();  // a stored record
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    if (!book.tiaoma.isEmpty()) {
        // only whether it is taken: the whole record is not wanted here
        const auto taken = m_db.Query(QStringLiteral("select 1 from bookInfo where book_tm=? limit 1;"), {book.tiaoma});
        if (!taken)
            return m_db.StatusOf(-1);
        if (taken->Rows() > 0) {
            // nothing was written: end cleanly, so an outer transaction goes on
            if (const int rc = tx.Commit(); rc != 0)
                return m_db.StatusOf(rc);
            return DbStatus::Exists();
        }
    }
    BookRecord stored = book;
    stored.dengji = TodayText();
    // the whole record in one insert; an automatic barcode is made of the id
    // the insert gives, so it follows
    const BookRecord& b = stored;
    const int rc = m_db.Execute(
        QStringLiteral("INSERT INTO bookInfo(book_tm,book_mc,book_pym,book_fl,book_gclxid,book_zz,book_dj,book_cbs,"
                       "book_dcbrq,book_ztc,book_isbn,book_cbm,book_cbbc,book_gjissn,book_gncn,book_cbzq,book_readage1,"
                       "book_zbdw,book_skyyID,book_ztxtID,book_skfj,book_ddjrq,book_izcs,book_ijcs,book_iscs,book_szsj,"
                       "book_ijccs,book_mnrjj,book_mbz,book_lrczyid) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
        {b.tiaoma.isEmpty() ? QVariant() : QVariant(b.tiaoma), b.name, b.pym, b.flid, b.gclxId, b.zuozhe,
         b.dingjia.Stored(), b.pubid, b.chbanriqi, b.guanJianCi, b.isbn, b.cbm, b.banCiId, b.issn, b.gncn, b.cbzqId,
         b.readAge1, b.zbdw, b.yyId, b.ztxtId, b.fujianid, b.dengji, b.num, b.borwnum, b.selnum, b.shujiaid,
         b.browTimes, b.jianjie, b.remark, b.operid});
    if (rc != 0)
        return m_db.StatusOf(rc, Wrap(kInsertFailed));
    stored.id = static_cast<int>(m_db.LastInsertId());
    if (stored.tiaoma.isEmpty()) {
        stored.tiaoma = AutoBarcode(stored.id);
        if (const int set = m_db.Execute(QStringLiteral("UPDATE bookInfo SET book_tm=? where book_id=?;"),
                                          {stored.tiaoma, stored.id});
            set != 0)
            return m_db.StatusOf(set);
    }
    if (const int committed = tx.Commit(); committed != 0)
        return m_db.StatusOf(committed);
    book = stored;
    return DbStatus::Success();
}

DbStatus BookStore::UpdateBook(const BookRecord& book) { return WriteBook(book, true); }

DbStatus BookStore::UpdateBookDetails(const BookRecord& book) { return WriteBook(book, false); }

DbStatus BookStore::WriteBook(const BookRecord& b, bool counters)
{
    static const QString withCounters = QStringLiteral(
        "UPDATE bookInfo SET book_tm=?,book_mc=?,book_pym=?,book_fl=?,book_gclxid=?,book_zz=?,book_dj=?,book_cbs=?,"
        "book_dcbrq=?,book_ztc=?,book_isbn=?,book_cbm=?,book_cbbc=?,book_gjissn=?,book_gncn=?,book_cbzq=?,"
        "book_readage1 =? ,book_zbdw =?,book_skyyID=?,book_ztxtID=?,book_skfj=?,book_ddjrq=?,book_izcs=?,"
        "book_ijcs=?,book_iscs=?,book_szsj =?,book_ijccs =?,book_mnrjj =?,book_mbz  =?,book_lrczyid =?  "
        "where book_id=?;");
    // The same values by number, leaving out copies out (24), copies sold (25)
    // and times lent (27): loans, sales and returns change those in place.
    static const QString withoutCounters = QStringLiteral(
        "UPDATE bookInfo SET book_tm=?1,book_mc=?2,book_pym=?3,book_fl=?4,book_gclxid=?5,book_zz=?6,book_dj=?7,"
        "book_cbs=?8,book_dcbrq=?9,book_ztc=?10,book_isbn=?11,book_cbm=?12,book_cbbc=?13,book_gjissn=?14,"
        "book_gncn=?15,book_cbzq=?16,book_readage1=?17,book_zbdw=?18,book_skyyID=?19,book_ztxtID=?20,"
        "book_skfj=?21,book_ddjrq=?22,book_izcs=?23,book_szsj=?26,book_mnrjj=?28,book_mbz=?29,book_lrczyid=?30 "
        "where book_id=?31;");
    const QString& sql = counters ? withCounters : withoutCounters;
    return m_db.StatusOf(m_db.Execute(
        sql, {b.tiaoma, b.name, b.pym, b.flid, b.gclxId, b.zuozhe, b.dingjia.Stored(), b.pubid, b.chbanriqi, b.guanJianCi,
              b.isbn, b.cbm, b.banCiId, b.issn, b.gncn, b.cbzqId, b.readAge1, b.zbdw, b.yyId, b.ztxtId, b.fujianid,
              b.dengji, b.num, b.borwnum, b.selnum, b.shujiaid, b.browTimes, b.jianjie, b.remark, b.operid, b.id}));
}

DbStatus BookStore::DeleteBook(const BookRecord* book)
{
    // Loans must not be left pointing at a deleted book: the check and the
    // delete in one transaction, so no loan can come in between.
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    const auto lent = book
        ? m_db.Query(QStringLiteral("select book_mc from bookInfo where book_id=? and book_id in (") + kOpenLoanIds
                         + QStringLiteral(");"),
                     {book->id})
        : m_db.Query(QStringLiteral("select book_mc from bookInfo where book_id in (") + kOpenLoanIds
                     + QStringLiteral(") order by book_id limit 1;"));
    if (!lent)
        return m_db.StatusOf(-1);
    if (lent->Rows() > 0) {
        // nothing was written: end cleanly, so an outer transaction goes on
        if (const int rc = tx.Commit(); rc != 0)
            return m_db.StatusOf(rc);
        return OnLoanRefusal(lent->Cell(1, 0));
    }
    QList<AuditEntry> logged;
    if (book) {
        if (!LogRowsOfDeleted(m_db, {book->id}, logged))
            return m_db.StatusOf(-1);
    } else {
        const auto count = m_db.Query(QStringLiteral("select count(*) from bookInfo;"));
        if (!count)
            return m_db.StatusOf(-1);
        AuditEntry e;
        e.action = QStringLiteral("清空图书");
        e.table = kBookTable;
        e.changes = {{QStringLiteral("图书数"), count->Cell(1, 0), QStringLiteral("0")}};
        logged.append(std::move(e));
    }
    const int rc = book ? m_db.Execute(QStringLiteral("delete from bookInfo where book_id =?;"), {book->id})
                        : m_db.Execute(QStringLiteral("delete from bookInfo;"));
    if (!book)
        m_db.TableRewritten("bookInfo");  // emptied at once, not row by row
    if (rc != 0)
        return m_db.StatusOf(rc);
    m_db.AfterCommit([logged] { Audit::Record(logged); });
    return m_db.StatusOf(tx.Commit());
}

DbStatus BookStore::DeleteBooks(const QList<int>& ids)
{
    if (ids.isEmpty())
        return DbStatus::Success();
    // Bound in slices (the engine limits the parameters of one statement),
    // all of them in one transaction as the single statement was; every
    // slice is checked for open loans before anything is deleted.
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    QHash<int, QString> lent;  // id → title
    for (qsizetype from = 0; from < ids.size(); from += kIdSlice) {
        const qsizetype n = qMin(kIdSlice, ids.size() - from);
        const QVariantList values(ids.begin() + from, ids.begin() + from + n);
        const auto r = m_db.Query(QStringLiteral("select book_id,book_mc from bookInfo where book_id in(%1) and "
                                                 "book_id in (%2);")
                                      .arg(Marks(n), kOpenLoanIds),
                                  values);
        if (!r)
            return m_db.StatusOf(-1);
        for (int row = 1; row <= r->Rows(); ++row)
            lent.insert(IntCell(*r, row, 0), r->Cell(row, 1));
    }
    if (!lent.isEmpty()) {
        if (const int rc = tx.Commit(); rc != 0)
            return m_db.StatusOf(rc);
        // the first of the request's books that is out
        for (int id : ids)
            if (const auto it = lent.constFind(id); it != lent.constEnd())
                return OnLoanRefusal(*it);
    }
    QList<AuditEntry> logged;
    if (!LogRowsOfDeleted(m_db, ids, logged))
        return m_db.StatusOf(-1);
    for (qsizetype from = 0; from < ids.size(); from += kIdSlice) {
        const qsizetype n = qMin(kIdSlice, ids.size() - from);
        const QVariantList values(ids.begin() + from, ids.begin() + from + n);
        const int rc =
            m_db.Execute(QStringLiteral("delete from bookInfo where book_id in(%1);").arg(Marks(n)), values);
        if (rc != 0)
            return m_db.StatusOf(rc);
    }
    m_db.AfterCommit([logged] { Audit::Record(logged); });
    return m_db.StatusOf(tx.Commit());
}
