/*
 * Builds the settings dialog with its three pages and carries their buttons to the rules classes,
 * which decide and answer with notices shown here. Each page reads the stored values once, when it
 * is built. Reminders and library data, with the receipt settings, wait for their page's save
 * button, while the backup switch and backup folder are stored at once; all these saves pass
 * through Logged. m_kept holds the library rows as last known to be stored and is the base of the
 * next save. A finished restore closes the dialog, because its pages then show values of the
 * replaced database.
 */
#include "CDlgSysSettings.h"

#include "DataCheckRules.h"
#include "DatabaseRules.h"
#include "audit/ReceiptPrint.h"
#include "common/Clock.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "session/Config.h"
#include "session/Permissions.h"
#include "widgets/PageLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QVBoxLayout>

using PageLook::Named;

// m_kept must be set before the pages are built, since NewLibraryPage fills its fields from it.
CDlgSysSettings::CDlgSysSettings(const QMap<int, QString>& info, InfoSetter setInfo, QWidget* parent)
    : QDialog(parent), m_kept(info), m_setInfo(std::move(setInfo))
{
    setObjectName(QStringLiteral("CDlgSysSettings"));
    setWindowTitle(QStringLiteral("系统设置"));
    m_tabs = Named(new QTabWidget(this), "tabs", QStringLiteral("系统设置"));
    m_tabs->addTab(NewReminderPage(), QStringLiteral("提醒设置"));
    m_tabs->addTab(NewDatabasePage(), QStringLiteral("数据库设置"));
    m_tabs->addTab(NewLibraryPage(), QStringLiteral("系统参数"));
    m_tabs->setCurrentIndex(0);
    auto* quit = PageLook::Button(QStringLiteral("退出"), "btnExit", this);
    // Leaving drops edits on the reminder and library pages that were not saved; what was already
    // stored stays.
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(PageLook::ButtonRow({quit}, Qt::AlignRight));
}

// Builds one row per reminder from a table. The text before a field serves both as its label and
// as its accessible name.
QWidget* CDlgSysSettings::NewReminderPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("reminderPage"));
    const ReminderForm f = SettingsRules::ReadReminders(App::Cfg());
    struct Field {
        const char* name;
        const char* before;
        const char* after;
        QString value;
    };
    // The order is a contract: SaveReminders reads the fields back by index 0 to 5, and the
    // validator below belongs to index 5. Moving a row means changing those places too.
    const Field fields[6] = {{"mem", "会员到期前", "天提醒", f.memberDays},
                             {"birth", "会员生日前", "天提醒", f.birthdayDays},
                             {"book", "图书到期前", "天提醒", f.bookDays},
                             {"stock", "图书库存低于", "本提醒", f.stockBelow},
                             {"ciKa", "次卡低于", "次时提醒", f.countCardBelow},
                             {"expDays", "续期时超过", "天提醒", QString::number(f.renewalDays)}};
    auto* form = new QFormLayout;
    for (int i = 0; i < 6; ++i) {
        m_reminders[i] = Named(new QLineEdit(fields[i].value, page), fields[i].name, QString::fromUtf8(fields[i].before));
        auto* row = new QHBoxLayout;
        row->addWidget(m_reminders[i]);
        row->addWidget(new QLabel(QString::fromUtf8(fields[i].after), page));
        form->addRow(QString::fromUtf8(fields[i].before), row);
    }
    // This value is held as a number in the form, unlike the other five, which pass on as the text
    // typed.
    m_reminders[5]->setValidator(new QIntValidator(0, 99999, m_reminders[5]));  // whole days only
    m_atStart = Named(new QCheckBox(QStringLiteral("软件启动时提醒"), page), "atStart", QStringLiteral("软件启动时提醒"));
    m_atStart->setChecked(f.atStart);
    form->addRow(QString(), m_atStart);
    auto* save = PageLook::Button(QStringLiteral("保存"), "btnSaveReminders", page);
    save->setAccessibleName(QStringLiteral("保存提醒设置"));
    connect(save, &QPushButton::clicked, this, &CDlgSysSettings::SaveReminders);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(PageLook::ButtonRow({save}, Qt::AlignRight));
    layout->addStretch();
    return page;
}

namespace {

// Made anew for each use, so each action works with the database and settings the application has
// at that moment.
DatabaseRules PageRules() { return DatabaseRules(App::Db(), App::Cfg(), App::ProgramFolder()); }

// Every save of the dialog runs through here: what it changed is logged.
template <typename Save>
auto Logged(Save save)
{
    // The first snapshot must come before the save and the second after it, or there would be no
    // difference to record. RecordSave runs even when the save reports a failure, as part of it
    // may have been written. The save's own result goes back unchanged, whatever its type, so
    // everything to be logged has to happen inside the callable.
    const SettingsRules rules(App::Db());
    const SettingsSnapshot before = rules.Snapshot(App::Cfg());
    auto out = save();
    SettingsRules::RecordSave(before, rules.Snapshot(App::Cfg()));
    return out;
}

} // namespace

QWidget* CDlgSysSettings::NewDatabasePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("databasePage"));
    const DatabaseRules rules = PageRules();
    m_autoBackup = Named(new QCheckBox(QStringLiteral("每天首次启动自动备份"), page), "autoBk",
                         QStringLiteral("每天首次启动自动备份"));
    // once on it stays on: only a switched-off backup can be switched here
    m_autoBackup->setChecked(rules.AutoBackupOn());
    m_autoBackup->setEnabled(!rules.AutoBackupOn());
    // Connected after setChecked, because toggled also fires for changes made by code; otherwise
    // opening the dialog with backup on would already run a logged save.
    connect(m_autoBackup, &QCheckBox::toggled, this,
            [](bool on) { Prompt::Show(Logged([on] { return PageRules().SetAutoBackup(on); })); });

    m_folder = Named(new QLineEdit(rules.FolderShown(), page), "bkPath", QStringLiteral("数据库备份路径"));
    // The path changes through the folder chooser, which also stores it. BackUp, Restore and
    // RepairData take the folder from this field.
    m_folder->setReadOnly(true);
    auto* choose = PageLook::Button(QStringLiteral("..."), "btnChooseFolder", page);
    choose->setAccessibleName(QStringLiteral("选择数据库备份目录"));
    connect(choose, &QPushButton::clicked, this, &CDlgSysSettings::ChooseFolder);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("数据库备份路径:"), page));
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(choose);

    auto* backUp = PageLook::Button(QStringLiteral("备份"), "btnBackup", page);
    auto* restore = PageLook::Button(QStringLiteral("恢复"), "btnRestore", page);
    auto* check = PageLook::Button(QStringLiteral("数据检查"), "btnCheck", page);
    m_repair = PageLook::Button(QStringLiteral("修复"), "btnRepair", page);
    m_repair->setEnabled(false);  // until a check finds what it mends
    connect(backUp, &QPushButton::clicked, this, &CDlgSysSettings::BackUp);
    connect(restore, &QPushButton::clicked, this, &CDlgSysSettings::Restore);
    connect(check, &QPushButton::clicked, this, &CDlgSysSettings::CheckData);
    connect(m_repair, &QPushButton::clicked, this, &CDlgSysSettings::RepairData);
    m_report = Named(new QPlainTextEdit(page), "report", QStringLiteral("数据检查结果"));
    m_report->setReadOnly(true);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_autoBackup);
    layout->addLayout(folderRow);
    layout->addLayout(PageLook::ButtonRow({backUp, restore, check, m_repair}, Qt::AlignLeft));
    layout->addWidget(m_report, 1);
    return page;
}

// Unlike the receipt's folder chooser, this one stores the choice at once. Cancelling leaves both
// the field and the setting as they were.
void CDlgSysSettings::ChooseFolder()
{
    QFileDialog chooser(this, QStringLiteral("请选择数据库备份目录"), m_folder->text());
    chooser.setObjectName(QStringLiteral("folderChooser"));
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // Qt's chooser answers with forward slashes; on Windows "D:/backup" becomes "D:\backup" here.
    // Code that hands the path back to Qt turns it round again.
    const QString folder = QDir::toNativeSeparators(chooser.selectedFiles().first());
    m_folder->setText(folder);
    Prompt::Show(Logged([&folder] { return PageRules().SetFolder(folder); }));
}

// The right is judged by the rules from the permission passed in, so a refusal comes back as a
// notice like any other outcome.
void CDlgSysSettings::BackUp() { Prompt::Show(PageRules().BackUp(App::Operator().permission, m_folder->text()).notices); }

// Runs in a fixed order: refusal, choice of file, question, restore. A user who may not restore is
// told so before choosing a file, and nothing is touched until the question is answered with yes.
void CDlgSysSettings::Restore()
{
    // The callback is optional; without one the carts count as empty. The answer is taken once and
    // used for both the early refusal and the restore itself.
    const bool cartsHoldEntries = m_cartsHoldEntries && m_cartsHoldEntries();
    if (const Notice refused = DatabaseRules::RestoreRefused(App::Operator().permission, cartsHoldEntries); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    QFileDialog chooser(this, QStringLiteral("请选择要恢复的数据库备份文件"), QDir::fromNativeSeparators(m_folder->text()));
    chooser.setObjectName(QStringLiteral("restoreChooser"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const Notice question = DatabaseRules::RestoreQuestion();
    if (!Prompt::Ask(question.text, question.title))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Gets the permission and the cart state again besides the chosen file, the backup folder and
    // the present time.
    const auto out = PageRules().Restore(App::Operator().permission, cartsHoldEntries, chooser.selectedFiles().first(),
                                         m_folder->text(), Clock::Now());
    // Each override cursor has to be taken off again, and before the notices, so that they do not
    // appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    Prompt::Show(out.notices);
    if (out.done) {
        // every page here shows the old file's values: nothing more is saved from them
        m_restored = true;
        // Closes with accept(), while the exit button uses reject(). A failed restore leaves the
        // dialog open with its pages as they were.
        accept();
    }
}

// Fills the report and decides whether repair is offered. RepairData calls it again after a
// successful repair. When the right is missing it returns early and leaves the last report and the
// button's state alone.
void CDlgSysSettings::CheckData()
{
    if (const Notice refused = DatabaseRules::DataCheckRefused(App::Operator().permission); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto out = DataCheckRules(App::Db()).Check();
    QApplication::restoreOverrideCursor();
    // A check that could not be completed empties the report, so older findings are not taken for
    // its result.
    m_report->setPlainText(out.done ? DataCheckRules::Report(out.record).join(u'\n') : QString());
    // Repair needs a completed check with at least something repairable; findings of other kinds
    // appear in the report but leave the button off.
    m_repair->setEnabled(out.done && DataCheckRules::Repairable(out.record));
    Prompt::Show(out.notices);
}

// Tests the same right as the check, then asks, because the repair recalculates the books' lent
// counts from the loans not yet returned and backs up the database first.
void CDlgSysSettings::RepairData()
{
    if (const Notice refused = DatabaseRules::DataCheckRefused(App::Operator().permission); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    if (!Prompt::Ask(QStringLiteral("修复将按未还借阅重新计算图书的借出数，修复前先备份数据库。是否继续？")))
        return;
    // The field shows native separators, so the path is turned back to Qt's forward slashes before
    // the backup folder is used.
    const auto out = DataCheckRules(App::Db()).Repair(QDir::fromNativeSeparators(m_folder->text()), Clock::Now());
    Prompt::Show(out.notices);
    // The new check refreshes the report and switches the repair button off when nothing
    // repairable is left. After a failed repair the old report stays, and the button with it.
    if (out.done)
        CheckData();  // what is left to see
}

// Builds the library data, the temporary raise of the loan limit, the required book fields and the
// receipt group. One save button stores them all through SaveLibrary.
QWidget* CDlgSysSettings::NewLibraryPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("libraryPage"));
    // Draws on both stores: the configuration and the rows in m_kept. Today's date is handed in as
    // well.
    const LibraryForm f = SettingsRules::ReadLibrary(App::Cfg(), m_kept, Clock::Now().date());

    auto* library = new QGroupBox(QStringLiteral("书馆资料"), page);
    auto* libraryForm = new QFormLayout(library);
    // Names, labels and values run in parallel, and LibraryFromPage reads the fields back by the
    // same index: 0 name, 1 address, 2 contact, 3 phone.
    const char* const names[4] = {"name", "address", "contact", "phone"};
    const char* const labels[4] = {"书馆名称:", "地址:", "负责人:", "联系电话:"};
    const QString values[4] = {f.name, f.address, f.contact, f.phone};
    for (int i = 0; i < 4; ++i) {
        QString label = QString::fromUtf8(labels[i]);
        // chopped(1) takes the colon off for the accessible name: "地址:" becomes "地址".
        m_library[i] = Named(new QLineEdit(values[i], library), names[i], label.chopped(1));
        libraryForm->addRow(label, m_library[i]);
    }

    auto* holiday = new QGroupBox(QStringLiteral("借书临时增加设置"), page);
    m_holiday = Named(new QCheckBox(QStringLiteral("启用自:"), holiday), "holiday", QStringLiteral("启用自"));
    m_holiday->setChecked(f.holidayOn);
    const auto date = [holiday](const char* name, const QString& label, const QDate& d) {
        auto* edit = Named(new QDateEdit(d, holiday), name, label);
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        return edit;
    };
    m_from = date("from", QStringLiteral("开始日期"), f.from);
    m_to = date("to", QStringLiteral("结束日期"), f.to);
    m_raise = Named(new QDoubleSpinBox(holiday), "raise", QStringLiteral("临时增加"));
    m_raise->setRange(-999, 999);  // a negative number meets its refusal
    m_raise->setDecimals(2);
    // Set after the range, because a spin box clamps to the range it has at that moment. With Qt's
    // default upper limit of 99.99, a stored 150 would turn into 99.99.
    m_raise->setValue(f.raise);
    m_unit = Named(new QComboBox(holiday), "unit", QStringLiteral("单位"));
    m_unit->addItems({QStringLiteral("倍"), QStringLiteral("本")});
    // The row number is the stored unit, 0 for "倍" and 1 for "本", so the items must keep their
    // order. It is chosen before the unit's signal is connected, so the stored raise is not
    // converted on opening.
    m_unit->setCurrentIndex(f.unit);
    auto* holidayRow = new QHBoxLayout(holiday);
    holidayRow->addWidget(m_holiday);
    holidayRow->addWidget(m_from);
    holidayRow->addWidget(new QLabel(QStringLiteral("至"), holiday));
    holidayRow->addWidget(m_to);
    holidayRow->addWidget(new QLabel(QStringLiteral("临时增加:"), holiday));
    holidayRow->addWidget(m_raise);
    holidayRow->addWidget(m_unit);
    // Called by hand, since setChecked above does not emit clicked and the fields would otherwise
    // stay enabled with the box off.
    HolidayToggled(f.holidayOn);
    // Uses clicked, which reports the user's action but not setChecked, so putting the tick back
    // does not run this handler again. After a refusal HolidayToggled is not reached, and the date
    // and raise fields keep their state.
    connect(m_holiday, &QCheckBox::clicked, this, [this](bool on) {
        if (!HasPermission(Perm::SaveLibraryInfo)) {
            const QSignalBlocker quiet(m_holiday);
            m_holiday->setChecked(!on);  // back as it was
            Prompt::Show(Notice::Refusal(QStringLiteral("你没有权限进行此操作"), QStringLiteral("权限不足")));
            return;
        }
        HolidayToggled(on);
    });
    // Passes the number on show through the rules for the newly chosen unit. Setting the value
    // does not change the unit, so this does not call itself.
    connect(m_unit, &QComboBox::currentIndexChanged, this,
            [this](int unit) { m_raise->setValue(SettingsRules::RaiseForUnit(m_raise->value(), unit)); });

    auto* required = new QGroupBox(QStringLiteral("图书信息必填项"), page);
    auto* requiredRow = new QHBoxLayout(required);
    const char* const boxNames[5] = {"needShelf", "needCategory", "needAuthor", "needPress", "needPrice"};
    const char* const boxTexts[5] = {"书架", "分类", "作者", "出版社", "价格"};
    // Same order as the names and texts above, and as the indexes 0 to 4 that LibraryFromPage
    // reads.
    const bool ticked[5] = {f.needShelf, f.needCategory, f.needAuthor, f.needPress, f.needPrice};
    for (int i = 0; i < 5; ++i) {
        const QString text = QString::fromUtf8(boxTexts[i]);
        // The prefix makes the spoken name tell what the tick means: "书架" on screen, "必填书架" to a
        // screen reader.
        m_required[i] = Named(new QCheckBox(text, required), boxNames[i], QStringLiteral("必填") + text);
        m_required[i]->setChecked(ticked[i]);
        requiredRow->addWidget(m_required[i]);
    }

    auto* save = PageLook::Button(QStringLiteral("保存"), "btnSaveLibrary", page);
    save->setAccessibleName(QStringLiteral("保存系统参数"));
    connect(save, &QPushButton::clicked, this, &CDlgSysSettings::SaveLibrary);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(library);
    layout->addWidget(holiday);
    layout->addWidget(required);
    layout->addWidget(NewReceiptGroup(page));
    layout->addLayout(PageLook::ButtonRow({save}, Qt::AlignRight));
    layout->addStretch();
    return page;
}

// Builds the receipt settings as part of the library page. Nothing in this group is stored until
// that page is saved.
QWidget* CDlgSysSettings::NewReceiptGroup(QWidget* page)
{
    const ReceiptSettings r = ReceiptSettings::Read(App::Cfg());
    auto* group = new QGroupBox(QStringLiteral("结算小票"), page);
    const auto combo = [group](const char* name, const QString& label, const QStringList& items) {
        auto* box = Named(new QComboBox(group), name, label);
        box->addItems(items);
        return box;
    };
    m_receiptMode = combo("receiptMode", QStringLiteral("结算后打印小票"),
                          {QStringLiteral("不打印"), QStringLiteral("询问"), QStringLiteral("自动")});
    // The stored mode is used as a row number, and SaveLibrary casts the row back to the mode. The
    // items must therefore stay in the order of the enum's values; the same goes for the paper
    // below.
    m_receiptMode->setCurrentIndex(r.mode);
    m_receiptPaper = combo("receiptPaper", QStringLiteral("小票纸张"),
                           {ReceiptSettings::PaperName(ReceiptSettings::k58mm),
                            ReceiptSettings::PaperName(ReceiptSettings::k80mm),
                            ReceiptSettings::PaperName(ReceiptSettings::kA4)});
    m_receiptPaper->setCurrentIndex(r.paper);
    m_receiptPrinter = combo("receiptPrinter", QStringLiteral("小票打印机"), {});
    // Must remain the first row: folderShown recognises PDF output by index 0, and the fallback
    // below lands there too. Its data is an empty printer name, which is what gets saved for PDF.
    m_receiptPrinter->addItem(QStringLiteral("PDF 文件"), QString());
    QStringList printers = ReceiptPrint::PrinterNames();
    if (!r.printer.isEmpty() && !printers.contains(r.printer))
        printers.append(r.printer);  // not connected now: kept as chosen
    for (const QString& name : printers)
        m_receiptPrinter->addItem(name, name);
    // findData gives -1 when no row carries the stored name, and qMax turns that into row 0, the
    // PDF file.
    m_receiptPrinter->setCurrentIndex(qMax(0, m_receiptPrinter->findData(r.printer)));
    m_receiptFolder = Named(new QLineEdit(QDir::toNativeSeparators(r.folder), group), "receiptFolder",
                            QStringLiteral("小票文件夹"));
    // With no folder entered, the grey text shows the one that default receipt settings lead to.
    m_receiptFolder->setPlaceholderText(QDir::toNativeSeparators(ReceiptSettings().PdfFolder()));
    auto* choose = PageLook::Button(QStringLiteral("..."), "btnReceiptFolder", group);
    choose->setAccessibleName(QStringLiteral("选择小票文件夹"));
    // Only fills the field; the folder is stored with the page's save button.
    connect(choose, &QPushButton::clicked, this, [this] {
        QFileDialog chooser(this, QStringLiteral("请选择小票文件夹"), m_receiptFolder->text());
        chooser.setObjectName(QStringLiteral("receiptFolderChooser"));
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
            m_receiptFolder->setText(QDir::toNativeSeparators(chooser.selectedFiles().first()));
    });
    // the folder matters only for PDF files
    const auto folderShown = [this, choose] {
        const bool pdf = m_receiptPrinter->currentIndex() == 0;
        m_receiptFolder->setEnabled(pdf);
        choose->setEnabled(pdf);
    };
    connect(m_receiptPrinter, &QComboBox::currentIndexChanged, this, folderShown);
    // The printer was selected before the signal was connected, so the first state has to be set
    // by hand.
    folderShown();

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_receiptFolder, 1);
    folderRow->addWidget(choose);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("结算后打印小票:"), m_receiptMode);
    form->addRow(QStringLiteral("纸张:"), m_receiptPaper);
    form->addRow(QStringLiteral("打印机:"), m_receiptPrinter);
    form->addRow(QStringLiteral("PDF 文件夹:"), folderRow);
    return group;
}

// Disabled fields keep their contents, so switching the raise off and on again brings back the
// same dates and number.
void CDlgSysSettings::HolidayToggled(bool on)
{
    // The list's type is spelled out because the four pointers have different widget classes and
    // no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{m_from, m_to, m_raise, m_unit})
        w->setEnabled(on);
}

// Collects the page in the order of the table in NewReminderPage and saves it as one logged save.
void CDlgSysSettings::SaveReminders()
{
    ReminderForm f;
    f.memberDays = m_reminders[0]->text();
    f.birthdayDays = m_reminders[1]->text();
    f.bookDays = m_reminders[2]->text();
    f.stockBelow = m_reminders[3]->text();
    f.countCardBelow = m_reminders[4]->text();
    // The validator still lets the field be empty, and toInt() then gives 0.
    f.renewalDays = m_reminders[5]->text().toInt();
    f.atStart = m_atStart->isChecked();
    Prompt::Show(Logged([&f] { return SettingsRules::SaveReminders(f, App::Cfg()); }));
}

// Reads the page without checking anything; judging the values is left to the rules. The holiday
// fields are taken even when the box is off, so the save also gets the dates and raise shown
// there.
LibraryForm CDlgSysSettings::LibraryFromPage() const
{
    LibraryForm f;
    f.name = m_library[0]->text();
    f.address = m_library[1]->text();
    f.contact = m_library[2]->text();
    f.phone = m_library[3]->text();
    f.holidayOn = m_holiday->isChecked();
    f.from = m_from->date();
    f.to = m_to->date();
    f.raise = m_raise->value();
    f.unit = m_unit->currentIndex();
    f.needShelf = m_required[0]->isChecked();
    f.needCategory = m_required[1]->isChecked();
    f.needAuthor = m_required[2]->isChecked();
    f.needPress = m_required[3]->isChecked();
    f.needPrice = m_required[4]->isChecked();
    return f;
}

void CDlgSysSettings::SaveLibrary()
{
    // the receipt's settings follow a save that went through, inside the
    // same logged save so that its row holds them too
    bool receiptUnsaved = false;
    // Receipt failure is carried out through a captured flag, because the callable's result is the
    // outcome of the library save.
    const auto out = Logged([this, &receiptUnsaved] {
        // m_kept goes in as the rows known so far, and the outcome's record brings back the rows
        // as they are after the attempt.
        auto saved = SettingsRules(App::Db()).SaveLibrary(LibraryFromPage(), m_kept, App::Operator().permission,
                                                          App::Cfg());
        // When the library save does not go through, the receipt settings stay unwritten as well,
        // so the page is not half saved by a refusal.
        if (saved.done) {
            ReceiptSettings r;
            r.mode = ReceiptSettings::Mode(m_receiptMode->currentIndex());
            r.paper = ReceiptSettings::Paper(m_receiptPaper->currentIndex());
            // Takes the row's data, not its text: a printer's row carries its name, the PDF row an
            // empty one.
            r.printer = m_receiptPrinter->currentData().toString();
            // Blanks around the path are dropped and it is stored with forward slashes: on Windows
            // " D:\receipts " becomes "D:/receipts".
            r.folder = QDir::fromNativeSeparators(m_receiptFolder->text().trimmed());
            receiptUnsaved = !r.Write(App::Cfg());
        }
        return saved;
    });
    // the rows may stand even when cfg.ini failed: the main window shows what is stored
    if (out.record != m_kept) {
        // Compared and updated without regard to success, so the next save starts from the rows
        // now stored. The setter may be absent, and then only this dialog's copy changes.
        m_kept = out.record;
        if (m_setInfo)
            m_setInfo(m_kept);
    }
    // The save's own notices come first; a receipt failure follows as a separate message, since
    // the library data may have been stored all the same.
    Prompt::Show(out.notices);
    if (receiptUnsaved)
        Prompt::Show(Notice::Failure(QStringLiteral("设置文件无法写入，小票设置未保存"), QStringLiteral("提示")));
}
