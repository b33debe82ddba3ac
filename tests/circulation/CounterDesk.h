#pragma once
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "circulation/CartState.h"
#include "common/Clock.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"

#include <QTreeWidget>

// What the keyboard (or the scanner: a code and Enter) sends goes wherever
// the focus is.
inline void TypeAndEnter(const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClicks(target, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The counter as an operator with every right finds it: a new file, the
// clock at `now`, the main window shown. Boxes go to `prompt`.
struct CounterDesk {
    Prompt::RecordingPrompt prompt;
    TestDataFolder folder;
    CartState carts;
    std::unique_ptr<CVellumstackDlg> window;

    explicit CounterDesk(const QDateTime& now)
    {
        App::Operator() = CurrentOperator();
        App::Operator().id = 1;
        App::Operator().name = QStringLiteral("管理员");
        App::Operator().permission = 0xFFFFFFFFu;
        Clock::SetNow(now);
    }
    ~CounterDesk()
    {
        window.reset();
        Clock::Reset();
    }
    CDBLocal& Db() { return folder.Db(); }
    QString Q(const QString& sql) { return folder.Scalar(sql); }

    // After the file holds what the test needs: the window, as at login.
    void ShowWindow()
    {
        window = std::make_unique<CVellumstackDlg>(ProgramModules(carts), &carts);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // The page of a navigation node, opened by keys; null when it did not open.
    template <class Page>
    Page* Open(const char* node, int slot)
    {
        QTreeWidget* tree = window->LeftPane()->Tree();
        tree->setFocus();
        tree->setCurrentItem(window->LeftPane()->TreeNode(QString::fromLatin1(node)));
        QTest::keyClick(tree, Qt::Key_Return);
        static_cast<void>(QTest::qWaitFor([this, slot] { return window->Page(slot) != nullptr; }));
        return qobject_cast<Page*>(window->Page(slot));
    }
};
