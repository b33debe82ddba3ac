#include "BookLookup.h"

#include "LookupReplies.h"
#include "common/Clock.h"
#include "common/ThreadHandoff.h"
#include "session/AppState.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>

// What the object and its searches share. The searches hold it for as long
// as they run; the object drops `owner` when it goes.
struct BookLookupShared {
    std::mutex mutex;                  // guards owner
    BookLookup* owner = nullptr;
    std::atomic<quint64> generation{0};  // raised by every Start and by the destructor
};

namespace {

constexpr int kTries = 3;
constexpr int kPollMs = 50;
std::atomic<int> g_timeoutMs{15000};
std::atomic<int> g_requestLimitMs{30000};

const QString kFirstStorePath = QStringLiteral("/search/ajax?categoryType=1&keywords=");
const QString kSecondStorePath = QStringLiteral("/product_result/?key=");
const QString kSecondStoreQuery = QStringLiteral(
    "&status=0&_stpmt=eyJzZWFyY2hfdHlwZSI6Imhpc3RvcnkifQ==&pagenum=1&ajaxdata=1&type=1&_=1599951711379");

using Cancelled = std::function<bool()>;

// One search: both stores' tasks share it. The claim marker says which store
// delivers: -1 none yet, 0 the first, 1 the second.
struct SearchRun {
    std::shared_ptr<BookLookupShared> shared;
    quint64 generation = 0;
    std::atomic<int> claim{-1};
    QString text;
    QString tempFolder;

    bool Stale() const { return shared->generation.load() != generation; }
    // True when this store has, or now takes, the list.
    bool Claim(int store)
    {
        int expected = -1;
        return claim.compare_exchange_strong(expected, store) || expected == store;
    }
};

// Hands a result to the object in its own thread. Results of an older search
// (or of a destroyed object) never arrive: the check is made again on
// delivery, since a newer Start may come between posting and delivery.
void Post(const std::shared_ptr<SearchRun>& run, std::function<void(BookLookup*)> deliver)
{
    const std::shared_ptr<BookLookupShared> shared = run->shared;
    const quint64 generation = run->generation;
    std::lock_guard lock(shared->mutex);
    if (!shared->owner)
        return;
    BookLookup* owner = shared->owner;
    ThreadHandoff::Post(owner, [owner, shared, generation, deliver = std::move(deliver)] {
        if (shared->generation.load() == generation)
            deliver(owner);
    });
}

void PostHit(const std::shared_ptr<SearchRun>& run, const BookRecord& book)
{
    Post(run, [book](BookLookup* owner) { emit owner->hit(book); });
}

void PostFinished(const std::shared_ptr<SearchRun>& run, int store)
{
    Post(run, [store](BookLookup* owner) { emit owner->storeFinished(store); });
}

// The searches get their own threads, so that other background work in the
// program cannot hold them up. Before the application goes, running
// searches are waited for (a destroyed BookLookup has already cancelled them).
QThreadPool& SearchPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(8);
        qAddPostRoutine([] { SearchPool().waitForDone(); });
        return p;
    }();
    return *pool;
}

QList<std::pair<QByteArray, QByteArray>> HeaderPairs(const QByteArray& block)
{
    QList<std::pair<QByteArray, QByteArray>> pairs;
    for (const QByteArray& line : block.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        if (!name.isEmpty())
            pairs.append({name, line.mid(colon + 1).trimmed()});
    }
    return pairs;
}

enum class Outcome { Body, Unreachable, BadStatus, Refused };

struct Attempt {
    Outcome outcome = Outcome::Unreachable;
    QByteArray body;
};

// One GET through `manager`, waited for in a local event loop. Unreachable:
// no HTTP answer at all (refused, unknown host, proxy failure, silence).
Attempt GetOnce(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& headers, qint64 limit,
                const Cancelled& cancelled)
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : HeaderPairs(headers))
        request.setRawHeader(name, value);

    QEventLoop loop;
    QNetworkReply* reply = manager.get(request);
    Attempt result;
    bool tooLarge = false;
    bool stopped = false;
    QElapsedTimer quiet;
    quiet.start();
    // a reply that keeps trickling never falls silent: the whole has a limit too
    QElapsedTimer whole;
    whole.start();

    // QtNetwork may let go of these connections on its own thread: sealed,
    // so that what they hold is handed over, not shared unordered
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, ThreadHandoff::Sealed([&] {
        quiet.restart();
        // a declared length beyond the limit is refused before any body is read
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit) {
            tooLarge = true;
            reply->abort();
        }
    }));
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, ThreadHandoff::Sealed([&] {
        quiet.restart();
        result.body += reply->readAll();
        if (result.body.size() > limit) {
            tooLarge = true;
            reply->abort();
        }
    }));
    QObject::connect(reply, &QNetworkReply::finished, &loop, ThreadHandoff::Sealed([&loop] { loop.quit(); }));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled()) {
            stopped = true;
            reply->abort();
        } else if (whole.elapsed() > g_requestLimitMs.load()) {
            // cut short: what arrived is not the reply, and another try would last as long
            stopped = true;
            reply->abort();
        } else if (quiet.elapsed() > g_timeoutMs.load()) {
            reply->abort();
        }
    });
    poll.start(kPollMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    poll.stop();
    if (!tooLarge && !stopped && reply->bytesAvailable() > 0)
        result.body += reply->readAll();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    delete reply;
    if (stopped || tooLarge)
        result.outcome = Outcome::Refused;
    else if (!status.isValid())
        result.outcome = Outcome::Unreachable;
    else if (status.toInt() != 200)
        result.outcome = Outcome::BadStatus;
    else
        result.outcome = Outcome::Body;  // a read error keeps what had arrived
    if (result.outcome != Outcome::Body)
        result.body.clear();
    return result;
}

std::optional<QByteArray> Fetch(const QString& address, const QByteArray& headers, qint64 limit,
                                const Cancelled& cancelled)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;

    QNetworkAccessManager manager;
    const QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    const QNetworkProxy first = system.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : system.first();
    manager.setProxy(first);
    // with no proxy configured the direct connection was just tried
    bool direct = first.type() == QNetworkProxy::NoProxy;

    for (int attempt = 0; attempt < kTries; ++attempt) {
        Attempt a = GetOnce(manager, url, headers, limit, cancelled);
        if (a.outcome == Outcome::Unreachable && !direct) {
            direct = true;
            manager.setProxy(QNetworkProxy::NoProxy);
            a = GetOnce(manager, url, headers, limit, cancelled);
        }
        switch (a.outcome) {
        case Outcome::Body:
            return a.body;
        case Outcome::BadStatus:
            continue;
        case Outcome::Unreachable:
        case Outcome::Refused:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool Download(const QString& address, const QString& file, const Cancelled& cancelled)
{
    const std::optional<QByteArray> bytes = Fetch(address, BookLookup::RequestHeaders(), BookLookup::kPictureLimit, cancelled);
    if (!bytes || bytes->isEmpty())
        return false;
    // only a picture that decodes is kept
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
        return false;
    return out.commit();
}

QString BaseAddress(const CfgIni& cfg, const CfgKey& key)
{
    QString base = cfg.Text(key).trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

void SearchFirstStore(const std::shared_ptr<SearchRun>& run, const QString& base, const QString& pictureBase)
{
    const Cancelled stale = [run] { return run->Stale(); };
    const auto body = Fetch(base + kFirstStorePath + LookupReplies::UrlEncode(run->text),
                            BookLookup::RequestHeaders(), BookLookup::kReplyLimit, stale);
    if (run->Stale())
        return;
    const auto hits = body ? LookupReplies::ReadFirstStore(*body, pictureBase) : std::nullopt;
    if (hits) {
        for (const BookRecord& book : *hits) {
            if (run->Stale() || !run->Claim(BookLookup::FirstStore))
                return;
            PostHit(run, book);
        }
    }
    PostFinished(run, BookLookup::FirstStore);
}

void SearchSecondStore(const std::shared_ptr<SearchRun>& run, const QString& base)
{
    const Cancelled stale = [run] { return run->Stale(); };
    const auto body = Fetch(base + kSecondStorePath + LookupReplies::UrlEncode(run->text) + kSecondStoreQuery,
                            BookLookup::RequestHeaders(), BookLookup::kReplyLimit, stale);
    if (run->Stale())
        return;
    const auto hits = body ? LookupReplies::ReadSecondStore(*body) : std::nullopt;
    if (hits) {
        for (BookRecord book : *hits) {
            if (run->Stale() || !run->Claim(BookLookup::SecondStore))
                return;
            if (!book.picUrl.isEmpty() && !run->tempFolder.isEmpty()) {
                QDir().mkpath(run->tempFolder);
                const QString file = BookLookup::TempPictureName(run->tempFolder);
                if (Download(book.picUrl, file, stale))
                    book.picFile = file;
            }
            if (run->Stale())
                return;
            PostHit(run, book);
        }
    }
    PostFinished(run, BookLookup::SecondStore);
}

} // namespace

BookLookup::BookLookup(QObject* parent) : QObject(parent), m_shared(std::make_shared<BookLookupShared>())
{
    m_shared->owner = this;
}

BookLookup::~BookLookup()
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
    ++m_shared->generation;  // running searches stop at their next step
}

void BookLookup::Start(const QString& text, const QString& tempFolder)
{
    auto run = std::make_shared<SearchRun>();
    run->shared = m_shared;
    run->generation = ++m_shared->generation;
    run->text = text.trimmed();
    run->tempFolder = tempFolder;

    // settings are read here, in the caller's thread
    const CfgIni cfg = App::Cfg();
    const QString first = BaseAddress(cfg, Cfg::LookupStore1);
    const QString pictures = BaseAddress(cfg, Cfg::LookupStore1Img);
    const QString second = BaseAddress(cfg, Cfg::LookupStore2);

    if (run->text.isEmpty() || first.isEmpty())
        PostFinished(run, FirstStore);
    else
        ThreadHandoff::StartOnPool(SearchPool(), [run, first, pictures] { SearchFirstStore(run, first, pictures); });
    if (run->text.isEmpty() || second.isEmpty())
        PostFinished(run, SecondStore);
    else
        ThreadHandoff::StartOnPool(SearchPool(), [run, second] { SearchSecondStore(run, second); });
}

QByteArray BookLookup::RequestHeaders()
{
    return QByteArrayLiteral("Accept:*/*\r\nAccept-Language:zh-cn\r\nUser-Agent:Mozilla/5.0 (Windows NT 10.0; Win64; x64) "
                             "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/85.0.4183.83 Safari/537.36\r\n");
}

std::optional<QByteArray> BookLookup::FetchUrl(const QString& address, const QByteArray& headers, qint64 limit)
{
    return Fetch(address, headers, limit, {});
}

QString BookLookup::UrlEncode(const QString& text) { return LookupReplies::UrlEncode(text); }

bool BookLookup::DownloadPicture(const QString& address, const QString& file)
{
    return Download(address, file, {});
}

QString BookLookup::TempPictureName(const QString& tempFolder)
{
    // the tick count keeps names apart within a second; it never repeats
    // in one run, so two pictures fetched in the same millisecond differ too
    static std::atomic<qint64> lastTick{0};
    QElapsedTimer clock;
    clock.start();
    qint64 previous = lastTick.load();
    qint64 tick = 0;
    do {
        tick = std::max(clock.msecsSinceReference(), previous + 1);
    } while (!lastTick.compare_exchange_weak(previous, tick));

    QString folder = tempFolder;
    if (!folder.isEmpty() && !folder.endsWith(u'/') && !folder.endsWith(u'\\'))
        folder += u'/';
    return folder + Clock::Now().toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(static_cast<int>(tick))
           + QStringLiteral(".jpg");
}

void BookLookup::SetFetchTimeout(int milliseconds) { g_timeoutMs = std::max(1, milliseconds); }
void BookLookup::SetRequestLimit(int milliseconds) { g_requestLimitMs = std::max(1, milliseconds); }

bool BookLookup::WaitForSearches(int milliseconds) { return SearchPool().waitForDone(milliseconds); }
