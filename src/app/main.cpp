#include "app/Modules.h"
#include "admin/CDlgLogin.h"
#include "app/Startup.h"
#include "audit/AuditLog.h"
#include "catalogue/BookSearchIndex.h"
#include "circulation/CartState.h"
#include "circulation/CDlgPay.h"
#include "circulation/CounterLinkInstall.h"
#include "membership/CounterLink.h"
#include "session/AppState.h"
#include "db/DBLocal.h"
#include "platform/Prompt.h"
#include "platform/QtTranslations.h"
#include "platform/SingleInstance.h"
#include "platform/WidgetPrompt.h"
#include "platform/WindowActivation.h"
#include "shell/CVellumstackDlg.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillory %s\n", App::kVersion);
            return 0;
        }
    }

    QApplication app(argc, argv);
    InstallQtTranslations(app);
    QApplication::setApplicationName(QStringLiteral("quillory"));
    QApplication::setApplicationVersion(QString::fromLatin1(App::kVersion));
    // the menu entry's name and icon are the windows' too
    QGuiApplication::setDesktopFileName(QStringLiteral("org.quillory.Quillory"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillory")));
    WidgetPrompt prompt;
    Prompt::Install(&prompt);
    // a log that cannot be written is said once, after what the action itself says
    Audit::SetFailureNotice([](const QString& text) {
        QMetaObject::invokeMethod(
            qApp, [text] { Prompt::Error(text, QStringLiteral("提示")); }, Qt::QueuedConnection);
    });

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Folder holding SYS.mdb, cfg.ini, skin/, pic/ and backup/."),
                                     QStringLiteral("DIR"));
    parser.addOption(dataDir);
    parser.process(app);

    // The program folder decides which copy we would compete with.
    QString failedFolder;
    const QString folder =
        Startup::ResolveProgramFolder(parser.value(dataDir), QApplication::applicationDirPath(), &failedFolder);
    if (folder.isEmpty()) {
        Prompt::Error(QStringLiteral("无法创建数据文件夹：%1").arg(failedFolder), Prompt::ProgramTitle());
        return 1;
    }

    // one copy per database file: two data folders may share one through a link
    SingleInstance instance(QDir(folder).filePath(QString::fromUtf8(App::kDatabaseFile)));
    switch (instance.Acquire()) {
    case SingleInstance::Result::First: break;
    case SingleInstance::Result::Activated: return 0;
    case SingleInstance::Result::NoAnswer:
        Prompt::Info(QStringLiteral("上次程序运行还未完全退出"), Prompt::ProgramTitle());
        return 0;
    case SingleInstance::Result::LockFailed:
        Prompt::Error(QStringLiteral("创建信标对象失败，程序退出！"), Prompt::ProgramTitle());
        return 1;
    }
    instance.SetActivationHandler(ActivateTaggedWindow);

    App::SetProgramFolder(folder);
    App::SetSharedFolder(Startup::ResolveSharedFolder(QApplication::applicationDirPath()));
    if (Startup::LaunchUpdater(folder) == Startup::UpdaterResult::TakesOver)
        return 0;

    InstallCounterLink();
    InstallRenewalSettlement();
    auto db = std::make_unique<CDBLocal>();
    App::SetDb(db.get());
    if (!Startup::OpenDatabase(*db, App::DatabasePath(), App::Cfg())) {
        App::SetDb(nullptr);
        return 1;
    }

    int rc = 0;
    bool loggedIn = false;
    {
        CDlgLogin login;
        loggedIn = login.exec() == QDialog::Accepted;
    }
    if (loggedIn) {
        // the counter's carts belong to the run, not to a window or a page
        // the keyword search is ready before the operator first types one
        BookSearchIndex::Of(App::Db()).LoadInBackground(App::DatabasePath());
        CartState carts(App::Operator());
        InstallCartLink(carts);
        // unreadable parameters leave the hall's name empty; nothing at start needs more
        static_cast<void>(carts.ReadLibraryInfo(App::Db()));
        CVellumstackDlg window(ProgramModules(carts), &carts);
        window.showMaximized();
        RemindAtStart(window);
        rc = app.exec();
        CounterLink::Installed().cartHoldsEntries = nullptr;  // the carts go with this block
    }

    App::SetDb(nullptr);
    db.reset();
    return rc;
}
