#pragma once
#include <QString>

// Python scripts run by tst_xls with Debian's xlrd and xlwt (kept out of
// the test file: moc does not read raw string literals).
namespace XlsScripts {
QString ManyStrings();
QString StyledValues();
QString XlwtBooks();
QString XlwtMembers();
QString MarkFont();
QString LongTexts();
} // namespace XlsScripts
