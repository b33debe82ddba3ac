#pragma once
#include "session/AppState.h"
#include "db/DBLocal.h"
#include "platform/Prompt.h"

#include <QTemporaryDir>
#include <memory>

// A fresh data folder per test: the run-wide state points at it, and with
// `withDatabase` it holds a new SYS.mdb opened as at start-up.
class TestDataFolder {
public:
    explicit TestDataFolder(bool withDatabase = true);
    ~TestDataFolder();

    QString Folder() const;  // ends in "/"
    QString File(const QString& name) const { return Folder() + name; }
    CDBLocal& Db() { return *m_db; }
    // One value of a one-row query, for checks.
    QString Scalar(const QString& sql, const QVariantList& values = {});

private:
    QTemporaryDir m_dir;
    std::unique_ptr<CDBLocal> m_db;
};

// Root writes into read-only folders and files; a check of what an ordinary
// user meets runs as "nobody" then (its group stays root's: what is open to
// others must be open to it).
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool m_switched = false;
};

// The rows of the current data folder's action log (audit.db), oldest first.
struct AuditEntry;
QList<AuditEntry> LoggedActions();
