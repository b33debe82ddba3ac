/*
 * Turns the settings in cfg.ini and the library's rows in the database into forms for the settings
 * dialog, and writes edited forms back. Reminders live in cfg.ini alone; the library page takes
 * its name, address, contact and phone from the rows and its rules from cfg.ini, and a save copies
 * those four texts into cfg.ini as well. For the log, the caller takes a Snapshot before the save
 * and another after it and hands both to RecordSave, which works out the differences. The saves
 * themselves log nothing.
 */
#include "SettingsRules.h"

#include "audit/AuditLog.h"
#include "platform/IniFile.h"
#include "session/Config.h"
#include "session/Permissions.h"
#include "session/SysParmStore.h"

namespace {

const QString kTitle = QStringLiteral("提示");

// Shown as read when it is a number other than 0, else "0".
QString Threshold(const CfgIni& cfg, const CfgKey& key)
{
    return cfg.Int(key) != 0 ? cfg.Text(key) : QStringLiteral("0");
}

Ini::Entry EntryOf(const CfgKey& key, const QString& value)
{
    return {QString::fromUtf8(key.section), QString::fromUtf8(key.key), value};
}

// ReadLibrary takes exactly 1 as on, so the two have to stay in step.
QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Snapshot names its keys with this and IniChanges builds the name of the initial password with
// it; both need the same form, or the password would not be recognised.
QString KeyName(const QString& section, const QString& key) { return section + u'/' + key; }

// The rows as their fields on the page are labelled; others by number.
QString RowName(int id)
{
    // These are the four rows SaveLibrary writes; a change in any other row is still logged, under
    // its number.
    switch (id) {
    case SysParmStore::kLibraryName: return QStringLiteral("书馆名称");
    case SysParmStore::kAddress: return QStringLiteral("地址");
    case SysParmStore::kContact: return QStringLiteral("负责人");
    case SysParmStore::kPhone: return QStringLiteral("联系电话");
    default: return QStringLiteral("sysParm %1").arg(id);
    }
}

// Keys match without regard to case, as the file's do; a key gone has an
// empty after. The initial password is said to be changed, never shown.
QList<AuditChange> IniChanges(const QList<std::pair<QString, QString>>& before,
                              const QList<std::pair<QString, QString>>& after)
{
    // In lower case because `add` compares it with a lower-cased name. If the two differed in
    // case, the password would end up in the log as plain text.
    const QString secret =
        KeyName(QString::fromUtf8(Cfg::SecurityInitialPassword.section), QString::fromUtf8(Cfg::SecurityInitialPassword.key))
            .toLower();
    // Looked up by the lower-cased name; the spelling of the file is kept beside the value for the
    // log.
    QMap<QString, std::pair<QString, QString>> old;
    for (const auto& [name, value] : before)
        old.insert(name.toLower(), {name, value});
    QList<AuditChange> changes;
    const auto add = [&](const QString& name, const QString& was, const QString& is) {
        if (name.toLower() == secret)
            changes.append({name, QString(), QStringLiteral("已修改")});
        else
            changes.append({name, was, is});
    };
    // With x=1 and y=2 before, X=1 and z=3 after: X finds x with an equal value and gives nothing,
    // z is new and gets an empty before, and y is left in `old` for the loop below.
    for (const auto& [name, value] : after) {
        const auto it = old.constFind(name.toLower());
        if (it == old.constEnd())
            add(name, QString(), value);
        else if (it->second != value)
            add(name, it->second, value);
        // Whatever is matched is taken out, so that only keys gone from the file remain. This has
        // to come after the last use of `it`, which points into the map.
        old.remove(name.toLower());
    }
    // Iterating a QMap gives its values, here the pairs, so `name` has the file's spelling and not
    // the lower-cased key.
    for (const auto& [name, value] : std::as_const(old))
        add(name, value, QString());
    return changes;
}

QList<AuditChange> RowChanges(const QMap<int, QString>& before, const QMap<int, QString>& after)
{
    QList<AuditChange> changes;
    // A missing row reads as an empty text, so comparing values alone would miss a new row that is
    // empty; hence the test with contains.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changes.append({RowName(it.key()), before.value(it.key()), it.value()});
    // The second pass finds the rows that are gone, which the first cannot see.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changes.append({RowName(it.key()), it.value(), QString()});
    return changes;
}

} // namespace

ReminderForm SettingsRules::ReadReminders(const CfgIni& cfg)
{
    ReminderForm f;
    f.memberDays = Threshold(cfg, Cfg::WarnMem);
    f.birthdayDays = Threshold(cfg, Cfg::WarnBirth);
    f.bookDays = Threshold(cfg, Cfg::WarnBook);
    f.stockBelow = Threshold(cfg, Cfg::WarnStock);
    f.countCardBelow = Threshold(cfg, Cfg::WarnCiKaSettings);  // missing: 1
    // Only a capital "Y" switches it on; a missing key or any other text means off. SaveReminders
    // writes "Y" or "N".
    f.atStart = cfg.Text(Cfg::WarnBoot) == QLatin1String("Y");
    f.renewalDays = cfg.Int(Cfg::WarnExpDays);
    return f;
}

Notice SettingsRules::SaveReminders(const ReminderForm& f, const CfgIni& cfg)
{
    // All seven values go out in one call, so there is a single result to report. `cfg` only
    // supplies the path here.
    const bool written = Ini::WriteAll(
        cfg.Path(), {EntryOf(Cfg::WarnMem, f.memberDays), EntryOf(Cfg::WarnBirth, f.birthdayDays),
                     EntryOf(Cfg::WarnBook, f.bookDays), EntryOf(Cfg::WarnStock, f.stockBelow),
                     EntryOf(Cfg::WarnCiKaSettings, f.countCardBelow),
                     EntryOf(Cfg::WarnBoot, f.atStart ? QStringLiteral("Y") : QStringLiteral("N")),
                     EntryOf(Cfg::WarnExpDays, QString::number(f.renewalDays))});
    if (!written)
        return Notice::Failure(QStringLiteral("提醒设置保存失败：设置文件无法写入"), kTitle);
    return Notice::Note(QStringLiteral("提醒设置保存成功，下次将按照新设置参数提醒您！"), kTitle);
}

LibraryForm SettingsRules::ReadLibrary(const CfgIni& cfg, const QMap<int, QString>& info, const QDate& today)
{
    LibraryForm f;
    f.name = info.value(SysParmStore::kLibraryName);
    f.address = info.value(SysParmStore::kAddress);
    f.contact = info.value(SysParmStore::kContact);
    f.phone = info.value(SysParmStore::kPhone);
    f.holidayOn = cfg.Int(Cfg::HolidayUse) == 1;
    // Anything but 1 falls back to 0, so the form holds one of the two known units.
    f.unit = cfg.Int(Cfg::HolidayMode) == 1 ? 1 : 0;
    f.raise = cfg.Decimal(Cfg::HolidayBkAdd);
    // The format has to match the one SaveLibrary writes. A missing or malformed date becomes an
    // invalid QDate, which is replaced by `today` below.
    const QDate from = QDate::fromString(cfg.Text(Cfg::HolidayFrom), QStringLiteral("yyyy-MM-dd"));
    const QDate to = QDate::fromString(cfg.Text(Cfg::HolidayTo), QStringLiteral("yyyy-MM-dd"));
    f.from = from.isValid() ? from : today;
    f.to = to.isValid() ? to : today;
    f.needShelf = cfg.Int(Cfg::EditShelf) == 1;
    f.needCategory = cfg.Int(Cfg::EditCategory) == 1;
    f.needAuthor = cfg.Int(Cfg::EditAuthor) == 1;
    f.needPress = cfg.Int(Cfg::EditPress) == 1;
    f.needPrice = cfg.Int(Cfg::EditPrice) == 1;
    return f;
}

double SettingsRules::RaiseForUnit(double raise, int unit)
{
    // With unit 1, 0.5 becomes 1 and 2.5 stays; with unit 0, 0.5 stays as it is. A negative number
    // with unit 1 also becomes 1.
    return unit == 1 && raise < 1 ? 1.0 : raise;
}

Notice SettingsRules::CheckLibrary(const LibraryForm& f, quint32 permission)
{
    if ((permission & Perm::SaveLibraryInfo) == 0)
        return Notice::Refusal(QStringLiteral("你没有权限进行此操作"), QStringLiteral("权限不足"));
    // Collects the empty fields, so that someone who left out both name and phone reads of both in
    // one message.
    QString missing;
    if (f.name.isEmpty())
        missing += QStringLiteral("\r\n馆名不能为空，请填写真实的馆名\r\n");
    if (f.address.isEmpty())
        missing += QStringLiteral("\r\n地址不能为空 请以 xxx省.xxx市.xxx区 的形式填写地址\r\n");
    if (f.contact.isEmpty())
        missing += QStringLiteral("\r\n联系人不能为空\r\n");
    if (f.phone.isEmpty())
        missing += QStringLiteral("\r\n电话非常重要，将会作为您馆的唯一标识，请认真填写\r\n");
    if (!missing.isEmpty())
        return Notice::Refusal(missing, kTitle);
    // 0 is allowed and means no raise.
    if (f.raise < 0)
        return Notice::Refusal(QStringLiteral("临时增加不能小于0"), kTitle);
    // The dates only matter while the holiday rule is on; with it off, a reversed pair is
    // accepted. The same day for both is a valid period.
    if (f.holidayOn && f.from > f.to)
        return Notice::Refusal(QStringLiteral("开始时间晚于结束时间"), kTitle);
    return {};
}

// The database is written first and cfg.ini second. If the check or the rows fail, cfg.ini is
// untouched and the caller gets `kept` back, so what it shows still matches what is stored.
Outcome<QMap<int, QString>> SettingsRules::SaveLibrary(const LibraryForm& f, const QMap<int, QString>& kept,
                                                        quint32 permission, const CfgIni& cfg)
{
    using Out = Outcome<QMap<int, QString>>;
    if (const Notice refused = CheckLibrary(f, permission); !refused.Empty())
        return Out::NotDone(refused, kept);
    // A copy of everything the caller holds, so that rows other than the four come back unchanged.
    QMap<int, QString> rows = kept;
    rows.insert(SysParmStore::kLibraryName, f.name);
    rows.insert(SysParmStore::kAddress, f.address);
    rows.insert(SysParmStore::kContact, f.contact);
    rows.insert(SysParmStore::kPhone, f.phone);
    // Unchanged texts skip the database; cfg.ini is written in either case, as the rules may have
    // changed.
    if (rows != kept) {
        // Only the four library rows are handed over, so an outdated copy of another row in `kept`
        // cannot overwrite the stored one.
        QMap<int, QString> library;
        for (int id : {SysParmStore::kLibraryName, SysParmStore::kAddress, SysParmStore::kContact, SysParmStore::kPhone})
            library.insert(id, rows.value(id));
        if (const DbStatus st = SysParmStore(m_db).WriteRows(library); !st)
            return Out::NotDone(Notice::Failure(QStringLiteral("书馆资料保存失败，设置未保存：") + st.reason, kTitle), kept);
    }
    // The raise is stored with two decimals: 0.5 becomes "0.50".
    const bool written = Ini::WriteAll(
        cfg.Path(),
        {EntryOf(Cfg::AppTitle, f.name), EntryOf(Cfg::AppUsrName, f.contact), EntryOf(Cfg::AppAddr, f.address),
         EntryOf(Cfg::AppPhone, f.phone), EntryOf(Cfg::HolidayMode, QString::number(f.unit)),
         EntryOf(Cfg::HolidayFrom, f.from.toString(QStringLiteral("yyyy-MM-dd"))),
         EntryOf(Cfg::HolidayTo, f.to.toString(QStringLiteral("yyyy-MM-dd"))),
         EntryOf(Cfg::HolidayBkAdd, QString::asprintf("%.2f", f.raise)), EntryOf(Cfg::HolidayUse, Flag(f.holidayOn)),
         EntryOf(Cfg::EditShelf, Flag(f.needShelf)), EntryOf(Cfg::EditCategory, Flag(f.needCategory)),
         EntryOf(Cfg::EditAuthor, Flag(f.needAuthor)), EntryOf(Cfg::EditPress, Flag(f.needPress)),
         EntryOf(Cfg::EditPrice, Flag(f.needPrice))});
    if (!written) {
        // the rows are stored: the main window shows them; the rules were not
        Out out{false, {}, rows};
        out.Tell(Notice::Failure(QStringLiteral("书馆资料已保存，但设置文件无法写入，借书临时增加和必填项未保存"), kTitle));
        return out;
    }
    return Out::Done(rows, Notice::Note(QStringLiteral("保存成功"), kTitle));
}

// Reads the file itself and not the forms, so keys that no form knows are compared too.
SettingsSnapshot SettingsRules::Snapshot(const CfgIni& cfg) const
{
    SettingsSnapshot snap;
    for (const Ini::Entry& e : Ini::ReadAll(cfg.Path()))
        snap.ini.append({KeyName(e.section, e.key), e.value});
    QMap<int, QString> rows;
    // `rows` stays unset when the read fails. An empty map instead would make RecordSave report
    // each row as removed or added.
    if (SysParmStore(m_db).ReadAll(rows))
        snap.rows = rows;
    return snap;
}

void SettingsRules::RecordSave(const SettingsSnapshot& before, const SettingsSnapshot& after)
{
    QList<AuditEntry> entries;
    // Adds an entry only when there are changes, so a save that altered just one of the two places
    // gives one log row.
    const auto add = [&entries](const QString& table, const QList<AuditChange>& changes) {
        if (changes.isEmpty())
            return;
        AuditEntry e;
        e.action = QStringLiteral("保存设置");
        e.table = table;
        e.changes = changes;
        entries.append(e);
    };
    add(QStringLiteral("cfg.ini"), IniChanges(before.ini, after.ini));
    // rows that could not be read on either side are no change
    if (before.rows && after.rows)
        add(QStringLiteral("sysParm"), RowChanges(*before.rows, *after.rows));
    Audit::Record(entries);
}
