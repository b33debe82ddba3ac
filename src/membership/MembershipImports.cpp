/*
 * Turns one spreadsheet row into a stored membership type or member. Both functions copy the
 * cells, found by column title, into a record and hand it to its store, whose status decides the
 * outcome text. The new id goes back only when the row was stored; otherwise the second part of
 * the result is an empty QVariant. A member row finds its type through the caller's name-to-id
 * map, so the types have to be stored and read into that map before members are imported.
 */
#include "MembershipImports.h"

#include "MemTypeStore.h"
#include "MemberRecords.h"
#include "MemberStore.h"

using namespace MembershipImports;

namespace {

QString Cell(const RowMap& row, const char* title) { return row.value(QString::fromUtf8(title)); }
const QString kStored = QString::fromUtf8(SpreadsheetImport::kStored);
const QString kDuplicate = QString::fromUtf8(SpreadsheetImport::kDuplicate);
const QString kFailed = QString::fromUtf8(SpreadsheetImport::kFailed);

// The match is on the whole cell, so an empty or unfamiliar word imports the member as normal
// rather than rejecting the row.
int StatusOf(const QString& text)
{
    if (text == u"挂失")
        return MemberStatus::kLost;
    if (text == u"停用")
        return MemberStatus::kStopped;
    if (text == u"注销")
        return MemberStatus::kCancelled;
    return MemberStatus::kNormal;
}

} // namespace

RowResult MembershipImports::StoreMemType(CDBLocal& db, const RowMap& row)
{
    MemTypeInfo type;
    type.feeMode = Cell(row, "收费模式") == u"次卡" ? MemTypeInfo::kCountCard : MemTypeInfo::kMonthly;
    type.name = Cell(row, "名称");
    type.fee = Money::FromText(Cell(row, "会费"));
    type.deposit = Money::FromText(Cell(row, "押金"));
    // toInt gives 0 for a cell that is empty or not a plain whole number, so the row is still
    // stored, with 0 in that field.
    type.validMonths = Cell(row, "有效期").toInt();
    type.renewals = Cell(row, "续借次数").toInt();
    type.loanDays = Cell(row, "持书时间").toInt();
    type.bookLimit = Cell(row, "持书数量").toInt();
    type.totalCount = Cell(row, "次数").toInt();
    type.loanFee = Rate::FromText(Cell(row, "费用"));
    type.overdueFee = Rate::FromText(Cell(row, "超期费用"));
    type.fineMultiplier = Rate::FromText(Cell(row, "超期罚金"));
    // as a new type in the editor: the temporary raise applies
    type.holiday = 1;
    MemTypeStore store(db);
    if (store.MemTypeNameExists(type.name).code == DbStatus::kExists)
        return {kDuplicate, QVariant()};
    if (!store.AddMemType(type))
        return {kFailed, QVariant()};
    return {kStored, type.id};
}

RowResult MembershipImports::StoreMember(CDBLocal& db, const RowMap& row, const QHash<QString, int>& typeIds, int operId)
{
    MemberInfo member;
    member.cardNo = Cell(row, "卡号");
    member.name = Cell(row, "姓名");
    member.sex = Cell(row, "性别");
    // A name missing from the map gives 0, which the check below turns into an error row before
    // the store is touched.
    member.typeId = typeIds.value(Cell(row, "类型"), 0);
    member.idCard = Cell(row, "证件号码");
    member.birth = Cell(row, "生日");
    member.phone = Cell(row, "电话");
    member.qq = Cell(row, "邮箱");
    member.regDate = Cell(row, "起始日期");
    member.expiry = Cell(row, "到期日期");
    member.status = StatusOf(Cell(row, "状态"));
    member.loanCount = Cell(row, "阅读数量").toInt();
    member.remark = Cell(row, "备注");
    member.operId = operId;
    if (member.typeId <= 0)
        return {QStringLiteral("会员类型错误"), QVariant()};
    // No separate search for the card number is needed here: AddMember reports a used card by its
    // own code, and its other failures share one text.
    const DbStatus st = MemberStore(db).AddMember(member);
    if (st)
        return {kStored, member.id};
    return {st.code == MemberStore::kCardUsed ? kDuplicate : kFailed, QVariant()};
}
