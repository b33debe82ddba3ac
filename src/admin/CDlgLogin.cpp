#include "CDlgLogin.h"
#include "DatabaseRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/PageLook.h"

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
#include <QThreadPool>

namespace {

// Kept at file level because the copy can outlast the dialog that started it. With automatic
// backup off it is left untouched, so DailyBackupRun() may hand out a job that was never started.
ThreadHandoff::PoolJob<Backup::Outcome> g_backup;

// Stands in the password field for a remembered account; six characters,
// as long as a typical password.
const QString kPlaceholder = QStringLiteral("******");

} // namespace

CDlgLogin::CDlgLogin(QWidget* parent) : QDialog(parent), m_gate(App::Db(), App::Cfg(), App::Operator())
{
    setObjectName(QStringLiteral("CDlgLogin"));
    setWindowTitle(QStringLiteral("%1 %2").arg(Prompt::ProgramTitle(), QString::fromLatin1(App::kVersion)));
    setProperty("qvTomeKit", 1);      // a second copy finds us by it
    setProperty("qvFolioharbor", 1);
    PageLook::PaintBackground(this);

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

    auto* ok = PageLook::Button(QStringLiteral("确定"), "btnOK", this);
    ok->setDefault(true);
    auto* cancel = PageLook::Button(QStringLiteral("取消"), "btnCancel", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("账户:"), m_account);
    form->addRow(QStringLiteral("密码:"), m_password);
    // the labels name their fields for screen readers and automation
    m_account->setAccessibleName(QStringLiteral("账户"));
    m_password->setAccessibleName(QStringLiteral("密码"));
    form->addRow(QString(), m_remember);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(PageLook::ButtonRow({ok, cancel}, Qt::AlignRight));

    connect(ok, &QPushButton::clicked, this, &CDlgLogin::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited comes from the user's typing, not from setText(), so FillHistory can put the
    // stars in without dropping the flag. The first key typed makes the field's content a real
    // password.
    connect(m_password, &QLineEdit::textEdited, this, [this] { m_placeholder = false; });

    StartDailyBackup();
    FillHistory();
    // Connected after FillHistory, so the handler answers changes made once the form is filled,
    // not the filling itself.
    connect(m_account, &QComboBox::currentTextChanged, this, &CDlgLogin::OnAccountChanged);
}

ThreadHandoff::PoolJob<Backup::Outcome> CDlgLogin::DailyBackupRun() { return g_backup; }

void CDlgLogin::StartDailyBackup()
{
    if (!m_gate.AutoBackupOn())
        return;
    const CfgIni cfg = App::Cfg();
    const QString folder = Backup::Folder(cfg.Text(Cfg::DbBkPath), App::ProgramFolder());
    // a pool of its own: its thread gives way to the counter's work for good
    static QThreadPool* const backupPool = [] {
        auto* pool = new QThreadPool(qApp);  // waits for the copy at exit
        // One thread makes a second run wait in the queue until the first has ended.
        pool->setMaxThreadCount(1);
        return pool;
    }();
    // Paths are worked out here and captured by value, so the worker touches neither this dialog
    // nor the application's settings.
    g_backup = ThreadHandoff::RunOnPool(*backupPool,
                                        [path = App::DatabasePath(), folder, data = App::ProgramFolder()] {
                                            return DatabaseRules::DailyBackUp(path, folder, data);
                                        });
    // The watcher belongs to the application, not to this dialog: the backup
    // may end after the dialog is gone.
    auto* watcher = new QFutureWatcher<void>(qApp);
    // The watcher tells only that the run has ended; the outcome comes from the job. The job is
    // copied into the handler because g_backup may hold a later run by then.
    connect(watcher, &QFutureWatcher<void>::finished, qApp, [watcher, job = g_backup] {
        const Backup::Outcome out = job.Result();
        watcher->deleteLater();
        if (!out.message.isEmpty())
            Prompt::Error(out.message);
    });
    // Set after the connect, so that a backup that ends at once still reaches the handler.
    watcher->setFuture(g_backup.Future());
}

void CDlgLogin::FillHistory()
{
    const LoginGate::Opening opening = m_gate.Open();
    for (const LoginRecord& rec : opening.history)
        m_account->addItem(rec.name);
    if (!opening.history.isEmpty())
        m_account->setCurrentIndex(0);
    // Comes after setCurrentIndex, which puts the first history name into the edit field; the
    // account the gate chose must have the last word.
    m_account->setEditText(opening.account);
    if (opening.remembered) {
        m_rememberedName = opening.account;
        m_placeholder = true;
        m_password->setText(kPlaceholder);
        m_remember->setChecked(true);
    } else {
        m_password->setText(opening.password);
    }
    // the hint (or a failure to read the history) appears over the dialog once it shows
    m_openingMessage = opening.error.Empty() ? opening.hint : opening.error;
}

void CDlgLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_openingMessage.Empty())
        return;
    // Copied and cleared before it is shown, so showing the dialog again does not repeat the
    // message.
    const Notice message = m_openingMessage;
    m_openingMessage = {};
    // The zero timer lets the show event finish first, so the message opens over a visible dialog.
    // With this dialog as context, the call is dropped if the dialog is gone by then.
    QTimer::singleShot(0, this, [message] { Prompt::Show(message); });
}

// With stars standing for account "A", changing the name to "AB" empties the password field and
// clears the flag. Going back to "A" does not bring the stars back; the password must then be
// typed. A typed password survives a change of name.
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
    // Both conditions must hold: the stars are untouched and the name is still the one they stand
    // for.
    const bool placeholder = m_placeholder && name == m_rememberedName;
    // For a remembered account the gate gets an empty password and the flag, so the stars
    // themselves are never tried as a password.
    const Outcome<> out =
        m_gate.Attempt(name, placeholder ? QString() : m_password->text(), placeholder, m_remember->isChecked());
    if (!out.done) {
        Prompt::Show(out.notices);
        return;
    }
    accept();
}
