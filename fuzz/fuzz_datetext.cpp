// The date texts typed into search boxes and read from old data.
#include "common/TextRules.h"

#include <QDateTime>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime at = ParseDateText(text);
    // whatever was typed, a usable moment within the range the program keeps
    if (!at.isValid() || at.date().year() < 1970 || at.date().year() > 2038)
        abort();
    // its own full form reads back as itself
    const QDateTime again = ParseDateText(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (again != at)
        abort();
    return 0;
}
