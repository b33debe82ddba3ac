// .xlsx files as they come: libzip, expat and our reading of the parts.
#include "SheetChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<Workbook::Sheet> sheets;
    QString error;
    const bool ok = Workbook::ReadXlsxBytes(bytes, sheets, error, true);
    CheckRead(ok, sheets, error);
    return 0;
}
