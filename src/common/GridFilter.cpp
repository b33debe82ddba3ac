/*
 * Parses a grid's filter text once into a Term and then tests each cell against it. The column
 * chooses the rule: keywords joined by "or", a comparison of whole numbers, or a plain substring.
 * Passes expects cell text already in lower case, because the terms are lowered while parsing, and
 * for the number column the value from CellNumber.
 */
#include "common/GridFilter.h"

#include "common/TextRules.h"

namespace GridFilter {

namespace {

// "Cat or Dog" gives the piece "cat" and the last piece "dog"; a cell with either one passes. "cat
// or" tests "cat" alone.
Term ParseKeywords(const QString& filterText)
{
    Term term;
    term.kind = Term::Kind::Keywords;
    const QStringList parts = filterText.toLower().split(QStringLiteral("or"));
    // Stops before the last piece, which has its own rule for being empty.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString piece = parts[i].trimmed();
        if (!piece.isEmpty())
            term.pieces.append(piece);
    }
    term.last = parts.last().trimmed();
    const bool hasOr = parts.size() > 1;
    // An empty piece after the last "or" passes nothing by itself.
    term.testLast = !term.last.isEmpty() || !hasOr;
    // Without "or", blanks only: every cell contains the empty piece.
    term.passesAll = !hasOr && term.last.isEmpty();
    return term;
}

Term ParseNumber(const QString& filterText)
{
    Term term;
    term.kind = Term::Kind::Number;
    qsizetype start = 0;
    // Skips blanks and signs before the number: "> 12" leaves "12", which gives limit 12 and
    // Above.
    while (start < filterText.size()) {
        const QChar c = filterText[start];
        if (c != u' ' && c != u'<' && c != u'>' && c != u'=')
            break;
        ++start;
    }
    const QStringView rest = QStringView(filterText).mid(start);
    if (rest.isEmpty())
        return term;  // passesAll
    term.passesAll = false;
    term.limit = LeadingInteger(rest);
    // The sign is looked for in the whole text, and "<" wins when both are there.
    if (filterText.contains(u'<'))
        term.op = Term::Op::Below;
    else if (filterText.contains(u'>'))
        term.op = Term::Op::Above;
    else
        term.op = Term::Op::Equal;
    return term;
}

} // namespace

Term Parse(int column, const QString& filterText)
{
    if (column == kKeywordColumn)
        return ParseKeywords(filterText);
    if (column == kNumberColumn)
        return ParseNumber(filterText);
    Term term;
    term.needle = filterText.trimmed().toLower();
    term.passesAll = term.needle.isEmpty();
    return term;
}

bool Passes(const Term& term, QStringView lowerCell, qint64 cellNumber)
{
    // An empty filter lets every row through, whatever the kind.
    if (term.passesAll)
        return true;
    switch (term.kind) {
    case Term::Kind::Substring:
        return Contains(lowerCell, term.needle);
    case Term::Kind::Keywords:
        for (const QString& piece : term.pieces) {
            if (Contains(lowerCell, piece))
                return true;
        }
        return term.testLast && Contains(lowerCell, term.last);
    case Term::Kind::Number:
        switch (term.op) {
        case Term::Op::Below: return cellNumber < term.limit;
        case Term::Op::Above: return cellNumber > term.limit;
        case Term::Op::Equal: return cellNumber == term.limit;
        }
    }
    return true;
}

// Not LeadingInteger: a cell counts only when all of it is the integer, so
// "5.5" and "12 本" are 0 here.
qint64 CellNumber(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int asSigned = t.toInt(&ok);
    if (ok)
        return asSigned;
    // Reached for values too large for an int: 3000000000 still counts, while anything above
    // 4294967295 becomes 0.
    const uint asUnsigned = t.toUInt(&ok);
    return ok ? qint64(asUnsigned) : 0;
}

} // namespace GridFilter
