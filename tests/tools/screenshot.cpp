// Shows one screen over a fresh data folder and saves what it looks like,
// for looking at layouts under a real X server (xvfb-run):
//   quillory_screenshot editor|booklist|basedata|settings|actionlog OUT.png
#include "TestSupport.h"

#include "admin/CDlgSysSettings.h"
#include "audit/AuditLog.h"
#include "catalogue/CDlgBaseParam.h"
#include "catalogue/CDlgBookInfoEdit.h"
#include "catalogue/CDlgFolioharbor.h"
#include "platform/QtTranslations.h"
#include "queries/CDlgActionLog.h"

#include <QTabWidget>

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <memory>

// Builds the screen named by the first argument over a temporary database, then runs the event
// loop until a timer has grabbed it into the file named by the second. The folder and the operator
// are set up before any screen is constructed, as both are run-wide state. Exits with 0 for a
// saved picture, 1 if none was saved, 2 for bad arguments.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s editor|booklist|basedata|settings|actionlog OUT.png\n", argv[0]);
        return 2;
    }
    InstallQtTranslations(app);
    TestDataFolder folder;
    App::Operator().id = 1;
    App::Operator().permission = 0xFFFFFFFFu;
    const QString which = QString::fromLocal8Bit(argv[1]);
    // Declared after the folder, so the screen is destroyed first, while the database is still
    // open.
    std::unique_ptr<QWidget> screen;
    if (which == QLatin1String("editor"))
        screen = std::make_unique<CDlgBookInfoEdit>();
    else if (which == QLatin1String("booklist"))
        screen = std::make_unique<CDlgFolioharbor>();
    else if (which == QLatin1String("basedata"))
        screen = std::make_unique<CDlgBaseParam>(0);
    else if (which == QLatin1String("settings")) {
        // Held by its own type until the tab is chosen, since QWidget has no Tabs().
        auto settings = std::make_unique<CDlgSysSettings>(QMap<int, QString>{}, nullptr);
        settings->Tabs()->setCurrentIndex(2);  // the library's parameters and the receipt
        screen = std::move(settings);
    } else if (which == QLatin1String("actionlog")) {
        // The name and both entries, one with a changed value and one without, are in place before
        // the dialog is built.
        App::Operator().name = QStringLiteral("admin");
        Audit::Record(QStringLiteral("修改押金"), QStringLiteral("YaJin"), QStringLiteral("3"),
                      {{QStringLiteral("押金"), QStringLiteral("100"), QStringLiteral("50")}});
        Audit::Record(QStringLiteral("备份数据库"), QString(), folder.File(QStringLiteral("backup/SYS.bak")));
        screen = std::make_unique<CDlgActionLog>();
        screen->resize(1000, 400);
    }
    if (!screen) {
        std::fprintf(stderr, "unknown screen %s\n", argv[1]);
        return 2;
    }
    screen->show();
    const QString out = QString::fromLocal8Bit(argv[2]);
    // Stays 1 if the window is closed before the timer fires.
    int rc = 1;
    // after the editor's lists have arrived
    QTimer::singleShot(1500, [&] {
        // The file's suffix picks the image format; an unknown one makes save() fail.
        rc = screen->grab().save(out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
