#include "DBLocal.h"
#include "Schema.h"

#include "common/Password.h"
#include "platform/Prompt.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace {

constexpr int kBusyTimeoutMs = 10000;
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
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_db = db;
    return 0;
}

int CDBLocal::Close()
{
    if (!m_db)
        return 0;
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
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    m_db = db;
    return 0;
}

int CDBLocal::Execute(const QString& sql)
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    m_lastError = rc == SQLITE_OK ? QString() : QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
    sqlite3_free(message);
    return rc;
}

int CDBLocal::Execute(const QString& sql, const QVariantList& values)
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = Bind(stmt, values);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    m_lastError = rc == SQLITE_OK ? QString() : EngineMessage(m_db);
    sqlite3_finalize(stmt);
    return rc;
}

std::optional<dbResult> CDBLocal::Query(const QString& sql, const QVariantList& values)
{
    DbOpenScope scope(*this);
    if (!scope.Ok()) {
        m_lastError = QString::fromUtf8(kOpenFailed);
        return std::nullopt;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr);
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
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    m_lastError.clear();
    sqlite3_finalize(stmt);
    return dbResult(columns, std::move(cells));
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
    return Execute(QStringLiteral("update [DBINFO] set [VER]=? where [ID]=1;"), {version});
}

int CDBLocal::UpgradeTo(int /*target*/)
{
    int version = 0;
    const int rc = GetVersion(version);
    if (rc != 0) {
        m_lastError = QStringLiteral("获取数据库版本失败。");
        return rc;
    }
    // Files older than the current version are brought forward step by step;
    // no step is defined yet, so an older file is left as it is.
    return 0;
}

int CDBLocal::RunStatements(const char* const* statements, size_t count)
{
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    DbTransaction tx(*this);
    if (!tx.Ok()) {
        Prompt::Error(m_lastError);
        return tx.Status();
    }
    for (size_t i = 0; i < count; ++i) {
        const int rc = Execute(QString::fromUtf8(statements[i]));
        if (rc != 0) {
            tx.Rollback();
            Prompt::Error(m_lastError);
            return rc;
        }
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
    DbOpenScope scope(*this);
    if (!scope.Ok())
        return scope.Status();
    DbTransaction tx(*this);
    if (!tx.Ok()) {
        Prompt::Error(m_lastError);
        return tx.Status();
    }
    for (const char* statement : Schema::SeedStatements()) {
        const int rc = Execute(QString::fromUtf8(statement));
        if (rc != 0) {
            tx.Rollback();
            Prompt::Error(m_lastError);
            return rc;
        }
    }
    // The seed row carries the initial password as text; it never reaches the
    // file in that form: the same transaction replaces it by its hash.
    const QString hash = Password::Hash(m_initialPassword);
    int rc = hash.isEmpty() ? -1 : Execute(QStringLiteral("UPDATE USERS SET PWD=? WHERE USR_ID=1"), {hash});
    if (rc == 0)
        rc = ResetPermissionList();
    if (rc != 0) {
        if (hash.isEmpty())
            m_lastError = QStringLiteral("密码加密失败");
        tx.Rollback();
        Prompt::Error(m_lastError);
        return rc;
    }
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
    // A failed step has been rolled back and shown; the next steps still run.
    CreateTables();
    CreateViews();
    InsertSeedData();
    return 0;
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

DbTransaction::DbTransaction(CDBLocal& db) : m_db(db)
{
    m_status = db.Begin();
    m_active = m_status == 0;
}

DbTransaction::~DbTransaction() { Rollback(); }

int DbTransaction::Commit()
{
    if (!m_active)
        return -1;
    const int rc = m_db.Commit();
    if (rc == 0)
        m_active = false;
    else
        Rollback();
    return rc;
}

void DbTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    const QString error = m_db.LastError();
    m_db.Rollback();
    m_db.SetLastError(error);
}
