#pragma once
#include "Workbook.h"

namespace Workbook {

// ReadXls without the child process: FreeXL and the sheets' passage through
// the child's reply, in this process. For fuzzing, where a fork per input
// would hide what goes wrong; the program itself reads through ReadXls.
bool ReadXlsInProcess(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets = false);

} // namespace Workbook
