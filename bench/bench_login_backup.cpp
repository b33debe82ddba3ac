// The login while the daily backup copies a large file: what pressing OK
// right after start costs. The login's write (its login record) must not
// wait for the copy. Timed on a copy of a generated file with many loans
// (QUILLORY_BENCH_LOANS, 3,000,000 by default), once in the journal mode the
// program uses (write-ahead) and once in the rollback journal it used before,
// against the password check alone.
#include "BenchData.h"

#include "admin/LoginGate.h"
#include "common/Password.h"
#include "db/Backup.h"
#include "db/DBLocal.h"
#include "session/AppState.h"
#include "session/Config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_login_backup: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void SetJournal(const QString& path, const char* mode)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Die("open", path);
    const QByteArray sql = QByteArray("PRAGMA journal_mode=") + mode + ';';
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Die("journal mode", QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close(db);
}

struct Round {
    double login = 0;   // OK pressed to the login's answer
    double backup = 0;  // the whole copy
};

// One login as the dialog runs it, on a connection opened the way the
// program's is; with `duringBackup` the daily copy starts first, as when the
// dialog opens, and OK comes a moment later.
Round Login(const QString& path, const QString& folder, bool duringBackup)
{
    CDBLocal db;
    db.SetConnection(path);
    if (db.Open() != 0)
        Die("open", db.LastError());
    QDir(folder).removeRecursively();
    std::atomic<bool> started{false};
    double backupMs = 0;
    std::thread copier;
    if (duringBackup) {
        copier = std::thread([&] {
            QElapsedTimer t;
            t.start();
            started = true;
            const Backup::Outcome out = Backup::DailyGivingWay(path, folder);
            backupMs = t.nsecsElapsed() / 1e6;
            if (!out.copied)
                Die("backup", out.message);
        });
        while (!started)
            std::this_thread::yield();
        QThread::msleep(30);  // the copy is under way when OK is pressed
    }
    CurrentOperator current;
    LoginGate gate(db, App::Cfg(), current);
    QElapsedTimer t;
    t.start();
    const Outcome<> out = gate.Attempt(QStringLiteral("admin"), QStringLiteral("480273"), false, false);
    const double loginMs = t.nsecsElapsed() / 1e6;
    if (!out.done)
        Die("login", out.Message().text);
    if (copier.joinable())
        copier.join();
    db.Close();
    return {loginMs, backupMs};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchData::MemberOptions options;
    options.loans = 3000000;
    if (const QByteArray n = qgetenv("QUILLORY_BENCH_LOANS"); !n.isEmpty())
        options.loans = n.toInt();
    QElapsedTimer gen;
    gen.start();
    BenchData::MemberDataInfo info;
    const QString cached = BenchData::CachedMembers(options, &info);
    if (cached.isEmpty())
        Die("no member file");
    std::printf("file: %s, %d members, %d loans (%s)\n", qPrintable(cached), info.members, info.loans,
                info.fromCache ? "cached" : qPrintable(QStringLiteral("generated in %1 s").arg(gen.elapsed() / 1000.0)));

    QTemporaryDir work;
    if (!work.isValid())
        Die("temporary folder");
    App::SetProgramFolder(work.path() + u'/');
    const QString path = App::DatabasePath();
    if (!QFile::copy(cached, path))
        Die("copy", path);
    const QString folder = work.filePath(QStringLiteral("bk"));
    std::printf("database %.0f MB\n", QFileInfo(path).size() / 1e6);

    std::vector<double> verify;
    {
        CDBLocal db;
        db.SetConnection(path);
        if (db.Open() != 0)
            Die("open", db.LastError());
        const auto r = db.Query(QStringLiteral("select PWD from USERS where NAME='admin'"));
        if (!r || r->Rows() < 1)
            Die("admin", db.LastError());
        const QString stored = r->Cell(1, 0);
        for (int i = 0; i < 7; ++i) {
            QElapsedTimer t;
            t.start();
            if (Password::Verify(stored, QStringLiteral("480273")) == Password::Check::Wrong)
                Die("password");
            verify.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    const double check = Median(verify);
    std::printf("password check alone: %.1f ms (median of 7)\n", check);

    constexpr int kRounds = 5;
    for (const bool rollback : {true, false}) {
        CDBLocal::UseWriteAheadJournal(!rollback);
        SetJournal(path, rollback ? "DELETE" : "WAL");
        std::vector<double> alone, during, copies;
        for (int r = 0; r < kRounds; ++r) {
            alone.push_back(Login(path, folder, false).login);
            const Round round = Login(path, folder, true);
            during.push_back(round.login);
            copies.push_back(round.backup);
        }
        std::printf("%s: login alone %.1f ms (%.2fx the check); while the daily copy runs (%.0f ms) %.1f ms "
                    "(%.2fx the check; target <= 1.3x)\n",
                    rollback ? "rollback journal (before)" : "write-ahead journal (now)", Median(alone),
                    Median(alone) / check, Median(copies), Median(during), Median(during) / check);
    }
    return 0;
}
