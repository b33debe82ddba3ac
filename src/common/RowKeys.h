#pragma once
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

// The search keys of a list's rows, laid end to end in one buffer so that a
// keystroke is one pass over memory instead of a search per row. The buffer
// holds UTF-8, half the size of the keys' own text for digits and letters;
// as no character's bytes begin inside another's, a match of the bytes is a
// match of the characters. A line
// break ends each row in the buffer, and a text holding one matches nothing,
// so a match never runs from one row into the next.
class RowKeys {
public:
    void Set(std::vector<QString> keys);
    void Append(const QString& key);
    void Replace(int row, const QString& key);
    int Count() const { return int(m_keys.size()); }
    const QString& Key(int row) const { return m_keys[size_t(row)]; }

    // The rows whose key contains `text`, ascending. `among` (ascending) may
    // name every row that can match, when the caller knows them: a text that
    // extends the last one only narrows what that one found.
    std::vector<int> Matching(QStringView text, const std::vector<int>* among = nullptr) const;

    // Where `needle` first starts in text[from, to), or -1.
    static qsizetype Find(const char* text, qsizetype from, qsizetype to, QByteArrayView needle);

private:
    void Rebuild();

    std::vector<QString> m_keys;
    void Put(const QString& key);

    std::vector<char> m_text;  // every key in UTF-8, followed by a line break
    std::vector<qsizetype> m_start;  // where each row's key starts; one more at the end
};
