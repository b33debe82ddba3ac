/*
 * Turns settings and records into what the reminder tabs list, say and colour. Limit() and
 * BirthdayRange() turn day counts into the text bounds the scan queries with; the row and colour
 * functions then format the records that come back. Callers should pass the same `now` to both
 * steps, or a row could be listed by one instant and coloured by another. Cells are matched to
 * Columns() by position, so a change in either must be made in both.
 */
#include "ReminderRules.h"

#include "common/TextRules.h"
#include "session/Config.h"

#include <algorithm>

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// Beyond a century a setting means "everything"; QDateTime would overflow.
constexpr int kMaxDays = 36500;

QString Number(qint64 n) { return QString::number(n); }

} // namespace

ReminderSettings ReminderSettings::Read(const CfgIni& cfg)
{
    ReminderSettings s;
    s.bookDays = cfg.Int(Cfg::WarnBook);
    s.memberDays = cfg.Int(Cfg::WarnMem);
    s.countUses = cfg.Int(Cfg::WarnCiKaScan);
    s.birthDays = cfg.Int(Cfg::WarnBirth);
    s.stockLimit = cfg.Int(Cfg::WarnStock);
    return s;
}

namespace ReminderRules {

// The titles are indexed by the Tab values, so their order must follow that enum. An index outside
// it gives an empty text instead of reading past the array.
QString TabTitle(int tab)
{
    static const char* const titles[kTabCount] = {"图书到期提醒", "会员到期提醒", "会员生日提醒", "图书库存提醒"};
    return tab >= 0 && tab < kTabCount ? U(titles[tab]) : QString();
}

QString ExportName(int tab)
{
    static const char* const names[kTabCount] = {"到期图书", "会员到期", "生日提醒", "库存提醒"};
    return tab >= 0 && tab < kTabCount ? U(names[tab]) : QString();
}

// The widths differ by tab: 10 cells for loans, 11 for members, 10 for birthdays and 17 for stock,
// as the row functions below produce them.
QList<MemberColumn> Columns(int tab)
{
    switch (tab) {
    case Loans:
        return {{U("会员姓名"), 70},  {U("联系电话"), 100}, {U("图书名称"), 100}, {U("应还日期"), 100},
                {U("超期天数"), 80},  {U("借书日期"), 100}, {U("借书流水"), 100}, {U("自编条码"), 100},
                {U("会员卡号"), 100}, {U("续借次数"), 60}};
    case Members:
        return {{U("会员卡号"), 100}, {U("会员名称"), 60}, {U("联系电话"), 80}, {U("性别"), 40},
                {U("出生日期"), 80},  {U("会员类型"), 60}, {U("注册日期"), 100}, {U("到期日期"), 80},
                {U("剩余次数"), 80},  {U("证件号码"), 80}, {U("QQ/微信"), 80}};
    case Birthdays:
        return {{U("会员卡号"), 100}, {U("会员名称"), 80}, {U("联系电话"), 100}, {U("性别"), 60},
                {U("出生日期"), 80},  {U("会员类型"), 60}, {U("注册日期"), 100}, {U("到期日期"), 80},
                {U("证件号码"), 80},  {U("QQ/微信"), 80}};
    case Stock:
        return {{U("书刊编号"), 100}, {U("图书名称"), 150}, {U("总册数"), 50}, {U("借出"), 40},
                {U("售出"), 40},      {U("现有"), 40},      {U("单价"), 50},   {U("所在书架"), 60},
                {U("书刊分类"), 60},  {U("作者"), 60},      {U("ISBN"), 100},  {U("出版社"), 60},
                {U("版次"), 60},      {U("出版日期"), 60},  {U("语言"), 60},   {U("开本"), 60},
                {U("登记日期"), 60}};
    default:
        return {};
    }
}

ListColour TabColour(int index)
{
    return index % 2 == 0 ? ListColour{121, 209, 231} : ListColour{255, 170, 100};
}

QString Limit(const QDateTime& now, int days)
{
    // Clamped in both directions: 40000 days counts as 36500, and a negative setting moves the
    // limit into the past.
    return TimeText(now.addDays(std::clamp(days, -kMaxDays, kMaxDays)));
}

BirthdayWindow BirthdayRange(const QDate& today, int days)
{
    // The earlier of the two ends wins. From 2024-03-10, 7 days end on 2024-03-17, but 400 days
    // are cut to 2025-03-09, the last day before the same date comes round again.
    const QDate last = std::min(today.addDays(std::clamp(days, -kMaxDays, kMaxDays)), today.addYears(1).addDays(-1));
    return {DateText(today), DateText(last)};
}

int DaysOverdue(const QString& dueDate, const QDateTime& now)
{
    // Positive once the due moment has passed. Integer division drops the part day: 47 hours late
    // gives 1, and 11 hours early gives 0, not -1.
    const qint64 seconds = ParseDateText(dueDate).secsTo(now);
    return int(seconds / (24 * 60 * 60));
}

QStringList LoanRow(const LoanInfo& loan, const QDateTime& now)
{
    return {loan.memName,
            loan.memPhone,
            loan.title,
            loan.dueDate,
            Number(DaysOverdue(loan.dueDate, now)),
            loan.borrowTime,
            QString::asprintf("%08d", loan.id),
            DisplayId(loan.barcode, loan.bookId),
            DisplayId(loan.memCardNo, loan.memberId),
            Number(loan.renewCount)};
}

ListColour LoanColour(const LoanInfo& loan, const QDateTime& now)
{
    // A due date without a time is the beginning of any time text of that day and sorts before it.
    // The loan is therefore red on its due day already, while DaysOverdue() still shows 0.
    return loan.dueDate < TimeText(now) ? kOverdue : kPlain;
}

// Has the remaining uses between expiry and ID number, a cell BirthdayRow() lacks; the two can't
// share one column list.
QStringList MemberRow(const MemberAndType& cart)
{
    const MemberInfo& m = cart.member;
    return {m.ShownCardNo(), m.name,   m.phone,  m.sex,          m.birth, cart.type.name,
            m.regDate,       m.expiry, Number(m.leftTimes), m.idCard, m.qq};
}

ListColour MemberColour(const MemberAndType& cart, const QDateTime& now)
{
    // Judged by expiry alone: a count card listed for its few remaining uses stays black while its
    // expiry lies ahead.
    return cart.member.expiry < TimeText(now) ? kOverdue : kPlain;
}

QStringList BirthdayRow(const MemberAndType& cart)
{
    const MemberInfo& m = cart.member;
    return {m.ShownCardNo(), m.name, m.phone, m.sex, m.birth, cart.type.name, m.regDate, m.expiry, m.idCard, m.qq};
}

ListColour BirthdayColour(const MemberAndType& cart, const QDate& today)
{
    // month and day: the characters after "YYYY-"
    const QString birth = cart.member.birth;
    // "1990-03-10" gives "03-10", compared with the same part of today's text. The match is exact,
    // so someone born on 02-29 shows red only in leap years.
    return birth.size() >= 10 && birth.mid(5, 5) == DateText(today).mid(5, 5) ? kOverdue : kPlain;
}

// The sixth cell is what is left in the house: 10 copies with 3 lent and 2 sold show 5. The stock
// limit counts lent copies as well, so this title is measured there as 8.
QStringList StockRow(const BookRecord& b)
{
    return {DisplayId(b.tiaoma, b.id),
            b.name,
            Number(b.num),
            Number(b.borwnum),
            Number(b.selnum),
            Number(b.num - b.borwnum - b.selnum),
            b.dingjia.Text(),
            b.shuja,
            b.fenlei,
            b.zuozhe,
            b.isbn,
            b.pubname,
            b.banCi,
            b.chbanriqi,
            b.yuyan,
            b.zaiTi,
            b.dengji};
}

Notice AfterLoad(const DbStatus& status)
{
    return status.Ok() ? Notice{} : Notice::Failure(status.reason, U(kCaption));
}

bool OpenAtStart(const CfgIni& cfg)
{
    // Exactly "Y" is needed; a lower-case "y" leaves the window closed.
    return cfg.Text(Cfg::WarnBoot) == QLatin1String("Y");
}

} // namespace ReminderRules
