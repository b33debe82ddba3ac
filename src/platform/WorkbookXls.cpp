/*
 * Reads .xls files through FreeXL and writes them through Biff8. ReadXls checks the path and
 * forks; the child parses the workbook, packs the sheets into bytes (Reply, Put) and sends them
 * down a pipe, while the parent collects them under a deadline, checks how the child ended and
 * unpacks them (FromReply, Get). Writing gathers cells in a Biff8::Book, builds the whole file in
 * memory and replaces the target through WriteFile. AddColumnXls joins both: it reads the sheets,
 * rebuilds the workbook with the marks, keeps a copy of the original and then writes.
 */
#include "Biff8Writer.h"
#include "Workbook.h"
#include "WorkbookXlsInProcess.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <freexl.h>
#include <unistd.h>

namespace {

QString NotAnXls(const QString& path, const QString& why)
{
    return QStringLiteral("文件[%1]不是有效的Excel文件：%2").arg(QFileInfo(path).fileName(), why);
}

// Codes that come to the same thing for the operator share one message. A code not listed keeps
// its number in the text, so that it can still be told apart.
QString FreeXlReason(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("无法打开文件");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("不是Excel 97-2003（.xls）格式");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("文件中没有Excel工作簿");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("文件过大，内存不足");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET: return QStringLiteral("文件中的文字编码无法识别");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_ILLEGAL_RK_VALUE:
    case FREEXL_CRAFTED_FILE:
    case FREEXL_NULL_HANDLE:  // what selecting a sheet gives after FreeXL gave up on its records
    case FREEXL_INVALID_HANDLE:
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
    case FREEXL_BIFF_UNSELECTED_SHEET: return QStringLiteral("文件已损坏或不完整");
    default: return QStringLiteral("无法读取（错误代码%1）").arg(code);
    }
}

// FreeXL's handle, closed on every path (it wants closing even after a failed open).
class FreeXlFile {
public:
    ~FreeXlFile()
    {
        if (handle)
            freexl_close(handle);
    }
    const void* handle = nullptr;
};

// Copies one worksheet into `sheet`, leaving out empty cells and rows at the end. The sheet has to
// be selected first, because the size and cell calls work on the active worksheet; each later call
// runs only while rc is still OK, so the message names the first failure.
bool ReadSheet(const void* xls, unsigned short index, Workbook::Sheet& sheet, const QString& path, QString& error)
{
    int rc = freexl_select_active_worksheet(xls, index);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(xls, &rows, &columns);
    const char* name = nullptr;
    if (rc == FREEXL_OK)
        rc = freexl_get_worksheet_name(xls, index, &name);
    if (rc != FREEXL_OK) {
        error = NotAnXls(path, FreeXlReason(rc));
        return false;
    }
    // Beyond what the format can hold the file is malformed: refuse it
    // rather than loop over a made-up size.
    if (rows > unsigned(Biff8::MaxRows) || columns > Biff8::MaxColumns) {
        error = NotAnXls(path, QStringLiteral("工作表的行列数超出范围"));
        return false;
    }
    sheet.name = name ? QString::fromUtf8(name) : QString();
    for (unsigned int r = 0; r < rows; ++r) {
        QList<Workbook::Cell> line;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls, r, c, &v) != FREEXL_OK)
                continue;
            Workbook::Cell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.type = Workbook::Cell::Type::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.type = Workbook::Cell::Type::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:      // "yyyy-MM-dd"
            case FREEXL_CELL_DATETIME:  // "yyyy-MM-dd HH:mm:ss"
            case FREEXL_CELL_TIME:
                // An empty string leaves the cell's type Empty, so it is dropped below like a cell
                // that was never filled.
                if (v.value.text_value && *v.value.text_value) {
                    cell.type = Workbook::Cell::Type::Text;
                    cell.text = QString::fromUtf8(v.value.text_value);
                }
                break;
            default: break;
            }
            if (cell.type == Workbook::Cell::Type::Empty)
                continue;
            // Gaps are filled only once a later cell needs them: values in columns 0 and 3 give a
            // line of four cells, with Empty ones at 1 and 2. The list index therefore equals the
            // column number.
            while (line.size() < c)
                line.append(Workbook::Cell());
            line.append(cell);
        }
        if (!line.isEmpty()) {
            // The same for rows: with content in rows 0 and 4, three empty lines are put in for
            // rows 1 to 3 and rowCount becomes 5. Blank rows after the last filled one are not
            // stored.
            while (sheet.rows.size() < qsizetype(r))
                sheet.rows.append(QList<Workbook::Cell>());
            sheet.columnCount = std::max(sheet.columnCount, int(line.size()));
            sheet.rows.append(line);
        }
    }
    sheet.rowCount = int(sheet.rows.size());
    return true;
}

// Looks for the cause of a failed write after the event, from the outside in: folder missing,
// folder not writable, file not writable. The folder comes before the file because the temporary
// file is created there. When none of these fits, the system's own text in `detail` is used.
QString WriteReason(const QString& path, const QString& detail)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹[%1]不存在").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    // by the effective user, as the write itself was tried
    if (faccessat(AT_FDCWD, QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("文件夹[%1]是只读的，没有写入权限").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (file.exists() && faccessat(AT_FDCWD, QFile::encodeName(file.absoluteFilePath()).constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("文件是只读的，或正被其他程序打开");
    return detail;
}

// Into a temporary file beside the target, renamed over it at the end:
// a failed write leaves the old file as it was and no half file.
bool WriteFile(const QString& path, const QByteArray& bytes, QString& error)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("无法保存文件[%1]：%2").arg(QFileInfo(path).fileName(), WriteReason(path, out.errorString()));
        return false;
    }
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        // Taken before cancelWriting, which sets an error text of its own on the QSaveFile and
        // would hide the real cause.
        const QString detail = out.errorString();
        out.cancelWriting();
        error = QStringLiteral("无法保存文件[%1]：%2").arg(QFileInfo(path).fileName(), WriteReason(path, detail));
        return false;
    }
    return true;
}

// Cells pile up in m_book and the path is first used in Save. When Build refuses the contents,
// Save returns its reason and the file on disk has not been touched.
class XlsWriter final : public Workbook::Writer {
public:
    explicit XlsWriter(const QString& path) : m_path(path) {}
    void AddSheet(const QString& name) override { m_book.AddSheet(name); }
    void Text(int row, int column, const QString& text, Workbook::Style style) override
    {
        m_book.Text(row, column, text, style);
    }
    void Number(int row, int column, double value, Workbook::Style style) override
    {
        m_book.Number(row, column, value, style);
    }
    bool Save(QString& error) override
    {
        QByteArray stream;
        QString why;
        if (!m_book.Build(stream, why)) {
            error = QStringLiteral("无法保存文件[%1]：%2").arg(QFileInfo(m_path).fileName(), why);
            return false;
        }
        return WriteFile(m_path, Biff8::CompoundFile(stream), error);
    }

private:
    QString m_path;
    Biff8::Book m_book;
};

} // namespace

namespace {

bool ReadWithFreeXl(const QString& path, QList<Workbook::Sheet>& sheets, QString& error, bool allSheets)
{
    using Workbook::Sheet;
    const QFileInfo info(path);
    FreeXlFile xls;
    int rc = freexl_open(QFile::encodeName(path).constData(), &xls.handle);
    if (rc != FREEXL_OK) {
        error = NotAnXls(path, FreeXlReason(rc));
        return false;
    }
    unsigned int value = 0;
    // A protected workbook is turned away here with advice of its own, before sheets are counted
    // or cells read.
    if (freexl_get_info(xls.handle, FREEXL_BIFF_PASSWORD, &value) == FREEXL_OK && value == FREEXL_BIFF_OBFUSCATED) {
        error = QStringLiteral("文件[%1]设有密码保护，请先在Excel中取消密码后再使用").arg(info.fileName());
        return false;
    }
    unsigned int count = 0;
    rc = freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &count);
    if (rc != FREEXL_OK || count == 0) {
        error = NotAnXls(path, rc != FREEXL_OK ? FreeXlReason(rc) : QStringLiteral("文件中没有工作表"));
        return false;
    }
    // One sheet unless all are wanted. The cap of 65535 keeps the index within the unsigned short
    // that ReadSheet takes; a larger count would wrap round to the first sheets again.
    count = std::min(count, allSheets ? 65535u : 1u);
    QList<Sheet> read;
    for (unsigned int i = 0; i < count; ++i) {
        Sheet sheet;
        if (!ReadSheet(xls.handle, static_cast<unsigned short>(i), sheet, path, error))
            return false;
        read.append(std::move(sheet));
    }
    // Handed over only after the last sheet has been read, so a failure halfway leaves the
    // caller's list as it was.
    sheets = std::move(read);
    return true;
}

// FreeXL is not safe against crafted files (out-of-bounds reads, date loops
// that run for minutes), so it parses in a child process: a crash or a hang
// there becomes a refused file, and whatever it leaks goes with the child.
constexpr int ReadTimeoutMs = 120000;

// Writes the counts ahead of the items they count, which is how Get knows when to stop. A cell is
// one type byte, followed by its value for Number and Text alone: a row holding 5 and "ab" goes
// out as the count 2, type 1, the double, type 2, the string. Get reads the same fields in the
// same order, so a change here needs its twin there.
void Put(QDataStream& out, const QList<Workbook::Sheet>& sheets)
{
    out << qint32(sheets.size());
    for (const Workbook::Sheet& sheet : sheets) {
        out << sheet.name << qint32(sheet.rowCount) << qint32(sheet.columnCount) << qint32(sheet.rows.size());
        for (const auto& line : sheet.rows) {
            out << qint32(line.size());
            for (const Workbook::Cell& c : line) {
                out << quint8(c.type);
                if (c.type == Workbook::Cell::Type::Number)
                    out << c.number;
                else if (c.type == Workbook::Cell::Type::Text)
                    out << c.text;
            }
        }
    }
}

bool Get(QDataStream& in, QList<Workbook::Sheet>& sheets)
{
    qint32 count = 0;
    in >> count;
    // The stream's status is tested in each loop because the counts come from the reply itself. If
    // the bytes end early, the next read sets an error status and the loops stop, however large
    // the count was.
    for (qint32 s = 0; s < count && in.status() == QDataStream::Ok; ++s) {
        Workbook::Sheet sheet;
        qint32 rowCount = 0, columnCount = 0, rows = 0;
        in >> sheet.name >> rowCount >> columnCount >> rows;
        sheet.rowCount = rowCount;
        sheet.columnCount = columnCount;
        for (qint32 r = 0; r < rows && in.status() == QDataStream::Ok; ++r) {
            qint32 cells = 0;
            in >> cells;
            QList<Workbook::Cell> line;
            for (qint32 c = 0; c < cells && in.status() == QDataStream::Ok; ++c) {
                quint8 type = 0;
                in >> type;
                Workbook::Cell cell;
                cell.type = Workbook::Cell::Type(type);
                if (cell.type == Workbook::Cell::Type::Number)
                    in >> cell.number;
                else if (cell.type == Workbook::Cell::Type::Text)
                    in >> cell.text;
                line.append(cell);
            }
            sheet.rows.append(line);
        }
        sheets.append(sheet);
    }
    return in.status() == QDataStream::Ok;
}

// What the reading child sends back: whether it read the file, why not, the sheets.
QByteArray Reply(const QString& path, bool allSheets)
{
    QList<Workbook::Sheet> read;
    QString why;
    const bool ok = ReadWithFreeXl(path, read, why, allSheets);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << ok << why;
    if (ok)
        Put(out, read);
    return bytes;
}

// Tells three outcomes apart: a reply that cannot be unpacked gives `unreadable`, a refusal by the
// reader gives the reader's own reason, and a success replaces `sheets`. On the first two `sheets`
// is left alone.
bool FromReply(const QByteArray& bytes, QList<Workbook::Sheet>& sheets, QString& error, const QString& unreadable)
{
    QDataStream in(bytes);
    bool ok = false;
    QString why;
    in >> ok >> why;
    QList<Workbook::Sheet> read;
    if (in.status() != QDataStream::Ok || (ok && !Get(in, read))) {
        error = unreadable;
        return false;
    }
    if (!ok) {
        error = why;
        return false;
    }
    sheets = std::move(read);
    return true;
}

// A pipe may take fewer bytes than offered, so writing goes on from `done` until the whole reply
// is out. A signal interrupting the call is no failure and the write is tried again.
bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool Workbook::ReadXls(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets)
{
    sheets.clear();
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("文件[%1]不存在").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (!info.isFile()) {
        error = NotAnXls(path, QStringLiteral("不是文件"));
        return false;
    }
#if defined(__SANITIZE_ADDRESS__)
    // This toolchain's AddressSanitizer does not guard its allocator across
    // fork: a child forked while another thread allocates can hang on its
    // lock. The sanitizer build reads in-process then; the fork is kept when
    // this is the only thread.
    if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() > 1)
        return ReadXlsInProcess(path, sheets, error, allSheets);
#endif
    const QString unreadable = NotAnXls(path, QStringLiteral("文件已损坏，读取时出错"));
    int fds[2];
    // O_CLOEXEC keeps both ends out of programs started meanwhile from another thread. A write end
    // inherited there would hold the pipe open and delay the end of file awaited below.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = unreadable;
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error = unreadable;
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        // _exit leaves without running the exit handlers and static destructors copied from the
        // parent or flushing its stdio buffers a second time. Status 0 means that the whole reply
        // was written, even when that reply is a refusal.
        _exit(WriteAll(fds[1], Reply(path, allSheets)) ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray bytes;
    // One deadline for the whole reply: data arriving in pieces or interrupted calls do not extend
    // it. The pipe is emptied before waitpid, since a child with more to send than the pipe holds
    // would block in write and not exit.
    QDeadlineTimer deadline(ReadTimeoutMs);
    bool complete = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;  // out of time
        char buffer[65536];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero bytes is the end of file, reached once the child's write end is closed. A crash
            // closes it too, so `complete` alone does not prove success and the exit status is
            // checked as well.
            complete = n == 0;
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fds[0]);
    // After a timeout or a read error the child may still be running; without the kill the waitpid
    // below could block for as long as it does. Waiting also collects the exit status, so no
    // zombie process is left.
    if (!complete)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = unreadable;
        return false;
    }
    return FromReply(bytes, sheets, error, unreadable);
}

bool Workbook::ReadXlsInProcess(const QString& path, QList<Sheet>& sheets, QString& error, bool allSheets)
{
    // There are no checks of the path here as in ReadXls; a missing file shows up as an error code
    // from freexl_open.
    sheets.clear();
    return FromReply(Reply(path, allSheets), sheets, error, NotAnXls(path, QStringLiteral("文件已损坏，读取时出错")));
}

std::unique_ptr<Workbook::Writer> Workbook::NewXlsWriter(const QString& path)
{
    return std::make_unique<XlsWriter>(path);
}

Workbook::WriteBack Workbook::AddColumnXls(const QString& path, int column, const QStringList& marks)
{
    WriteBack out;
    QList<Sheet> sheets;
    // All sheets are read, since the file is written anew and a sheet not read would be lost from
    // it. The reader's message goes straight into out.error, and `ok` is still false.
    if (!ReadXls(path, sheets, out.error, true))
        return out;

    // The whole new file is made before anything on disk changes.
    Biff8::Book book;
    for (int s = 0; s < sheets.size(); ++s) {
        const Sheet& sheet = sheets.at(s);
        book.AddSheet(sheet.name);
        for (int r = 0; r < sheet.rows.size(); ++r) {
            const QList<Cell>& line = sheet.rows.at(r);
            for (int c = 0; c < line.size(); ++c) {
                const Cell& cell = line.at(c);
                switch (cell.type) {
                case Cell::Type::Number:
                case Cell::Type::Boolean: book.Number(r, c, cell.number, Style::Plain); break;
                case Cell::Type::Text: book.Text(r, c, cell.text, Style::Plain); break;
                case Cell::Type::Error:
                case Cell::Type::Empty: break;
                }
            }
        }
        // Marks go to the first sheet and run over their own length, not the sheet's, so they can
        // reach below its last row.
        if (s == 0)
            for (int r = 0; r < marks.size(); ++r)
                if (!marks.at(r).isEmpty())
                    book.Text(r, column, marks.at(r), Style::Mark);
    }
    QByteArray stream;
    QString why;
    if (!book.Build(stream, why)) {
        out.error = QStringLiteral("无法写入文件[%1]：%2").arg(QFileInfo(path).fileName(), why);
        return out;
    }
    const QByteArray bytes = Biff8::CompoundFile(stream);

    // The original kept under the first free "<name>.origN.xls".
    const QFileInfo info(path);
    QString base = info.fileName();
    // "List.XLS" becomes "List", giving "List.orig.xls" first, then "List.orig2.xls" and so on up
    // to 9999.
    if (base.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        base.chop(4);
    const QDir folder = info.absoluteDir();
    QString kept;
    for (int n = 1; n < 10000 && kept.isEmpty(); ++n) {
        const QString candidate = folder.filePath(
            n == 1 ? QStringLiteral("%1.orig.xls").arg(base) : QStringLiteral("%1.orig%2.xls").arg(base).arg(n));
        // exists() follows links and says no for one whose target is gone, so links are asked
        // about separately. QFile::copy in turn refuses to replace an existing file.
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        QFile original(path);
        if (original.copy(candidate)) {
            kept = candidate;
            break;
        }
        if (QFileInfo::exists(candidate))
            continue;  // made meanwhile by someone else: take the next number
        out.error = QStringLiteral("无法保留原文件[%1]：%2")
                        .arg(info.fileName(), WriteReason(candidate, original.errorString()));
        return out;
    }
    if (kept.isEmpty()) {
        out.error = QStringLiteral("无法保留原文件[%1]：备份文件太多").arg(info.fileName());
        return out;
    }
    if (!WriteFile(path, bytes, out.error)) {
        QFile::remove(kept);  // the original is still in place; the copy would only mislead
        return out;
    }
    out.ok = true;
    out.keptOriginal = kept;
    return out;
}
