#pragma once
#include "common/ThreadHandoff.h"
#include "db/DbStatus.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

class CDBLocal;

// The catalogue's keyword search, in memory. A keyword finds the books whose
// barcode, title, pinyin, author, ISBN or registration time holds it, or
// whose category or publisher name does: what the list's LIKE tests find
// (the letters A-Z without case, everything else as typed), without reading
// the book table at every keystroke.
//
// It stays true by itself: this connection's writes arrive as the rows the
// engine reports (re-read at the next search; while a transaction is open
// they stay marked, since it may still roll back), another connection's
// commits show as a new data version of the file, and a reopened file (a
// restore) as a new opening of the connection; either loads it again.
class BookSearchIndex {
public:
    explicit BookSearchIndex(CDBLocal& db);
    ~BookSearchIndex();
    BookSearchIndex(const BookSearchIndex&) = delete;
    BookSearchIndex& operator=(const BookSearchIndex&) = delete;

    // The index that lives with this connection object.
    static BookSearchIndex& Of(CDBLocal& db);

    // Reads the catalogue on a connection of its own to `path` in a worker,
    // so that the first search finds the index made (or waits less for it).
    // What this connection or another changes meanwhile is read again.
    void LoadInBackground(const QString& path);

    // The ids of the books `keyword` finds, ascending; none for an empty
    // keyword. The list stays valid until the next call.
    DbStatus Find(const QString& keyword, const std::vector<int>*& ids);

    // The next search scans again even for the same keyword (for measuring
    // what a new keyword costs).
    void ForgetLastSearch() { m_lastValid = false; }

    // Book ids as one value a statement takes: "[3,17,42]" for json_each(?).
    static QString IdList(const int* from, const int* to);

    // How LIKE compares: the letters A-Z as a-z, every other byte as it is.
    static std::string Fold(std::string_view utf8);

private:
    struct Book {
        int id = 0;
        qint64 category = kNoKey;
        qint64 publisher = kNoKey;
        std::string text;  // the six columns folded, each ended by a NUL
    };
    static constexpr qint64 kNoKey = std::numeric_limits<qint64>::min();

    struct Names {
        QHash<qint64, std::string> categories;
        QHash<qint64, std::string> publishers;
    };
    struct Snapshot {
        DbStatus status;
        std::vector<Book> books;
        Names names;
    };

    void OnRow(const char* table, qint64 rowid);
    DbStatus BringUpToDate();
    bool AdoptBackgroundLoad();
    static DbStatus ReadBooks(CDBLocal& db, const std::vector<int>* only, std::vector<Book>& out);
    static DbStatus ReadNames(CDBLocal& db, Names& out);
    DbStatus LoadBooks(const std::vector<int>* only);
    DbStatus LoadNames();

    CDBLocal& m_db;
    std::vector<Book> m_books;  // ascending ids
    Names m_names;

    ThreadHandoff::PoolJob<Snapshot> m_background;
    quint64 m_backgroundOpenCount = 0;
    qint64 m_backgroundVersion = 0;

    bool m_loaded = false;
    quint64 m_openCount = 0;
    qint64 m_dataVersion = 0;
    // marked by this connection's writes since the last reading
    bool m_allChanged = false;
    bool m_namesChanged = false;
    QSet<int> m_changed;

    // the last search, kept while nothing changed (count, then its page)
    std::string m_lastKeyword;
    bool m_lastValid = false;
    std::vector<int> m_lastIds;
};
