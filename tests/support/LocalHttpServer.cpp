/*
 * Answers loopback HTTP requests with canned replies, one request per connection. The public
 * methods go through a Worker that lives in its own thread. There a new connection leads to
 * OnData(), which collects bytes up to the blank line, records the request and picks the reply; a
 * timer then leads to Answer() and, for slow bodies, to Trickle(). Routes and recorded requests
 * are shared with the test's thread under one mutex, while sockets, timers and half-read heads
 * stay in the server thread.
 */
#include "LocalHttpServer.h"

#include "common/ThreadHandoff.h"

#include <QHostAddress>
#include <QMap>
#include <mutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

QByteArray LocalHttpServer::Request::Header(const QByteArray& name) const
{
    // Scans in the order sent, so of two headers with the same name the earlier one is returned.
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Lives in the server thread; the mutex guards what the test's thread reads.
class LocalHttpServer::Worker : public QObject {
public:
    Worker()
    {
        m_thread.setObjectName(QStringLiteral("LocalHttpServer"));
        // Moved before the thread starts, so that calls queued to this object run in the server
        // thread once its event loop is up.
        moveToThread(&m_thread);
        // the thread's last act: what it did is seen once wait() returns
        connect(&m_thread, &QThread::finished, &m_thread, [this] { ThreadHandoff::Release(this); }, Qt::DirectConnection);
        m_thread.start();
        // Port() reads m_port without the mutex, so Listen() has to be finished before the
        // constructor returns.
        ThreadHandoff::CallAndWait(this, [this] { Listen(); });
    }

    ~Worker() override
    {
        // Stop() has to run in the server thread, because sockets and timers belong to it, and
        // before quit(), while the event loop can still take the call.
        ThreadHandoff::CallAndWait(this, [this] { Stop(); });
        m_thread.quit();
        m_thread.wait();
        ThreadHandoff::Acquire(this);
    }

    quint16 Port() const { return m_port; }

    void Serve(const QByteArray& prefix, const Reply& reply)
    {
        std::lock_guard lock(m_mutex);
        m_routes.insert(prefix, reply);
    }
    void ClearRoutes()
    {
        std::lock_guard lock(m_mutex);
        m_routes.clear();
    }
    QList<Request> Requests() const
    {
        std::lock_guard lock(m_mutex);
        // a list of its own: a shared one would be copied on the test's
        // thread while this thread appends to it
        return QList<Request>(m_requests.cbegin(), m_requests.cend());
    }
    void ClearRequests()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    void Listen()
    {
        // Created here and not in the constructor, so that the server belongs to the thread that
        // runs Listen().
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Drops the bytes of a client that left before its head was complete. The pointer
                // serves only as a key here; without this a later socket at the same address would
                // inherit old bytes.
                connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
            }
        });
        // Port 0 lets the system pick a free one. If listening fails, m_port stays 0 and
        // IsListening() reports false.
        if (m_server->listen(QHostAddress::LocalHost, 0))
            m_port = m_server->serverPort();
    }

    void Stop()
    {
        m_server->close();
        // sockets and pending timers are children of this object's thread
        const auto sockets = findChildren<QTcpSocket*>();
        // abort() can queue a deleteLater() through the disconnected signal; the delete that
        // follows also discards that queued event.
        for (QTcpSocket* s : sockets) {
            s->abort();
            delete s;
        }
        delete m_server;
        m_server = nullptr;
    }

    void OnData(QTcpSocket* socket)
    {
        // A head may arrive in pieces, so each call appends to what the socket sent before and
        // returns until the blank line is there.
        QByteArray& buffer = m_pending[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Taken before the remove below, which destroys the entry that `buffer` refers to.
        const QByteArray head = buffer.left(end);
        m_pending.remove(socket);
        // One request is served per connection; later bytes must not start a second reply.
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

        Request request;
        const QList<QByteArray> lines = head.split('\n');
        // Splitting at '\n' leaves a '\r' on the line, which trimmed() takes off. value() gives an
        // empty field where a part is missing.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        request.version = first.value(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Splits at the first colon only: "X: a:b" becomes "X" and "a:b". Lines without a
            // colon, or with nothing before it, are skipped.
            if (colon > 0)
                request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }

        Reply reply{404, "text/plain", "not found", 0, 0};
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
            // Starting at -1 lets even a prefix of length 0 beat the 404. With "/a" and "/a/b"
            // served, "/a/b?x=1" matches both, and length 4 wins over 2.
            qsizetype best = -1;
            for (auto it = m_routes.cbegin(); it != m_routes.cend(); ++it)
                if (request.target.startsWith(it.key()) && it.key().size() > best) {
                    best = it.key().size();
                    reply = it.value();
                }
        }
        if (reply.delayMs < 0)
            return;  // never answers; the client gives up
        // the timer goes with its socket when the client hangs up first
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket, reply] { Answer(socket, reply); });
        // The reply was copied under the lock, so changing the routes during the delay does not
        // affect it. A delay of 0 still goes through the event loop.
        timer->start(reply.delayMs);
    }

    static void Answer(QTcpSocket* socket, const Reply& reply)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                         + (reply.status == 200 ? "OK" : reply.status == 404 ? "Not Found" : "Status") + "\r\n";
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        // The head goes out at once and announces the full length. "abc" with 2000 ms sends its
        // bytes after 2, 4 and 6 s, then closes.
        if (reply.trickleMs > 0 && !reply.body.isEmpty()) {
            socket->write(out);
            Trickle(socket, reply.body, reply.trickleMs);
            return;
        }
        out += reply.body;
        socket->write(out);
        // Bytes still waiting to be written are sent before the connection closes.
        socket->disconnectFromHost();
    }

    // Each call only sets a timer, so a long body does not nest calls; `rest` gets one byte
    // shorter every time.
    static void Trickle(QTcpSocket* socket, const QByteArray& rest, int everyMs)
    {
        // the timer goes with its socket when the client hangs up first
        QTimer::singleShot(everyMs, socket, [socket, rest, everyMs] {
            socket->write(rest.left(1));
            if (rest.size() > 1)
                Trickle(socket, rest.mid(1), everyMs);
            else
                socket->disconnectFromHost();
        });
    }

    QThread m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    // Heads not yet complete, by socket. Touched only in the server thread, so it needs no lock.
    QHash<QTcpSocket*, QByteArray> m_pending;
    // Guards m_routes and m_requests; mutable so that the const Requests() can lock it.
    mutable std::mutex m_mutex;
    QMap<QByteArray, Reply> m_routes;
    QList<Request> m_requests;
};

LocalHttpServer::LocalHttpServer() : m_worker(std::make_unique<Worker>()) {}
LocalHttpServer::~LocalHttpServer() = default;

quint16 LocalHttpServer::Port() const { return m_worker->Port(); }

QString LocalHttpServer::BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port()); }

void LocalHttpServer::Serve(const QByteArray& prefix, const Reply& reply) { m_worker->Serve(prefix, reply); }
void LocalHttpServer::ClearRoutes() { m_worker->ClearRoutes(); }

QList<LocalHttpServer::Request> LocalHttpServer::Requests() const { return m_worker->Requests(); }

QList<LocalHttpServer::Request> LocalHttpServer::RequestsTo(const QByteArray& prefix) const
{
    // Filters a snapshot, so requests arriving meanwhile are not seen.
    QList<Request> out;
    for (const Request& r : m_worker->Requests())
        if (r.target.startsWith(prefix))
            out.append(r);
    return out;
}

void LocalHttpServer::ClearRequests() { m_worker->ClearRequests(); }
