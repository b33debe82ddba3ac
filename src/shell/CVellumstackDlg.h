#pragma once
#include "CModulePage.h"

#include "common/Notice.h"
#include "session/CounterSession.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>

class CQVTabCtrl;
class CXMLWnd;
class QSplitter;

// The main window: tool bar on top, navigation tree on the left, module pages
// as tabs. Navigation is by command numbers, each checked against the
// operator's permission bits.
class CVellumstackDlg : public QWidget {
    Q_OBJECT
public:
    // What the commands open: module pages by command (commands sharing a
    // page share one factory) and dialogs. The program's table is in app/;
    // a command with no entry opens nothing.
    // A page may test the operator beyond his bits (a gate): its refusal is
    // shown and the page stays shut, and closes after a change of operator.
    using PageFactory = std::function<CModulePage*(CVellumstackDlg*)>;
    using DialogCommand = std::function<void(CVellumstackDlg*)>;
    using PageGate = std::function<Notice()>;
    struct ModuleTable {
        QMap<int, PageFactory> pages;
        QMap<int, DialogCommand> dialogs;
        QMap<int, PageGate> gates;  // by page slot
    };

    static constexpr int kCartWindowCommand = 970;

    // `counter` (the app's, outliving the window) feeds the cart button and
    // the exit question; none shows an empty cart.
    explicit CVellumstackDlg(ModuleTable modules = {}, CounterSession* counter = nullptr, QWidget* parent = nullptr);
    ~CVellumstackDlg() override;

    // The command a navigation item or tool-bar button stands for (0: none).
    static int CommandOfItem(const QString& name);

    QString LibraryName() const;
    // The counter's copy of the hall's parameters; none without a counter.
    const QMap<int, QString>& LibraryInfo() const;
    // The library's rows as now stored; the window shows the new name.
    void SetLibraryInfo(const QMap<int, QString>& info);
    CXMLWnd* TopPane() const { return m_top; }
    CXMLWnd* LeftPane() const { return m_left; }
    CQVTabCtrl* Tabs() const { return m_tabs; }
    CModulePage* Page(int command) const;
    void SetCartCount(int entries);
    // Every module page (after a restore, what they show is of the old file).
    void CloseAllPages();

public slots:
    void OnCommand(int command, const QVariant& argument = QVariant());
    // As the panes do it: queued, handled once control returns to the event loop.
    void PostCommand(int command, const QVariant& argument = QVariant());

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenPage(int command, const QVariant& argument);
    Notice GateRefusal(int slot) const;
    void ClosePage(int index);
    void OnPaneEvent(const QString& name, const QString& event);
    void ShowOperator();
    void ShowLibraryInfo();
    // After a dialog (a change of operator): pages the operator may no longer
    // open are closed; what their carts hold stays.
    void ClosePagesNotAllowed();

    CounterSession* m_counter = nullptr;
    CXMLWnd* m_top = nullptr;
    CXMLWnd* m_left = nullptr;
    QSplitter* m_splitter = nullptr;
    CQVTabCtrl* m_tabs = nullptr;
    QMap<int, QPointer<CModulePage>> m_pages;  // by page slot; cleared when a page is destroyed
    ModuleTable m_modules;
};
