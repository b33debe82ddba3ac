#include "TestSupport.h"

#include "audit/AuditDb.h"
#include "audit/AuditLog.h"

#include <unistd.h>

#include "app/Startup.h"

#include <QTest>

TestDataFolder::TestDataFolder(bool withDatabase) : m_db(std::make_unique<CDBLocal>())
{
    App::SetProgramFolder(m_dir.path());
    m_db->SetConnection(App::DatabasePath());
    if (withDatabase)
        if (const DbStatus st = Startup::PrepareDatabase(*m_db, App::DatabasePath(), App::Cfg()); !st)
            qFatal("test database: %s", qPrintable(st.reason));
    App::SetDb(m_db.get());
}

TestDataFolder::~TestDataFolder()
{
    App::SetDb(nullptr);
    m_db.reset();
}

QString TestDataFolder::Folder() const { return m_dir.path() + u'/'; }

QString TestDataFolder::Scalar(const QString& sql, const QVariantList& values)
{
    const auto result = m_db->Query(sql, values);
    if (!result || result->Rows() < 1)
        return QStringLiteral("<none: %1>").arg(m_db->LastError());
    return result->Cell(1, 0);
}

AsOrdinaryUser::AsOrdinaryUser()
{
    if (::geteuid() == 0)
        m_switched = ::seteuid(65534) == 0;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    if (m_switched && ::seteuid(0) != 0)
        qFatal("cannot return to root");
}

#if defined(__SANITIZE_THREAD__)
// Once a QProcess has started its child, ThreadSanitizer refuses this
// process's next thread as one started "after a multi-threaded fork". The
// child only runs exec, so that check is off for the tests.
extern "C" const char* __tsan_default_options() { return "die_after_fork=0"; }
#endif

QList<AuditEntry> LoggedActions()
{
    QList<AuditEntry> rows;
    const DbStatus st = AuditStore(AuditDb::PathIn(App::ProgramFolder()))
                            .Load(QStringLiteral("0000"), QStringLiteral("9999"), rows);
    if (!st)
        qWarning("audit.db unreadable: %s", qPrintable(st.reason));
    return rows;
}
