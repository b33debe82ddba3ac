#include "CDlgLogin.h"

#include "session/AppState.h"
#include "common/Clock.h"
#include "common/Password.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

QFuture<Backup::Outcome> g_backup;

// Stands in the password field for a remembered account; six characters,
// as long as a typical password.
const QString kPlaceholder = QStringLiteral("******");

} // namespace

CDlgLogin::CDlgLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgLogin"));
    setWindowTitle(QStringLiteral("%1 %2").arg(Prompt::ProgramTitle(), QString::fromLatin1(App::kVersion)));
    setProperty("qvTomeKit", 1);      // a second copy finds us by it
    setProperty("qvFolioharbor", 1);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(135, 206, 235));
    setPalette(pal);
    setAutoFillBackground(true);

    auto* banner = new QLabel(Prompt::ProgramTitle(), this);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(80);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() * 2);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    banner->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 #1e6fa8, stop:1 #87ceeb);"
                                         "color: white;"));

    m_account = new QComboBox(this);
    m_account->setObjectName(QStringLiteral("account"));
    m_account->setEditable(true);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_remember = new QCheckBox(QStringLiteral("记住我的密码"), this);
    m_remember->setObjectName(QStringLiteral("remember"));
    QPalette boxPal = m_remember->palette();  // transparent background, black text
    boxPal.setColor(QPalette::WindowText, Qt::black);
    m_remember->setPalette(boxPal);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账户:"), m_account);
    form->addRow(QStringLiteral("密码:"), m_password);
    form->addRow(QString(), m_remember);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CDlgLogin::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_placeholder = false; });

    StartDailyBackup();
    FillHistory();
    connect(m_account, &QComboBox::currentTextChanged, this, &CDlgLogin::OnAccountChanged);
}

QFuture<Backup::Outcome> CDlgLogin::DailyBackupRun() { return g_backup; }

void CDlgLogin::StartDailyBackup()
{
    const CfgIni cfg = App::Cfg();
    if (cfg.Int(Cfg::DbAutoBk) == 0)
        return;
    const QString folder = Backup::Folder(cfg.Text(Cfg::DbBkPath), App::ProgramFolder());
    g_backup = QtConcurrent::run(Backup::Daily, App::DatabasePath(), folder);
    // The watcher belongs to the application, not to this dialog: the backup
    // may end after the dialog is gone.
    auto* watcher = new QFutureWatcher<Backup::Outcome>(qApp);
    connect(watcher, &QFutureWatcher<Backup::Outcome>::finished, qApp, [watcher] {
        const Backup::Outcome out = watcher->result();
        watcher->deleteLater();
        if (!out.message.isEmpty())
            Prompt::Error(out.message);
    });
    watcher->setFuture(g_backup);
}

void CDlgLogin::FillHistory()
{
    OperatorStore(App::Db()).ListLoginRecords(m_history);
    for (const LoginRecord& rec : m_history)
        m_account->addItem(rec.name);
    if (!m_history.isEmpty()) {
        const LoginRecord& newest = m_history.first();
        m_account->setCurrentIndex(0);
        m_account->setEditText(newest.name);
        if (newest.remember) {
            m_rememberedName = newest.name;
            m_placeholder = true;
            m_password->setText(kPlaceholder);
            m_remember->setChecked(true);
        }
        return;
    }
    // a new installation: the hint appears over the dialog once it shows
    m_firstLoginHint = true;
    m_account->setEditText(QStringLiteral("admin"));
    m_password->setText(App::Cfg().Text(Cfg::SecurityInitialPassword));
}

void CDlgLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_firstLoginHint)
        return;
    m_firstLoginHint = false;
    QTimer::singleShot(0, this, [] {
        Prompt::Info(QStringLiteral("初始用户名：admin \r\n初始密码：%1，\r\n请根据需要修改 并牢记！")
                         .arg(App::Cfg().Text(Cfg::SecurityInitialPassword)),
                     QStringLiteral("首次登陆提示"));
    });
}

void CDlgLogin::OnAccountChanged(const QString& name)
{
    // a remembered account's placeholder never carries over to another name
    if (m_placeholder && name != m_rememberedName) {
        m_placeholder = false;
        m_password->clear();
    }
}

void CDlgLogin::OnOk()
{
    const QString name = m_account->currentText();
    const QString typed = m_password->text();
    const QDateTime nowTime = Clock::Now();
    const QString now = TimeText(nowTime);
    ++m_attempts;

    const CfgIni cfg = App::Cfg();
    const QString lockedUntil = cfg.Text(Cfg::LoginSection, name, QString(), Cfg::LoginReadLength);
    if (!lockedUntil.isEmpty() && now <= lockedUntil) {
        const qint64 d = nowTime.secsTo(ParseDateText(lockedUntil));
        const qint64 minutes = d / 60 - 60 * (d / 3600);
        Prompt::Info(QStringLiteral("账号已经被锁定，请找管理员解锁,或者%1分钟后再登录").arg(minutes));
        return;
    }

    OperatorStore store(App::Db());
    OperatorRecord op;
    store.ReadOperatorByName(name, op);

    Password::Check check = Password::Check::Wrong;
    if (op.id != 0) {
        if (m_placeholder && name == m_rememberedName)
            check = Password::Check::Right;
        else
            check = Password::Verify(op.passwordHash, typed);
    }

    if (check == Password::Check::Wrong) {
        const int remaining = kMaxAttempts - m_attempts;
        if (remaining == 0) {
            if (op.id != 0) {
                op.locked = 1;
                store.UpdateOperator(op);
            }
            cfg.Write(Cfg::LoginSection, name, TimeText(nowTime.addSecs(kLockSeconds)));
            Prompt::Warning(QStringLiteral("你的密码输入错误已经超过3次，你的账号已经被锁定，请找管理员解锁,或者10分钟后再登录"),
                            QStringLiteral("验证失败"));
        } else {
            Prompt::Warning(QStringLiteral("密码输入错误,你还有%1次机会，超过限定次数，你的账号将被锁定").arg(remaining),
                            QStringLiteral("验证失败"));
        }
        return;
    }

    if (op.locked > 0) {
        op.locked = 0;
        store.UpdateOperator(op);
    }
    if (check == Password::Check::RightButPlain)
        store.UpdateOperator(op, &typed);  // an older file's plain password becomes a hash

    CurrentOperator& current = App::Operator();
    current.id = op.id;
    current.locked = op.locked;
    current.name = name;
    current.roleName = op.roleName;
    current.roleId = op.roleId;
    current.permission = op.permission;
    store.SaveLoginRecord(op.id, m_remember->isChecked(), now);  // a failure here does not stop the login
    accept();
}
