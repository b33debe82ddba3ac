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
