#pragma once
#include "LoginGate.h"

#include "common/ThreadHandoff.h"
#include "db/Backup.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The login. Opening it starts the daily backup; the decisions are the
// login gate's, the dialog shows them.
class CDlgLogin : public QDialog {
    Q_OBJECT
public:
    explicit CDlgLogin(QWidget* parent = nullptr);

    // The backup this dialog started, for whoever must wait for it.
    static ThreadHandoff::PoolJob<Backup::Outcome> DailyBackupRun();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void StartDailyBackup();
    void FillHistory();
    void OnAccountChanged(const QString& name);
    void OnOk();

    LoginGate m_gate;
    QComboBox* m_account = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_remember = nullptr;
    // The remembered account: its password is not known here, only that
    // this machine was told to remember it.
    QString m_rememberedName;
    bool m_placeholder = false;
    Notice m_openingMessage;  // shown once the dialog is up
};
