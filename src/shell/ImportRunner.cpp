/*
 * Takes a spreadsheet through two pool jobs in turn: one reads the workbook, the other stores its
 * rows. The read job's finished handler checks the titles and starts the store job, whose own
 * handler fills the summary. Both handlers run inside the progress window's exec() and capture
 * this function's locals by reference.
 */
#include "ImportRunner.h"

#include "common/ThreadHandoff.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CDlgProgress.h"

#include <QFileDialog>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <atomic>
#include <memory>

namespace {

QString ChooseFile(QWidget* parent, const QString& title)
{
    QFileDialog chooser(parent, title);
    chooser.setObjectName(QStringLiteral("importChooser"));
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilter(QStringLiteral("Excel文件(*.xls *.xlsx)"));
    chooser.setDefaultSuffix(QStringLiteral("xls"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return QString();
    return chooser.selectedFiles().first();
}

struct ReadResult {
    bool ok = false;
    QString error;
    Workbook::Sheet sheet;
};

} // namespace

std::optional<SpreadsheetImport::Summary> RunSpreadsheetImport(QWidget* parent, const ImportSetup& setup)
{
    const QString path = ChooseFile(parent, setup.chooserTitle);
    if (path.isEmpty())
        return std::nullopt;

    CDlgProgress progress(parent);
    // Shared, so that the window's handler and the store job each keep the flag alive. The read
    // job is not given it: a stop pressed during the read reaches only SpreadsheetImport::Run.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(&progress, &CDlgProgress::StopRequested, &progress, [stop] { stop->store(true); });
    std::optional<SpreadsheetImport::Summary> summary;
    ThreadHandoff::PoolJob<ReadResult> readJob;
    ThreadHandoff::PoolJob<SpreadsheetImport::Summary> storeJob;
    QFutureWatcher<void> reading;
    QFutureWatcher<void> storing;
    const QString databasePath = App::DatabasePath();

    // Both handlers are connected before either watcher gets its future, so a job that ends at
    // once is not missed.
    QObject::connect(&storing, &QFutureWatcher<void>::finished, &progress, [&] {
        summary = storeJob.Result();
        progress.Notify(0, -1);
    });
    QObject::connect(&reading, &QFutureWatcher<void>::finished, &progress, [&] {
        ReadResult read = readJob.Result();
        if (!read.ok) {
            progress.Notify(0, -1);
            Prompt::Error(read.error);
            return;
        }
        const QStringList titles = SpreadsheetImport::Titles(read.sheet);
        if (setup.refusal) {
            if (const Notice refused = setup.refusal(titles); !refused.Empty()) {
                progress.Notify(0, -1);
                Prompt::Show(refused);
                return;
            }
        }
        if (setup.question) {
            if (const Notice asked = setup.question(titles); !asked.Empty() && !Prompt::Ask(asked.text, asked.title)) {
                progress.Notify(0, -1);
                return;
            }
        }
        // Sent before the store job starts, so the total precedes any position: 500 rows give (0,
        // 500) here, then (position, 0) for each progress call.
        progress.Notify(0, read.sheet.rowCount);
        // the worker's notices reach the window through its event queue
        QPointer<CDlgProgress> window(&progress);
        SpreadsheetImport::Callbacks callbacks;
        callbacks.progress = [window](int position) {
            // The pointer is tested again when the posted call runs, as the window may be gone by
            // then.
            ThreadHandoff::Post(window, [window, position] { if (window) window->Notify(position, 0); });
        };
        const auto stored = setup.stored;
        if (stored)
            callbacks.stored = [window, stored](const QVariant& record) {
                ThreadHandoff::Post(window, [window, stored, record] { if (window) stored(record); });
            };
        storeJob = ThreadHandoff::RunOnPool(
            *QThreadPool::globalInstance(),
            [path, sheet = std::move(read.sheet), databasePath, store = setup.store, stop, callbacks] {
                return SpreadsheetImport::Run(path, sheet, databasePath, store, *stop, callbacks);
            });
        storing.setFuture(storeJob.Future());
    });
    readJob = ThreadHandoff::RunOnPool(*QThreadPool::globalInstance(), [path] {
        ReadResult r;
        QList<Workbook::Sheet> sheets;
        r.ok = Workbook::Read(path, sheets, r.error);
        // A workbook without sheets becomes a failed read, because first() below needs a non-empty
        // list. Only the first sheet is imported.
        if (r.ok && sheets.isEmpty()) {
            r.ok = false;
            r.error = QStringLiteral("文件中没有工作表");
        }
        if (r.ok)
            r.sheet = std::move(sheets.first());
        return r;
    });
    reading.setFuture(readJob.Future());
    progress.exec();
    // a stop or a close waits for the worker: nothing runs on after the window
    storeJob.Wait();
    readJob.Wait();
    // Still empty after a failed read, a refusal or a No to the question, so AfterImport is
    // skipped.
    if (!summary)
        return std::nullopt;
    SpreadsheetImport::AfterImport(App::Db());
    // A database error does not empty the result: the operator sees the error, then the closing
    // message, and the caller still gets the summary.
    if (!summary->databaseError.isEmpty())
        Prompt::Error(QStringLiteral("导入时数据库出错：%1").arg(summary->databaseError));
    Prompt::Info(SpreadsheetImport::FinalMessage(*summary));
    return summary;
}
