#pragma once
// What every workbook reader promises about what it returns, checked after
// each fuzz input: a refused file leaves no sheets and says why; a read one
// keeps within the sizes it reports.
#include "platform/Workbook.h"

#include <cstdlib>

inline void CheckRead(bool ok, const QList<Workbook::Sheet>& sheets, const QString& error)
{
    if (!ok) {
        if (!sheets.isEmpty() || error.isEmpty())
            abort();
        return;
    }
    if (sheets.isEmpty())
        abort();
    for (const Workbook::Sheet& sheet : sheets) {
        if (sheet.rowCount < 0 || sheet.columnCount < 0 || sheet.rows.size() > sheet.rowCount)
            abort();
        for (const auto& line : sheet.rows)
            if (line.size() > sheet.columnCount)
                abort();
    }
}
