#pragma once
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>

namespace GuiTestDetail {

// The running test function and data row: a watch belongs to the one that set it.
inline QByteArray CurrentTest()
{
    const char* function = QTest::currentTestFunction();
    if (!function)
        return {};
    const char* tag = QTest::currentDataTag();
    return QByteArray(function) + '/' + (tag ? tag : "");
}

struct ModalWatchState {
    bool ran = false;
    QElapsedTimer open;  // since the dialog was first seen, not yet active
};

// How long a dialog may take to become active, or to close after `act`
// closed it: the state is polled, this only bounds the wait.
constexpr int kModalStateMs = 5000;

} // namespace GuiTestDetail

// What WhenModal leaves for the test function: whether the dialog came.
class ModalWatch {
public:
    explicit ModalWatch(std::shared_ptr<GuiTestDetail::ModalWatchState> state) : m_state(std::move(state)) {}
    bool Ran() const { return m_state->ran; }

private:
    std::shared_ptr<GuiTestDetail::ModalWatchState> m_state;
};

// Runs `act` on the next modal dialog of type T once it is open and active (a
// dialog that a button opens with exec()), so `act` always finds the focus
// where the operator would; `act` closes it. A failed check inside `act`, or
// the dialog still open a while after `act` returned, fails the test and
// closes the dialog, so the test goes on instead of waiting for the suite's
// time-out. No such dialog within the deadline fails the test if it is still
// running; a test that ends first can ask the returned watch whether it ran.
// A watch never acts in a later test.
template <typename T>
ModalWatch WhenModal(std::function<void(T*)> act, int deadlineMs = 10000)
{
    auto state = std::make_shared<GuiTestDetail::ModalWatchState>();
    // owned by the application, so a watch still waiting when the suite ends
    // is freed with it
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QElapsedTimer elapsed;
    elapsed.start();
    const QByteArray test = GuiTestDetail::CurrentTest();
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, act, state, test, deadlineMs] {
        const auto stop = [timer] {
            timer->stop();
            timer->deleteLater();
        };
        if (GuiTestDetail::CurrentTest() != test) {
            stop();
            qWarning("WhenModal: %s ended before a %s opened", test.constData(), T::staticMetaObject.className());
            return;
        }
        if (auto* found = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // activation comes after the dialog shows; a dialog that never
            // gets it is acted on all the same once the wait is over
            if (!found->isActiveWindow()) {
                if (!state->open.isValid())
                    state->open.start();
                if (!state->open.hasExpired(GuiTestDetail::kModalStateMs))
                    return;
            }
            timer->stop();
            state->ran = true;
            QPointer<T> dlg = found;
            act(found);
            const auto closed = [&dlg] { return !dlg || !dlg->isVisible(); };
            if (!QTest::currentTestFailed() && !QTest::qWaitFor(closed, GuiTestDetail::kModalStateMs))
                QTest::qFail("WhenModal: the dialog is still open after the check", __FILE__, __LINE__);
            timer->deleteLater();
            if (!closed()) {
                if (auto* dialog = qobject_cast<QDialog*>(dlg.data()))
                    dialog->reject();
                else
                    dlg->close();
            }
        } else if (elapsed.elapsed() > deadlineMs) {
            stop();
            const QByteArray message = QByteArray("WhenModal: no ") + T::staticMetaObject.className() + " opened";
            QTest::qFail(message.constData(), __FILE__, __LINE__);
        }
    });
    timer->start();
    return ModalWatch(state);
}

// Picks `path` in the widget file chooser as the operator does: typed into
// its file-name field, then accepted. (selectFile() leaves that field alone
// while it has the focus, which it has once the chooser is active.)
inline void ChooseFile(QFileDialog* chooser, const QString& path)
{
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY2(name, "the file chooser has no file-name field");
    name->setText(path);
    static_cast<QDialog*>(chooser)->accept();
}

// For a test's static initMain(), before the application starts: the
// offscreen platform with one screen of this size instead of its 800 x 600,
// room for the main window and dialogs beside it. A test run on another
// platform keeps it.
inline void UseOffscreenScreen(int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    static QTemporaryFile config(QDir::tempPath() + QStringLiteral("/quillory-screen-XXXXXX.json"));
    if (!config.open())
        return;
    config.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,)"
                                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .arg(height)
                     .toUtf8());
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
}

// Delivers every event already posted or queued by the window system, and
// those they post in turn, without letting time pass. A test that then finds
// that something did not happen knows it did not come late: nothing waits
// on a clock.
inline void DeliverPendingEvents()
{
    for (int round = 0; round < 5; ++round) {  // a delivered event may post the next
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline void Click(QWidget* parent, const char* buttonName)
{
    auto* button = parent->findChild<QPushButton*>(QString::fromLatin1(buttonName));
    QVERIFY2(button, buttonName);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The visible buttons, fields and lists under `root` (and `root` itself) that
// assistive tools would announce without a name: its own accessible name, its
// caption, or the label tied to it with setBuddy. Fields inside a combo or
// spin box, and a list's own headers, are parts of that control, not
// controls of their own; fields placed on a header are controls.
inline QStringList UnnamedControls(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    QStringList offenders;
    for (QWidget* w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
                             qobject_cast<QPlainTextEdit*>(w);
        if (!control)
            continue;
        QWidget* parent = w->parentWidget();
        if (parent && (qobject_cast<QComboBox*>(parent) || qobject_cast<QAbstractSpinBox*>(parent)))
            continue;
        // a list's headers and corner button reach assistive tools as parts of the list
        if (qobject_cast<QAbstractItemView*>(parent) && (qobject_cast<QHeaderView*>(w) || qobject_cast<QAbstractButton*>(w)))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (iface && !iface->text(QAccessible::Name).trimmed().isEmpty())
            continue;
        offenders << QStringLiteral("%1 \"%2\" in %3")
                         .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                              parent ? parent->objectName() + u' ' + QString::fromLatin1(parent->metaObject()->className())
                                     : QStringLiteral("-"));
    }
    return offenders;
}
