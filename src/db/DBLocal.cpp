#include "DBLocal.h"
#include "FileVersion.h"
#include "Schema.h"
#include "Upgrade.h"

#include "common/Password.h"

#include <QFileInfo>
#include <atomic>
#include <sqlite3.h>

namespace {

const char* const kOpenFailed = "数据库打开失败！";

QString EngineMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(kOpenFailed);
}

int Bind(sqlite3_stmt* stmt, const QVariantList& values)
{
    int index = 1;
    for (const QVariant& v : values) {
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK)
            return rc;
        ++index;
    }
    return SQLITE_OK;
}

QString SavepointName(int level) { return QStringLiteral("dbtx_%1").arg(level); }

// The guards' own statements leave the caller's last error text alone when
// they succeed.
int RunKeepingError(CDBLocal& db, const QString& sql, bool single = false)
{
    const QString error = db.LastError();
    // one statement goes through the kept statements: a savepoint per row of
    // an import is then not parsed anew each time
    const int rc = single ? db.Execute(sql, {}) : db.Execute(sql);
    if (rc == 0)
        db.SetLastError(error);
    return rc;
}

const char* const kStepFailed = "事务中的一步未完成，已全部撤销";
const char* const kOptionalStepFailed = "事务中的一步未完成，已撤销该步";
const char* const kInnerNotEnded = "内层事务未结束";

} // namespace

CDBLocal::~CDBLocal() { Close(); }

int CDBLocal::SetConnection(const QString& path)
{
    m_path = path;
    return 0;
}

int CDBLocal::SetPath(const QString& path)
{
    m_path = path;
    return 0;
}

int CDBLocal::Open()
{
    if (m_db)
        return 0;
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return 1;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        m_lastError = EngineMessage(db);
        sqlite3_close(db);
        return rc;
    }
    Opened(db);
    return 0;
}

namespace {
std::atomic<bool> g_writeAhead{true};

// Readers never hold up a writer, nor a writer the readers: the daily copy
// and another counter's queries no longer delay a login or a settlement.
// Kept in the file. Only a file of this program changes (start-up refuses
// any other untouched; a new one changes once its schema is written), and a
// file another connection holds in the old mode stays there until it can.
void UseWriteAhead(sqlite3* db, int busyTimeoutMs)
{
    if (!g_writeAhead)
        return;
    QString reason;
    int version = 0;
    // The look does not wait: a file another program holds locked is left
    // to the caller's own check, which waits once and says so.
    sqlite3_busy_timeout(db, 0);
    // a newer program's file is not ours to change, not even its journal
    const bool ours = CDBLocal::CheckProgramTables(db, reason) == SQLITE_OK
                      && ReadFileVersion(db, version, reason) == SQLITE_OK && version <= Schema::kCurrentVersion;
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (ours && !sqlite3_db_readonly(db, "main"))
        sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
}
}

void CDBLocal::UseWriteAheadJournal(bool on) { g_writeAhead = on; }

void CDBLocal::Opened(sqlite3* db)
{
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    UseWriteAhead(db, m_busyTimeoutMs);
    // Reads map the file instead of copying page by page through the small
    // page cache: a ranking over every loan looks up a title per loan, and
    // the copies were two thirds of its time.
    sqlite3_exec(db, "PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
    sqlite3_update_hook(db, &CDBLocal::OnRowChanged, this);
    m_db = db;
    ++m_openCount;
}

void CDBLocal::OnRowChanged(void* self, int, const char*, const char* table, long long rowid)
{
    auto* me = static_cast<CDBLocal*>(self);
    for (const auto& [owner, watcher] : me->m_rowWatchers)
        watcher(table, rowid);
}

void CDBLocal::WatchRows(const void* owner, RowWatcher watcher)
{
    m_rowWatchers.emplace_back(owner, std::move(watcher));
}

void CDBLocal::UnwatchRows(const void* owner)
{
    std::erase_if(m_rowWatchers, [owner](const auto& w) { return w.first == owner; });
}

void CDBLocal::TableRewritten(const char* table)
{
    for (const auto& [owner, watcher] : m_rowWatchers)
        watcher(table, -1);
}

QString CDBLocal::ContainsPattern(const QString& typed)
{
    QString pattern;
    pattern.reserve(typed.size() + 4);
    pattern += u'%';
    for (const QChar c : typed) {
        if (c == u'%' || c == u'_' || c == u'\\')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

bool CDBLocal::IsLockedOut(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

bool CDBLocal::IsReadOnly() const { return m_db && sqlite3_db_readonly(m_db, "main") == 1; }

bool CDBLocal::InTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

qint64 CDBLocal::DataVersion()
{
    if (!m_db)
        return 0;
    sqlite3_stmt* stmt = nullptr;
    qint64 version = 0;
    if (sqlite3_prepare_v2(m_db, "PRAGMA data_version;", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

void CDBLocal::SetBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, ms);
}

sqlite3_stmt* CDBLocal::Prepared(const QString& sql, int& rc, bool& kept)
{
    if (sqlite3_stmt* stmt = m_statements.value(sql); stmt && !sqlite3_stmt_busy(stmt)) {
        rc = SQLITE_OK;
        kept = true;
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    // one still stepping (a read inside another's rows) gets a copy of its own
    kept = !m_statements.contains(sql);
    rc = sqlite3_prepare_v3(m_db, sql.toUtf8().constData(), -1, kept ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        kept = false;
        return stmt;
    }
    if (kept) {
        // texts made up at run time would grow it without end
        if (m_statements.size() >= 256) {
            // not one a caller is still stepping through
            for (auto it = m_statements.begin(); it != m_statements.end();) {
                if (sqlite3_stmt_busy(it.value())) {
                    ++it;
                } else {
                    sqlite3_finalize(it.value());
                    it = m_statements.erase(it);
                }
            }
        }
        m_statements.insert(sql, stmt);
    }
    return stmt;
}

void CDBLocal::Done(sqlite3_stmt* stmt, bool kept)
{
    if (!stmt)
        return;
    if (!kept) {
        sqlite3_finalize(stmt);
        return;
    }
    // ready for its next use, holding no read open meanwhile
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

void CDBLocal::FinalizeAll()
{
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

int CDBLocal::Close()
{
    if (!m_db)
        return 0;
    FinalizeAll();
    const int rc = sqlite3_close(m_db);
    if (rc == SQLITE_OK)
        m_db = nullptr;
    return rc;
}

int CDBLocal::CreateFile()
{
    if (m_db)
        return 0;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        m_lastError = EngineMessage(db);
        sqlite3_close(db);
        return -1;
    }
    Opened(db);
    return 0;
}

int CDBLocal::Execute(const QString& sql)
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    if (TxLost())
        return RefuseInLostTx();
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    m_lastError = rc == SQLITE_OK ? QString() : QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    if (rc != SQLITE_OK)
        NoteTxLost();
    return rc;
}

int CDBLocal::Execute(const QString& sql, const QVariantList& values)
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    if (TxLost())
        return RefuseInLostTx();
    int rc = SQLITE_OK;
    bool kept = false;
    sqlite3_stmt* stmt = Prepared(sql, rc, kept);
    if (rc == SQLITE_OK)
        rc = Bind(stmt, values);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    m_lastError = rc == SQLITE_OK ? QString() : EngineMessage(m_db);
    Done(stmt, kept);
    if (rc != SQLITE_OK)
        NoteTxLost();
    return rc;
}

std::optional<dbResult> CDBLocal::Query(const QString& sql, const QVariantList& values)
{
    DbOpenScope scope(*this);
    if (!scope.Ok()) {
        m_lastError = QString::fromUtf8(kOpenFailed);
        return std::nullopt;
    }
    int rc = SQLITE_OK;
    bool kept = false;
    sqlite3_stmt* stmt = Prepared(sql, rc, kept);
    if (rc == SQLITE_OK)
        rc = Bind(stmt, values);
    std::vector<QString> cells;
    int columns = 0;
    if (rc == SQLITE_OK) {
        columns = sqlite3_column_count(stmt);
        cells.reserve(static_cast<size_t>(columns) * 16);
        for (int c = 0; c < columns; ++c)
            cells.push_back(QString::fromUtf8(sqlite3_column_name(stmt, c)));
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                cells.push_back(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
            }
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) {
        m_lastError = EngineMessage(m_db);
        Done(stmt, kept);
        return std::nullopt;
    }
    m_lastError.clear();
    Done(stmt, kept);
    return dbResult(columns, std::move(cells));
}

int CDBLocal::ForEachRow(const QString& sql, const QVariantList& values,
                         const std::function<void(const dbStatementRow&)>& each)
{
    DbOpenScope scope(*this);
    if (!scope.Ok()) {
        m_lastError = QString::fromUtf8(kOpenFailed);
        return scope.Status();
    }
    int rc = SQLITE_OK;
    bool kept = false;
    sqlite3_stmt* stmt = Prepared(sql, rc, kept);
    if (rc == SQLITE_OK)
        rc = Bind(stmt, values);
    if (rc == SQLITE_OK) {
        const dbStatementRow row(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            each(row);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    m_lastError = rc == SQLITE_OK ? QString() : EngineMessage(m_db);
    Done(stmt, kept);
    return rc;
}

qint64 CDBLocal::LastInsertId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

int CDBLocal::Optimize() { return Execute(QStringLiteral("VACUUM")); }

int CDBLocal::Begin() { return Execute(QStringLiteral("BEGIN;")); }
int CDBLocal::End() { return Execute(QStringLiteral("END;")); }
int CDBLocal::Commit() { return Execute(QStringLiteral("COMMIT;")); }
int CDBLocal::Rollback() { return Execute(QStringLiteral("ROLLBACK;")); }

int CDBLocal::GetVersion(int& version)
{
    DbOpenScope scope(*this);
    if (!scope.Ok()) {
        m_lastError = QString::fromUtf8(kOpenFailed);
        return 1;
    }
    const auto result = Query(QStringLiteral("SELECT * from DBINFO "));
    if (!result) {
        m_lastError = QStringLiteral("获取数据库版本失败：\r\n") + m_lastError;
        return -1;
    }
    if (result->Rows() == 0) {
        Execute(QStringLiteral("INSERT INTO [DBINFO]([ID],[VER]) VALUES(1,1);"));
        version = 1;
    } else {
        version = result->Row(result->Rows())->Int(1);
    }
    return 0;
}

int CDBLocal::SetVersion(int version)
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    int rc = Execute(QStringLiteral("update [DBINFO] set [VER]=? where [ID]=1;"), {version});
    if (rc != 0)
        return rc;
    // The version is read from the last row: when that is not row 1, the
    // update changed nothing that counts, and the next start would run the
    // same steps again over their own results.
    int stored = 0;
    if ((rc = GetVersion(stored)) != 0)
        return rc;
    if (stored != version) {
        m_lastError = QStringLiteral("写入数据库版本失败：DBINFO的最后一行不是第1行");
        return -1;
    }
    return 0;
}

namespace {

// Runs the statements in order; at the first failure the last error text is
// the statement's message followed by the engine's reason.
int RunUpgradeStatements(CDBLocal& db, std::span<const Upgrade::Statement> statements)
{
    for (const Upgrade::Statement& s : statements) {
        const int rc = db.Execute(QString::fromUtf8(s.sql));
        if (rc != 0) {
            if (s.message)
                db.SetLastError(QString::fromUtf8(s.message) + db.LastError());
            return rc;
        }
    }
    return 0;
}

// The steps rename rebuilt tables back over dropped ones while views still
// name them; the engine refuses that unless its legacy rename is on. On for
// the length of the upgrade only.
class LegacyAlterTable {
public:
    explicit LegacyAlterTable(CDBLocal& db) : m_db(db)
    {
        m_status = db.Execute(QStringLiteral("PRAGMA legacy_alter_table=ON;"));
    }
    ~LegacyAlterTable()
    {
        const QString error = m_db.LastError();
        m_db.Execute(QStringLiteral("PRAGMA legacy_alter_table=OFF;"));
        m_db.SetLastError(error);
    }
    LegacyAlterTable(const LegacyAlterTable&) = delete;
    LegacyAlterTable& operator=(const LegacyAlterTable&) = delete;
    int Status() const { return m_status; }

private:
    CDBLocal& m_db;
    int m_status = 0;
};

} // namespace

int CDBLocal::UpgradeTo(int /*target*/)
{
    // One connection for the whole upgrade: the rename setting belongs to it.
    DbOpenScope scope(*this);
    int version = 0;
    int rc = scope.Ok() ? GetVersion(version) : scope.Status();
    if (rc != 0) {
        m_lastError = QStringLiteral("获取数据库版本失败。\r\n") + m_lastError;
        return rc;
    }
    if (version >= Schema::kCurrentVersion)
        return 0;
    if (version < 1) {
        m_lastError = QStringLiteral("无法识别的数据库版本：%1").arg(version);
        return -1;
    }
    LegacyAlterTable legacy(*this);
    if (legacy.Status() != 0)
        return legacy.Status();
    // A failed step ends the upgrade: a later step must never run over a
    // file whose earlier step did not complete.
    for (; version < Schema::kCurrentVersion; ++version) {
        if (version == 5) {
            if ((rc = RepairMemberCards()) != 0 || (rc = FixMemberStatus()) != 0)
                return rc;
        }
        if ((rc = UpgradeStep(version)) != 0)
            return rc;
    }
    return 0;
}

int CDBLocal::UpgradeStep(int from)
{
    if (from == 10)
        return UpgradeCategories();
    const auto statements = Upgrade::Step(from);
    if (statements.empty()) {
        m_lastError = QStringLiteral("无法识别的数据库版本：%1").arg(from);
        return -1;
    }
    DbTransaction tx(*this);
    if (!tx.Ok())
        return tx.Status();
    int rc = RunUpgradeStatements(*this, statements);
    if (rc != 0)
        return rc;  // the guard rolls back and keeps the reason
    if (from == 5)
        ResetPermissionList();  // the list is rewritten when it can be; it never stops the step
    if ((rc = SetVersion(from + 1)) != 0)
        return rc;
    return tx.Commit();
}

int CDBLocal::RepairMemberCards()
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    // The storage type of the first member's card number (second column).
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, Upgrade::kMemberCardProbe, -1, &stmt, nullptr);
    bool integerCards = false;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            integerCards = sqlite3_column_count(stmt) > 1 && sqlite3_column_type(stmt, 1) == SQLITE_INTEGER;
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK)
        m_lastError = EngineMessage(m_db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK || !integerCards)
        return rc;
    DbTransaction tx(*this);
    if (!tx.Ok())
        return tx.Status();
    if ((rc = RunUpgradeStatements(*this, Upgrade::MemberCardRepair())) != 0)
        return rc;
    return tx.Commit();
}

int CDBLocal::FixMemberStatus()
{
    const int rc = Execute(QString::fromUtf8(Upgrade::kMemberStatusFix));
    if (rc != 0)
        m_lastError = QStringLiteral("更新会员状态失败：") + m_lastError;
    return rc;
}

int CDBLocal::UpgradeCategories()
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    // rowid beside the columns: each row is renumbered by itself, even when
    // an old code looks like one of the new numbers.
    const auto categories = Query(QStringLiteral("select rowid,* from bookCls;"));
    if (!categories)
        return -1;
    if (categories->Rows() == 0 || categories->Cell(1, 1) != QStringLiteral("-"))
        return SetVersion(Schema::kCurrentVersion);  // the ids are integers already

    DbTransaction tx(*this);
    if (!tx.Ok())
        return tx.Status();
    // Old code → new number in one table, so that parents and books are
    // rewritten in one pass each: rewriting code by code would rewrite a
    // row twice when a new number equals a code still to come.
    int rc = Execute(QStringLiteral("CREATE TEMP TABLE upgrade_category_map(old TEXT PRIMARY KEY, new INTEGER NOT NULL);"));
    for (int i = 1; rc == 0 && i <= categories->Rows(); ++i) {
        const QString old = categories->Cell(i, 1);
        rc = Execute(QStringLiteral("update bookCls set bookCls_id=? ,bookCls_mc=? where rowid=?"),
                     {i, old + categories->Cell(i, 2), categories->Cell(i, 0).toLongLong()});
        if (rc == 0)
            rc = Execute(QStringLiteral("insert or ignore into temp.upgrade_category_map(old,new) values(?,?)"), {old, i});
    }
    if (rc == 0)
        rc = Execute(QStringLiteral("update bookCls set bookCls_fl=(select new from temp.upgrade_category_map where old=bookCls_fl) "
                                    "where bookCls_fl in (select old from temp.upgrade_category_map)"));
    if (rc == 0)
        rc = Execute(QStringLiteral("update bookInfo set book_fl=(select new from temp.upgrade_category_map where old=book_fl) "
                                    "where book_fl in (select old from temp.upgrade_category_map)"));
    if (rc == 0)
        rc = Execute(QStringLiteral("DROP TABLE temp.upgrade_category_map;"));
    if (rc != 0)
        return 1;  // the guard rolls back (the temporary table with it) and keeps the reason
    if ((rc = RunUpgradeStatements(*this, Upgrade::CategoryRebuild())) != 0)
        return rc;
    if ((rc = SetVersion(Schema::kCurrentVersion)) != 0)
        return rc;
    return tx.Commit();
}

int CDBLocal::RunStatements(const char* const* statements, size_t count)
{
    DbTransaction tx(*this);
    if (!tx.Ok())
        return tx.Status();
    for (size_t i = 0; i < count; ++i) {
        const int rc = Execute(QString::fromUtf8(statements[i]));
        if (rc != 0)
            return rc;  // the guard rolls back and keeps the reason
    }
    return tx.Commit();
}

int CDBLocal::CreateTables()
{
    const auto s = Schema::Tables();
    return RunStatements(s.data(), s.size());
}

int CDBLocal::CreateViews()
{
    const auto s = Schema::Views();
    return RunStatements(s.data(), s.size());
}

int CDBLocal::InsertSeedData()
{
    DbTransaction tx(*this);
    if (!tx.Ok())
        return tx.Status();
    for (const char* statement : Schema::SeedStatements()) {
        const int rc = Execute(QString::fromUtf8(statement));
        if (rc != 0)
            return rc;
    }
    // The seed row carries the initial password as text; it never reaches the
    // file in that form: the same transaction replaces it by its hash.
    const QString hash = Password::Hash(m_initialPassword);
    if (hash.isEmpty()) {
        m_lastError = QStringLiteral("密码加密失败");
        return -1;
    }
    int rc = Execute(QStringLiteral("UPDATE USERS SET PWD=? WHERE USR_ID=1"), {hash});
    if (rc == 0)
        rc = ResetPermissionList();
    if (rc != 0)
        return rc;
    return tx.Commit();
}

int CDBLocal::ResetPermissionList()
{
    int rc = Execute(QStringLiteral("delete from pow"));
    if (rc != 0)
        return rc;
    const auto names = Schema::PermissionNames();
    for (size_t i = 0; i < names.size(); ++i) {
        rc = Execute(QStringLiteral("INSERT INTO [POW]([POW_ID],[DESCRIB],[POW_VALUE]) VALUES(?,?,?);"),
                     {static_cast<int>(i + 1), QString::fromUtf8(names[i]), qint64(1) << i});
        if (rc != 0)
            return rc;
    }
    return 0;
}

int CDBLocal::CreateDatabase()
{
    // Views need the tables and the seed needs both: stop at the first failure.
    int rc = CreateTables();
    if (rc == 0)
        rc = CreateViews();
    if (rc == 0)
        rc = InsertSeedData();
    if (rc == 0 && m_db)
        UseWriteAhead(m_db, m_busyTimeoutMs);
    return rc;
}

int ReadFileVersion(sqlite3* handle, int& version, QString& reason)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, "select cast(VER as integer) from DBINFO order by rowid desc limit 1", -1, &stmt,
                                nullptr);
    version = 1;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            version = sqlite3_column_int(stmt, 0);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK)
        reason = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(stmt);
    return rc;
}

int CDBLocal::CheckProgramTables(sqlite3* handle, QString& reason)
{
    if (!handle) {
        reason = QString::fromUtf8(kOpenFailed);
        return 1;
    }
    // Tables every version of the file has had. Reading sqlite_master is also
    // what tells a file that is no database at all (SQLITE_NOTADB).
    static const char* const kSql =
        "select count(*) from sqlite_master where type='table' and "
        "lower(name) in ('users','roles','pow','dbinfo','bookinfo','member')";
    constexpr int kExpected = 6;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle, kSql, -1, &stmt, nullptr);
    int found = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            found = sqlite3_column_int(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK)
        reason = QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        return rc;
    if (found != kExpected) {
        reason = QStringLiteral("缺少本程序的数据表");
        return -1;
    }
    reason.clear();
    return 0;
}

int CDBLocal::CheckProgramTables()
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    return CheckProgramTables(m_db, m_lastError);
}

DbOpenScope::DbOpenScope(CDBLocal& db) : m_db(db)
{
    if (db.IsOpen())
        return;
    m_status = db.Open();
    if (m_status == 0)
        m_opened = true;
    else
        db.SetLastError(QString::fromUtf8(kOpenFailed));
}

DbOpenScope::~DbOpenScope()
{
    if (m_opened)
        m_db.Close();
}

bool CDBLocal::TxLost() const { return !m_txLevels.empty() && m_db && sqlite3_get_autocommit(m_db); }

void CDBLocal::NoteTxLost()
{
    if (!TxLost() || m_txDoomedAt == 1)
        return;
    m_txDoomedAt = 1;
    m_txReason = m_lastError.isEmpty() ? QString::fromUtf8(kStepFailed) : m_lastError;
}

int CDBLocal::RefuseInLostTx()
{
    NoteTxLost();
    m_lastError = QStringLiteral("事务已被撤销：%1").arg(m_txReason);
    return -1;
}

void CDBLocal::AfterCommit(std::function<void()> notify)
{
    if (!notify)
        return;
    if (m_txLevels.empty())
        notify();
    else
        m_afterCommit.push_back(std::move(notify));
}

DbTransaction::DbTransaction(CDBLocal& db, Kind kind) : m_db(db)
{
    if (!db.m_txLevels.empty()) {
        db.NoteTxLost();
        if (db.m_txDoomedAt != 0) {
            // Work joined to a transaction that is already lost would be undone anyway.
            m_status = -1;
            db.SetLastError(db.m_txReason);
            return;
        }
        const int level = static_cast<int>(db.m_txLevels.size()) + 1;
        m_status = RunKeepingError(db, QStringLiteral("SAVEPOINT %1;").arg(SavepointName(level)), true);
        if (m_status != 0)
            return;
        m_level = level;
        m_serial = ++db.m_txSerial;
        db.m_txLevels.push_back({m_serial, kind == kOptional, db.m_afterCommit.size()});
        m_active = true;
        return;
    }
    if (!db.IsOpen()) {
        m_status = db.Open();
        if (m_status != 0) {
            db.SetLastError(QString::fromUtf8(kOpenFailed));
            return;
        }
        m_opened = true;
    }
    m_status = db.Execute(QStringLiteral("BEGIN IMMEDIATE;"));
    if (m_status != 0) {
        if (m_opened) {
            const QString error = db.LastError();
            db.Close();
            db.SetLastError(error);
            m_opened = false;
        }
        return;
    }
    db.m_txDoomedAt = 0;
    db.m_txReason.clear();
    db.m_afterCommit.clear();
    m_level = 1;
    m_serial = ++db.m_txSerial;
    db.m_txLevels.push_back({m_serial, false, 0});
    m_active = true;
}

DbTransaction::~DbTransaction()
{
    if (m_active)
        End(false, nullptr);
    if (m_opened) {
        const QString error = m_db.LastError();
        m_db.Close();
        m_db.SetLastError(error);
    }
}

int DbTransaction::Commit()
{
    if (!m_active)
        return m_status != 0 ? m_status : -1;
    int rc = 0;
    End(true, &rc);
    return rc;
}

void DbTransaction::Rollback()
{
    if (m_active)
        End(false, nullptr);
}

void DbTransaction::End(bool commit, int* rc)
{
    m_active = false;
    CDBLocal& db = m_db;
    auto& levels = db.m_txLevels;
    int result = -1;
    if (m_level > static_cast<int>(levels.size()) || levels[m_level - 1].guard != m_serial) {
        // The transaction this guard joined has ended already.
        if (commit)
            db.SetLastError(QStringLiteral("事务已结束，未能提交"));
    } else if (m_level == 1) {
        result = EndOutermost(commit);
    } else {
        result = EndStep(commit);
    }
    if (rc)
        *rc = result;
}

int DbTransaction::EndStep(bool commit)
{
    CDBLocal& db = m_db;
    auto& levels = db.m_txLevels;
    const CDBLocal::TxLevel self = levels[m_level - 1];
    const QString savepoint = SavepointName(m_level);
    QString reason;
    if (static_cast<int>(levels.size()) > m_level) {
        // A guard inside this one never ended: its work is not known to be
        // whole. Its savepoint goes with this one.
        levels.resize(m_level);
        reason = QString::fromUtf8(kInnerNotEnded);
        if (db.m_txDoomedAt > m_level) {
            db.m_txDoomedAt = 0;
            db.m_txReason.clear();
        }
    }
    db.NoteTxLost();
    if (db.m_txDoomedAt != 0 && db.m_txDoomedAt <= m_level)
        reason = db.m_txReason;
    if (commit && reason.isEmpty()) {
        if (RunKeepingError(db, QStringLiteral("RELEASE %1;").arg(savepoint), true) == 0) {
            levels.pop_back();
            return 0;
        }
        reason = db.LastError();
    }
    if (reason.isEmpty())
        reason = !db.LastError().isEmpty() ? db.LastError()
                 : self.optional           ? QString::fromUtf8(kOptionalStepFailed)
                                           : QString::fromUtf8(kStepFailed);

    // This level's work is undone here; what else is lost depends on its kind.
    if (!db.TxLost() && RunKeepingError(db, QStringLiteral("ROLLBACK TO %1; RELEASE %1;").arg(savepoint)) != 0) {
        // The savepoints no longer say what was kept: nothing is.
        db.m_txDoomedAt = 1;
        db.m_txReason = reason;
    }
    db.NoteTxLost();
    levels.pop_back();
    db.m_afterCommit.resize(self.notifyMark);
    if (self.optional) {
        if (db.m_txDoomedAt == m_level) {
            db.m_txDoomedAt = 0;
            db.m_txReason.clear();
        }
    } else {
        int target = 1;  // the nearest optional guard around this one, else the whole
        for (int level = m_level - 1; level > 1; --level) {
            if (levels[level - 1].optional) {
                target = level;
                break;
            }
        }
        if (db.m_txDoomedAt == 0 || db.m_txDoomedAt > target) {
            db.m_txDoomedAt = target;
            db.m_txReason = reason;
        }
    }
    db.SetLastError(db.m_txDoomedAt != 0 ? db.m_txReason : reason);
    return -1;
}

int DbTransaction::EndOutermost(bool commit)
{
    CDBLocal& db = m_db;
    db.NoteTxLost();
    const bool lost = db.TxLost();
    bool failed = !commit;
    QString reason = db.LastError();
    if (db.m_txLevels.size() > 1) {
        failed = true;
        reason = QString::fromUtf8(kInnerNotEnded);
    }
    if (db.m_txDoomedAt != 0) {
        failed = true;
        reason = db.m_txReason;
    }
    // The state is reset before anything runs: a notification may start a
    // new transaction on this object.
    std::vector<std::function<void()>> notifications;
    notifications.swap(db.m_afterCommit);
    db.m_txLevels.clear();
    db.m_txDoomedAt = 0;
    db.m_txReason.clear();
    int result = -1;
    if (!failed) {
        result = db.Commit();
        if (result != 0) {
            // A failed COMMIT may leave the transaction open: end it here.
            const QString error = db.LastError();
            db.Rollback();
            db.SetLastError(error);
        }
    } else {
        if (!lost)
            db.Rollback();
        db.SetLastError(reason);
    }
    if (result == 0) {
        for (const auto& notify : notifications)
            notify();
    }
    return result;
}
