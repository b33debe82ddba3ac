// .xlsx packages built from the input's parts, stored without compression:
// the mutations reach the XML itself (what a deflated file hides from the
// fuzzer) and so our reading of workbook, relations, styles, shared texts
// and sheets. The input is "@@name\n" lines, each followed by its part.
#include "SheetChecks.h"

#include <zlib.h>

namespace {

struct Part {
    QByteArray name;
    QByteArray bytes;
};

QList<Part> Parts(const QByteArray& input)
{
    QList<Part> parts;
    qsizetype at = input.startsWith("@@") ? 0 : input.indexOf("\n@@");
    while (at >= 0) {
        if (input.at(at) == '\n')
            ++at;
        const qsizetype nameEnd = input.indexOf('\n', at);
        if (nameEnd < 0)
            break;
        const qsizetype next = input.indexOf("\n@@", nameEnd);
        const qsizetype end = next < 0 ? input.size() : next;
        parts.append({input.mid(at + 2, nameEnd - at - 2), input.mid(nameEnd + 1, end - nameEnd - 1)});
        at = next;
    }
    return parts;
}

void Put16(QByteArray& out, unsigned v)
{
    out.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A zip archive with every part stored as it is.
QByteArray Zip(const QList<Part>& parts)
{
    QByteArray out;
    QByteArray directory;
    for (const Part& p : parts) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(p.bytes.constData()), uInt(p.bytes.size())));
        const quint32 offset = quint32(out.size());
        auto common = [&](QByteArray& to) {
            Put16(to, 20);  // version needed
            Put16(to, 0x0800);  // names in UTF-8
            Put16(to, 0);  // stored
            Put32(to, 0);  // time and date
            Put32(to, crc);
            Put32(to, quint32(p.bytes.size()));
            Put32(to, quint32(p.bytes.size()));
            Put16(to, unsigned(p.name.size()));
            Put16(to, 0);  // extra
        };
        Put32(out, 0x04034b50);
        common(out);
        out += p.name;
        out += p.bytes;

        Put32(directory, 0x02014b50);
        Put16(directory, 20);  // made by
        common(directory);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, offset);
        directory += p.name;
    }
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, unsigned(parts.size()));
    Put16(out, unsigned(parts.size()));
    Put32(out, quint32(directory.size()));
    Put32(out, directoryAt);
    Put16(out, 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<Part> parts = Parts(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (parts.isEmpty() || parts.size() > 64)
        return -1;  // not worth keeping in the corpus
    QList<Workbook::Sheet> sheets;
    QString error;
    const bool ok = Workbook::ReadXlsxBytes(Zip(parts), sheets, error, true);
    CheckRead(ok, sheets, error);
    return 0;
}
