// .xlsx reading (libzip + expat) and the import's result column written back
// into the package, touching only the first sheet's part and styles.xml.
#include "Workbook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using Workbook::Cell;
using Workbook::Sheet;

// Limits against hostile or broken files: a part is never read past
// kMaxPartBytes whatever its header claims, one read never inflates more
// than kMaxTotalBytes, and the cells kept stay within a memory budget.
constexpr qint64 kMaxPartBytes = 256LL << 20;
constexpr qint64 kMaxTotalBytes = 1LL << 30;
// Counts stored slots including empty padding, not only filled cells. A lone cell in the last row
// and column costs 1048576 row slots and 16384 cell slots, well inside the limit.
constexpr qint64 kMaxCellSlots = 10'000'000;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxDepth = 256;
constexpr int kMaxSheets = 10000;

// ReadXlsxBytes has no file name to show and passes an empty one, which selects the wording
// without it.
QString Invalid(const QString& name, const QString& reason)
{
    if (name.isEmpty())
        return QStringLiteral("数据不是有效的Excel文件：%1").arg(reason);
    return QStringLiteral("文件[%1]不是有效的Excel文件：%2").arg(name, reason);
}

QString ZipReason(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP: return QStringLiteral("不是xlsx格式（不是zip压缩包）");
    case ZIP_ER_INCONS: return QStringLiteral("压缩包已损坏或不完整");
    case ZIP_ER_EOF: return QStringLiteral("文件不完整");
    case ZIP_ER_CRC: return QStringLiteral("压缩包内容校验失败，文件已损坏");
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_ZLIB: return QStringLiteral("压缩数据已损坏");
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("文件已加密");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("不支持的压缩方式");
    case ZIP_ER_MULTIDISK: return QStringLiteral("不支持分卷压缩包");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ: return QStringLiteral("无法读取文件");
    case ZIP_ER_NOENT: return QStringLiteral("文件不存在");
    default: break;
    }
    // Codes without a text above fall back to libzip's own. The string belongs to the error
    // object, so it is copied into `text` before zip_error_fini releases it.
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString ZipReason(zip_error_t* e)
{
    return ZipReason(zip_error_code_zip(e));
}

// --- the package ---------------------------------------------------------

class Package {
public:
    // zip_discard closes the archive without writing. Leaving early from a failed edit therefore
    // drops the pending changes, and the file on disk stays as it was.
    ~Package()
    {
        if (m_zip)
            zip_discard(m_zip);
    }

    // writable: opened so that parts can be replaced and the file rewritten.
    bool OpenFile(const QString& path, bool writable, QString& reason)
    {
        int code = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), writable ? 0 : ZIP_RDONLY, &code);
        if (!m_zip)
            reason = ZipReason(code);
        return m_zip != nullptr;
    }

    // The bytes must outlive the package.
    bool OpenBytes(const QByteArray& bytes, QString& reason)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            // zip_open_from_source takes the source over only when it succeeds; after a failure it
            // is still ours to free.
            if (!m_zip)
                zip_source_free(source);
        }
        if (!m_zip)
            reason = ZipReason(&error);
        zip_error_fini(&error);
        return m_zip != nullptr;
    }

    zip_t* Zip() const { return m_zip; }
    // zip_close succeeded and freed the archive.
    void Closed() { m_zip = nullptr; }

    // -1 when the package has no such part. Part names are compared without
    // case as the packaging rules say.
    zip_int64_t Find(const QString& name) const
    {
        if (name.isEmpty())
            return -1;
        const QByteArray raw = name.toUtf8();
        // The exact spelling is tried first, so it wins if the package holds two names that differ
        // only in case.
        zip_int64_t index = zip_name_locate(m_zip, raw.constData(), 0);
        if (index < 0)
            index = zip_name_locate(m_zip, raw.constData(), ZIP_FL_NOCASE);
        return index;
    }

    // Inflates one part into `out`, replacing what was there. A size announced above the limit is
    // refused before anything is inflated; after that the bytes really produced are counted, per
    // part and, through m_total, over the parts read from this package.
    bool Read(zip_int64_t index, QByteArray& out, QString& reason)
    {
        out.clear();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0) {
            reason = ZipReason(zip_get_error(m_zip));
            return false;
        }
        const QString name = QString::fromUtf8(st.name ? st.name : "");
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(kMaxPartBytes)) {
            reason = QStringLiteral("%1太大").arg(name);
            return false;
        }
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(m_zip, zip_uint64_t(index), 0), zip_fclose);
        if (!file) {
            reason = QStringLiteral("无法读取%1：%2").arg(name, ZipReason(zip_get_error(m_zip)));
            return false;
        }
        // The size in the header is only a hint: the bytes actually inflated count.
        if (st.valid & ZIP_STAT_SIZE)
            out.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 64u << 20)));
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0) {
                reason = QStringLiteral("无法读取%1：%2").arg(name, ZipReason(zip_file_get_error(file.get())));
                return false;
            }
            if (n == 0)
                break;
            m_total += n;
            // Checked before the block is appended, so `out` does not grow past the limit; what
            // was gathered is dropped on refusal.
            if (out.size() + n > kMaxPartBytes || m_total > kMaxTotalBytes) {
                reason = QStringLiteral("%1太大").arg(name);
                out.clear();
                return false;
            }
            out.append(buffer, qsizetype(n));
        }
        return true;
    }

    bool Read(const QString& name, QByteArray& out, QString& reason)
    {
        const zip_int64_t index = Find(name);
        if (index < 0) {
            reason = QStringLiteral("缺少%1").arg(name);
            return false;
        }
        return Read(index, out, reason);
    }

private:
    zip_t* m_zip = nullptr;
    qint64 m_total = 0;
};

// --- XML -----------------------------------------------------------------

// Names arrive as "uri\1local\1prefix" (prefix and uri only when present).
struct QName {
    // Both views point into the name string expat passes to the handler. They hold only during
    // that callback, so code that needs them later has to copy them.
    std::string_view local;
    std::string_view prefix;
};

// A name without a separator is all local name. One separator gives uri and local, as under a
// default namespace; two give uri, local and prefix. The uri is dropped, so elements are matched
// by local name whatever namespace or prefix the file uses.
QName Split(const char* name)
{
    std::string_view s(name);
    QName q;
    const size_t a = s.find('\1');
    if (a == std::string_view::npos) {
        q.local = s;
        return q;
    }
    std::string_view rest = s.substr(a + 1);
    const size_t b = rest.find('\1');
    if (b == std::string_view::npos) {
        q.local = rest;
    } else {
        q.local = rest.substr(0, b);
        q.prefix = rest.substr(b + 1);
    }
    return q;
}

// An attribute by its local name; null when absent.
const char* Attr(const XML_Char** atts, std::string_view local)
{
    // Names and values alternate and a null ends the list, hence the step of two. The first match
    // by local name is returned, so "r:id" is found as "id" while "sheetId" is not.
    for (int i = 0; atts[i]; i += 2) {
        if (Split(atts[i]).local == local)
            return atts[i + 1];
    }
    return nullptr;
}

// A SAX pass over one part. Documents with a DTD are refused (no part of
// a package has one; it is how entity bombs come in), so is deep nesting.
class XmlPass {
public:
    virtual ~XmlPass() = default;

    // Runs expat once over the whole part and passes its events to Start, End and Text of the
    // derived class. On failure `reason` names the part, the line and the cause. The part must be
    // complete in `data`, as it is given to the parser as the final piece.
    bool Parse(const QByteArray& data, const QString& partName, QString& reason)
    {
        std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(
            XML_ParserCreateNS(nullptr, '\1'), XML_ParserFree);
        if (!parser) {
            reason = QStringLiteral("内存不足");
            return false;
        }
        // Kept in the member only while parsing, for Fail, TagStart and TagLength. It is set back
        // to null on both ways out, because the local owner frees the parser on return.
        m_parser = parser.get();
        XML_SetReturnNSTriplet(m_parser, 1);
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(
            m_parser,
            [](void* self, const XML_Char* name, const XML_Char** atts) {
                auto* pass = static_cast<XmlPass*>(self);
                // Raised before Start and lowered after End, so Depth() gives the same value in
                // both handlers of one element. The edit passes rely on this to match an end tag
                // with its start.
                if (++pass->m_depth > kMaxDepth)
                    return pass->Fail(QStringLiteral("层次太深"));
                pass->Start(Split(name), atts);
            },
            [](void* self, const XML_Char* name) {
                auto* pass = static_cast<XmlPass*>(self);
                pass->End(Split(name));
                --pass->m_depth;
            });
        XML_SetCharacterDataHandler(m_parser, [](void* self, const XML_Char* s, int len) {
            static_cast<XmlPass*>(self)->Text(s, len);
        });
        XML_SetStartDoctypeDeclHandler(
            m_parser, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
                static_cast<XmlPass*>(self)->Fail(QStringLiteral("含有不允许的DTD"));
            });
        XML_SetXmlDeclHandler(m_parser, [](void* self, const XML_Char*, const XML_Char* encoding, int) {
            if (encoding)
                static_cast<XmlPass*>(self)->m_encoding = QByteArray(encoding).toLower();
        });
        const XML_Status status = XML_Parse(m_parser, data.constData(), int(data.size()), XML_TRUE);
        // Stopping the parser makes XML_Parse report an error as well, so the pass's own message
        // is preferred over expat's general one.
        if (!m_failure.isEmpty() || status != XML_STATUS_OK) {
            const QString what = m_failure.isEmpty()
                ? QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)))
                : m_failure;
            reason = QStringLiteral("%1第%2行有错误（%3）")
                         .arg(partName)
                         .arg(qulonglong(XML_GetCurrentLineNumber(m_parser)))
                         .arg(what);
            m_parser = nullptr;
            return false;
        }
        m_parser = nullptr;
        return true;
    }

    // Declared in another encoding than UTF-8: byte edits would mix encodings.
    bool ForeignEncoding() const { return !m_encoding.isEmpty() && m_encoding != "utf-8" && m_encoding != "utf8"; }

protected:
    virtual void Start(const QName& name, const XML_Char** atts) = 0;
    virtual void End(const QName&) {}
    virtual void Text(const char*, int) {}

    void Fail(const QString& why)
    {
        // The first reason is kept, since expat can still deliver a callback after being told to
        // stop. Fail does not leave the handler, which is why callers return right after it.
        if (m_failure.isEmpty())
            m_failure = why;
        XML_StopParser(m_parser, XML_FALSE);
    }
    bool Failed() const { return !m_failure.isEmpty(); }
    int Depth() const { return m_depth; }
    // Where the current start or end tag lies in the part's bytes.
    qint64 TagStart() const { return qint64(XML_GetCurrentByteIndex(m_parser)); }
    qint64 TagLength() const { return qint64(XML_GetCurrentByteCount(m_parser)); }

private:
    XML_Parser m_parser = nullptr;
    int m_depth = 0;
    QString m_failure;
    QByteArray m_encoding;
};

// Excel writes characters XML cannot carry as _xHHHH_ ("_x005F_" is a
// literal underscore before such a pattern).
QString DecodeEscapes(const std::string& utf8)
{
    QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (!s.contains(u"_x"))
        return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Needs seven characters, "_x", four hex digits and "_": "_x000D_" becomes a carriage
        // return. "_x005F_x000D_" yields a plain underscore, then reading resumes after the
        // pattern at "x000D_", so the text comes out as "_x000D_". A pattern that is not
        // hexadecimal stays as it is.
        if (s.at(i) == u'_' && i + 6 < s.size() && s.at(i + 1) == u'x' && s.at(i + 6) == u'_') {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                i += 6;
                continue;
            }
        }
        out.append(s.at(i));
    }
    return out;
}

// --- cell references -----------------------------------------------------

// "B12" → row 11, column 1. False for anything outside Excel's grid.
bool ParseRef(std::string_view ref, int& row, int& column)
{
    size_t i = 0;
    int col = 0;
    while (i < ref.size() && i < 4 && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        // Letters count in base 26 with A as 1, and OR 0x20 lowers the case: "AB" is 1*26+2 = 28,
        // stored as column 27. "XFD" gives 16384, the last one allowed. Four letters at most are
        // read, so the sum cannot overflow.
        col = col * 26 + ((ref[i] | 0x20) - 'a' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxColumns)
        return false;
    if (i < ref.size() && ref[i] == '$')
        ++i;
    const size_t digits = i;
    long long r = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && i - digits < 8) {
        r = r * 10 + (ref[i] - '0');
        ++i;
    }
    // At least one digit must follow the letters and nothing may follow the digits, so "B", "B0"
    // and "B12x" are refused. Eight digits at most are read, enough to go past kMaxRows and be
    // rejected.
    if (i == digits || i != ref.size() || r < 1 || r > kMaxRows)
        return false;
    row = int(r - 1);
    column = col - 1;
    return true;
}

// The reverse of the letter count in ParseRef, taking a 0-based column. There is no zero digit,
// hence the c - 1 in both places: column 27 starts as 28, gives 27 % 26 = "B", then goes on with 1
// and gives "A", so "AB".
QByteArray ColumnName(int column)
{
    QByteArray name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(char('A' + (c - 1) % 26));
    return name;
}

QByteArray CellName(int row, int column)
{
    return ColumnName(column) + QByteArray::number(row + 1);
}

// False for null, for text that is not a whole number and for a number outside lo to hi. `value`
// is overwritten even when the range test fails, so use it only after true.
bool ParseInt(const char* text, long long lo, long long hi, long long& value)
{
    if (!text)
        return false;
    bool ok = false;
    value = QByteArray::fromRawData(text, qsizetype(qstrlen(text))).trimmed().toLongLong(&ok);
    return ok && value >= lo && value <= hi;
}

// --- the workbook part and its relations ---------------------------------

// A target relative to the folder of the part that names it, or absolute
// from the package root; ".." resolved. Empty when it leaves the package.
QString ResolveTarget(const QString& baseFolder, const QString& target)
{
    // With the base "xl/", "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml",
    // "/xl/styles.xml" becomes "xl/styles.xml" and "../../a.xml" becomes empty. Package::Find
    // answers an empty name with -1, so such a target counts as a missing part.
    const QString joined = target.startsWith(u'/') ? target.mid(1) : baseFolder + target;
    QStringList parts;
    for (const QString& p : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (p == u".")
            continue;
        if (p == u"..") {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        parts.append(p);
    }
    return parts.join(u'/');
}

// Keeps the trailing slash so that a target can be appended directly: "xl/workbook.xml" gives
// "xl/", and a part in the root gives an empty string.
QString FolderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Relations sit in a "_rels" folder beside their part: "xl/workbook.xml" has them in
// "xl/_rels/workbook.xml.rels".
QString RelsOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return FolderOf(part) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

struct Relation {
    QString type;    // the last segment of the relationship type: "worksheet", "styles", …
    QString target;  // the part's name in the package
};

class RelsPass : public XmlPass {
public:
    explicit RelsPass(const QString& folder) : m_folder(folder) {}
    QHash<QString, Relation> byId;

protected:
    void Start(const QName& name, const XML_Char** atts) override
    {
        if (name.local != "Relationship")
            return;
        const char* id = Attr(atts, "Id");
        const char* type = Attr(atts, "Type");
        const char* target = Attr(atts, "Target");
        const char* mode = Attr(atts, "TargetMode");
        // Incomplete entries and external targets are skipped. An external target is no part of
        // the package, and resolving it like a path would give a misleading name.
        if (!id || !type || !target || (mode && std::string_view(mode) == "External"))
            return;
        const QString t = QString::fromUtf8(type);
        // Keeping just the last segment of the type lets the callers compare short words such as
        // "styles", whatever stands before it.
        byId.insert(QString::fromUtf8(id),
                    {t.mid(t.lastIndexOf(u'/') + 1), ResolveTarget(m_folder, QString::fromUtf8(target))});
    }

private:
    QString m_folder;
};

struct SheetEntry {
    QString name;
    QString part;
    QString type;
};

class WorkbookPass : public XmlPass {
public:
    bool date1904 = false;
    QList<SheetEntry> sheets;  // part holds the r:id until resolved

protected:
    void Start(const QName& name, const XML_Char** atts) override
    {
        if (name.local == "workbookPr") {
            // Start runs for each element, and the date system is decided here for the whole
            // workbook: a missing attribute means the 1900 system.
            const char* v = Attr(atts, "date1904");
            date1904 = v && (std::string_view(v) == "1" || std::string_view(v) == "true");
        } else if (name.local == "sheet") {
            if (sheets.size() >= kMaxSheets)
                return Fail(QStringLiteral("工作表太多"));
            const char* n = Attr(atts, "name");
            const char* id = Attr(atts, "id");
            // The relation id is parked in `part` until ReadWorkbookInfo replaces it with the real
            // part name. Missing attributes become empty strings, and an empty id then fails that
            // lookup.
            sheets.append({QString::fromUtf8(n ? n : ""), QString::fromUtf8(id ? id : ""), {}});
        }
    }
};

struct WorkbookInfo {
    bool date1904 = false;
    QList<SheetEntry> sheets;
    QString styles;
    QString sharedStrings;
};

// Follows the package from its root relations to the workbook part, then through that part's
// relations to the sheets, styles and shared strings. A missing sheet part is an error even if the
// caller wants only the first sheet. Missing styles or shared strings merely leave their names
// empty, and each caller decides what that means.
bool ReadWorkbookInfo(Package& package, WorkbookInfo& info, QString& reason)
{
    QByteArray data;
    // The usual place, used when the root relations are absent or point to no existing part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    const zip_int64_t rootRels = package.Find(QStringLiteral("_rels/.rels"));
    if (rootRels >= 0) {
        RelsPass rels{QString()};
        if (!package.Read(rootRels, data, reason) || !rels.Parse(data, QStringLiteral("_rels/.rels"), reason))
            return false;
        for (const Relation& r : std::as_const(rels.byId)) {
            if (r.type == u"officeDocument" && package.Find(r.target) >= 0)
                workbookPart = r.target;
        }
    }
    const zip_int64_t index = package.Find(workbookPart);
    if (index < 0) {
        reason = QStringLiteral("缺少工作簿（%1）").arg(workbookPart);
        return false;
    }
    WorkbookPass workbook;
    if (!package.Read(index, data, reason) || !workbook.Parse(data, workbookPart, reason))
        return false;
    if (workbook.sheets.isEmpty()) {
        reason = QStringLiteral("工作簿中没有工作表");
        return false;
    }
    const QString relsPart = RelsOf(workbookPart);
    RelsPass rels(FolderOf(workbookPart));
    if (!package.Read(relsPart, data, reason) || !rels.Parse(data, relsPart, reason))
        return false;
    // Turns each relation id into a part name and type. The list keeps the workbook's own order,
    // so first() is the sheet listed first, whatever its part is called.
    for (SheetEntry& sheet : workbook.sheets) {
        const auto found = rels.byId.constFind(sheet.part);
        if (found == rels.byId.constEnd() || package.Find(found->target) < 0) {
            reason = QStringLiteral("找不到工作表[%1]的内容").arg(sheet.name);
            return false;
        }
        sheet.part = found->target;
        sheet.type = found->type;
    }
    for (const Relation& r : std::as_const(rels.byId)) {
        if (r.type == u"styles")
            info.styles = r.target;
        else if (r.type == u"sharedStrings")
            info.sharedStrings = r.target;
    }
    info.date1904 = workbook.date1904;
    info.sheets = workbook.sheets;
    return true;
}

// --- shared strings and styles -------------------------------------------

class SharedStringsPass : public XmlPass {
public:
    // Cells refer to these by position, so one string is added per item, empty ones included;
    // leaving one out would shift the texts of the cells that follow.
    QStringList strings;

protected:
    void Start(const QName& name, const XML_Char**) override
    {
        if (name.local == "si") {
            m_inItem = true;
            m_text.clear();
        } else if (name.local == "rPh") {
            // Text inside a reading guide is ignored while this is above zero. Outside it the text
            // runs of an item are joined: "ab" and "cd" in two formatted runs give "abcd".
            ++m_phonetic;  // the reading guide is not part of the text
        } else if (name.local == "t" && m_inItem && m_phonetic == 0) {
            m_inText = true;
        }
    }
    void End(const QName& name) override
    {
        if (name.local == "si") {
            strings.append(DecodeEscapes(m_text));
            m_inItem = false;
        } else if (name.local == "rPh") {
            --m_phonetic;
        } else if (name.local == "t") {
            m_inText = false;
        }
    }
    void Text(const char* s, int len) override
    {
        // expat may deliver one text in several pieces, so they are appended and decoded together
        // at the end of the item. Decoding by piece could cut an escape in two.
        if (m_inText)
            m_text.append(s, size_t(len));
    }

private:
    bool m_inItem = false;
    bool m_inText = false;
    int m_phonetic = 0;
    std::string m_text;
};

// Built-in formats that show a date or time: the common ones and those the
// Chinese, Japanese and Korean editions number 27–36 and 50–58.
bool IsBuiltinDate(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// A custom format is a date when a date or time letter appears outside
// quoted text, [colour/locale] brackets and escaped characters.
bool IsDateCode(const QString& code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                return false;
            i = end;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                return false;
            // [h], [mm], [ss]: elapsed time
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            // Elapsed time is one letter repeated: in "hh" the first letter occurs twice and the
            // length is 2, a match. "red" has one "r" among three letters and is passed over as a
            // colour.
            if (!inside.isEmpty() && inside.count(inside.at(0)) == inside.size()
                && (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's'))
                return true;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // the next character is literal or padding
        } else {
            switch (c.toLower().unicode()) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's': return true;
            default: break;
            }
        }
    }
    return false;
}

// Works out, for each cell format, whether it shows a date. SheetPass looks a cell's style number
// up in dateXf by position.
class StylesPass : public XmlPass {
public:
    std::vector<bool> dateXf;

protected:
    void Start(const QName& name, const XML_Char** atts) override
    {
        if (name.local == "numFmt") {
            long long id = 0;
            const char* code = Attr(atts, "formatCode");
            if (ParseInt(Attr(atts, "numFmtId"), 0, 1 << 30, id) && code)
                m_codes.insert(int(id), QString::fromUtf8(code));
        } else if (name.local == "cellXfs") {
            // Entries named "xf" also occur in the list of named styles. Counting those would
            // shift the positions that the cells refer to, so only the ones inside cellXfs are
            // taken.
            m_inCellXfs = true;
        } else if (name.local == "xf" && m_inCellXfs) {
            long long id = 0;
            // An entry without a usable format number still takes its place, as format 0, to keep
            // the positions right.
            m_xfFormats.push_back(ParseInt(Attr(atts, "numFmtId"), 0, 1 << 30, id) ? int(id) : 0);
        }
    }
    void End(const QName& name) override
    {
        if (name.local == "cellXfs") {
            m_inCellXfs = false;
        } else if (name.local == "styleSheet") {
            // Decided at the end of the sheet of styles, when the custom codes are known, so their
            // place in the part does not matter. A custom code under an id goes before the
            // built-in meaning of that id.
            dateXf.reserve(m_xfFormats.size());
            for (int id : m_xfFormats) {
                const auto code = m_codes.constFind(id);
                dateXf.push_back(code != m_codes.constEnd() ? IsDateCode(*code) : IsBuiltinDate(id));
            }
        }
    }

private:
    bool m_inCellXfs = false;
    QHash<int, QString> m_codes;
    std::vector<int> m_xfFormats;
};

// --- dates ---------------------------------------------------------------

// A serial day number as the workbook's date system reads it; false when
// it lies outside the years 1900 (1904) … 9999, kept then as a number.
bool SerialToText(double serial, bool date1904, QString& text)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(serial >= 0) || serial >= 2958466)
        return false;
    // Rounded to whole seconds before the day is split off, so a carry reaches the date: 45356.5
    // is 2024-03-05 12:00:00, while 45356.999999 rounds up to a full day and becomes 2024-03-06,
    // not a time of 24:00:00.
    const long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    const int ofDay = int(seconds % 86400);
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days).toString(u"yyyy-MM-dd");
    } else if (days == 60) {
        date = QStringLiteral("1900-02-29");  // the day the 1900 system counts but never was
    } else {
        // serial 1 is 1900-01-01; from 61 on every serial is one day too high
        date = QDate(1899, 12, days < 60 && days > 0 ? 31 : 30).addDays(days).toString(u"yyyy-MM-dd");
    }
    if (ofDay == 0) {
        text = date;
    } else {
        text = date + u' ' + QTime(0, 0).addSecs(ofDay).toString(u"HH:mm:ss");
    }
    return true;
}

// "2024-03-05", "2024-03-05T10:20:30" (t="d" cells).
bool IsoToText(const QString& iso, QString& text)
{
    // Nineteen characters hold the date and the time to the second; fractions and a time zone
    // after them are cut off and not converted. "2024-03-05T10:20:30.5Z" reads as 2024-03-05
    // 10:20:30.
    const QString head = iso.left(19);
    const QDateTime dt = QDateTime::fromString(head, Qt::ISODate);
    if (dt.isValid() && head.size() > 10) {
        // Midnight is shown as a bare date, as SerialToText does for a serial without a fraction.
        text = dt.time() == QTime(0, 0) ? dt.date().toString(u"yyyy-MM-dd") : dt.toString(u"yyyy-MM-dd HH:mm:ss");
        return true;
    }
    // Reached for a bare date and also when the time cannot be read; the first ten characters then
    // decide. A time without a date fails here.
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    if (d.isValid()) {
        text = d.toString(u"yyyy-MM-dd");
        return true;
    }
    return false;
}

// --- a worksheet ---------------------------------------------------------

class SheetPass : public XmlPass {
public:
    // The sheet, strings, date flags and slot counter are held by reference and must outlive the
    // pass. The counter is shared by the sheets of one read, so the limit covers them together.
    SheetPass(Sheet& sheet, const QStringList& strings, const std::vector<bool>& dateXf, bool date1904,
              qint64& cellSlots)
        : m_sheet(sheet), m_strings(strings), m_dateXf(dateXf), m_date1904(date1904), m_cellSlots(cellSlots)
    {
    }

protected:
    void Start(const QName& name, const XML_Char** atts) override
    {
        const std::string_view n = name.local;
        if (n == "row") {
            long long r = 0;
            const char* ref = Attr(atts, "r");
            if (ref) {
                if (!ParseInt(ref, 1, kMaxRows, r))
                    return Fail(QStringLiteral("行号%1无效").arg(QString::fromUtf8(ref)));
                // A row number in the file is 1-based. A row without one follows the row before,
                // and m_row starts at -1 so that the first such row becomes 0.
                m_row = int(r - 1);
            } else {
                ++m_row;
            }
            if (m_row >= kMaxRows)
                return Fail(QStringLiteral("行数超过Excel的上限"));
            m_column = -1;
        } else if (n == "c") {
            const char* ref = Attr(atts, "r");
            if (ref) {
                if (!ParseRef(ref, m_cellRow, m_cellColumn))
                    return Fail(QStringLiteral("单元格位置%1无效").arg(QString::fromUtf8(ref)));
            } else {
                // A cell without a reference goes one column to the right of the cell before it:
                // after C3 comes D3. Before any row has been seen it falls into row 0.
                m_cellRow = std::max(m_row, 0);
                m_cellColumn = m_column + 1;
                if (m_cellColumn >= kMaxColumns)
                    return Fail(QStringLiteral("列数超过Excel的上限"));
            }
            // A cell's own reference wins over its row's number, and the cells and rows after it
            // count on from there.
            m_row = m_cellRow;
            m_column = m_cellColumn;
            const char* t = Attr(atts, "t");
            m_type = t ? t : "n";
            long long s = 0;
            m_style = ParseInt(Attr(atts, "s"), 0, 1 << 30, s) ? int(s) : 0;
            m_inCell = true;
            // Reset for each cell. A cell that carries just a style never sets it and is not
            // stored, so formatted but empty areas use no slots.
            m_hasValue = false;
            m_value.clear();
        } else if (m_inCell && n == "v") {
            // Character data is collected only inside a value or an inline text, so a formula's
            // own text is ignored and its cached result is taken.
            m_collect = true;
            m_hasValue = true;
        } else if (m_inCell && n == "is") {
            m_inInline = true;
            m_hasValue = true;
        } else if (m_inInline && n == "rPh") {
            ++m_phonetic;
        } else if (m_inInline && n == "t" && m_phonetic == 0) {
            m_collect = true;
        }
    }

    void End(const QName& name) override
    {
        const std::string_view n = name.local;
        if (n == "v" || n == "t") {
            m_collect = false;
        } else if (n == "rPh" && m_inInline) {
            --m_phonetic;
        } else if (n == "is") {
            m_inInline = false;
        } else if (n == "c" && m_inCell) {
            m_inCell = false;
            // Stored at the end tag, when the value is complete however many pieces it came in.
            if (m_hasValue)
                StoreCell();
        }
    }

    void Text(const char* s, int len) override
    {
        if (m_collect)
            m_value.append(s, size_t(len));
    }

private:
    // Turns the collected text into a Cell by the type read in Start. A value that contradicts its
    // type fails the whole read and names the cell, instead of leaving a silent gap; an empty
    // number or date is skipped.
    void StoreCell()
    {
        Cell cell;
        const QString where = QString::fromLatin1(CellName(m_cellRow, m_cellColumn));
        if (m_type == "s") {
            long long index = 0;
            // Without shared strings the upper bound is -1, so no index passes and the missing
            // table is reported at the first cell that needs it.
            if (!ParseInt(m_value.c_str(), 0, m_strings.size() - 1, index))
                return Fail(QStringLiteral("单元格%1引用的共享文本不存在").arg(where));
            cell.type = Cell::Type::Text;
            cell.text = m_strings.at(qsizetype(index));
        } else if (m_type == "inlineStr" || m_type == "str") {
            cell.type = Cell::Type::Text;
            cell.text = DecodeEscapes(m_value);
        } else if (m_type == "b") {
            cell.type = Cell::Type::Boolean;
            const std::string_view v(m_value);
            cell.number = (v == "1" || v == "true") ? 1 : 0;
        } else if (m_type == "e") {
            cell.type = Cell::Type::Error;
            cell.text = QString::fromUtf8(m_value.data(), qsizetype(m_value.size()));
        } else if (m_type == "d") {
            const QString iso = QString::fromUtf8(m_value.data(), qsizetype(m_value.size())).trimmed();
            if (iso.isEmpty())
                return;
            if (!IsoToText(iso, cell.text))
                return Fail(QStringLiteral("单元格%1的日期无效").arg(where));
            cell.type = Cell::Type::Text;
        } else {
            const QByteArray v = QByteArray::fromRawData(m_value.data(), qsizetype(m_value.size())).trimmed();
            if (v.isEmpty())
                return;  // a formula without a cached result
            bool ok = false;
            cell.number = v.toDouble(&ok);
            if (!ok || !std::isfinite(cell.number))
                return Fail(QStringLiteral("单元格%1的数值无效").arg(where));
            cell.type = Cell::Type::Number;
            // The style number comes from the file and may lie beyond the table, which is empty
            // when there are no styles; the cell then stays a number. It also stays one when the
            // serial is out of range for a date.
            if (m_style < int(m_dateXf.size()) && m_dateXf[size_t(m_style)]
                && SerialToText(cell.number, m_date1904, cell.text)) {
                cell.type = Cell::Type::Text;
                cell.number = 0;
            }
        }
        Place(std::move(cell));
    }

    // Grows the grid just enough for this cell and charges the new slots to the shared budget
    // before the memory is taken. The first cell of a sheet at B12 costs 12 row slots and 2 cell
    // slots. A repeated position overwrites the earlier cell.
    void Place(Cell&& cell)
    {
        auto& rows = m_sheet.rows;
        if (m_cellRow >= rows.size()) {
            m_cellSlots += m_cellRow + 1 - rows.size();
            if (m_cellSlots > kMaxCellSlots)
                return Fail(QStringLiteral("表格太大"));
            rows.resize(m_cellRow + 1);
        }
        QList<Cell>& row = rows[m_cellRow];
        if (m_cellColumn >= row.size()) {
            m_cellSlots += m_cellColumn + 1 - row.size();
            if (m_cellSlots > kMaxCellSlots)
                return Fail(QStringLiteral("表格太大"));
            row.resize(m_cellColumn + 1);
        }
        row[m_cellColumn] = std::move(cell);
        m_sheet.rowCount = std::max(m_sheet.rowCount, m_cellRow + 1);
        m_sheet.columnCount = std::max(m_sheet.columnCount, m_cellColumn + 1);
    }

    Sheet& m_sheet;
    const QStringList& m_strings;
    const std::vector<bool>& m_dateXf;
    bool m_date1904;
    qint64& m_cellSlots;

    int m_row = -1;
    int m_column = -1;
    int m_cellRow = 0;
    int m_cellColumn = 0;
    std::string m_type;
    int m_style = 0;
    bool m_inCell = false;
    bool m_hasValue = false;
    bool m_inInline = false;
    bool m_collect = false;
    int m_phonetic = 0;
    std::string m_value;
};

// Shared strings and styles are read before the sheets because the cells refer to both by number.
// Either may be absent. Sheets are appended as they are finished, so after a failure the list can
// hold some of them and the callers clear it.
bool ReadPackage(Package& package, QList<Sheet>& sheets, bool allSheets, QString& reason)
{
    WorkbookInfo info;
    if (!ReadWorkbookInfo(package, info, reason))
        return false;
    QByteArray data;
    QStringList strings;
    if (!info.sharedStrings.isEmpty() && package.Find(info.sharedStrings) >= 0) {
        SharedStringsPass pass;
        if (!package.Read(info.sharedStrings, data, reason) || !pass.Parse(data, info.sharedStrings, reason))
            return false;
        strings = std::move(pass.strings);
    }
    std::vector<bool> dateXf;
    if (!info.styles.isEmpty() && package.Find(info.styles) >= 0) {
        StylesPass pass;
        if (!package.Read(info.styles, data, reason) || !pass.Parse(data, info.styles, reason))
            return false;
        dateXf = std::move(pass.dateXf);
    }
    qint64 cellSlots = 0;
    for (const SheetEntry& entry : std::as_const(info.sheets)) {
        Sheet sheet;
        sheet.name = entry.name;
        SheetPass pass(sheet, strings, dateXf, info.date1904, cellSlots);
        if (!package.Read(entry.part, data, reason) || !pass.Parse(data, entry.part, reason))
            return false;
        sheets.append(std::move(sheet));
        // The remaining sheets are not inflated at all, so damage inside them goes unnoticed when
        // only the first is wanted.
        if (!allSheets)
            break;
    }
    return true;
}

} // namespace

bool Workbook::ReadXlsx(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets)
{
    sheets.clear();
    error.clear();
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (!file.exists()) {
        error = QStringLiteral("文件[%1]不存在").arg(path);
        return false;
    }
    if (file.isDir()) {
        error = Invalid(name, QStringLiteral("这是一个文件夹"));
        return false;
    }
    QString reason;
    // The package lives for this one read, so its byte count starts from zero each time and the
    // archive is closed on each return.
    Package package;
    if (!package.OpenFile(path, false, reason) || !ReadPackage(package, sheets, allSheets, reason)) {
        sheets.clear();
        error = Invalid(name, reason);
        return false;
    }
    return true;
}

bool Workbook::ReadXlsxBytes(const QByteArray& bytes, QList<Sheet>& sheets, QString& error, bool allSheets)
{
    sheets.clear();
    error.clear();
    QString reason;
    Package package;
    if (!package.OpenBytes(bytes, reason) || !ReadPackage(package, sheets, allSheets, reason)) {
        sheets.clear();
        error = Invalid(QString(), reason);
        return false;
    }
    return true;
}

// --- writing the result column back --------------------------------------

namespace {

// Byte edits on one part, applied from the back.
struct Edit {
    // An offset into the unedited part, with the number of bytes to drop there; zero makes it a
    // pure insertion.
    qint64 at;
    qint64 remove;
    QByteArray text;
};

// Offsets refer to the original bytes, so edits can be collected in any order without adjusting
// one another, but they must not overlap. With "abcdef", replacing 2 bytes at 1 by "X" and
// inserting "Y" at 4 gives "aXdYef".
QByteArray Apply(const QByteArray& data, std::vector<Edit>& edits)
{
    // Stable, because several edits may share an offset: new rows put before the same row must
    // keep their order, and an insertion must stay ahead of a replacement that starts at the same
    // byte.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    QByteArray out;
    qint64 extra = 0;
    for (const Edit& e : edits)
        extra += e.text.size();
    out.reserve(data.size() + extra);
    qint64 pos = 0;
    for (const Edit& e : edits) {
        out.append(data.constData() + pos, e.at - pos);
        out.append(e.text);
        pos = e.at + e.remove;
    }
    out.append(data.constData() + pos, data.size() - pos);
    return out;
}

// The value of attribute `local` in a start tag's bytes; the tag has passed
// the parser, so it is well-formed.
struct AttrSpan {
    qint64 valueStart = -1;  // within the tag
    qint64 valueLength = 0;
};

// Scans the tag's raw bytes, since expat gives values but not where they lie. The result leaves
// out the quotes: in a tag whose name is "c" with r="B2" directly after it, the value starts at 6
// and has length 2. The length stays 0 and the start -1 when the attribute is absent.
AttrSpan FindAttr(const QByteArray& tag, std::string_view local)
{
    AttrSpan span;
    qint64 i = 1;
    const qint64 n = tag.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < n && !space(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;  // the element's name
    while (i < n) {
        while (i < n && space(tag[i]))
            ++i;
        const qint64 nameStart = i;
        while (i < n && !space(tag[i]) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/')
            ++i;
        if (i == nameStart)
            break;
        std::string_view attr(tag.constData() + nameStart, size_t(i - nameStart));
        // A prefix is cut off so that attributes match by local name, except for namespace
        // declarations: "xmlns:r" cut down to "r" would be taken for a cell or row reference.
        if (const size_t colon = attr.find(':'); colon != std::string_view::npos && attr.substr(0, colon) != "xmlns")
            attr = attr.substr(colon + 1);
        while (i < n && (space(tag[i]) || tag[i] == '='))
            ++i;
        if (i >= n)
            break;
        const char quote = tag[i];
        const qint64 valueStart = ++i;
        while (i < n && tag[i] != quote)
            ++i;
        if (attr == local) {
            span.valueStart = valueStart;
            span.valueLength = i - valueStart;
            return span;
        }
        ++i;
    }
    return span;
}

// Replaces the value between the existing quotes and returns the tag unchanged when the attribute
// is absent; it does not add one. The new value is put in as it is, so it must need no escaping.
QByteArray SetAttr(QByteArray tag, std::string_view local, const QByteArray& value)
{
    const AttrSpan span = FindAttr(tag, local);
    if (span.valueStart >= 0)
        tag.replace(span.valueStart, span.valueLength, value);
    return tag;
}

// Returns the raw bytes, with entities undecoded, and a null array when the attribute is absent.
QByteArray AttrValue(const QByteArray& tag, std::string_view local)
{
    const AttrSpan span = FindAttr(tag, local);
    return span.valueStart < 0 ? QByteArray() : tag.mid(span.valueStart, span.valueLength);
}

// `<name .../>` opened as `<name ...>`.
QByteArray Opened(const QByteArray& selfClosing)
{
    // Drops the closing slash and bracket and the spaces before them. The caller must pass a
    // self-closing tag and add the matching end tag itself.
    QByteArray tag = selfClosing.left(selfClosing.size() - 2);
    while (tag.endsWith(' ') || tag.endsWith('\t') || tag.endsWith('\r') || tag.endsWith('\n'))
        tag.chop(1);
    return tag + '>';
}

// Where the element name of the start tag at `start` ends.
qint64 NameEnd(const QByteArray& data, qint64 start)
{
    // `start` is the offset of the opening bracket. For a row tag at 0 the result is 4, just after
    // the name, where a new attribute can be inserted ahead of the existing ones.
    qint64 i = start + 1;
    while (i < data.size() && !QByteArrayView(" \t\r\n/>").contains(data[i]))
        ++i;
    return i;
}

// New elements take the prefix the file uses for its own, so they fall into the same namespace:
// "x" and "row" give "x:row", an empty prefix gives "row".
QByteArray Qualified(const QByteArray& prefix, const char* local)
{
    return prefix.isEmpty() ? QByteArray(local) : prefix + ':' + local;
}

// Text for an XML element: escaped, characters XML cannot carry as Excel's _xHHHH_.
QByteArray EscapeText(const QString& text)
{
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() + 16);
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        switch (c) {
        case '&': out.append("&amp;"); break;
        case '<': out.append("&lt;"); break;
        case '>': out.append("&gt;"); break;
        case '"': out.append("&quot;"); break;
        case '\'': out.append("&apos;"); break;
        case '\n':
        case '\t': out.append(c); break;
        case '_':
            // a literal "_xHHHH_" must not read back as an escape
            if (i + 6 < utf8.size() && utf8[i + 1] == 'x' && utf8[i + 6] == '_')
                out.append("_x005F_");
            else
                out.append(c);
            break;
        default:
            // The cast matters because char may be signed: bytes of Chinese text would then be
            // negative and pass for control characters. As it is, they go through untouched, while
            // a carriage return becomes "_x000D_".
            if (uchar(c) < 0x20)
                out.append("_x00").append(QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper()).append('_');
            else
                out.append(c);
        }
    }
    return out;
}

// Finds where the font and cell format lists lie in the styles part and how many entries they
// hold, which is also the index that the next entry will get. It changes nothing itself;
// AppendChild turns the findings into edits.
class StylesEditPass : public XmlPass {
public:
    // Offsets are bytes within the part. `end` stays -1 for a self-closing list, which has to be
    // opened before a child can be added.
    struct List {
        qint64 start = -1;
        QByteArray tag;
        bool selfClosing = false;
        qint64 end = -1;  // its end tag
        int depth = 0;
        int children = 0;
        QByteArray prefix;
    };
    List fonts;
    List cellXfs;
    QByteArray firstFontSize;  // copied so that the mark matches the sheet's font
    QByteArray firstFontRest;
    // Must point to the same bytes that are given to Parse, because tags are cut out of it by the
    // parser's offsets.
    const QByteArray* data = nullptr;

protected:
    void Start(const QName& name, const XML_Char**) override
    {
        const std::string_view n = name.local;
        if (n == "fonts" && fonts.start < 0) {
            Open(fonts, name);
        } else if (n == "cellXfs" && cellXfs.start < 0) {
            // The depth test counts direct children only. Fonts elsewhere in the part, as in
            // conditional formats, lie outside the list and must not raise the count, or the new
            // font's index would be wrong.
            Open(cellXfs, name);
        } else if (n == "font" && m_inFonts && Depth() == fonts.depth + 1) {
            if (++fonts.children == 1)
                m_inFirstFont = true;
        } else if (n == "xf" && m_inXfs && Depth() == cellXfs.depth + 1) {
            ++cellXfs.children;
        } else if (m_inFirstFont && Depth() == fonts.depth + 2) {
            // Copied byte for byte, which keeps the file's own prefix. A property with a separate
            // end tag is passed over, since the start tag alone would leave the new font
            // unbalanced.
            const QByteArray tag = data->mid(TagStart(), TagLength());
            if (!tag.endsWith("/>"))
                return;
            if (n == "sz")
                firstFontSize = tag;
            else if (n == "name" || n == "family" || n == "charset" || n == "scheme")
                firstFontRest += tag;
        }
    }
    void End(const QName& name) override
    {
        // End tags are matched by depth as well as name. The recorded position is the start of the
        // end tag, where a new last child goes in.
        const std::string_view n = name.local;
        if (n == "fonts" && m_inFonts && Depth() == fonts.depth) {
            m_inFonts = false;
            fonts.end = TagStart();
        } else if (n == "cellXfs" && m_inXfs && Depth() == cellXfs.depth) {
            m_inXfs = false;
            cellXfs.end = TagStart();
        } else if (n == "font" && m_inFirstFont && Depth() == fonts.depth + 1) {
            m_inFirstFont = false;
        }
    }

private:
    void Open(List& list, const QName& name)
    {
        list.start = TagStart();
        list.tag = data->mid(list.start, TagLength());
        list.selfClosing = list.tag.endsWith("/>");
        list.depth = Depth();
        list.prefix = QByteArray(name.prefix.data(), qsizetype(name.prefix.size()));
        if (&list == &fonts)
            m_inFonts = !list.selfClosing;
        else
            m_inXfs = !list.selfClosing;
    }
    bool m_inFonts = false;
    bool m_inXfs = false;
    bool m_inFirstFont = false;
};

// Adds the new child at the end of one list (opening it when it was `<x/>`)
// and counts it in the list's count attribute.
void AppendChild(const StylesEditPass::List& list, const char* local, const QByteArray& child,
                 std::vector<Edit>& edits)
{
    // The count is set from the children actually seen, not from the old attribute: 12 entries
    // give 13 and the new one has index 12. A list without the attribute does not get one.
    QByteArray tag = list.tag;
    if (!AttrValue(tag, "count").isNull())
        tag = SetAttr(tag, "count", QByteArray::number(list.children + 1));
    if (list.selfClosing) {
        edits.push_back({list.start, list.tag.size(), Opened(tag) + child + "</" + Qualified(list.prefix, local) + '>'});
        return;
    }
    if (tag != list.tag)
        edits.push_back({list.start, list.tag.size(), tag});
    // Two separate edits, at the start tag and before the end tag, leave the existing entries
    // between them as they are.
    edits.push_back({list.end, 0, child});
}

// Where one row of the sheet lies and what matters for inserting into it.
struct RowSpot {
    int row = 0;
    bool hasRef = true;
    qint64 start = 0;
    QByteArray tag;  // its start tag
    bool selfClosing = false;
    qint64 end = -1;           // its end tag
    qint64 insertAt = -1;      // the first cell beyond the target column
    int insertColumn = -1;     // that cell's column
    bool insertHasRef = true;  // whether that cell says where it is
    qint64 sameStart = -1;     // a cell already in the target column
    qint64 sameEnd = -1;
};

// Records, without changing anything, where each row lies and where in it a cell of the target
// column belongs. Positions are numbered as SheetPass numbers them, so marks land in the rows that
// the reader reported.
class SheetEditPass : public XmlPass {
public:
    SheetEditPass(const QByteArray& data, int column) : m_data(data), m_target(column) {}

    qint64 sheetDataStart = -1;
    QByteArray sheetDataTag;
    bool sheetDataSelfClosing = false;
    qint64 sheetDataEnd = -1;
    QByteArray prefix;
    qint64 dimensionStart = -1;
    QByteArray dimensionTag;
    std::vector<RowSpot> rows;

protected:
    void Start(const QName& name, const XML_Char** atts) override
    {
        const std::string_view n = name.local;
        if (n == "sheetData" && sheetDataStart < 0) {
            // The first block of rows is taken and its prefix kept for the new elements. A
            // self-closing one holds no rows and gets no end offset, so EditSheet replaces the tag
            // itself.
            sheetDataStart = TagStart();
            sheetDataTag = m_data.mid(sheetDataStart, TagLength());
            sheetDataSelfClosing = sheetDataTag.endsWith("/>");
            prefix = QByteArray(name.prefix.data(), qsizetype(name.prefix.size()));
            m_inSheetData = !sheetDataSelfClosing;
            m_sheetDataDepth = Depth();
        } else if (n == "dimension" && dimensionStart < 0) {
            dimensionStart = TagStart();
            dimensionTag = m_data.mid(dimensionStart, TagLength());
        } else if (n == "row" && m_inSheetData && Depth() == m_sheetDataDepth + 1) {
            RowSpot spot;
            long long r = 0;
            const char* ref = Attr(atts, "r");
            if (ref && !ParseInt(ref, 1, kMaxRows, r))
                return Fail(QStringLiteral("行号%1无效").arg(QString::fromUtf8(ref)));
            // A row without a number follows the one before it in the file, or is row 0 when it is
            // the first.
            spot.row = ref ? int(r - 1) : (rows.empty() ? 0 : rows.back().row + 1);
            if (spot.row >= kMaxRows)
                return Fail(QStringLiteral("行数超过Excel的上限"));
            spot.hasRef = ref != nullptr;
            spot.start = TagStart();
            spot.tag = m_data.mid(spot.start, TagLength());
            spot.selfClosing = spot.tag.endsWith("/>");
            rows.push_back(spot);
            m_inRow = !spot.selfClosing;
            // Before the first cell of the row, so that a cell without a reference starts at
            // column 0.
            m_column = -1;
        } else if (n == "c" && m_inRow && Depth() == m_sheetDataDepth + 2) {
            RowSpot& spot = rows.back();
            const char* ref = Attr(atts, "r");
            int row = 0;
            int column = m_column + 1;
            if (ref && !ParseRef(ref, row, column))
                return Fail(QStringLiteral("单元格位置%1无效").arg(QString::fromUtf8(ref)));
            m_column = column;
            m_cellStart = TagStart();
            // A cell already in the target column is replaced as a whole, its old style and
            // formula included. Otherwise the first cell beyond the column marks the insertion
            // point, which keeps the row's cells in column order.
            if (column == m_target) {
                spot.sameStart = m_cellStart;
                m_cellIsSame = true;
                if (m_data.mid(m_cellStart, TagLength()).endsWith("/>"))
                    spot.sameEnd = m_cellStart + TagLength();
            } else if (column > m_target && spot.insertAt < 0) {
                spot.insertAt = m_cellStart;
                spot.insertColumn = column;
                spot.insertHasRef = ref != nullptr;
            }
        }
    }

    void End(const QName& name) override
    {
        const std::string_view n = name.local;
        if (n == "sheetData" && m_inSheetData && Depth() == m_sheetDataDepth) {
            m_inSheetData = false;
            sheetDataEnd = TagStart();
        } else if (n == "row" && m_inRow && Depth() == m_sheetDataDepth + 1) {
            m_inRow = false;
            rows.back().end = TagStart();
        } else if (n == "c" && m_cellIsSame && Depth() == m_sheetDataDepth + 2) {
            m_cellIsSame = false;
            // A self-closing cell has its end set in Start already; for the others it is the byte
            // after the end tag.
            if (rows.back().sameEnd < 0)
                rows.back().sameEnd = TagStart() + TagLength();
        }
    }

private:
    const QByteArray& m_data;
    int m_target;
    bool m_inSheetData = false;
    int m_sheetDataDepth = 0;
    bool m_inRow = false;
    int m_column = -1;
    qint64 m_cellStart = 0;
    bool m_cellIsSame = false;
};

QByteArray InsertRef(const QByteArray& startTag, const QByteArray& ref)
{
    QByteArray tag = startTag;
    // Only for a tag that has no reference yet, since a repeated attribute would make the part
    // malformed.
    tag.insert(NameEnd(tag, 0), " r=\"" + ref + '"');
    return tag;
}

// "1:5" widened to take in a 1-based column.
QByteArray WidenSpans(const QByteArray& spans, int column1)
{
    // Several ranges become one from the first start to the last end: "1:3 5:7" with column 9
    // gives "1:9". If either number cannot be read, the value is left as it was.
    const QList<QByteArray> parts = spans.trimmed().split(' ');
    const QList<QByteArray> first = parts.first().split(':');
    const QList<QByteArray> last = parts.last().split(':');
    bool ok1 = false;
    bool ok2 = false;
    const int lo = first.first().toInt(&ok1);
    const int hi = last.last().toInt(&ok2);
    if (!ok1 || !ok2)
        return spans;
    return QByteArray::number(std::min(lo, column1)) + ':' + QByteArray::number(std::max(hi, column1));
}

struct Bounds {
    // Starts inside out, so the first Take sets all four sides. A bottom still at -1 means that
    // nothing was taken.
    int top = kMaxRows;
    int left = kMaxColumns;
    int bottom = -1;
    int right = -1;
    void Take(int row, int column)
    {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
        left = std::min(left, column);
        right = std::max(right, column);
    }
};

// Spans the old area and the marks together: "A1:C5" with marks in D2 to D7 becomes "A1:D7". A
// reference that cannot be parsed is returned unchanged.
QByteArray WidenDimension(const QByteArray& ref, const Bounds& marks)
{
    const QList<QByteArray> ends = ref.split(':');
    Bounds b = marks;
    int row = 0;
    int column = 0;
    for (const QByteArray& end : ends) {
        if (!ParseRef(std::string_view(end.constData(), size_t(end.size())), row, column))
            return ref;
        b.Take(row, column);
    }
    return CellName(b.top, b.left) + ':' + CellName(b.bottom, b.right);
}

// Builds the new bytes of the sheet part in `out`; `xf` is the index of the mark's cell format in
// the new styles. For each mark it replaces a cell, inserts one into an existing row or adds a
// row, and collects these as edits on the original bytes. What no edit touches is copied as it
// stands.
bool EditSheet(const QByteArray& data, const QString& part, int column, const QStringList& marks, int xf,
               QByteArray& out, QString& reason)
{
    SheetEditPass pass(data, column);
    if (!pass.Parse(data, part, reason))
        return false;
    if (pass.ForeignEncoding() || pass.sheetDataStart < 0) {
        reason = pass.sheetDataStart < 0 ? QStringLiteral("第一个工作表不是普通表格")
                                         : QStringLiteral("%1的编码不是UTF-8").arg(part);
        return false;
    }
    const QByteArray p = pass.prefix;
    const QByteArray c = Qualified(p, "c");
    const QByteArray rowName = Qualified(p, "row");
    auto cellXml = [&](int row, const QString& text) {
        // XML readers for spreadsheets may drop spaces at the ends of a text unless told to keep
        // them. The text is stored inline in the cell, so the shared strings need no change.
        const bool keepSpaces = text.size() != text.trimmed().size();
        return '<' + c + " r=\"" + CellName(row, column) + "\" s=\"" + QByteArray::number(xf) + "\" t=\"inlineStr\"><"
               + Qualified(p, "is") + "><" + Qualified(p, "t") + (keepSpaces ? " xml:space=\"preserve\">" : ">")
               + EscapeText(text) + "</" + Qualified(p, "t") + "></" + Qualified(p, "is") + "></" + c + '>';
    };

    QHash<int, size_t> byRow;
    std::vector<std::pair<int, size_t>> sorted;  // (row, index) to find where a missing row goes
    for (size_t i = 0; i < pass.rows.size(); ++i) {
        byRow.insert(pass.rows[i].row, i);
        sorted.emplace_back(pass.rows[i].row, i);
    }
    // The file's rows need not be in order, so the search for a neighbour works on this sorted
    // copy, while byRow answers whether a row exists.
    std::sort(sorted.begin(), sorted.end());

    std::vector<Edit> edits;
    QByteArray atSheetDataEnd;
    QSet<size_t> refAdded;  // rows given an r= so that they keep their place
    Bounds bounds;
    for (int r = 0; r < marks.size(); ++r) {
        if (marks.at(r).isEmpty())
            continue;
        bounds.Take(r, column);
        const QByteArray cell = cellXml(r, marks.at(r));
        const auto found = byRow.constFind(r);
        if (found != byRow.constEnd()) {
            const RowSpot& spot = pass.rows[*found];
            QByteArray tag = spot.tag;
            // The columns in this attribute are 1-based, hence column + 1. A row without it does
            // not get one.
            if (!AttrValue(tag, "spans").isEmpty())
                tag = SetAttr(tag, "spans", WidenSpans(AttrValue(tag, "spans"), column + 1));
            if (!spot.hasRef)
                tag = InsertRef(tag, QByteArray::number(r + 1));
            if (spot.selfClosing) {
                // The whole tag is replaced by an opened row with the mark as its one cell.
                // Changes to the row's attributes are already in `tag`, so no further edit is
                // needed.
                edits.push_back({spot.start, spot.tag.size(), Opened(tag) + cell + "</" + rowName + '>'});
                continue;
            }
            if (tag != spot.tag)
                edits.push_back({spot.start, spot.tag.size(), tag});
            if (spot.sameStart >= 0) {
                edits.push_back({spot.sameStart, spot.sameEnd - spot.sameStart, cell});
            } else if (spot.insertAt >= 0) {
                edits.push_back({spot.insertAt, 0, cell});
                if (!spot.insertHasRef) {
                    // the next cell would otherwise count on from the new one
                    edits.push_back({NameEnd(data, spot.insertAt), 0, " r=\"" + CellName(r, spot.insertColumn) + '"'});
                }
            } else {
                // No cell lies beyond the target column, so the mark goes last, just before the
                // row's end tag.
                edits.push_back({spot.end, 0, cell});
            }
            continue;
        }
        const QByteArray newRow = '<' + rowName + " r=\"" + QByteArray::number(r + 1) + "\">" + cell + "</" + rowName + '>';
        // The largest index makes this the first entry with a row above r: with rows 1, 2 and 5
        // present, a mark for row 3 goes before row 5. Marks run in ascending order, so several
        // new rows before one neighbour are added in the right order.
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), std::make_pair(r, size_t(-1)));
        if (next == sorted.end()) {
            // Rows beyond the last existing one are gathered and inserted as one block.
            atSheetDataEnd += newRow;
            continue;
        }
        const RowSpot& following = pass.rows[next->second];
        edits.push_back({following.start, 0, newRow});
        // a row without r= would count on from the new one; a row with a mark
        // of its own gets its r= when its start tag is rewritten
        const bool marked = following.row < marks.size() && !marks.at(following.row).isEmpty();
        // refAdded prevents a second reference when several new rows go before the same unnumbered
        // row; a repeated attribute could not be parsed.
        if (!following.hasRef && !marked && !refAdded.contains(next->second)) {
            refAdded.insert(next->second);
            edits.push_back({NameEnd(data, following.start), 0, " r=\"" + QByteArray::number(following.row + 1) + '"'});
        }
    }
    // No mark was taken, so the part is returned unchanged and the inside-out bounds are not used
    // for the dimension.
    if (bounds.bottom < 0) {
        out = data;
        return true;
    }
    if (!atSheetDataEnd.isEmpty()) {
        if (pass.sheetDataSelfClosing)
            edits.push_back({pass.sheetDataStart, pass.sheetDataTag.size(),
                             Opened(pass.sheetDataTag) + atSheetDataEnd + "</" + Qualified(p, "sheetData") + '>'});
        else
            edits.push_back({pass.sheetDataEnd, 0, atSheetDataEnd});
    }
    if (pass.dimensionStart >= 0) {
        const QByteArray ref = AttrValue(pass.dimensionTag, "ref");
        if (!ref.isEmpty()) {
            edits.push_back({pass.dimensionStart, pass.dimensionTag.size(),
                             SetAttr(pass.dimensionTag, "ref", WidenDimension(ref, bounds))});
        }
    }
    out = Apply(data, edits);
    return true;
}

} // namespace

// Adds a font and a cell format for the marks to the styles, puts the marks into the first sheet
// and lets libzip rewrite the file. Both new parts are made in memory before the archive is
// altered, and the file on disk is replaced in zip_close, so an earlier return leaves it as it
// was.
Workbook::WriteBack Workbook::AddColumnXlsx(const QString& path, int column, const QStringList& marks)
{
    WriteBack result;
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (!file.exists() || file.isDir()) {
        result.error = QStringLiteral("文件[%1]不存在").arg(path);
        return result;
    }
    if (column < 0 || column >= kMaxColumns || marks.size() > kMaxRows) {
        result.error = QStringLiteral("无法写入文件[%1]：结果超出了Excel表格的范围").arg(name);
        return result;
    }
    // libzip writes a new file and renames it over the old one, which a
    // read-only file alone would not stop. The mode bits count even for
    // root, whom access() lets write anything.
    const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!file.isWritable() || !(file.permissions() & writable)) {
        result.error = QStringLiteral("文件[%1]是只读的，无法写入导入结果").arg(path);
        return result;
    }
    // Nothing to write counts as success, and the file is not opened or rewritten.
    if (std::all_of(marks.begin(), marks.end(), [](const QString& m) { return m.isEmpty(); })) {
        result.ok = true;
        return result;
    }

    QString reason;
    Package package;
    WorkbookInfo info;
    if (!package.OpenFile(path, true, reason) || !ReadWorkbookInfo(package, info, reason)) {
        result.error = Invalid(name, reason);
        return result;
    }
    const SheetEntry& first = info.sheets.first();
    // The first entry may be another kind of sheet, such as a chart, which has no cells to mark.
    if (first.type != u"worksheet") {
        result.error = QStringLiteral("无法写入文件[%1]：第一个工作表不是普通表格").arg(name);
        return result;
    }
    // Also -1 when the workbook names no styles, because Find refuses an empty name. Without a
    // styles part there is no place for the red font.
    const zip_int64_t stylesIndex = package.Find(info.styles);
    if (stylesIndex < 0) {
        result.error = QStringLiteral("无法写入文件[%1]：文件中没有样式表").arg(name);
        return result;
    }
    QByteArray styles;
    StylesEditPass stylesPass;
    stylesPass.data = &styles;
    if (!package.Read(stylesIndex, styles, reason) || !stylesPass.Parse(styles, info.styles, reason)) {
        result.error = Invalid(name, reason);
        return result;
    }
    // Both lists must exist, as AppendChild has nothing to attach to otherwise. The new text is
    // UTF-8 and cannot be mixed into a part declared in another encoding.
    if (stylesPass.fonts.start < 0 || stylesPass.cellXfs.start < 0 || stylesPass.ForeignEncoding()) {
        result.error = QStringLiteral("无法写入文件[%1]：样式表不完整或编码不是UTF-8").arg(name);
        return result;
    }
    const QByteArray& sp = stylesPass.fonts.prefix;
    // Bold and red, with the size, name and related properties of the sheet's first font where it
    // has them.
    const QByteArray font = '<' + Qualified(sp, "font") + "><" + Qualified(sp, "b") + "/>" + stylesPass.firstFontSize
                            + '<' + Qualified(sp, "color") + " rgb=\"FFFF0000\"/>" + stylesPass.firstFontRest + "</"
                            + Qualified(sp, "font") + '>';
    const QByteArray& xp = stylesPass.cellXfs.prefix;
    const QByteArray xf = '<' + Qualified(xp, "xf") + " numFmtId=\"0\" fontId=\""
                          + QByteArray::number(stylesPass.fonts.children)
                          + "\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>";
    std::vector<Edit> styleEdits;
    AppendChild(stylesPass.fonts, "fonts", font, styleEdits);
    AppendChild(stylesPass.cellXfs, "cellXfs", xf, styleEdits);
    const QByteArray newStyles = Apply(styles, styleEdits);

    QByteArray sheet;
    QByteArray newSheet;
    const zip_int64_t sheetIndex = package.Find(first.part);
    if (!package.Read(sheetIndex, sheet, reason)
        || !EditSheet(sheet, first.part, column, marks, stylesPass.cellXfs.children, newSheet, reason)) {
        result.error = Invalid(name, reason);
        return result;
    }

    // The new parts' bytes stay alive until zip_close has written them.
    for (const auto& [index, bytes] : {std::pair{stylesIndex, &newStyles}, std::pair{sheetIndex, static_cast<const QByteArray*>(&newSheet)}}) {
        // The final 0 tells libzip not to free the bytes, which belong to newStyles and newSheet.
        zip_source_t* source = zip_source_buffer(package.Zip(), bytes->constData(), zip_uint64_t(bytes->size()), 0);
        bool stored = source != nullptr;
        if (stored && index == sheetIndex) {
            // The sheet goes in as a new entry of the same name: this libzip
            // keeps a replaced entry's old compression level (the slowest, from
            // most writers), and the fast end of deflate writes a large sheet
            // back in a fraction of the time, a little larger.
            const QByteArray name = zip_get_name(package.Zip(), zip_uint64_t(index), ZIP_FL_ENC_RAW);
            const zip_int64_t added = zip_delete(package.Zip(), zip_uint64_t(index)) == 0
                ? zip_file_add(package.Zip(), name.constData(), source, ZIP_FL_ENC_RAW)
                : -1;
            stored = added >= 0;
            if (stored)
                zip_set_file_compression(package.Zip(), zip_uint64_t(added), ZIP_CM_DEFLATE, 1);
        } else if (stored) {
            stored = zip_file_replace(package.Zip(), zip_uint64_t(index), source, 0) == 0;
        }
        if (!stored) {
            // A source that was not accepted still belongs to the caller. Once added or put in
            // place of an entry it belongs to the archive and must not be freed here.
            if (source)
                zip_source_free(source);
            result.error = QStringLiteral("无法写入文件[%1]：%2").arg(path, ZipReason(zip_get_error(package.Zip())));
            return result;
        }
    }
    // The file is written here. Success also frees the archive, so Closed() has to clear the
    // pointer before the package goes out of scope; otherwise its destructor would discard the
    // archive a second time.
    if (zip_close(package.Zip()) != 0) {
        result.error = QStringLiteral("无法写入文件[%1]：%2").arg(path, ZipReason(zip_get_error(package.Zip())));
        return result;  // the package discards itself; the file is as it was
    }
    package.Closed();
    result.ok = true;
    return result;
}
