#pragma once
#include <QList>
#include <QString>

// Small INI access over a UTF-8 text file. Every call reads the file again, so
// a value written by one part of the program is seen at once by every other.
// Writes replace the whole file atomically; one lock serialises all calls in
// the process because worker threads use the file too. Section and key names
// match without regard to ASCII case, as on the platform the files come from.
namespace Ini {

// A missing file, section or key (or an unreadable file) gives `fallback`.
QString Read(const QString& path, const QString& section, const QString& key,
             const QString& fallback = QString());
// Creates the file, section and key as needed. False when the file cannot be written.
bool Write(const QString& path, const QString& section, const QString& key, const QString& value);
// Several keys in one replacement of the file: all of them or none.
struct Entry {
    QString section;
    QString key;
    QString value;
};
bool WriteAll(const QString& path, const QList<Entry>& entries);
// Every key in the order of the file, each once (the first, as Read finds
// it), its section as its header spells it. Nothing for a missing file.
QList<Entry> ReadAll(const QString& path);
// Removes a key; true also when there was nothing to remove.
bool Remove(const QString& path, const QString& section, const QString& key);

// Key names can be anything (operator names): characters that would break the
// line syntax are escaped with a backslash.
QString EscapeKey(const QString& key);
QString UnescapeKey(const QString& raw);

} // namespace Ini
