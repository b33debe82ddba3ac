#pragma once
#include "common/Notice.h"
#include "session/SpreadsheetImport.h"

#include <functional>
#include <optional>

class QWidget;

// An import as the operator runs it: the file chooser, the file read and the
// rows stored on a worker behind the progress window, the closing message.
struct ImportSetup {
    QString chooserTitle;
    // Checked on the header row before any row is read: a refusal is shown
    // and ends the import; a question goes on only on Yes.
    std::function<Notice(const QStringList& titles)> refusal;
    std::function<Notice(const QStringList& titles)> question;
    SpreadsheetImport::StoreRow store;
    // Each stored row's record, on the interface thread, as the import goes.
    std::function<void(const QVariant& record)> stored;
};

// Empty when cancelled, refused or the file could not be read (said).
std::optional<SpreadsheetImport::Summary> RunSpreadsheetImport(QWidget* parent, const ImportSetup& setup);
