#pragma once
#include "OperatorStore.h"

#include "common/Outcome.h"
#include "session/AppState.h"

#include <QDateTime>
#include <QList>

class CDBLocal;

// The decisions of the login: what the dialog shows when it opens, and
// whether a name and password get in. Failures are counted per opening of
// the dialog; three lock the typed name out for ten minutes.
class LoginGate {
public:
    static constexpr int kMaxAttempts = 3;
    static constexpr int kLockSeconds = 600;

    // `current` is filled by a successful attempt and by nothing else.
    LoginGate(CDBLocal& db, CfgIni cfg, CurrentOperator& current);

    // What the dialog starts with: the accounts that logged in before,
    // newest first, and the newest one filled in (its password too when it
    // was remembered). A new installation gets the first-login hint and the
    // initial account.
    struct Opening {
        QList<LoginRecord> history;
        QString account;
        bool remembered = false;     // the account's password is remembered here
        QString password;            // filled in for a new installation only
        Notice hint;                 // first-login hint, empty otherwise
        Notice error;                // the history could not be read
    };
    Opening Open();

    // Whether opening the dialog starts the daily backup.
    bool AutoBackupOn() const;

    // `rememberedPassword`: the field still shows the remembered account's
    // placeholder, untouched; it stands for that account only.
    Outcome<> Attempt(const QString& name, const QString& password, bool rememberedPassword, bool remember);

    int Attempts() const { return m_attempts; }

private:
    Outcome<> WrongPassword(const QString& name, OperatorRecord& op, const QDateTime& now);

    CDBLocal& m_db;
    CfgIni m_cfg;
    CurrentOperator& m_current;
    int m_attempts = 0;
    int m_rememberedUid = 0;  // the remembered login record's operator
};
