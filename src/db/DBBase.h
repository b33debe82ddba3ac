#pragma once
#include <QString>

struct sqlite3;

// The database object's generic part: the path, the connection handle and the
// last error text. Every operation returns 0 for success, otherwise the
// engine's code, 1 for a connection that cannot be opened, or -1 for a failure
// the operation detected itself; the reason is in LastError().
class CDBBase {
public:
    CDBBase() = default;
    CDBBase(const CDBBase&) = delete;
    CDBBase& operator=(const CDBBase&) = delete;
    virtual ~CDBBase();

    virtual int SetConnection(const QString& path) = 0;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int Optimize() = 0;
    virtual int Execute(const QString& sql) = 0;
    virtual int CreateDatabase() = 0;

    const QString& LastError() const { return m_lastError; }
    void SetLastError(const QString& text) { m_lastError = text; }
    bool IsOpen() const { return m_db != nullptr; }
    const QString& Path() const { return m_path; }
    sqlite3* Handle() const { return m_db; }

protected:
    QString m_path;
    QString m_lastError;
    sqlite3* m_db = nullptr;
};
