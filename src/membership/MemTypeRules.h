#pragma once
#include "MemTypeStore.h"

#include "common/Outcome.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class CDBLocal;

// One column of the type list.
struct MemTypeColumn {
    QString title;
    int width = 0;
};

// The decisions of the membership-type page and its editor: what is refused,
// what is asked, what a grid row shows and what the operator is told after
// each write. An empty notice means nothing to say, go on.
class MemTypeRules {
public:
    explicit MemTypeRules(CDBLocal& db) : m_db(db) {}

    // --- the list ---------------------------------------------------------
    static QList<MemTypeColumn> Columns();
    // A count card shows its loans; a monthly type leaves that cell empty
    // whatever is stored.
    static QStringList GridRow(const MemTypeInfo& type);
    static Notice AfterLoad(const DbStatus& status);

    // --- delete -----------------------------------------------------------
    static Notice CheckModify(bool anySelected);
    static Notice CheckDelete(bool anySelected);
    static Notice ConfirmDelete(const QString& name);  // Yes/No
    // A type any member refers to stays, cancelled members included.
    // Empty on success.
    Notice Delete(const MemTypeInfo& type);

    // --- clear ------------------------------------------------------------
    // Before the question: refused while any member exists at all.
    Notice CheckClear();
    static Notice ConfirmClear();  // Yes/No
    // Takes the safety copy into `backupFolder`, then deletes the listed
    // types one by one, stopping at the first failure (those already gone
    // stay gone, and are logged). Nothing is deleted when the copy failed.
    // Empty on success.
    Notice Clear(const QList<MemTypeInfo>& types, const QString& backupFolder);

    // --- the editor -------------------------------------------------------
    static QString EditorTitle(bool modifying);
    static MemTypeInfo NewTypeDefaults();
    // What the form takes from a field before any check: a whole-number field
    // holds a non-negative int, a price, multiplier or discount field a
    // finite number. Nothing when the text does not parse; the form then
    // refuses with the matching notice.
    static std::optional<int> ParseWholeField(const QString& text);
    static std::optional<Rate> ParseDecimalField(const QString& text);
    static Notice NotAWholeNumber();
    static Notice NotANumber();
    // A stored real as its field shows it: no float noise ("0.1", not
    // "0.100000001").
    static QString DecimalFieldText(Rate value);
    static QStringList FeeModeNames();  // the index is the fee mode
    // A type's fee mode is fixed once it is created.
    static bool FeeModeEditable(bool modifying) { return !modifying; }
    static bool CountFieldEnabled(int feeMode) { return feeMode == MemTypeInfo::kCountCard; }
    static bool DiscountInBounds(Rate discount) { return discount >= Rate() && discount <= Rate::FromMicros(Rate::kScale); }
    // Every failing check, each starting with "\r\n"; empty when all pass.
    static QString ValidationMessage(const MemTypeInfo& type);
    // `type` as the editor filled it in; `original` null adds a new type,
    // else it is the record being modified, whose id and fee mode `type`
    // keeps. The validation message when a check fails; else stores the type
    // and the record is the type as stored (an added one with its id).
    Outcome<MemTypeInfo> Save(MemTypeInfo type, const MemTypeInfo* original);

private:
    CDBLocal& m_db;
};
