// Opening the member list and the borrowing counter offscreen on a generated
// file (20,000 members, 300,000 loans by default): the first open after
// start (the members read from the file) and the later ones (the program's
// member cache already holds them). An open is the page's construction, its
// first showing and the events that follow, until the page is on screen.
#include "BenchData.h"

#include "circulation/CDlgBookBrow.h"
#include "circulation/CartState.h"
#include "circulation/CounterLinkInstall.h"
#include "db/DBLocal.h"
#include "membership/CDlgMemManage.h"
#include "membership/MemberCache.h"
#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

[[noreturn]] void Die(const char* what, const QString& why = QString())
{
    std::fprintf(stderr, "bench_member_pages: %s %s\n", what, qPrintable(why));
    std::exit(1);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Open(const std::function<QWidget*()>& make)
{
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QWidget> page(make());
    page->resize(1200, 800);
    page->show();
    QApplication::processEvents();
    const double ms = t.nsecsElapsed() / 1e6;
    page.reset();
    QApplication::processEvents();
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Prompt::RecordingPrompt prompt;  // a box would wait for nobody
    BenchData::MemberOptions options;
    if (const QByteArray n = qgetenv("QUILLORY_BENCH_MEMBERS"); !n.isEmpty())
        options.members = n.toInt();
    BenchData::MemberDataInfo info;
    const QString cached = BenchData::CachedMembers(options, &info);
    if (cached.isEmpty())
        Die("no member file");
    QTemporaryDir work;
    App::SetProgramFolder(work.path() + u'/');
    if (!QFile::copy(cached, App::DatabasePath()))
        Die("copy");
    InstallCounterLink();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    App::Operator().permission = 0xFFFFFFFFu;
    std::printf("%d members, %d loans\n", info.members, info.loans);

    struct Page {
        const char* name;
        std::function<QWidget*(CartState&)> make;
    };
    const Page pages[] = {
        {"the member list", [](CartState&) -> QWidget* { return new CDlgMemManage(); }},
        {"the borrowing counter", [](CartState& carts) -> QWidget* { return new CDlgBookBrow(carts); }},
    };
    std::printf("opening a page (target: first <= 100 ms, later <= 30 ms):\n");
    for (const Page& p : pages) {
        std::vector<double> first, later;
        for (int round = 0; round < 5; ++round) {
            // a new start: a new database object, its member cache empty
            auto db = std::make_unique<CDBLocal>();
            db->SetConnection(App::DatabasePath());
            if (db->Open() != 0)
                Die("open", db->LastError());
            App::SetDb(db.get());
            CartState carts;
            first.push_back(Open([&] { return p.make(carts); }));
            for (int again = 0; again < 3; ++again)
                later.push_back(Open([&] { return p.make(carts); }));
            if (MemberCache::Of(*db).Members().size() < size_t(info.members) / 2)
                Die("the members were not read");
            App::SetDb(nullptr);
        }
        std::printf("  %-22s first %7.1f ms   later %7.1f ms   (medians: %zu first, %zu later opens)\n", p.name,
                    Median(first), Median(later), first.size(), later.size());
    }
    if (!prompt.boxes.isEmpty())
        Die("a box was shown", prompt.boxes.first().text);
    return 0;
}
