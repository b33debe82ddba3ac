/*
 * Drives BookLookup over real HTTP: a test registers replies on a local server, starts a search,
 * lets the event loop deliver the signals, and then compares the hits, the finish notices and the
 * requests the server recorded. Searches run in the background and can outlive the BookLookup that
 * started them, so WaitForSearches followed by DeliverPendingEvents must come before a check that
 * something did not arrive. Server and data folder are renewed for each test, while the timeouts
 * and the environment belong to the whole process and are put back by the test that changes them.
 */
#include "ImageBytes.h"
#include "LocalHttpServer.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "catalogue/BookLookup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

// Both store searches against a local server standing in for the stores.
class TestBookLookup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around each test function, and for table-driven ones around
    // each row, so recorded requests start at zero every time.
    void init();
    void cleanup();

    void blankSearchSendsNothing();
    void storeWithoutAddressFindsNothing();
    void firstStoreToDeliverKeepsTheList_data();
    void firstStoreToDeliverKeepsTheList();
    void newerSearchStopsTheOlderOne();
    void searchTextEncodingPerStore();
    void headerBlockIsSent();
    void failedStatusIsTriedThreeTimes_data();
    void failedStatusIsTriedThreeTimes();
    void secondStoreFetchesPicturesFirst();
    void fetchLimitsAndSilence();
    void downloadPictureKeepsOnlyImages();
    void silentProxyFallsBackToDirect();
    void destroyedLookupIsNotReached();

private:
    // Writes the store addresses into the configuration; a store passed as false gets an empty
    // address and so takes no part in a search.
    void SetStores(bool first, bool second);
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<LocalHttpServer> m_server;
};

namespace {

// Replies are registered by the beginning of the request target, so this serves a search for
// whatever text follows.
const QByteArray kFirstPath = "/search/ajax?categoryType=1&keywords=";
const QByteArray kSecondPath = "/product_result/?key=";
// What follows the search text in a request to the second store. It is compared byte for byte, so
// a parameter changed in BookLookup has to be changed here as well.
const QByteArray kSecondQuery =
    "&status=0&_stpmt=eyJzZWFyY2hfdHlwZSI6Imhpc3RvcnkifQ==&pagenum=1&ajaxdata=1&type=1&_=1599951711379";

// The first store's format: books at the top level, with the price as a number. The searches here
// do not request the picture named in imgUrl.
QByteArray FirstReply(const QStringList& names)
{
    QJsonArray books;
    for (const QString& n : names)
        books.append(QJsonObject{{"name", n}, {"isbn", "9787000000000"}, {"price", 10.5}, {"imgUrl", "c.jpg"}});
    return QJsonDocument(QJsonObject{{"dataCount", int(names.size())}, {"books", books}}).toJson(QJsonDocument::Compact);
}

// name and picture address per hit
QByteArray SecondReply(const QList<std::pair<QString, QString>>& items)
{
    QJsonArray list;
    for (const auto& [name, pic] : items)
        list.append(QJsonObject{{"itemname", name}, {"price", "8.00"}, {"smallimgurl", pic}});
    return QJsonDocument(QJsonObject{{"data", QJsonObject{{"itemList", list}}}}).toJson(QJsonDocument::Compact);
}

// What the window would receive.
struct Received {
    // The context object ties both connections to this recorder's lifetime. The lambdas capture
    // this, so a Received must stay where it was built; its QObject member already rules out
    // copying.
    explicit Received(BookLookup& lookup)
    {
        QObject::connect(&lookup, &BookLookup::hit, &context, [this](const BookRecord& b) { hits.append(b); });
        QObject::connect(&lookup, &BookLookup::storeFinished, &context, [this](int s) { finished.append(s); });
    }
    QStringList Names() const
    {
        QStringList names;
        for (const BookRecord& b : hits)
            names.append(b.name);
        return names;
    }
    // Needed before a second search with the same lookup; otherwise BothFinished would be true at
    // once from the notices of the first.
    void Clear()
    {
        hits.clear();
        finished.clear();
    }
    QObject context;
    QList<BookRecord> hits;
    QList<int> finished;
};

// Sets (or, with a null value, removes) an environment variable for a scope.
class EnvGuard {
public:
    // The old value is read in the initializer list, before the body changes the variable. The
    // name is kept as a pointer and must outlive the guard, as a string literal does.
    EnvGuard(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name))
    {
        // qgetenv gives an empty array both for an unset and for an empty variable; this flag
        // keeps the two apart when restoring.
        m_had = qEnvironmentVariableIsSet(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_had = false;
};

// True once stores 0 and 1 have both reported. It ignores repeated notices, so tests that care
// also check the size, and it stays false when one store wins, because the loser sends no notice.
bool BothFinished(const Received& r) { return r.finished.contains(0) && r.finished.contains(1); }

} // namespace

void TestBookLookup::initTestCase()
{
    // every request here goes to 127.0.0.1; a proxy of the machine's own
    // would only get in the way (one test sets its own)
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    // The timeout is static and applies to every later fetch; tests that shorten it set it back to
    // this value.
    BookLookup::SetFetchTimeout(3000);
}

void TestBookLookup::init()
{
    m_folder = std::make_unique<TestDataFolder>(false);
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->IsListening());
}

void TestBookLookup::cleanup()
{
    // no search outlives its test: one still asking for a proxy reads the
    // environment, which the next test may be changing
    QVERIFY(BookLookup::WaitForSearches(20000));
    // Only after the wait above: a running search may still be asking this server or writing a
    // picture into the folder.
    m_server.reset();
    m_folder.reset();
}

void TestBookLookup::SetStores(bool first, bool second)
{
    const CfgIni cfg = App::Cfg();
    QVERIFY(cfg.Write(Cfg::LookupStore1, first ? m_server->BaseUrl() : QString()));
    QVERIFY(cfg.Write(Cfg::LookupStore1Img, first ? m_server->BaseUrl() + QStringLiteral("/img") : QString()));
    QVERIFY(cfg.Write(Cfg::LookupStore2, second ? m_server->BaseUrl() : QString()));
}

void TestBookLookup::blankSearchSendsNothing()
{
    SetStores(true, true);
    // Both stores have a hit ready, so a blank text that was sent after all would show up in the
    // hits as well as in the recorded requests.
    m_server->Serve(kFirstPath, {200, "application/json", FirstReply({QStringLiteral("甲")})});
    m_server->Serve(kSecondPath, {200, "application/json", SecondReply({{QStringLiteral("乙"), QString()}})});
    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral(" \t "), m_folder->File(QStringLiteral("pic/tmp")));
    QVERIFY(got.finished.isEmpty());  // notices are posted, never sent from inside Start
    QTRY_VERIFY(BothFinished(got));
    // One notice per store, even though neither was asked: a window waiting for both is not left
    // waiting.
    QCOMPARE(got.finished.size(), 2);
    QVERIFY(got.hits.isEmpty());
    QVERIFY(m_server->Requests().isEmpty());
}

void TestBookLookup::storeWithoutAddressFindsNothing()
{
    m_server->Serve(kFirstPath, {200, "application/json", FirstReply({QStringLiteral("甲")})});
    m_server->Serve(kSecondPath, {200, "application/json", SecondReply({{QStringLiteral("乙"), QString()}})});

    SetStores(false, false);
    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral("9787000000000"), QString());
    QTRY_VERIFY(BothFinished(got));
    QVERIFY(got.hits.isEmpty());
    QVERIFY(m_server->Requests().isEmpty());

    // only the second store set: it alone asks and delivers
    got.Clear();
    // The lookup already exists here, so this also shows that the addresses are not fixed when it
    // is constructed.
    SetStores(false, true);
    lookup.Start(QStringLiteral("9787000000000"), QString());
    QTRY_VERIFY(BothFinished(got));
    QCOMPARE(got.Names(), QStringList{QStringLiteral("乙")});
    QCOMPARE(m_server->Requests().size(), 1);
    QVERIFY(m_server->Requests().at(0).target.startsWith(kSecondPath));
}

void TestBookLookup::firstStoreToDeliverKeepsTheList_data()
{
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondDelay");
    QTest::addColumn<int>("winner");
    // The delay of 600 leaves the quick store time to deliver its list before the other one
    // answers.
    QTest::newRow("first answers first") << 0 << 600 << 0;
    QTest::newRow("second answers first") << 600 << 0 << 1;
}

void TestBookLookup::firstStoreToDeliverKeepsTheList()
{
    QFETCH(int, firstDelay);
    QFETCH(int, secondDelay);
    QFETCH(int, winner);
    SetStores(true, true);
    // The lists differ in names and in length, so a mixture of both stores cannot pass for either
    // of them.
    const QStringList firstNames{QStringLiteral("一甲"), QStringLiteral("一乙")};
    const QStringList secondNames{QStringLiteral("二甲"), QStringLiteral("二乙"), QStringLiteral("二丙")};
    m_server->Serve(kFirstPath, {200, "application/json", FirstReply(firstNames), firstDelay});
    m_server->Serve(kSecondPath, {200, "application/json",
                                  SecondReply({{secondNames[0], QString()}, {secondNames[1], QString()},
                                               {secondNames[2], QString()}}),
                                  secondDelay});
    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral("书"), m_folder->File(QStringLiteral("pic/tmp")));
    // The loser cannot be awaited through a signal. The test therefore waits for the winner's
    // notice, then for both requests to reach the server, then for the searches to end.
    QTRY_VERIFY(got.finished.contains(winner));
    // the slower store answers and is turned away
    QTRY_COMPARE(m_server->Requests().size(), 2);
    QVERIFY(BookLookup::WaitForSearches(20000));
    DeliverPendingEvents();

    QCOMPARE(got.Names(), winner == 0 ? firstNames : secondNames);
    QCOMPARE(got.finished, QList<int>{winner});  // the loser stops without a notice
}

void TestBookLookup::newerSearchStopsTheOlderOne()
{
    SetStores(false, true);
    const QString pics = m_server->BaseUrl() + QStringLiteral("/pic/");
    // The ampersand closes the search text, so the old and the new search get different replies
    // from the same store.
    m_server->Serve(kSecondPath + "old&", {200, "application/json",
                                           SecondReply({{QStringLiteral("旧1"), pics + QStringLiteral("old1")},
                                                        {QStringLiteral("旧2"), pics + QStringLiteral("old2")},
                                                        {QStringLiteral("旧3"), pics + QStringLiteral("old3")}})});
    m_server->Serve(kSecondPath + "new&", {200, "application/json",
                                           SecondReply({{QStringLiteral("新1"), QString()}, {QStringLiteral("新2"), QString()}})});
    // This delay holds the old search at its pictures: a hit is sent after its own picture, so 旧1
    // arrives while old2 is still to come, and the new search starts in that gap.
    m_server->Serve("/pic/", {200, "image/png", ImageBytes(Qt::red, "PNG", QSize(4, 3)), 700});

    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral("old"), m_folder->File(QStringLiteral("pic/tmp")));
    QTRY_COMPARE(got.Names(), QStringList{QStringLiteral("旧1")});

    // Drops 旧1, which arrived rightly before the new search began; whatever is recorded from here
    // on must belong to the new one.
    got.Clear();
    lookup.Start(QStringLiteral("new"), m_folder->File(QStringLiteral("pic/tmp")));
    QTRY_VERIFY(BothFinished(got));
    QVERIFY(BookLookup::WaitForSearches(20000));  // the old search too, after its next picture
    DeliverPendingEvents();
    QCOMPARE(got.Names(), (QStringList{QStringLiteral("新1"), QStringLiteral("新2")}));
    // A finish notice from the old search would make this three or more.
    QCOMPARE(got.finished.size(), 2);
    // the old search gave up during its second picture and never asked for the third
    QCOMPARE(m_server->RequestsTo("/pic/old3").size(), 0);
    QVERIFY(m_server->RequestsTo("/pic/old2").size() <= 1);
}

void TestBookLookup::searchTextEncodingPerStore()
{
    SetStores(true, true);
    BookLookup lookup;
    Received got(lookup);
    // Outer spaces are trimmed and the inner one becomes %20. 中 is E4 B8 AD in UTF-8, and the plus
    // becomes %2B, since a bare plus in a query is commonly read as a space.
    lookup.Start(QStringLiteral("  中 a+b "), QString());
    QTRY_VERIFY(BothFinished(got));

    // The HTTP client writes escapes in upper case and sends unreserved
    // characters plainly ("%61" as "a"); both are the same address.
    const auto first = m_server->RequestsTo(kFirstPath);
    QCOMPARE(first.size(), 3);  // 404 three times: nothing served
    QCOMPARE(first.at(0).method, QByteArray("GET"));
    QCOMPARE(first.at(0).target, kFirstPath + "%E4%B8%AD%20a%2Bb");
    // the second store's text is encoded too: a "+" or "&" typed stays text
    const auto second = m_server->RequestsTo(kSecondPath);
    QVERIFY(!second.isEmpty());
    QCOMPARE(second.at(0).target, kSecondPath + "%E4%B8%AD%20a%2Bb" + kSecondQuery);
}

void TestBookLookup::headerBlockIsSent()
{
    SetStores(true, true);
    m_server->Serve("/pic/", {200, "image/png", ImageBytes(Qt::red, "PNG", QSize(4, 3))});
    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral("x"), QString());
    QTRY_VERIFY(BothFinished(got));
    // Called after both searches have ended, so the picture adds exactly one request to the count
    // below.
    QVERIFY(BookLookup::DownloadPicture(m_server->BaseUrl() + QStringLiteral("/pic/a"), m_folder->File(QStringLiteral("a.jpg"))));

    const auto requests = m_server->Requests();
    QCOMPARE(requests.size(), 7);  // 3 + 3 tries of the searches, the picture
    for (const auto& r : requests) {
        QCOMPARE(r.Header("Accept"), QByteArray("*/*"));
        QCOMPARE(r.Header("Accept-Language"), QByteArray("zh-cn"));
        QCOMPARE(r.Header("User-Agent"),
                 QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/85.0.4183.83 Safari/537.36"));
    }
}

void TestBookLookup::failedStatusIsTriedThreeTimes_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("503") << 503;
    // 204 belongs to the success range, yet it is treated like an error status and tried again.
    QTest::newRow("204") << 204;
}

void TestBookLookup::failedStatusIsTriedThreeTimes()
{
    QFETCH(int, status);
    SetStores(true, false);
    // The body holds a usable hit, so it is the status alone that keeps the result empty.
    m_server->Serve(kFirstPath, {status, "application/json", FirstReply({QStringLiteral("甲")})});
    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral("x"), QString());
    QTRY_VERIFY(BothFinished(got));
    QVERIFY(got.hits.isEmpty());
    QCOMPARE(m_server->RequestsTo(kFirstPath).size(), 3);

    // a closed port is not asked again
    QVERIFY(!BookLookup::FetchUrl(QStringLiteral("http://127.0.0.1:1/x"), BookLookup::RequestHeaders(), 100));
}

void TestBookLookup::secondStoreFetchesPicturesFirst()
{
    SetStores(false, true);
    const QString base = m_server->BaseUrl();
    const QByteArray png = ImageBytes(Qt::red, "PNG", QSize(4, 3));
    m_server->Serve(kSecondPath, {200, "application/json",
                                  SecondReply({{QStringLiteral("有图"), base + QStringLiteral("/img/good")},
                                               {QStringLiteral("坏图"), base + QStringLiteral("/img/bad")},
                                               {QStringLiteral("缺图"), base + QStringLiteral("/img/missing")}})});
    m_server->Serve("/img/good", {200, "image/png", png});
    // The declared type says JPEG but the body is HTML: the content decides whether a picture is
    // kept. Nothing is registered for /img/missing, so that one ends in a 404.
    m_server->Serve("/img/bad", {200, "image/jpeg", "<html>not a picture</html>"});

    const QString temp = m_folder->File(QStringLiteral("pic/tmp"));  // made on demand
    BookLookup lookup;
    Received got(lookup);
    lookup.Start(QStringLiteral("x"), temp);
    QTRY_VERIFY(BothFinished(got));
    QCOMPARE(got.Names(), (QStringList{QStringLiteral("有图"), QStringLiteral("坏图"), QStringLiteral("缺图")}));

    const QString file = got.hits[0].picFile;
    // The folder path is escaped because it may contain characters with a meaning in a pattern.
    // The file name is 14 digits, then a number that may be negative, then .jpg, even though the
    // bytes are PNG.
    QVERIFY(QRegularExpression(QStringLiteral("^%1/\\d{14}-?\\d+\\.jpg$").arg(QRegularExpression::escape(temp)))
                .match(file)
                .hasMatch());
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The bytes are stored as received, not decoded and encoded again.
    QCOMPARE(saved.readAll(), png);
    QCOMPARE(got.hits[0].picUrl, base + QStringLiteral("/img/good"));

    // undecodable or missing pictures: the hit comes without one, nothing is left on disk
    QCOMPARE(got.hits[1].picFile, QString());
    QCOMPARE(got.hits[2].picFile, QString());
    // One file for three hits: the two failed pictures left neither an empty nor a partial file
    // behind.
    QCOMPARE(QDir(temp).entryList(QDir::Files).size(), 1);
}

void TestBookLookup::fetchLimitsAndSilence()
{
    const QString base = m_server->BaseUrl();
    // 1000 and 1001 bytes lie on either side of the limit passed below, which shows that the limit
    // itself is still allowed.
    m_server->Serve("/exact", {200, "text/plain", QByteArray(1000, 'x')});
    m_server->Serve("/over", {200, "text/plain", QByteArray(1001, 'x')});
    m_server->Serve("/empty", {200, "text/plain", QByteArray()});
    m_server->Serve("/silent", {200, "text/plain", "never", -1});
    const QByteArray headers = BookLookup::RequestHeaders();

    const auto exact = BookLookup::FetchUrl(base + QStringLiteral("/exact"), headers, 1000);
    QVERIFY(exact);
    QCOMPARE(exact->size(), 1000);
    QVERIFY(!BookLookup::FetchUrl(base + QStringLiteral("/over"), headers, 1000));
    QCOMPARE(m_server->RequestsTo("/over").size(), 1);  // too long is refused, not retried
    // An empty body is a result, not a failure: the returned optional holds an empty array,
    // whereas a refused fetch holds nothing.
    const auto empty = BookLookup::FetchUrl(base + QStringLiteral("/empty"), headers, 1000);
    QVERIFY(empty);
    QVERIFY(empty->isEmpty());

    BookLookup::SetFetchTimeout(300);
    // The outcome is stored first so that the timeout is restored before QVERIFY, which leaves the
    // function when it fails.
    const bool silentGaveUp = !BookLookup::FetchUrl(base + QStringLiteral("/silent"), headers, 1000);
    BookLookup::SetFetchTimeout(3000);
    QVERIFY(silentGaveUp);
    // Unlike a failed status, a timeout is not tried again, so a silent server costs one waiting
    // period instead of three.
    QCOMPARE(m_server->RequestsTo("/silent").size(), 1);

    // a reply that never falls silent for long, but would take 6 s, is given up as a whole
    m_server->Serve("/drip", {200, "text/plain", QByteArray(30, 'x'), 0, 200});
    BookLookup::SetFetchTimeout(1000);
    BookLookup::SetRequestLimit(1500);
    const bool dripGaveUp = !BookLookup::FetchUrl(base + QStringLiteral("/drip"), headers, 1000);
    BookLookup::SetRequestLimit(30000);
    BookLookup::SetFetchTimeout(3000);
    QVERIFY(dripGaveUp);
    QCOMPARE(m_server->RequestsTo("/drip").size(), 1);
}

void TestBookLookup::downloadPictureKeepsOnlyImages()
{
    const QString base = m_server->BaseUrl();
    const QByteArray png = ImageBytes(Qt::red, "PNG", QSize(4, 3));
    m_server->Serve("/good", {200, "image/png", png});
    // Begins with the GIF signature, so looking at the first bytes would accept it; the picture
    // has to decode to be kept.
    m_server->Serve("/text", {200, "image/jpeg", "GIF89a but not really"});
    m_server->Serve("/empty", {200, "image/jpeg", QByteArray()});

    const QString file = m_folder->File(QStringLiteral("cover.jpg"));
    QVERIFY(!BookLookup::DownloadPicture(base + QStringLiteral("/text"), file));
    QVERIFY(!BookLookup::DownloadPicture(base + QStringLiteral("/empty"), file));
    QVERIFY(!BookLookup::DownloadPicture(base + QStringLiteral("/gone"), file));
    // A wrong content, an empty body and a 404 all leave the target path untouched, so no file has
    // appeared.
    QVERIFY(!QFile::exists(file));

    // an existing file is replaced
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old contents that are longer than the picture itself, to see it truncated ...........");
    // Closing writes the buffered text to disk before the download replaces it.
    old.close();
    QVERIFY(BookLookup::DownloadPicture(base + QStringLiteral("/good"), file));
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), png);

    // a failed download keeps what was there
    QVERIFY(!BookLookup::DownloadPicture(base + QStringLiteral("/text"), file));
    // The first readAll left the position at the end; without going back, the second would return
    // nothing.
    QVERIFY(saved.seek(0));
    QCOMPARE(saved.readAll(), png);
}

void TestBookLookup::silentProxyFallsBackToDirect()
{
    // a proxy that takes requests and never answers, set the usual way
    LocalHttpServer proxy;
    // An empty beginning matches every target, and the delay of -1 means that no answer is sent.
    proxy.Serve("", {200, "text/plain", "", -1});
    EnvGuard noProxy("no_proxy", {}), noProxyUpper("NO_PROXY", {});
    EnvGuard httpProxy("http_proxy", proxy.BaseUrl().toLatin1());
    // A 404 makes the direct attempts countable: three of them show that the failed proxy attempt
    // did not use up one of the tries.
    m_server->Serve("/direct", {404, "text/plain", "missing"});
    BookLookup::SetFetchTimeout(300);
    const auto body = BookLookup::FetchUrl(m_server->BaseUrl() + QStringLiteral("/direct"), BookLookup::RequestHeaders(), 100);
    BookLookup::SetFetchTimeout(3000);

    QVERIFY(!body);
    // asked once through the proxy, then directly for all three tries
    QCOMPARE(proxy.Requests().size(), 1);
    QCOMPARE(m_server->RequestsTo("/direct").size(), 3);
}

void TestBookLookup::destroyedLookupIsNotReached()
{
    SetStores(true, true);
    // The delays keep both replies back until the lookup is gone: its scope ends as soon as the
    // server has seen both requests.
    m_server->Serve(kFirstPath, {200, "application/json", FirstReply({QStringLiteral("甲")}), 200});
    m_server->Serve(kSecondPath, {200, "application/json", SecondReply({{QStringLiteral("乙"), QString()}}), 200});
    // Counts both signals and is declared outside the inner scope, because the lambdas refer to it
    // for as long as the lookup exists.
    int delivered = 0;
    {
        BookLookup lookup;
        connect(&lookup, &BookLookup::hit, this, [&] { ++delivered; });
        connect(&lookup, &BookLookup::storeFinished, this, [&] { ++delivered; });
        lookup.Start(QStringLiteral("x"), QString());
        QTRY_COMPARE(m_server->Requests().size(), 2);
    }
    // Destroying the lookup does not wait for its searches. They have to end, and posted events
    // have to be handled, before a count of 0 proves anything.
    QVERIFY(BookLookup::WaitForSearches(20000));
    DeliverPendingEvents();
    QCOMPARE(delivered, 0);
}

// QTEST_MAIN picks the application class by the Qt modules in use, unlike the guiless variant,
// which creates a QCoreApplication.
QTEST_MAIN(TestBookLookup)
#include "tst_booklookup.moc"
