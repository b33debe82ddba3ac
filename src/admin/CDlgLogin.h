#pragma once
#include "OperatorStore.h"
#include "db/Backup.h"

#include <QDialog>
#include <QFuture>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The login. Opening it starts the daily backup; a good login fills the
// current operator and records the login; three failures lock the name out
// for ten minutes.
class CDlgLogin : public QDialog {
    Q_OBJECT
public:
    explicit CDlgLogin(QWidget* parent = nullptr);

    static constexpr int kMaxAttempts = 3;
    static constexpr int kLockSeconds = 600;

    // The backup this dialog started, for whoever must wait for it.
    static QFuture<Backup::Outcome> DailyBackupRun();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartDailyBackup();
    void FillHistory();
    void OnAccountChanged(const QString& name);
    void OnOk();

    QComboBox* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    QList<LoginRecord> m_history;
    int m_attempts = 0;
    // The remembered account: its password is not known here, only that
    // this machine was told to remember it.
    QString m_rememberedName;
    bool m_placeholder = false;
    bool m_firstLoginHint = false;
};
