/*
 * Drives the receipt controls of the settings dialog by object name, saves through the page's
 * button and reads cfg.ini and the audit log back. init gives each test a new data folder, a
 * prompt that records its boxes and an operator with full rights. One test changes the values,
 * saves them and opens a second dialog to see them again. The other lets the page refuse the save
 * and expects the stored mode unchanged.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "audit/AuditLog.h"

#include "admin/CDlgSysSettings.h"
#include "session/Config.h"
#include "session/SysParmStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

// The receipt's group on the settings' "系统参数" page: what it shows, and
// what its page's "保存" writes to cfg.ini.
class TestReceiptSettings : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_prompt = std::make_unique<Prompt::RecordingPrompt>();
        m_folder = std::make_unique<TestDataFolder>();
        // The operator is shared by the whole process, so it is reset before each test. With all
        // 32 permission bits set, no save here is refused for want of a right.
        App::Operator() = CurrentOperator();
        App::Operator().id = 1;
        App::Operator().permission = 0xFFFFFFFFu;
        // The same four rows go to the database and to the dialog. They fill the fields a save
        // insists on, so a test has to empty one to be refused.
        m_info = {{SysParmStore::kLibraryName, QStringLiteral("老馆")}, {SysParmStore::kAddress, QStringLiteral("某地")},
                  {SysParmStore::kContact, QStringLiteral("王")}, {SysParmStore::kPhone, QStringLiteral("123")}};
        QVERIFY(SysParmStore(m_folder->Db()).WriteRows(m_info));
    }
    void cleanup()
    {
        m_folder.reset();
        m_prompt.reset();
    }

    void savedWithThePage()
    {
        {
            // This dialog is destroyed at the end of the block, so the checks after it read what
            // was stored and not the state of its widgets.
            CDlgSysSettings dlg(m_info, {});
            dlg.Tabs()->setCurrentIndex(2);
            dlg.show();
            QCOMPARE(UnnamedControls(&dlg), QStringList{});
            auto* mode = Combo(&dlg, "receiptMode");
            QCOMPARE(mode->currentText(), QStringLiteral("不打印"));
            QCOMPARE(Combo(&dlg, "receiptPaper")->currentText(), QStringLiteral("58mm"));
            auto* printer = Combo(&dlg, "receiptPrinter");
            QCOMPARE(printer->currentText(), QStringLiteral("PDF 文件"));
            auto* folder = dlg.findChild<QLineEdit*>(QStringLiteral("receiptFolder"));
            QVERIFY(folder->isEnabled());
            QCOMPARE(folder->placeholderText(), QDir::toNativeSeparators(m_folder->File(QStringLiteral("receipts/"))));

            mode->setCurrentIndex(mode->findText(QStringLiteral("询问")));
            // Index 2 is A4. The paper is stored by its text, while the mode is stored as a
            // number: "询问" becomes 1.
            Combo(&dlg, "receiptPaper")->setCurrentIndex(2);
            folder->setText(QStringLiteral("/srv/小票"));
            Click(&dlg, "btnSaveLibrary");
            QCOMPARE(m_prompt->LastText(), QStringLiteral("保存成功"));  // the page says what it said before
            QCOMPARE(m_prompt->boxes.size(), 1);
        }
        QCOMPARE(App::Cfg().Text(Cfg::ReceiptPrint), QStringLiteral("1"));
        QCOMPARE(App::Cfg().Text(Cfg::ReceiptPaper), QStringLiteral("A4"));
        // The PDF entry is stored as an empty printer name.
        QCOMPARE(App::Cfg().Text(Cfg::ReceiptPrinter), QString());
        QCOMPARE(App::Cfg().Text(Cfg::ReceiptFolder), QStringLiteral("/srv/小票"));
        // the page's one logged save holds the receipt's keys as well
        QStringList logged;
        for (const AuditEntry& e : LoggedActions())
            if (e.action == QStringLiteral("保存设置") && e.table == QStringLiteral("cfg.ini"))
                for (const AuditChange& c : e.changes)
                    logged << c.field + QLatin1Char('=') + c.after;
        QVERIFY2(logged.contains(QStringLiteral("receipt/print=1")), qPrintable(logged.join(u' ')));
        QVERIFY2(logged.contains(QStringLiteral("receipt/paper=A4")), qPrintable(logged.join(u' ')));

        // opened again: as saved; a printer chosen earlier and not connected now stays chosen
        QVERIFY(App::Cfg().Write(Cfg::ReceiptPrinter, QStringLiteral("前台打印机")));
        CDlgSysSettings again(m_info, {});
        QCOMPARE(Combo(&again, "receiptMode")->currentText(), QStringLiteral("询问"));
        QCOMPARE(Combo(&again, "receiptPaper")->currentText(), QStringLiteral("A4"));
        QCOMPARE(Combo(&again, "receiptPrinter")->currentText(), QStringLiteral("前台打印机"));
        QVERIFY(!again.findChild<QLineEdit*>(QStringLiteral("receiptFolder"))->isEnabled());  // a printer: no folder
        // Back to the first entry: the folder can be edited again at once, with no save in
        // between.
        Combo(&again, "receiptPrinter")->setCurrentIndex(0);
        QVERIFY(again.findChild<QLineEdit*>(QStringLiteral("receiptFolder"))->isEnabled());
    }

    // A save the page refuses keeps the receipt's settings as they were.
    void aRefusedSaveWritesNothing()
    {
        CDlgSysSettings dlg(m_info, {});
        // The mode is moved away from its default first; otherwise the 0 read at the end would
        // prove nothing.
        Combo(&dlg, "receiptMode")->setCurrentIndex(2);
        dlg.findChild<QLineEdit*>(QStringLiteral("name"))->clear();
        Click(&dlg, "btnSaveLibrary");
        QVERIFY(m_prompt->LastText().contains(QStringLiteral("馆名不能为空")));
        QCOMPARE(App::Cfg().Text(Cfg::ReceiptPrint), QStringLiteral("0"));
    }

private:
    // Null when no combo box below `w` has this object name, so the names used here must match the
    // dialog's.
    static QComboBox* Combo(QWidget* w, const char* name) { return w->findChild<QComboBox*>(QString::fromLatin1(name)); }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    QMap<int, QString> m_info;
};

QTEST_MAIN(TestReceiptSettings)
#include "tst_receiptsettings.moc"
