/*
 * Decides what the member type list and its editor may do: formats rows, parses typed fields,
 * validates a type, and saves, deletes or clears types through MemTypeStore. Typed text goes
 * through the two parsers first, and Save then validates the assembled type before storing it.
 * Delete checks for itself that no member uses the type, but Clear does not, so CheckClear and
 * ConfirmClear have to come before it. Audit entries and the change signal are queued with
 * AfterCommit.
 */
#include "MemTypeRules.h"

#include "MemberEvents.h"

#include "audit/AuditLog.h"

#include "db/Backup.h"
#include "db/DBLocal.h"

#include <cmath>
#include <limits>

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

Notice Refused(const QString& text, const char* title = Notice::kTitle) { return Notice::Refusal(text, U(title)); }
Notice Failed(const QString& text, const char* title = Notice::kTitle) { return Notice::Failure(text, U(title)); }

// The table name under which the audit entries for member types are filed.
const QString kTypeTable = QStringLiteral("membertype");

// The stored type of this id, for the log (nullopt when it cannot be read).
std::optional<MemTypeInfo> StoredType(MemTypeStore& store, int typeId)
{
    // Reads the whole list and searches it; an id that is not in it gives nullopt too.
    QList<MemTypeInfo> all;
    if (!store.LoadMemTypes(all))
        return std::nullopt;
    for (const MemTypeInfo& t : std::as_const(all))
        if (t.id == typeId)
            return t;
    return std::nullopt;
}

} // namespace

// Same order as the cells of GridRow; change both together.
QList<MemTypeColumn> MemTypeRules::Columns()
{
    return {{U("类型名称"), 120},  {U("有效期(月)"), 60}, {U("押金(元)"), 60},
            {U("会费(元)"), 60},   {U("持书时长(天)"), 60}, {U("持书数量"), 50},
            {U("可借次数"), 80},   {U("购书折扣"), 80},   {U("临时借书量"), 80}};
}

QStringList MemTypeRules::GridRow(const MemTypeInfo& t)
{
    // The loan count applies to count cards only, so for a monthly type its cell stays blank
    // instead of showing a number without meaning.
    return {t.name,
            QString::number(t.validMonths),
            QString::number(t.deposit.WholeYuan()),
            QString::number(t.fee.WholeYuan()),
            QString::number(t.loanDays),
            QString::number(t.bookLimit),
            t.feeMode == MemTypeInfo::kCountCard ? QString::number(t.totalCount) : QString(),
            t.discount.Text(2),
            t.holiday != 0 ? U("√") : QString()};
}

Notice MemTypeRules::AfterLoad(const DbStatus& status)
{
    return status.Ok() ? Notice{} : Failed(status.reason);
}

Notice MemTypeRules::CheckModify(bool anySelected)
{
    return anySelected ? Notice{} : Refused(U("请先选中要修改的会员类型"));
}

Notice MemTypeRules::CheckDelete(bool anySelected)
{
    return anySelected ? Notice{} : Refused(U("请先选中要删除的会员类型"));
}

Notice MemTypeRules::ConfirmDelete(const QString& name)
{
    return Notice::Question(U("是否真的要删除'%1'这个会员类型，删除后将无法恢复").arg(name), U("提醒"));
}

Notice MemTypeRules::Delete(const MemTypeInfo& type)
{
    MemTypeStore store(m_db);
    int count = 0;
    // A failed count stops the deletion, since it is then unknown whether members still have this
    // type.
    if (!store.CountMembers(type.id, count))
        return Failed(U("查询会员类型使用情况失败"));
    if (count != 0)
        return Refused(U("会员类型“%1”已经再用，\r\n请确保所有会员都不是该类型后再删除!").arg(type.name));
    // Read before the deletion, as the row cannot be read afterwards. The log thus shows the
    // stored values, not those the list was holding; without them the deletion goes on but no
    // entry is queued.
    const std::optional<MemTypeInfo> stored = StoredType(store, type.id);
    const DbStatus status = store.DeleteMemType(type.id);
    if (!status)
        return Failed(status.reason);
    if (stored)
        m_db.AfterCommit([t = *stored] {
            Audit::Record(U("删除会员类型"), kTypeTable, QString::number(t.id),
                          Audit::Removed({{U("名称"), t.name},
                                          {U("押金"), QString::number(t.deposit.WholeYuan())},
                                          {U("会费"), QString::number(t.fee.WholeYuan())}}));
        });
    return {};
}

Notice MemTypeRules::CheckClear()
{
    int count = 0;
    // No type id is given, so members of whatever type are counted; a single one is enough to
    // refuse the clearing.
    const DbStatus status = MemTypeStore(m_db).CountMembers(std::nullopt, count);
    if (!status)
        return Failed(U("操作失败（检测会员数据失败）：") + status.reason, "提醒");
    if (count != 0)
        return Refused(U("所有或者部分会员类型已经在用，不能直接删除！"), "只能删除不在用会员类型");
    return {};
}

Notice MemTypeRules::ConfirmClear()
{
    return Notice::Question(U("该动作将清空所有现有的会员类型，且不可恢复，是否真的要执行？"), U("提醒"));
}

// Deletes the given types one by one after a backup, and stops at the first failure. Types deleted
// before that point are not put back here.
Notice MemTypeRules::Clear(const QList<MemTypeInfo>& types, const QString& backupFolder)
{
    const Backup::Outcome copy = Backup::SafetyCopy(m_db, backupFolder, U(Backup::kClearMemTypeSuffix));
    if (!copy.message.isEmpty())
        return Failed(copy.message);  // no copy, no clearing
    MemTypeStore store(m_db);
    QList<MemTypeInfo> before;
    // Counted before the first deletion, so the log can state both totals: 5 types with 2 deleted
    // are logged as 5 and 3. If the reading fails, both are left blank and the clearing still goes
    // on.
    const bool counted = store.LoadMemTypes(before).Ok();
    int deleted = 0;
    // what is gone stays gone, and is logged, also when a later one fails
    const auto log = [&] {
        // Called on both ways out of the loop; with nothing deleted there is nothing to log.
        if (deleted > 0)
            m_db.AfterCommit([was = counted ? QString::number(before.size()) : QString(),
                              now = counted ? QString::number(before.size() - deleted) : QString()] {
                Audit::Record(U("清空会员类型"), kTypeTable, QString(), {{U("会员类型数"), was, now}});
            });
    };
    for (const MemTypeInfo& type : types) {
        const DbStatus status = store.DeleteMemType(type.id);
        if (!status) {
            log();
            return Failed(status.reason);
        }
        ++deleted;
    }
    log();
    return {};
}

QString MemTypeRules::EditorTitle(bool modifying)
{
    return U(modifying ? "修改会员类型" : "添加会员类型");
}

// Spaces at the ends are dropped, so " 12 " gives 12, while "-3" and "1.5" give nullopt. A value
// that is returned is therefore never negative.
std::optional<int> MemTypeRules::ParseWholeField(const QString& text)
{
    const QString t = text.trimmed();
    // toInt alone would accept a leading sign, so each character is checked first.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;  // no sign, no point, no separators
    bool ok = false;
    const int value = t.toInt(&ok);  // empty and out of range fail here
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<Rate> MemTypeRules::ParseDecimalField(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e12)
        return std::nullopt;
    // the digits as typed, not the double nearest to them
    return Rate::FromText(text.trimmed());
}

Notice MemTypeRules::NotAWholeNumber()
{
    return Refused(U("请输入一个整数。"));
}

Notice MemTypeRules::NotANumber()
{
    return Refused(U("请输入一个数字。"));
}

QString MemTypeRules::DecimalFieldText(Rate value) { return value.Text(); }

// Starting values for a new type. Fields not set here keep MemTypeInfo's own defaults, and the
// name must still be filled in before ValidationMessage lets the type pass.
MemTypeInfo MemTypeRules::NewTypeDefaults()
{
    MemTypeInfo t;
    t.feeMode = MemTypeInfo::kMonthly;
    t.bookLimit = 6;
    t.renewals = 2;
    t.loanDays = 5;
    t.holiday = 1;
    return t;
}

QStringList MemTypeRules::FeeModeNames()
{
    return {U("包月"), U("次卡")};
}

// Collects every failing check instead of stopping at the first, so an empty name with a book
// limit of 0 gives two lines. Each line starts with its own line break; an empty result means the
// type is valid.
QString MemTypeRules::ValidationMessage(const MemTypeInfo& t)
{
    QString message;
    if (t.name.isEmpty())
        message += U("\r\n类型名不能为空");
    if (t.bookLimit == 0)
        message += U("\r\n可借数量不能为0");
    if (t.validMonths == 0)
        message += U("\r\n有效期不能为0");
    if (!DiscountInBounds(t.discount))
        message += U("\r\n折扣请填写0-1之间的值，0表示不打折");
    // A total of 0 is wrong only for a count card; a monthly type passes with it.
    if (t.feeMode == MemTypeInfo::kCountCard && t.totalCount == 0)
        message += U("\r\n次卡 借阅次数不能为0");
    return message;
}

// A null original means a new type; otherwise the stored one is updated.
Outcome<MemTypeInfo> MemTypeRules::Save(MemTypeInfo type, const MemTypeInfo* original)
{
    const bool adding = original == nullptr;
    if (!adding) {
        // The id and fee mode of an existing type are fixed, whatever the form holds. They are set
        // before validation, so a count card is checked as a count card even if the form says
        // monthly.
        type.id = original->id;
        type.feeMode = original->feeMode;
    }
    const QString invalid = ValidationMessage(type);
    if (!invalid.isEmpty())
        return Outcome<MemTypeInfo>::NotDone(Refused(invalid));
    // Reset on each save, so values the caller left in these two fields are not stored.
    type.xianzhi.clear();
    type.limitMode = 0;
    MemTypeStore store(m_db);
    const DbStatus status = adding ? store.AddMemType(type) : store.UpdateMemType(type);
    // The signal goes out for an added type as well as a changed one, and only after the commit.
    if (status) {
        // the members of a changed type show it as it is now
        m_db.AfterCommit([] { emit MemberEvents::Instance().TypesChanged(); });
        return Outcome<MemTypeInfo>::Done(std::move(type));
    }
    // The message begins with the editor's title for the action, so a failed addition reads
    // "添加会员类型失败：" and then the reason.
    return Outcome<MemTypeInfo>::NotDone(Failed(EditorTitle(!adding) + U("失败：") + status.reason));
}
