// .xls files: FreeXL and our assembly of its cells into sheets, read in this
// process (the program reads in a child process, which would hide a crash
// from the fuzzer). FreeXL reads only from a path, so each input goes
// through one file.
#include "SheetChecks.h"
#include "ScratchFile.h"
#include "platform/WorkbookXlsInProcess.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = ScratchFile(QStringLiteral("input.xls"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QList<Workbook::Sheet> sheets;
    QString error;
    const bool ok = Workbook::ReadXlsInProcess(path, sheets, error, true);
    CheckRead(ok, sheets, error);
    return 0;
}
