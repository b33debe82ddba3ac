// .xlsx written by libxlsxwriter, into a temporary file beside the target
// that replaces it only once complete: a failed export never costs the
// operator the file he had.
#include "Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds a workbook in memory through libxlsxwriter and turns it into a file only in Save.
// AddSheet picks the sheet that later Text and Number calls write to; a write with no sheet yet
// creates a default one. Each cell write goes through Ready for the range check and Note for the
// library's result, and the first failure is kept in m_problem. Save refuses to produce a file
// when a problem is held; otherwise it closes the workbook and renames the result. A null m_book
// means nothing can be written any more, so a successful Save is the end of the writer.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

class XlsxWriter final : public Workbook::Writer {
public:
    explicit XlsxWriter(const QString& path) : m_path(path)
    {
        const QFileInfo info(path);
        // The arg() applies to the last literal alone, so a percent sign in the file name is left
        // as it is. A random value of 0x1f gives ".report.xlsx.0000001f.tmp" for report.xlsx; zero
        // padding keeps at least eight digits.
        m_temp = info.absolutePath() + QStringLiteral("/.") + info.fileName()
                 + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_book = workbook_new(QFile::encodeName(m_temp).constData());
        if (!m_book)
            return;
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        format_set_pattern(m_header, LXW_PATTERN_SOLID);
        format_set_bg_color(m_header, 0xC0C0C0);
        m_mark = workbook_add_format(m_book);
        format_set_bold(m_mark);
        format_set_font_color(m_mark, 0xFF0000);
    }

    ~XlsxWriter() override
    {
        // Reached with a live workbook when Save was not called or returned early; libxlsxwriter
        // creates the output file in workbook_close, so no temporary file is left behind.
        if (m_book)
            lxw_workbook_free(m_book);
    }

    void AddSheet(const QString& name) override
    {
        if (!m_book)
            return;
        const QString valid = ValidName(name);
        m_sheet = workbook_add_worksheet(m_book, Utf8(valid));
        // If the library rejects the name, a null name makes it choose its own default, so the
        // cells still have a sheet to go to.
        if (!m_sheet)
            m_sheet = workbook_add_worksheet(m_book, nullptr);
        m_names.insert(valid.toLower());
    }

    void Text(int row, int column, const QString& text, Workbook::Style style) override
    {
        if (!Ready(row, column))
            return;
        // The result points into m_utf8, not into the temporary QString, so it outlives this
        // statement but only until the next Utf8 call.
        const char* utf8 = Utf8(text.contains(u"_x") ? ProtectEscapes(text) : text);
        Note(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), utf8, Format(style)), row, column);
    }

    void Number(int row, int column, double value, Workbook::Style style) override
    {
        if (!Ready(row, column))
            return;
        // NaN and infinities take this path; the blank is still written with the format, so a
        // styled cell keeps its look.
        if (!std::isfinite(value)) {
            // no cell value can hold it; the cell stays empty
            Note(worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column), Format(style)), row, column);
            return;
        }
        Note(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, Format(style)), row, column);
    }

    bool Save(QString& error) override
    {
        // Filled with the two-argument arg(), which replaces both places at once, so a "%2" inside
        // the path is not taken for a placeholder.
        const QString failed = QStringLiteral("无法保存文件[%1]：%2");
        if (!m_book) {
            error = failed.arg(m_path, m_problem.isEmpty() ? QStringLiteral("已经保存过或内存不足") : m_problem);
            return false;
        }
        // The workbook is dropped before any file has been created. m_problem stays set, so a
        // second Save reports the same reason.
        if (!m_problem.isEmpty()) {
            error = failed.arg(m_path, m_problem);
            lxw_workbook_free(m_book);
            m_book = nullptr;
            return false;
        }
        // These checks come before workbook_close and leave m_book alive, so the caller can
        // correct the folder and call Save again without losing the cells.
        const QFileInfo target(m_path);
        if (target.isDir()) {
            error = failed.arg(m_path, QStringLiteral("已有同名的文件夹"));
            return false;
        }
        if (!QFileInfo(target.absolutePath()).isDir()) {
            error = failed.arg(m_path, QStringLiteral("文件夹不存在"));
            return false;
        }
        if (!m_sheet)
            AddSheet(QStringLiteral("sheet1"));
        const lxw_error result = workbook_close(m_book);  // frees the workbook whatever happens
        // Keeps the destructor from freeing the workbook a second time and makes later writes stop
        // in Ready.
        m_book = nullptr;
        if (result != LXW_NO_ERROR) {
            QFile::remove(m_temp);
            const QString why = result == LXW_ERROR_CREATING_XLSX_FILE || result == LXW_ERROR_CREATING_TMPFILE
                ? QStringLiteral("不能在文件夹中创建文件（文件夹只读或没有写入权限）")
                : QString::fromUtf8(lxw_strerror(result));
            error = failed.arg(m_path, why);
            return false;
        }
        // Both names are in one folder, so this is a rename within one file system, which on POSIX
        // replaces an existing target in a single step.
        if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_path).constData()) != 0) {
            // Taken before QFile::remove, whose own system calls may overwrite errno.
            const int code = errno;
            QFile::remove(m_temp);
            const QString why = code == EACCES || code == EPERM || code == EROFS
                ? QStringLiteral("文件是只读的或没有写入权限")
                : QString::fromLocal8Bit(std::strerror(code));
            error = failed.arg(m_path, why);
            return false;
        }
        return true;
    }

private:
    bool Ready(int row, int column)
    {
        if (!m_book)
            return false;
        if (!m_sheet)
            AddSheet(QStringLiteral("sheet1"));
        // Must come before the casts to the library's narrower unsigned types: column 65536 would
        // wrap to 0 in a 16-bit lxw_col_t. Indexes are zero-based, so the last valid row is
        // 1048575; messages add 1 to match what Excel shows.
        if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) {
            if (m_problem.isEmpty())
                m_problem = QStringLiteral("第%1行第%2列超出了Excel表格的范围").arg(row + 1).arg(column + 1);
            return false;
        }
        return m_sheet != nullptr;
    }

    void Note(lxw_error result, int row, int column)
    {
        // Later failures are ignored so that the message names the first bad cell.
        if (result == LXW_NO_ERROR || !m_problem.isEmpty())
            return;
        const QString where = QStringLiteral("第%1行第%2列").arg(row + 1).arg(column + 1);
        m_problem = result == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED
            ? QStringLiteral("%1的文字超过了Excel单元格的上限（32767个字符）").arg(where)
            : where + QString::fromUtf8(lxw_strerror(result));
    }

    lxw_format* Format(Workbook::Style style) const
    {
        switch (style) {
        case Workbook::Style::Header: return m_header;
        case Workbook::Style::Mark: return m_mark;
        case Workbook::Style::Plain: break;
        }
        // A null format means the library's default cell format.
        return nullptr;
    }

    // Excel's rules for sheet names: at most 31 characters, none of []:*?/\,
    // not starting or ending with an apostrophe, unique without case.
    QString ValidName(const QString& wanted) const
    {
        QString name = wanted;
        for (QChar& c : name) {
            if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
                c = u'_';
        }
        while (name.startsWith(u'\''))
            name.remove(0, 1);
        while (name.endsWith(u'\''))
            name.chop(1);
        auto fit = [](QString s, int max) {
            if (s.size() > max) {
                s.truncate(max);
                // A cut between the halves of a surrogate pair would leave a lone half, so that
                // half goes too and the result is one shorter than max.
                if (s.back().isHighSurrogate())
                    s.chop(1);
            }
            return s;
        };
        name = fit(name, 31);
        if (name.isEmpty())
            name = QStringLiteral("sheet%1").arg(m_names.size() + 1);
        QString unique = name;
        // The suffix counts towards the 31 characters: a repeated 31-character name is cut to 28
        // before "(2)" is added, and the loop goes on to "(3)" while the result is still taken.
        for (int n = 2; m_names.contains(unique.toLower()); ++n) {
            const QString suffix = QStringLiteral("(%1)").arg(n);
            unique = fit(name, 31 - int(suffix.size())) + suffix;
        }
        return unique;
    }

    // Readers turn "_xHHHH_" into the character HHHH; text that holds such a
    // pattern has its underscore written as "_x005F_" to come back as typed.
    static QString ProtectEscapes(const QString& text)
    {
        // The lookahead consumes just the underscore, so one that closes a pattern can also open
        // the next: "_x0041_x0042_" becomes "_x005F_x0041_x005F_x0042_".
        static const QRegularExpression pattern(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
        QString out = text;
        return out.replace(pattern, QStringLiteral("_x005F_"));
    }

    // One buffer for every cell's text.
    const char* Utf8(const QString& text)
    {
        // Three bytes per UTF-16 unit is the worst case, since a surrogate pair takes four bytes
        // for two units; the extra byte is for the terminator.
        const qsizetype need = text.size() * 3 + 1;
        if (qsizetype(m_utf8.size()) < need)
            m_utf8.resize(size_t(need));
        char* out = m_utf8.data();
        const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
        const char16_t* end = in + text.size();
        while (in < end) {
            char32_t u = *in++;
            if (u < 0x80) {
                *out++ = char(u);
                continue;
            }
            if (u < 0x800) {
                *out++ = char(0xC0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3F));
                continue;
            }
            if (u >= 0xD800 && u <= 0xDFFF) {
                if (u <= 0xDBFF && in < end && *in >= 0xDC00 && *in <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
                    u = 0x10000 + ((u - 0xD800) << 10) + (*in++ - 0xDC00);
                    *out++ = char(0xF0 | (u >> 18));
                    *out++ = char(0x80 | ((u >> 12) & 0x3F));
                    *out++ = char(0x80 | ((u >> 6) & 0x3F));
                    *out++ = char(0x80 | (u & 0x3F));
                    continue;
                }
                u = 0xFFFD;  // a lone half of a pair
            }
            *out++ = char(0xE0 | (u >> 12));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        }
        *out = '\0';
        return m_utf8.data();
    }

    QString m_path;
    QString m_temp;
    lxw_workbook* m_book = nullptr;
    // Owned by m_book, like the two formats, and invalid once it is freed; Ready tests m_book
    // first for that reason.
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_header = nullptr;
    lxw_format* m_mark = nullptr;
    // Lower-cased names, since uniqueness ignores case.
    QSet<QString> m_names;
    QString m_problem;  // the first cell that could not be written
    std::vector<char> m_utf8;
};

} // namespace

// A workbook that could not be created is not reported here: the writer is returned anyway,
// ignores its cells, and Save returns false.
std::unique_ptr<Workbook::Writer> Workbook::NewXlsxWriter(const QString& path)
{
    return std::make_unique<XlsxWriter>(path);
}
