#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One running copy per database file. The first copy holds a lock named after
// "qvTomeKit" and the file's real path and listens on a local socket of the
// same name; a second copy asks it to bring its window to the front and then
// ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Result {
        First,       // this copy runs
        Activated,   // another copy runs and brought its window to the front
        NoAnswer,    // another copy holds the lock but has no window to show
        LockFailed,  // the lock could not be created at all
    };

    static constexpr int kActivateMessage = 2023;
    static constexpr int kActivateWParam = 100;
    static constexpr int kActivateLParam = 515;

    explicit SingleInstance(const QString& databaseFile, QObject* parent = nullptr);
    ~SingleInstance() override;

    Result Acquire();
    // Called in the first copy when a second one asks; returns whether a window
    // was brought to the front.
    void SetActivationHandler(std::function<bool()> handler) { m_handler = std::move(handler); }

    static QString KeyFor(const QString& databaseFile);

private:
    void OnConnection();
    Result AskRunningCopy();

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<bool()> m_handler;
};
