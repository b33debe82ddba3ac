#pragma once
#include "DBBase.h"
#include "DbResult.h"
#include "DbStatus.h"

#include <QVariantList>
#include <optional>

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

    // Schema versions
    virtual int UpgradeTo(int target);
    virtual int SetVersion(int version);
    int GetVersion(int& version);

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
    qint64 LastInsertId() const;
    // A return code as a store's status: any failure is kFailed (the
    // engine's own code 1 must not read as "already exists"), its reason the
    // last error text, put into `wrap` ("…%1…") when given.
    DbStatus StatusOf(int rc, const QString& wrap = QString()) const
    {
        if (rc == 0)
            return DbStatus::Success();
        return DbStatus::Failure(wrap.isEmpty() ? m_lastError : wrap.arg(m_lastError));
    }

    // The password the seeded operator gets (stored as a hash); from cfg.ini.
    void SetInitialPassword(const QString& password) { m_initialPassword = password; }

    int CreateTables();
    int CreateViews();
    int InsertSeedData();
    int ResetPermissionList();

private:
    friend class DbOpenScope;
    int RunStatements(const char* const* statements, size_t count);
    QString m_initialPassword = QStringLiteral("480273");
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
// A rollback keeps the last error text so the caller can still show it.
class DbTransaction {
public:
    explicit DbTransaction(CDBLocal& db);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    int Status() const { return m_status; }  // result of Begin
    bool Ok() const { return m_status == 0; }
    int Commit();
    void Rollback();

private:
    CDBLocal& m_db;
    int m_status = 0;
    bool m_active = false;
};
