#pragma once
#include "BookStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

struct BookLookupShared;

// Looks a book up by ISBN or title at the two online bookstores, both at
// once, in background threads. The first store to deliver a hit keeps the
// list: the other one's hits are dropped. Hits and end notices arrive as
// queued signals in the thread that owns this object; a newer Start stops
// the older searches at their next hit (nothing of theirs arrives after it),
// and destroying the object stops running searches without reaching it.
// FetchUrl and DownloadPicture wait in a local event loop of the calling
// thread (user input excluded), so queued signals may arrive meanwhile.
class BookLookup : public QObject {
    Q_OBJECT
public:
    enum Store { FirstStore = 0, SecondStore = 1 };

    explicit BookLookup(QObject* parent = nullptr);
    ~BookLookup() override;

    // Starts both searches for `text`; the second store saves its pictures
    // into `tempFolder`.
    void Start(const QString& text, const QString& tempFolder);

    // Size limits of a search reply and of a picture; longer ones are refused.
    static constexpr qint64 kReplyLimit = 10485760;
    static constexpr qint64 kPictureLimit = 104857600;

    // The request helpers, also used on their own.
    static QByteArray RequestHeaders();
    static std::optional<QByteArray> FetchUrl(const QString& address, const QByteArray& headers, qint64 limit);
    static QString UrlEncode(const QString& text);
    // True when the picture arrived, decodes as an image and was written.
    static bool DownloadPicture(const QString& address, const QString& file);
    // A fresh file name in `tempFolder` for a downloaded picture.
    static QString TempPictureName(const QString& tempFolder);
    // A request is given up when nothing arrives for this long (15 s by
    // default); each of its tries waits this long again.
    static void SetFetchTimeout(int milliseconds);
    // A try is also given up when its whole reply takes longer than this
    // (30 s by default), and is not tried again.
    static void SetRequestLimit(int milliseconds);
    // Waits at most `milliseconds` for every search started so far, here or
    // by an object already destroyed, to end; false when some still run.
    // What they sent last is then queued for its receiver, not yet delivered.
    static bool WaitForSearches(int milliseconds);

signals:
    void hit(const BookRecord& book);
    void storeFinished(int store);

private:
    // Shared with the running searches, which may outlive this object.
    std::shared_ptr<BookLookupShared> m_shared;
};
