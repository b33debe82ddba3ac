#pragma once
#include "SettingsRules.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// "系统设置": the reminder thresholds, the library's data with its rules and
// how receipts are printed.
// What the library page stores reaches the main window through `setInfo`.
class CDlgSysSettings : public QDialog {
    Q_OBJECT
public:
    using InfoSetter = std::function<void(const QMap<int, QString>&)>;
    CDlgSysSettings(const QMap<int, QString>& info, InfoSetter setInfo, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return m_tabs; }
    // Whether the carts hold entries: a restore waits until they are empty.
    void SetCartCheck(std::function<bool()> cartsHoldEntries) { m_cartsHoldEntries = std::move(cartsHoldEntries); }
    // A restore closes the dialog: what the program keeps of the old file is
    // read again by the caller.
    bool Restored() const { return m_restored; }

private:
    QWidget* NewReminderPage();
    QWidget* NewDatabasePage();
    QWidget* NewLibraryPage();
    QWidget* NewReceiptGroup(QWidget* page);
    void ChooseFolder();
    void BackUp();
    void Restore();
    void CheckData();
    void RepairData();
    void SaveReminders();
    void SaveLibrary();
    void HolidayToggled(bool on);
    LibraryForm LibraryFromPage() const;

    QMap<int, QString> m_kept;
    InfoSetter m_setInfo;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_reminders[6] = {};
    QCheckBox* m_atStart = nullptr;
    QLineEdit* m_library[4] = {};
    QCheckBox* m_holiday = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QDoubleSpinBox* m_raise = nullptr;
    QComboBox* m_unit = nullptr;
    QCheckBox* m_required[5] = {};
    QComboBox* m_receiptMode = nullptr;
    QComboBox* m_receiptPaper = nullptr;
    QComboBox* m_receiptPrinter = nullptr;
    QLineEdit* m_receiptFolder = nullptr;
    QCheckBox* m_autoBackup = nullptr;
    QLineEdit* m_folder = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QPushButton* m_repair = nullptr;
    std::function<bool()> m_cartsHoldEntries;
    bool m_restored = false;
};
