#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

// A small HTTP/1.1 server on 127.0.0.1 for tests of code that fetches over
// the network. It listens on a free port from construction to destruction and
// runs in a thread of its own, so it answers while the test's thread waits in
// QSignalSpy::wait, a QTRY_ macro, or blocks in a synchronous download.
//
// Replies are canned per path prefix: a request whose target (path and
// query, exactly as received) starts with a served prefix gets that reply;
// the longest matching prefix wins (an empty prefix catches everything);
// anything else gets 404. Every answer closes its connection; request bodies
// are not read (GET only). Each request is recorded when it arrives, before
// any delay, with its request line and headers in the order sent.
//
//   LocalHttpServer server;
//   server.Serve("/search/", {200, "application/json", R"({"books":[]})"});
//   server.Serve("/slow/", {200, "text/plain", "late", 500});  // after 0.5 s
//   server.Serve("/drip/", {200, "text/plain", "abc", 0, 2000});  // a byte every 2 s
//   ... fetch server.BaseUrl() + "/search/ajax?x=1" ...
//   QCOMPARE(server.RequestsTo("/search/").size(), 1);
class LocalHttpServer {
public:
    struct Reply {
        int status = 200;
        QByteArray contentType = "application/json";
        QByteArray body;
        int delayMs = 0;  // wait before answering; negative: never answer
        // Above 0: the head and then the body one byte at a time, this many
        // milliseconds apart (a server that keeps a reply alive by trickling).
        int trickleMs = 0;
    };

    struct Request {
        QByteArray method;  // "GET"
        QByteArray target;  // path and query as sent, e.g. "/a?b=%e4"
        QByteArray version; // "HTTP/1.1"
        QList<std::pair<QByteArray, QByteArray>> headers;  // names and values as sent, trimmed
        // The first header of that name (case-insensitive); empty when absent.
        QByteArray Header(const QByteArray& name) const;
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool IsListening() const { return Port() != 0; }
    quint16 Port() const;
    QString BaseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash

    // Sets (or replaces) the reply for targets starting with `prefix`.
    void Serve(const QByteArray& prefix, const Reply& reply);
    void ClearRoutes();

    QList<Request> Requests() const;
    QList<Request> RequestsTo(const QByteArray& prefix) const;
    void ClearRequests();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};
