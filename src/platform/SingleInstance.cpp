/*
 * Lets one running copy per database file hold a lock, and has a later copy ask it to come
 * forward. Acquire first tries the lock file; the winner listens on a local socket named by the
 * same key, the loser sends one line to it through AskRunningCopy and reads the reply.
 * OnConnection answers "0" when the handler reports success, else "none". Since it runs from
 * signals, the first copy must be in its event loop to answer.
 */
#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace {
constexpr int kConnectTimeoutMs = 3000;
// For each wait, not for the whole reply.
constexpr int kReplyTimeoutMs = 5000;
}

SingleInstance::SingleInstance(const QString& databaseFile, QObject* parent)
    : QObject(parent), m_key(KeyFor(databaseFile))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock, because the next copy to get the lock sets up the same
    // name.
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::KeyFor(const QString& databaseFile)
{
    // The file itself when it exists (a link to another folder's file is that
    // file); before the first start, its folder's real path and its name.
    const QFileInfo file(databaseFile);
    QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty()) {
        QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            folder = QDir::cleanPath(file.absolutePath());
        canonical = folder + QLatin1Char('/') + file.fileName();
    }
    // 16 hex digits give a short name of fixed length, used for both the lock file and the socket.
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("qvTomeKit-") + QString::fromLatin1(hash);
}

SingleInstance::Result SingleInstance::Acquire()
{
    m_lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(m_key + QStringLiteral(".lock")));
    m_lock->setStaleLockTime(0);  // stale only when its process is gone
    if (!m_lock->tryLock(0)) {
        // Read before reset() destroys the lock object. LockFailedError means another process
        // holds the lock; other errors, such as a folder without write access, say nothing about a
        // running copy.
        const QLockFile::LockError error = m_lock->error();
        m_lock.reset();
        if (error != QLockFile::LockFailedError)
            return Result::LockFailed;
        return AskRunningCopy();
    }
    m_server = new QLocalServer(this);
    // Must follow the lock: without it this could remove the socket of a running copy.
    QLocalServer::removeServer(m_key);  // a socket left by a crashed copy
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key))
        return Result::LockFailed;
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return Result::First;
}

SingleInstance::Result SingleInstance::AskRunningCopy()
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return Result::NoAnswer;
    socket.write(QStringLiteral("%1 %2 %3\n").arg(kActivateMessage).arg(kActivateWParam).arg(kActivateLParam).toLatin1());
    socket.flush();
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(kReplyTimeoutMs))
            break;
        reply += socket.readAll();
    }
    return reply.trimmed() == "0" ? Result::Activated : Result::NoAnswer;
}

void SingleInstance::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // An incomplete line stays in the buffer until more data arrives.
            if (!socket->canReadLine())
                return;
            const QList<QByteArray> parts = socket->readLine().trimmed().split(' ');
            const bool wellFormed = parts.size() == 3 && parts[0].toInt() == kActivateMessage
                && parts[1].toInt() == kActivateWParam && parts[2].toInt() == kActivateLParam;
            const bool shown = wellFormed && m_handler && m_handler();
            socket->write(shown ? "0\n" : "none\n");
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}
