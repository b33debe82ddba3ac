#pragma once
#include "DBBase.h"
#include "DbResult.h"
#include "DbStatus.h"

#include <QHash>
#include <QVariantList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The local SQLite store. One object per thread: the interface thread keeps
// its own open for the whole run; a worker opens its own on the same file.
// Values always travel as bound parameters, never inside the statement text.
class CDBLocal : public CDBBase {
public:
    CDBLocal() = default;
    ~CDBLocal() override;

    int SetConnection(const QString& path) override;
    int Open() override;   // 1 when the file does not exist (nothing is created)
    int Close() override;
    int Optimize() override;
    int Execute(const QString& sql) override;  // one or more statements, no values
    int CreateDatabase() override;

    // Schema versions. UpgradeTo brings an older file to the current version
    // one step at a time, each step in its own transaction ending with its
    // version number. It stops at the first failure: 0, or the failing code
    // with the step's message and the engine's reason in LastError(); the
    // file then stays at the version of the last whole step. A newer file is
    // left alone.
    virtual int UpgradeTo(int target);
    virtual int SetVersion(int version);
    int GetVersion(int& version);
    // The parts of UpgradeTo, which runs them with the engine's legacy
    // rename switched on (without it the rebuilds fail while views name the
    // dropped tables). One step from `from` to from + 1 (1 … 10), in its own
    // transaction.
    virtual int UpgradeStep(int from);
    // Up to version 5: a card column still holding integers becomes text
    // (card numbers kept); then status 3 becomes 9. No version change.
    virtual int RepairMemberCards();
    virtual int FixMemberStatus();

    int SetPath(const QString& path);
    int CreateFile();  // opens the path, creating the file; 0 or -1
    int Begin();
    int End();
    int Commit();
    int Rollback();

    // One statement with bound values (QVariant null → NULL, integers, reals, text).
    int Execute(const QString& sql, const QVariantList& values);
    // Runs a query; no result when it fails (the reason is LastError()).
    std::optional<dbResult> Query(const QString& sql, const QVariantList& values = {});
    // Runs a query and hands each row to `each` while it is the statement's
    // current row: long lists are read without a result table. 0 or the
    // engine's code, the reason in LastError(); rows already handed over stay
    // with the caller.
    int ForEachRow(const QString& sql, const QVariantList& values, const std::function<void(const dbStatementRow&)>& each);
    qint64 LastInsertId() const;
    // A return code as a store's status: any failure is kFailed (the
    // engine's own code 1 must not read as "already exists"), its reason the
    // last error text, put into `wrap` ("…%s…" or "…%1…") when given.
    DbStatus StatusOf(int rc, const QString& wrap = QString()) const
    {
        if (rc == 0)
            return DbStatus::Success();
        if (wrap.isEmpty())
            return DbStatus::Failure(m_lastError);
        if (wrap.contains(QLatin1String("%s")))
            return DbStatus::Failure(QString(wrap).replace(QLatin1String("%s"), m_lastError));
        return DbStatus::Failure(wrap.arg(m_lastError));
    }

    // The password the seeded operator gets (stored as a hash); from cfg.ini.
    void SetInitialPassword(const QString& password) { m_initialPassword = password; }

    // Each in one transaction; the failing code, its reason in LastError().
    int CreateTables();
    int CreateViews();
    int InsertSeedData();
    int ResetPermissionList();

    // Whether the connection holds a file of this program: 0; SQLITE_NOTADB
    // (or another engine code) when it is no database at all; -1 when the
    // program's tables are missing. The reason goes to LastError().
    int CheckProgramTables();
    // The same on any connection; the reason to `reason`.
    static int CheckProgramTables(sqlite3* handle, QString& reason);

    // The name-to-id maps the lookups keep per kind for the life of this
    // object. A store that writes a kind's table keeps its map true or drops it.
    struct NameMap {
        bool loaded = false;
        QHash<QString, QString> ids;
    };
    NameMap& NameMapOf(const QString& kind) { return m_nameMaps[kind]; }
    void DropNameMap(const QString& kind) { m_nameMaps.remove(kind); }
    // All of them: after a restore every table may differ.
    void DropNameMaps() { m_nameMaps.clear(); }

    // Runs `notify` once the work written so far is committed: at once when
    // no transaction is open, else after the outermost COMMIT, in order. It
    // is dropped with the work it follows when that work is rolled back.
    void AfterCommit(std::function<void()> notify);

    static constexpr int kBusyTimeoutMs = 10000;
    // The LIKE pattern that finds `typed` anywhere in a text, the typed
    // "%", "_" and the backslash matching only themselves; use it with
    // `like ? escape '\'`.
    static QString ContainsPattern(const QString& typed);
    // The engine opened the file for reading only (the file cannot be written).
    bool IsReadOnly() const;
    // A return code that means another connection held the file locked
    // for longer than the busy timeout.
    static bool IsLockedOut(int rc);
    // For this connection, now and at every later opening.
    void SetBusyTimeout(int ms);

    // --- keeping caches true -------------------------------------------
    // Every row this connection inserts, updates or deletes, as the engine
    // reports it (rolled-back work included: a watcher re-reads the row).
    // `rowid` -1: the whole table was rewritten at once (see TableRewritten).
    using RowWatcher = std::function<void(const char* table, qint64 rowid)>;
    void WatchRows(const void* owner, RowWatcher watcher);
    void UnwatchRows(const void* owner);
    // A statement that empties a table in one go is not reported row by row
    // by the engine; its store says so here.
    void TableRewritten(const char* table);
    // Connections opened from now on put their file into the write-ahead
    // journal (the default), or leave its mode alone (measurements of the
    // rollback journal).
    static void UseWriteAheadJournal(bool on);

    // Whether a transaction is open on the connection (work may still roll back).
    bool InTransaction() const;
    // Changes whenever another connection commits to the file (0 when closed).
    qint64 DataVersion();
    // Counts the openings of the connection: after a reopening (a restored
    // file) nothing read before is known to be true.
    quint64 OpenCount() const { return m_openCount; }
    // One object of type T per key for the life of this connection object,
    // made on first use: caches that must not outlive their connection.
    template <typename T>
    T& Cache(const char* key)
    {
        std::shared_ptr<void>& slot = m_caches[key];
        if (!slot)
            slot = std::make_shared<T>(*this);
        return *static_cast<T*>(slot.get());
    }

private:
    friend class DbOpenScope;
    friend class DbTransaction;
    int RunStatements(const char* const* statements, size_t count);
    void Opened(sqlite3* db);  // after every successful opening
    // A statement prepared once per connection and kept for the next use of
    // the same text (planning a join costs more than running it for one
    // row); one still stepping is not handed out twice. Done() resets it.
    sqlite3_stmt* Prepared(const QString& sql, int& rc, bool& kept);
    void Done(sqlite3_stmt* stmt, bool kept);
    void FinalizeAll();
    QHash<QString, sqlite3_stmt*> m_statements;
    static void OnRowChanged(void* self, int op, const char* database, const char* table, long long rowid);
    std::vector<std::pair<const void*, RowWatcher>> m_rowWatchers;
    quint64 m_openCount = 0;
    // destroyed first: a cache may unwatch rows in its destructor
    std::map<std::string, std::shared_ptr<void>> m_caches;
    int UpgradeCategories();  // step 10 → 11
    QString m_initialPassword = QStringLiteral("480273");
    int m_busyTimeoutMs = kBusyTimeoutMs;
    QHash<QString, NameMap> m_nameMaps;

    // The transaction the guards share: one level per active guard, the
    // outermost first, and the level whose work is lost (0: none) with why.
    struct TxLevel {
        quint64 guard;     // which guard holds the level
        bool optional;
        size_t notifyMark; // notifications queued before the level began
    };
    std::vector<TxLevel> m_txLevels;
    int m_txDoomedAt = 0;
    QString m_txReason;
    quint64 m_txSerial = 0;
    std::vector<std::function<void()>> m_afterCommit;
    // The engine ended the guards' transaction by itself (a statement that
    // rolls back the whole, a full disk): what follows must not autocommit.
    bool TxLost() const;
    void NoteTxLost();
    int RefuseInLostTx();  // a write there would be committed on its own
};

// Opens the connection for the length of one operation when it is not open yet.
class DbOpenScope {
public:
    explicit DbOpenScope(CDBLocal& db);
    ~DbOpenScope();
    DbOpenScope(const DbOpenScope&) = delete;
    DbOpenScope& operator=(const DbOpenScope&) = delete;
    int Status() const { return m_status; }
    bool Ok() const { return m_status == 0; }

private:
    CDBLocal& m_db;
    int m_status = 0;
    bool m_opened = false;
};

// Begin in the constructor, roll back in the destructor unless committed.
// The outermost guard opens the connection when needed and keeps it open
// until it ends; it begins IMMEDIATE, so its first read holds the write lock
// and another connection's guard waits (up to the busy timeout) at its start
// instead of failing at commit. An inner guard is a savepoint. When a
// required one (the default) fails - no Commit, Rollback, or a failed guard
// inside - the work up to the nearest optional guard around it is lost, else
// the whole: the outer Commit rolls back and fails with the inner reason. A
// failed optional guard rolls back to its savepoint alone and the work around
// it goes on. A rollback keeps the last error text.
class DbTransaction {
public:
    enum Kind { kRequired, kOptional };
    explicit DbTransaction(CDBLocal& db, Kind kind = kRequired);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    int Status() const { return m_status; }  // result of opening and beginning
    bool Ok() const { return m_status == 0; }
    // 0 when the work is kept (for a required inner guard: for now; the
    // outer one decides); else the code, with the reason in the database
    // object's last error text.
    int Commit();
    void Rollback();

private:
    void End(bool commit, int* rc);
    int EndStep(bool commit);
    int EndOutermost(bool commit);

    CDBLocal& m_db;
    int m_status = 0;
    int m_level = 0;      // 1 for the outermost guard
    quint64 m_serial = 0;
    bool m_active = false;
    bool m_opened = false;
};
