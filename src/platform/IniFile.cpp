#include "IniFile.h"

#include <QFile>
#include <mutex>
#include <QSaveFile>
#include <QStringList>

namespace {

// Not recursive, so Write leaves the locking to WriteAll.
std::mutex g_iniMutex;

struct Line {
    QString text;      // the line as stored
    QString section;   // section it belongs to (folded), for key lines
    QString key;       // unescaped key, empty for other lines
    QString value;
    bool isSection = false;
    bool isKey = false;
};

// Folds letters beyond ASCII as well, independent of the locale.
QString Fold(const QString& s) { return s.toLower(); }

bool IsSpace(QChar c) { return c == u' ' || c == u'\t'; }

// Index of the first "=" not preceded by an escaping backslash, or -1.
qsizetype FindSeparator(const QString& line)
{
    // Stepping over the character after a backslash skips the escaped ones: in "a\=b=1" the "=" at
    // 2 is passed over and 4 is returned.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (line.at(i) == u'=')
            return i;
    }
    return -1;
}

// Trims blanks that are not escaped.
QString TrimUnescaped(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && IsSpace(s.at(begin)))
        ++begin;
    while (end > begin && IsSpace(s.at(end - 1)) && !(end - 2 >= begin && s.at(end - 2) == u'\\'))
        --end;
    return s.mid(begin, end - begin);
}

QList<Line> Parse(const QString& path, bool* readable)
{
    QList<Line> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file counts as readable and empty, so a write can create it; a file that
        // exists but will not open does not.
        if (readable)
            *readable = !file.exists();
        return lines;
    }
    if (readable)
        *readable = true;
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    QString section;
    const QStringList raw = text.split(u'\n');
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString l = raw.at(i);
        // Save ends each line with "\r\n" itself, so a "\r" kept here would be doubled.
        if (l.endsWith(u'\r'))
            l.chop(1);
        // Kept, it would become one more blank line at each save.
        if (i == raw.size() - 1 && l.isEmpty())
            break;  // the newline that ends the file
        Line line;
        line.text = l;
        const QString t = l.trimmed();
        if (t.startsWith(u'[') && t.endsWith(u']')) {
            line.isSection = true;
            section = Fold(t.mid(1, t.size() - 2).trimmed());
            line.section = section;
        } else if (!t.isEmpty() && !t.startsWith(u';') && !t.startsWith(u'#')) {
            const qsizetype eq = FindSeparator(l);
            if (eq >= 0) {
                line.isKey = true;
                line.section = section;
                line.key = Ini::UnescapeKey(TrimUnescaped(l.left(eq)));
                // Only the first separator counts, so "k=a=b" gives the value "a=b"; blanks around
                // a value are lost.
                line.value = l.mid(eq + 1).trimmed();
            }
        }
        lines.append(line);
    }
    return lines;
}

bool Save(const QString& path, const QList<Line>& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const Line& l : lines) {
        out += l.text.toUtf8();
        out += "\r\n";
    }
    // Returning before commit() leaves the old file untouched, as QSaveFile writes to a temporary
    // one until then.
    if (file.write(out) != out.size())
        return false;
    return file.commit();
}

qsizetype FindKey(const QList<Line>& lines, const QString& section, const QString& key)
{
    const QString s = Fold(section);
    const QString k = Fold(key);
    // With duplicate keys the first one counts, for reading as for replacing. Line.section is
    // folded already, Line.key is not.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].isKey && lines[i].section == s && Fold(lines[i].key) == k)
            return i;
    return -1;
}

// A value is one line; stray line breaks would start a new entry.
QString OneLine(const QString& value)
{
    QString v = value;
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

} // namespace

namespace Ini {

// The inverse of UnescapeKey: "a=b " becomes "a\=b\s".
QString EscapeKey(const QString& key)
{
    QString out;
    out.reserve(key.size() + 4);
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        // A bare "=" would end the key early; "[", ";" or "#" at the start could turn the line
        // into a header or a comment.
        case u'=': case u'[': case u']': case u';': case u'#':
            out += u'\\';
            out += c;
            break;
        case u' ':
            // blanks at either end would be trimmed away on reading
            if (i == 0 || i == key.size() - 1)
                out += QStringLiteral("\\s");
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

QString UnescapeKey(const QString& raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A lone backslash at the end has nothing to escape and stays.
        if (c != u'\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        const QChar n = raw.at(++i);
        switch (n.unicode()) {
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u's': out += u' '; break;
        default: out += n;
        }
    }
    return out;
}

QString Read(const QString& path, const QString& section, const QString& key, const QString& fallback)
{
    std::lock_guard lock(g_iniMutex);
    const QList<Line> lines = Parse(path, nullptr);
    const qsizetype i = FindKey(lines, section, key);
    // A key that is present with no value gives an empty string, not the fallback.
    return i < 0 ? fallback : lines[i].value;
}

QList<Entry> ReadAll(const QString& path)
{
    std::lock_guard lock(g_iniMutex);
    QList<Entry> entries;
    QString header;
    QList<std::pair<QString, QString>> seen;  // folded section and key
    for (const Line& l : Parse(path, nullptr)) {
        if (l.isSection) {
            const QString t = l.text.trimmed();
            header = t.mid(1, t.size() - 2).trimmed();
        } else if (l.isKey) {
            const std::pair<QString, QString> id{l.section, Fold(l.key)};
            if (seen.contains(id))
                continue;
            seen.append(id);
            entries.append({header, l.key, l.value});
        }
    }
    return entries;
}

namespace {

// The key set in the parsed lines: replaced where it stands, else added at
// the end of its section (the section added when missing).
void SetIn(QList<Line>& lines, const QString& section, const QString& key, const QString& value)
{
    const QString text = EscapeKey(key) + u'=' + OneLine(value);
    const qsizetype existing = FindKey(lines, section, key);
    if (existing >= 0) {
        // Save looks at text alone, so the old value may stay in the record.
        lines[existing].text = text;
        return;
    }
    const QString s = Fold(section);
    qsizetype sectionLine = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].isSection && lines[i].section == s) {
            sectionLine = i;
            break;
        }
    // a key line as Parse makes it, so a later key of the same write finds it
    Line line;
    line.text = text;
    line.section = s;
    line.key = key;
    line.value = OneLine(value);
    line.isKey = true;
    if (sectionLine < 0) {
        Line header;
        header.isSection = true;
        header.section = s;
        header.text = u'[' + section + u']';
        lines.append(header);
        lines.append(line);
    } else {
        // after the last key line of the section
        qsizetype at = sectionLine + 1;
        // Puts the key ahead of blank or comment lines that close the section: with the header at
        // 3, keys at 4 and 5 and a blank at 6, "at" ends as 6. In a section without keys it goes
        // right below the header.
        for (qsizetype i = sectionLine + 1; i < lines.size() && !lines[i].isSection; ++i)
            if (lines[i].isKey)
                at = i + 1;
        lines.insert(at, line);
    }
}

} // namespace

bool Write(const QString& path, const QString& section, const QString& key, const QString& value)
{
    return WriteAll(path, {{section, key, value}});
}

bool WriteAll(const QString& path, const QList<Entry>& entries)
{
    std::lock_guard lock(g_iniMutex);
    bool readable = true;
    QList<Line> lines = Parse(path, &readable);
    if (!readable)
        return false;  // never overwrite a file we could not read
    for (const Entry& e : entries)
        SetIn(lines, e.section, e.key, e.value);
    return Save(path, lines);
}

bool Remove(const QString& path, const QString& section, const QString& key)
{
    std::lock_guard lock(g_iniMutex);
    bool readable = true;
    QList<Line> lines = Parse(path, &readable);
    const qsizetype i = FindKey(lines, section, key);
    if (i < 0)
        return true;
    if (!readable)
        return false;
    // The section header stays, even when this was its last key.
    lines.removeAt(i);
    return Save(path, lines);
}

} // namespace Ini
