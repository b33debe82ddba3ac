// The list grids' filter rules: a filter text against a cell text, and the
// eight-at-a-time search checked against the plain scan it stands in for.
#include "common/GridFilter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <memory>

namespace {

// Finder over a copy of the cell whose buffer ends exactly where the caller
// says reading may end, so a read past it is a sanitizer finding. `tail` is
// what lies in the buffer after the cell.
bool FinderIn(QStringView needle, QStringView cell, QStringView tail)
{
    const qsizetype total = cell.size() + tail.size();
    std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(total) + 1]);
    std::copy(cell.utf16(), cell.utf16() + cell.size(), buffer.get());
    std::copy(tail.utf16(), tail.utf16() + tail.size(), buffer.get() + cell.size());
    const GridFilter::Finder finder(needle);
    return finder.In(QStringView(buffer.get(), cell.size()), buffer.get() + total);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int column = in.ConsumeIntegralInRange(0, 4);
    const QString filter = QString::fromStdString(in.ConsumeRandomLengthString(64));
    const QString cell = QString::fromStdString(in.ConsumeRemainingBytesAsString());

    const GridFilter::Term term = GridFilter::Parse(column, filter);
    const QString lower = cell.toLower();
    const bool passes = GridFilter::Passes(term, lower, GridFilter::CellNumber(cell));
    if (term.kind == GridFilter::Term::Kind::Substring && passes != lower.contains(term.needle))
        abort();

    // the scans agree with each other and with Qt's search, with nothing
    // readable past the cell, with eight spare characters, and with spare
    // characters that repeat the needle (a place past the cell must not match)
    const QString& needle = term.kind == GridFilter::Term::Kind::Keywords ? term.last : term.needle;
    const bool expected = lower.contains(needle);
    if (GridFilter::Contains(lower, needle) != expected)
        abort();
    const QString spare = QString(8, u'\0');
    const QString echo = (needle + needle + needle + needle + needle + needle + needle + needle).left(8 + needle.size());
    if (FinderIn(needle, lower, QString()) != expected || FinderIn(needle, lower, spare) != expected
        || FinderIn(needle, lower, echo) != expected)
        abort();
    return 0;
}
