/*
 * Runs the four reminder readings one after another and emits each result as its own signal. Run()
 * reads the settings afresh, fixes one instant, opens the database and passes each reading through
 * `deliver`, which handles cancelling and failures alike for all tabs. Cancel() only sets an
 * atomic flag, so another thread may call it while Run() works.
 */
#include "ReminderScan.h"
#include "ReminderStore.h"

#include "common/Clock.h"
#include "db/DBLocal.h"
#include "session/Config.h"

#include <QDir>

ReminderScan::ReminderScan(QString databasePath, QString configPath, QObject* parent)
    : QObject(parent), m_databasePath(std::move(databasePath)), m_configPath(std::move(configPath))
{
    // Qt needs the type registered to copy the list into a queued connection, as used when the
    // receiver lives in another thread.
    qRegisterMetaType<ReminderList>();
}

void ReminderScan::Run()
{
    const ReminderSettings settings = ReminderSettings::Read(CfgIni(m_configPath));
    const QDateTime now = Clock::Now();
    // Created inside Run(), so the connection is opened, used and closed on the thread that runs
    // the scan.
    CDBLocal db;
    db.SetPath(m_databasePath);
    const bool open = db.Open() == 0;
    const DbStatus notOpen = open ? DbStatus::Success()
                                  : DbStatus::Failure(QStringLiteral("无法打开数据库[%1]：%2")
                                                          .arg(QDir::toNativeSeparators(m_databasePath), db.LastError()));
    ReminderStore store(db);
    // one list, delivered whole; false once cancelled
    const auto deliver = [&](int tab, const auto& load) {
        if (m_cancelled)
            return false;
        ReminderList list;
        list.tab = tab;
        list.now = now;
        // With no open database the reading is skipped and each tab gets the same failure.
        list.status = open ? load(list) : notOpen;
        // Asked again because Cancel() may have come during the reading; the finished list is then
        // discarded.
        if (m_cancelled)
            return false;
        emit ready(list);
        return true;
    };
    using namespace ReminderRules;
    const BirthdayWindow birthdays = BirthdayRange(now.date(), settings.birthDays);
    // The && chain stops at the first false, which means cancelled. A failed reading still returns
    // true, so the later tabs get their turn.
    if (deliver(Loans, [&](ReminderList& l) { return store.LoadDueLoans(Limit(now, settings.bookDays), l.loans); }) &&
        deliver(Members,
                [&](ReminderList& l) {
                    return store.LoadExpiringMembers(Limit(now, settings.memberDays), settings.countUses, l.members);
                }) &&
        deliver(Birthdays,
                [&](ReminderList& l) { return store.LoadBirthdays(birthdays.from, birthdays.to, l.members); }))
        deliver(Stock, [&](ReminderList& l) { return store.LoadLowStock(settings.stockLimit, l.books); });
    if (open)
        static_cast<void>(db.Close());
}
