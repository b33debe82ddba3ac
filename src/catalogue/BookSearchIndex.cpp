/*
 * Answers keyword searches by scanning a folded copy of the books' text and of the category and
 * publisher names. Row reports from the database only set marks; Find has BringUpToDate read what
 * is marked, or everything after a reopening or a foreign commit, and then scans. A worker may
 * prepare the first copy, which is adopted only if the open count and data version still match
 * those noted at its start. The last result is reused until a mark or a reload drops it.
 */
#include "BookSearchIndex.h"

#include "db/DBLocal.h"

#include <QThreadPool>

#include <algorithm>
#include <cstring>

namespace {

// More changed rows than this are read with the whole table.
constexpr qsizetype kRereadLimit = 2000;

// ReadBooks takes these columns by position: 0 id, 1 category, 2 publisher, 3 to 8 the searched
// text. It has no closing semicolon because a where or order by clause is appended.
const char* const kBookColumns =
    "select book_id, book_fl, book_cbs, book_tm, book_mc, book_pym, book_zz, book_isbn, book_ddjrq from bookInfo";
constexpr int kFirstText = 3;
constexpr int kLastText = 8;

bool SameTable(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Compares bytes, so both sides must have gone through Fold. The size test answers at once for a
// text too short, an empty one included.
bool Holds(std::string_view text, std::string_view folded)
{
    return text.size() >= folded.size()
        && memmem(text.data(), text.size(), folded.data(), folded.size()) != nullptr;
}

} // namespace

BookSearchIndex::BookSearchIndex(CDBLocal& db) : m_db(db)
{
    m_db.WatchRows(this, [this](const char* table, qint64 rowid) { OnRow(table, rowid); });
}

BookSearchIndex::~BookSearchIndex()
{
    // The callback holds this object's address, so it has to be withdrawn before the members go.
    m_db.UnwatchRows(this);
    m_background.Wait();
}

BookSearchIndex& BookSearchIndex::Of(CDBLocal& db) { return db.Cache<BookSearchIndex>("bookSearchIndex"); }

// The range is half open; an empty one gives "[]", from which json_each yields no rows.
QString BookSearchIndex::IdList(const int* from, const int* to)
{
    QString list = QStringLiteral("[");
    for (const int* id = from; id != to; ++id) {
        if (id != from)
            list += u',';
        list += QString::number(*id);
    }
    return list + u']';
}

// Bytes of multi-byte UTF-8 characters lie above the ASCII range, so the A-Z test leaves them
// intact: "Qt图书" becomes "qt图书".
std::string BookSearchIndex::Fold(std::string_view utf8)
{
    std::string out(utf8);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void BookSearchIndex::OnRow(const char* table, qint64 rowid)
{
    if (SameTable(table, "bookInfo")) {
        // A negative rowid names no single row. With 2000 ids already marked, the next report
        // switches to a whole reading instead of growing the set.
        if (rowid < 0 || m_changed.size() >= kRereadLimit)
            m_allChanged = true;
        else
            m_changed.insert(static_cast<int>(rowid));
    } else if (SameTable(table, "bookCls") || SameTable(table, "publisher")) {
        m_namesChanged = true;
    } else {
        return;
    }
    // Reached only for the three tables the index reads; writes to others, such as loans, leave
    // the last result usable.
    m_lastValid = false;
}

void BookSearchIndex::LoadInBackground(const QString& path)
{
    if (m_loaded || m_background.IsValid())
        return;
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return;
    // what the file holds now, as this connection sees it: a commit of
    // another connection after this point makes the snapshot doubtful
    m_backgroundOpenCount = m_db.OpenCount();
    m_backgroundVersion = m_db.DataVersion();
    // The job gets a copy of the path and fills its own Snapshot over its own connection, so it
    // touches no member while searches and writes go on here.
    m_background = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [path] {
        Snapshot snap;
        CDBLocal own;
        own.SetConnection(path);
        if (own.Open() != 0) {
            snap.status = DbStatus::Failure(own.LastError());
            return snap;
        }
        // one consistent state for books and names, holding up no writer
        snap.status = own.StatusOf(own.Execute(QStringLiteral("BEGIN DEFERRED;")));
        if (snap.status)
            snap.status = ReadBooks(own, nullptr, snap.books);
        if (snap.status)
            snap.status = ReadNames(own, snap.names);
        static_cast<void>(own.Execute(QStringLiteral("COMMIT;")));
        return snap;
    });
}

// The worker's reading, when it reads what this connection reads: this
// connection's own writes since are marked and read again at once.
bool BookSearchIndex::AdoptBackgroundLoad()
{
    if (!m_background.IsValid())
        return false;
    Snapshot snap = m_background.Result();
    // The job is given up whether or not its snapshot passes; after a refusal BringUpToDate reads
    // everything itself.
    m_background = {};
    if (!snap.status || m_backgroundOpenCount != m_db.OpenCount() || m_backgroundVersion != m_db.DataVersion())
        return false;
    m_books = std::move(snap.books);
    m_names = std::move(snap.names);
    m_loaded = true;
    m_openCount = m_backgroundOpenCount;
    m_dataVersion = m_backgroundVersion;
    return true;
}

DbStatus BookSearchIndex::BringUpToDate()
{
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return m_db.StatusOf(-1);
    if (!m_loaded)
        AdoptBackgroundLoad();  // what this connection wrote since stays marked
    // Taken before the tables are read and stored at the end. A foreign commit during the reading
    // then differs from the stored version and causes another load at the next search.
    const qint64 version = m_db.DataVersion();
    if (!m_loaded || m_openCount != m_db.OpenCount() || m_dataVersion != version) {
        m_allChanged = true;
        m_namesChanged = true;
    }
    // work of an open transaction may still roll back: read it, but read it
    // again at the next search
    const bool settled = !m_db.InTransaction();
    if (m_allChanged || !m_changed.isEmpty() || m_namesChanged)
        m_lastValid = false;
    if (m_allChanged) {
        // A failed reading returns with the marks still set, so the next search tries again.
        if (const DbStatus st = LoadBooks(nullptr); !st)
            return st;
        m_changed.clear();
        m_allChanged = !settled;
    } else if (!m_changed.isEmpty()) {
        const std::vector<int> ids(m_changed.cbegin(), m_changed.cend());
        if (const DbStatus st = LoadBooks(&ids); !st)
            return st;
        if (settled)
            m_changed.clear();
    }
    if (m_namesChanged) {
        if (const DbStatus st = LoadNames(); !st)
            return st;
        m_namesChanged = !settled;
    }
    m_loaded = true;
    m_openCount = m_db.OpenCount();
    m_dataVersion = version;
    return DbStatus::Success();
}

DbStatus BookSearchIndex::ReadBooks(CDBLocal& db, const std::vector<int>* only, std::vector<Book>& read)
{
    const auto take = [&read](const dbStatementRow& row) {
        Book b;
        b.id = row.Int(0);
        // A category that is NULL or not an integer keeps kNoKey and can match no name.
        if (row.IsInteger(1))
            b.category = row.Int64(1);
        if (row.IsInteger(2))
            b.publisher = row.Int64(2);
        for (int c = kFirstText; c <= kLastText; ++c) {
            if (row.IsNull(c))
                continue;  // NULL is like nothing
            // The NUL keeps a match within one column: barcode "A1" and author "Li" with the rest
            // NULL give "a1\0li\0", which "1l" does not find.
            b.text += Fold(row.Utf8(c));
            b.text += '\0';
        }
        read.push_back(std::move(b));
    };
    int rc = 0;
    if (!only) {
        // LoadBooks searches m_books by bisection and Find returns ids in its order, so a whole
        // reading must come sorted. The partial one below needs no order, as its rows are inserted
        // singly.
        rc = db.ForEachRow(QString::fromLatin1(kBookColumns) + QStringLiteral(" order by book_id;"), {}, take);
    } else {
        rc = db.ForEachRow(QString::fromLatin1(kBookColumns)
                               + QStringLiteral(" where book_id in (select value from json_each(?));"),
                           {IdList(only->data(), only->data() + only->size())}, take);
    }
    return db.StatusOf(rc);
}

DbStatus BookSearchIndex::ReadNames(CDBLocal& db, Names& out)
{
    const auto into = [](QHash<qint64, std::string>& names) {
        return [&names](const dbStatementRow& row) {
            if (!row.IsNull(1))
                names.insert(row.Int64(0), Fold(row.Utf8(1)));
        };
    };
    int rc = db.ForEachRow(QStringLiteral("select bookCls_id, bookCls_mc from bookCls;"), {}, into(out.categories));
    if (rc == 0)
        rc = db.ForEachRow(QStringLiteral("select publish_id, publish_mc from publisher;"), {}, into(out.publishers));
    return db.StatusOf(rc);
}

DbStatus BookSearchIndex::LoadBooks(const std::vector<int>* only)
{
    // Read into a local list first, so a failure leaves m_books as it was.
    std::vector<Book> read;
    if (!only)
        read.reserve(m_books.size());
    if (const DbStatus st = ReadBooks(m_db, only, read); !st)
        return st;
    if (!only) {
        m_books = std::move(read);
        return DbStatus::Success();
    }
    // the changed rows as they are now; a row no longer there was deleted
    const auto byId = [](const Book& b, int id) { return b.id < id; };
    // With ids 3 and 7 marked, 3 edited and 7 deleted, both are removed here and only 3 is put
    // back. A new id finds nothing to remove.
    for (int id : *only) {
        auto at = std::lower_bound(m_books.begin(), m_books.end(), id, byId);
        if (at != m_books.end() && at->id == id)
            m_books.erase(at);
    }
    for (Book& b : read) {
        auto at = std::lower_bound(m_books.begin(), m_books.end(), b.id, byId);
        m_books.insert(at, std::move(b));
    }
    return DbStatus::Success();
}

DbStatus BookSearchIndex::LoadNames()
{
    Names names;
    if (const DbStatus st = ReadNames(m_db, names); !st)
        return st;
    m_names = std::move(names);
    return DbStatus::Success();
}

DbStatus BookSearchIndex::Find(const QString& keyword, const std::vector<int>*& ids)
{
    ids = &m_lastIds;
    if (const DbStatus st = BringUpToDate(); !st) {
        m_lastValid = false;
        m_lastIds.clear();
        return st;
    }
    const std::string folded = Fold(keyword.toStdString());
    // Compared after folding, so "ABC" following "abc" reuses the result.
    if (m_lastValid && folded == m_lastKeyword)
        return DbStatus::Success();
    m_lastIds.clear();
    m_lastKeyword = folded;
    // Set before the early return below, so an empty result is remembered too.
    m_lastValid = true;
    // a keyword holding a NUL would span two columns
    if (folded.empty() || folded.find('\0') != std::string::npos)
        return DbStatus::Success();

    // Matching names are turned into key sets first, leaving one lookup per book instead of a text
    // search in its names.
    QSet<qint64> categories, publishers;
    for (auto it = m_names.categories.cbegin(); it != m_names.categories.cend(); ++it)
        if (Holds(it.value(), folded))
            categories.insert(it.key());
    for (auto it = m_names.publishers.cbegin(); it != m_names.publishers.cend(); ++it)
        if (Holds(it.value(), folded))
            publishers.insert(it.key());
    for (const Book& b : m_books) {
        if (Holds(b.text, folded) || (b.category != kNoKey && categories.contains(b.category))
            || (b.publisher != kNoKey && publishers.contains(b.publisher)))
            m_lastIds.push_back(b.id);
    }
    return DbStatus::Success();
}
