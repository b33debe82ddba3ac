/*
 * Decides and stores what the member form does: registering a member, editing one, changing his
 * type and bringing a cancelled one back. CheckForm has to pass first, since Fill, NewMember and
 * SaveModified read form.type without testing it. A new member is built by NewMember and stored by
 * Register. SaveModified handles an existing one in a single transaction, booking the money for a
 * re-activation or type change before it updates the record. Both announce the change through the
 * one MemberEvents object, which is also created here.
 */
#include "MemberEditRules.h"
#include "MemberEvents.h"
#include "MemberStore.h"

#include "accounts/DepositStore.h"
#include "accounts/LedgerStore.h"
#include "audit/AuditLog.h"
#include "common/Clock.h"
#include "common/Password.h"
#include "common/PinyinInitials.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"

// Created on the first call and shared from then on, so senders and listeners meet at the same
// object without passing it around.
MemberEvents& MemberEvents::Instance()
{
    static MemberEvents events;
    return events;
}

namespace {

// Both limits count years of 365 days without leap days, so they fall a few days before the
// birthday: for a birth on 2007-01-01, day 6570 is 2024-12-27, while the 18th birthday is day
// 6575.
constexpr qint64 kYoungestDays = 1095;  // 3 years
constexpr qint64 kOldestDays = 6570;    // 18 years

// Only fills the entry in; nothing is booked until the caller passes it to AppendLedger.
LedgerEntry Booking(int memberId, int action, Money cash, int operId, const QString& memo)
{
    LedgerEntry e;
    e.memberId = memberId;
    e.action = action;
    e.cash = cash;
    e.operId = operId;
    e.memo = memo;
    return e;
}

} // namespace

MemTypeSummary MemberEditRules::Summary(const MemTypeInfo& type)
{
    MemTypeSummary s;
    s.deposit = QStringLiteral("%1 元").arg(type.deposit.WholeYuan());
    s.fee = QStringLiteral("%1 元").arg(type.fee.WholeYuan());
    // bookLimit has two meanings: with limitMode 0 it is a number of books, otherwise the total
    // price in yuan of the books held. A limit of 5 shows as 5 本 or as 总价 5 元.
    s.bookLimit = type.limitMode != 0 ? QStringLiteral("总价 %1 元").arg(type.bookLimit)
                                      : QStringLiteral(" %1 本").arg(type.bookLimit);
    s.loanDays = QStringLiteral(" %1 天").arg(type.loanDays);
    // The loan count below is filled in for a monthly type too, so the form has to go by this flag
    // to hide it.
    s.countVisible = type.feeMode == MemTypeInfo::kCountCard;
    s.countLoans = QStringLiteral(" %1 次").arg(type.totalCount);
    s.overdueFee = QStringLiteral("%1 元").arg(type.overdueFee.Text(2));
    s.loanFee = QStringLiteral("%1 元").arg(type.loanFee.Text(2));
    s.validity = QStringLiteral("%1 个月").arg(type.validMonths);
    return s;
}

QStringList MemberEditRules::SexNames()
{
    return {QStringLiteral("男"), QStringLiteral("女")};
}

// The position in this list is the index StatusIndex returns, so a change of order here has to be
// made there as well.
QStringList MemberEditRules::StatusNames()
{
    return {QStringLiteral("正常"), QStringLiteral("挂失"), QStringLiteral("停用"), QStringLiteral("超期")};
}

int MemberEditRules::StatusIndex(int status)
{
    if (status == MemberStatus::kExpired)
        return 3;
    // Statuses 0 to 3 serve directly as positions in StatusNames; anything else gives -1, which
    // matches no name.
    return status >= 0 && status <= 3 ? status : -1;
}

QString MemberEditRules::DefaultCardNo(Notice& failure)
{
    int seq = 0;
    if (const DbStatus st = MemberStore(m_db).NextMemberSeq(seq); !st) {
        failure = Notice::Failure(st.reason, QStringLiteral("获取id失败"));
        return QString();
    }
    // Cleared on success, so a notice left in the caller's variable by an earlier attempt is not
    // taken for a new failure.
    failure = Notice();
    // Padded with zeros to 8 digits: a sequence of 41 proposes 00000042. The width is a minimum,
    // so a longer number is not cut.
    return QStringLiteral("%1").arg(seq + 1, 8, 10, QLatin1Char('0'));
}

std::optional<QDate> MemberEditRules::BirthFromIdCard(const QString& idCard)
{
    int year = 0, month = 0, day = 0;
    bool okY = false, okM = false, okD = false;
    // An 18-digit number holds the birth date as yyyymmdd from the seventh character, a 15-digit
    // one as yymmdd, with 1900 added to the year. Only these digits are looked at, and the text is
    // not trimmed, so a stray space changes the length and gives no date.
    if (idCard.size() == 18) {
        year = idCard.mid(6, 4).toInt(&okY);
        month = idCard.mid(10, 2).toInt(&okM);
        day = idCard.mid(12, 2).toInt(&okD);
    } else if (idCard.size() == 15) {
        year = 1900 + idCard.mid(6, 2).toInt(&okY);
        month = idCard.mid(8, 2).toInt(&okM);
        day = idCard.mid(10, 2).toInt(&okD);
    } else {
        return std::nullopt;
    }
    // Days up to 31 pass for every month here, and the return below settles the short ones:
    // 1985-02-31 becomes 1985-02-01 plus 30 days, 1985-03-03.
    if (!okY || !okM || !okD || year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QDate date(year, month, day);
    // 31 in a short month rolls over, as a calendar would
    return date.isValid() ? date : QDate(year, month, 1).addDays(day - 1);
}

bool MemberEditRules::AgeNeedsQuestion(const QDate& birth, const QDateTime& now)
{
    // Whole days elapsed since midnight of the birth date. A birth in the future comes out below
    // the lower limit and so is asked about as well.
    const qint64 days = QDateTime(birth, QTime(0, 0)).secsTo(now) / 86400;
    return days < kYoungestDays || days > kOldestDays;
}

Notice MemberEditRules::AgeQuestion()
{
    return Notice::Question(QStringLiteral("请确认读者生日填写正确？"));
}

// The two modes account for use differently: NewMember gives a count card its loans and a monthly
// member 0, and SaveModified does not convert that number on a change of type.
Notice MemberEditRules::CheckTypeChange(const MemTypeInfo& previous, const MemTypeInfo& selected)
{
    if (previous.feeMode != selected.feeMode)
        return Notice::Refusal(QStringLiteral("暂不允许在【次卡】和【包月】两种类型的卡之间切换"), QStringLiteral("提示"));
    return {};
}

Notice MemberEditRules::CheckForm(const MemberForm& form, bool* focusType)
{
    // The pointer may be null. Otherwise it is set on each call, true only when the missing type
    // is the reason, so the form knows where to put the cursor.
    if (focusType)
        *focusType = false;
    if (!form.type) {
        if (focusType)
            *focusType = true;
        return Notice::Refusal(QStringLiteral("请选择会员类型"), QStringLiteral("粗错了"));
    }
    if (form.name.trimmed().isEmpty())
        return Notice::Refusal(QStringLiteral("会员名称不能为空"), QStringLiteral("提示"));
    if (form.phone.trimmed().isEmpty())
        return Notice::Refusal(QStringLiteral("电话还是填下吧，否则以后怎么联系？"), QStringLiteral("提示"));
    return {};
}

// Two empty fields match and pass; Fill then leaves the stored password as it is.
Notice MemberEditRules::CheckPassword(const MemberForm& form)
{
    if (form.password != form.confirm)
        return Notice::Refusal(QStringLiteral("两次输入的密码不一致"), QStringLiteral("提示"));
    return {};
}

std::optional<MemberInfo> MemberEditRules::FindByName(const QString& name)
{
    QList<MemberInfo> found;
    const DbStatus st = MemberStore(m_db).LoadMembersNamed(name.trimmed(), found);
    // When several members share the name, the first one returned is offered.
    if (!st || found.isEmpty())  // a failed look-up finds nobody to take over
        return std::nullopt;
    return found.first();
}

std::optional<MemberInfo> MemberEditRules::FindByPhone(const QString& phone)
{
    QList<MemberInfo> found;
    // The empty second argument leaves the name open, so anyone with this phone matches.
    // CheckDuplicate passes the name too.
    const DbStatus st = MemberStore(m_db).LoadMembersByPhone(phone.trimmed(), std::nullopt, found);
    if (!st || found.isEmpty())
        return std::nullopt;
    return found.first();
}

Notice MemberEditRules::SamePersonQuestion(const MemberInfo& found)
{
    if (found.status == MemberStatus::kCancelled)
        return Notice::Question(QStringLiteral("找到一个已注销会员\r\n名字：%1\r\n电话：%2 \r\n的会员，是否要重新启用该会员？")
                                .arg(found.name, found.phone));
    return Notice::Question(QStringLiteral("找到一个\r\n名字：%1\r\n电话：%2 \r\n的会员，是否和您要录入的会员是同一个人？")
                            .arg(found.name, found.phone));
}

QString MemberEditRules::EditTitle()
{
    return QStringLiteral("编辑会员");
}

Notice MemberEditRules::CheckDuplicate(const MemberForm& form)
{
    QList<MemberInfo> found;
    // Phone and name must both match, so two members of a family can share one phone. A failed
    // query stops the caller here, unlike in FindByName and FindByPhone.
    const DbStatus st = MemberStore(m_db).LoadMembersByPhone(form.phone.trimmed(), form.name.trimmed(), found);
    if (!st)
        return Notice::Failure(st.reason, QStringLiteral("提示"));
    if (!found.isEmpty())
        return Notice::Refusal(QStringLiteral("已经存在\r\n名字：%1\r\n电话：%2 \r\n的会员").arg(found[0].name, found[0].phone),
                               QStringLiteral("会员资料重复"));
    return {};
}

Notice MemberEditRules::RegistrationQuestion(const MemTypeInfo& type)
{
    return Notice::Question(QStringLiteral("本次应收\r\n会费：%1 元\r\n押金：%2元\r\n合计：%3元 \r\n\r\n确认这些款项已收取？")
                            .arg(type.fee.WholeYuan())
                            .arg(type.deposit.WholeYuan())
                            .arg((type.fee + type.deposit).WholeYuan()));
}

// Overwrites only what the form holds. The id, registration date, expiry, status and remaining
// loans stay as they are, so NewMember and SaveModified set those themselves.
void MemberEditRules::Fill(MemberInfo& member, const MemberForm& form) const
{
    member.cardNo = form.cardNo.trimmed();
    member.name = form.name.trimmed();
    // Derived from the trimmed name just set, so it has to follow that line to stay in step when
    // the name changes.
    member.pinyin = PinyinInitials(member.name);
    member.birth = DateText(form.birth);
    member.sex = form.sex;
    member.idCard = form.idCard.trimmed();
    member.phone = form.phone.trimmed();
    member.qq = form.qq.trimmed();
    member.typeId = form.type->id;
    member.deposit = form.type->deposit;
    member.fee = form.type->fee;
    // the password is kept as a hash; an empty field keeps the stored one
    if (!form.password.isEmpty())
        member.password = Password::Hash(form.password);
    member.remark = form.remark;
}

MemberInfo MemberEditRules::NewMember(const MemberForm& form, int operId)
{
    MemberInfo m;
    Fill(m, form);
    m.regDate = TodayText();
    // Uses the registration date set on the line above, so the order matters.
    m.expiry = MemberStore(m_db).ExpiryFrom(m.regDate, form.type->validMonths);
    m.loanCount = 0;
    m.operId = operId;
    m.leftTimes = form.type->feeMode == MemTypeInfo::kCountCard ? form.type->totalCount : 0;
    m.status = MemberStatus::kNormal;
    return m;
}

Outcome<MemberInfo> MemberEditRules::Register(MemberInfo member)
{
    const DbStatus st = MemberStore(m_db).AddMember(member);
    if (!st)
        return Outcome<MemberInfo>::NotDone(Notice::Failure(st.reason, QStringLiteral("新增失败")));
    // announced once the registration is committed, never for work rolled back
    m_db.AfterCommit([id = member.id] { emit MemberEvents::Instance().MemberChanged(id); });
    return Outcome<MemberInfo>::Done(std::move(member));
}

Notice MemberEditRules::CheckCardFree(const MemberForm& form, const MemberInfo& member)
{
    const QString card = form.cardNo.trimmed();
    // The member's own id is passed along so that keeping his card number does not count as a
    // clash.
    if (MemberStore(m_db).CardHeldByOther(card, member.id).code == DbStatus::kExists)
        return Notice::Refusal(QStringLiteral("会员卡号 :%1 已经存在！").arg(card), QStringLiteral("修改失败"));
    return {};
}

Notice MemberEditRules::ReactivationQuestion(const MemTypeInfo& type)
{
    return Notice::Question(
        QStringLiteral("注销会员重启应重新缴纳\r\n会费：%1 元\r\n押金：%2元\r\n合计：%3元 \r\n\r\n确认这些款项已收取？")
            .arg(type.fee.WholeYuan())
            .arg(type.deposit.WholeYuan())
            .arg((type.fee + type.deposit).WholeYuan()));
}

BackPayment MemberEditRules::DueOnTypeChange(const MemTypeInfo& previous, const MemTypeInfo& selected)
{
    // Each part is held at zero on its own, so a cheaper type asks for nothing and one part does
    // not offset the other: deposit 100 to 200 with fee 300 to 200 gives 100 and 0 due.
    return {std::max(Money(), selected.deposit - previous.deposit), std::max(Money(), selected.fee - previous.fee)};
}

Notice MemberEditRules::NothingToPayQuestion(const BackPayment& paid)
{
    // Asked only when both parts are zero; with one amount entered the empty notice lets the
    // saving go on.
    if (paid.deposit.IsZero() && paid.fee.IsZero())
        return Notice::Question(QStringLiteral("什么都不需要补交吗？"));
    return {};
}

Outcome<MemberInfo> MemberEditRules::SaveModified(const MemberInfo& member, const MemberForm& form,
                                                  const MemTypeInfo& previousType, bool reactivate,
                                                  const std::optional<BackPayment>& paid, int operId)
{
    // A failure hands back the member as he came in. The changes are made on the copy m, so the
    // caller's record never shows values that were not stored.
    const auto failed = [&member](const QString& reason) {
        return Outcome<MemberInfo>::NotDone(Notice::Failure(reason, QStringLiteral("修改失败")), member);
    };
    MemberStore store(m_db);
    LedgerStore ledger(m_db);
    MemberInfo m = member;
    const MemTypeInfo& selected = *form.type;

    DbTransaction tx(m_db);
    if (!tx.Ok())
        return failed(m_db.StatusOf(tx.Status()).reason);
    std::optional<MemberAndType> cancelled;  // as stored, for the log
    if (reactivate) {
        // Read before anything is written, for the old status and type. If the read fails, the
        // re-activation goes on without its audit record.
        if (MemberAndType stored; store.LoadMemberCartById(m.id, stored))
            cancelled = std::move(stored);
        // What the operator was asked to collect is what is booked: the
        // selected type's deposit and fee, and a period of that type. The
        // type change below is not a further charge on top of it.
        m.expiry = store.ExpiryFrom(TodayText(), selected.validMonths);
        m.status = MemberStatus::kNormal;
        // the deposit is booked once, by its payment, with the re-activation's memo
        YaJinInfo deposit;
        deposit.memberId = m.id;
        deposit.amount = selected.deposit;
        deposit.takenOperId = operId;
        // PayDeposit makes the ledger booking for the deposit itself, so only the fee is booked
        // below; a second entry here would count the deposit twice.
        const DbStatus st = DepositStore(m_db).PayDeposit(
            deposit, m.name, QStringLiteral("注销会员恢复 押金：%1").arg(selected.deposit.WholeYuan()));
        if (!st)
            return failed(st.reason);
        LedgerEntry fee = Booking(m.id, LedgerAction::kFee, selected.fee, operId,
                                  QStringLiteral("注销会员恢复会费：%1").arg(selected.fee.WholeYuan()));
        if (const DbStatus booked = ledger.AppendLedger(fee); !booked)
            return failed(booked.reason);
    } else if (selected.id != previousType.id) {
        // Deposit and fee are separate ledger rows with their own action, and a zero part writes
        // none: 50 of deposit and 0 of fee raise the held deposit by 50 and add one row. Without
        // `paid` nothing is booked.
        if (paid && !paid->deposit.IsZero()) {
            // AddToHeldDeposit is followed by its own ledger row here, unlike PayDeposit above.
            if (const DbStatus st = DepositStore(m_db).AddToHeldDeposit(m.id, paid->deposit, operId); !st)
                return failed(st.reason);
            LedgerEntry e = Booking(m.id, LedgerAction::kDeposit, paid->deposit, operId,
                                    QStringLiteral("由【%1】升级成【%2】,补交押金:%3")
                                        .arg(previousType.name, selected.name)
                                        .arg(paid->deposit.WholeYuan()));
            if (const DbStatus booked = ledger.AppendLedger(e); !booked)
                return failed(booked.reason);
        }
        if (paid && !paid->fee.IsZero()) {
            LedgerEntry e = Booking(m.id, LedgerAction::kFee, paid->fee, operId,
                                    QStringLiteral("由【%1】升级成【%2】 补交会费%3")
                                        .arg(previousType.name, selected.name)
                                        .arg(paid->fee.WholeYuan()));
            if (const DbStatus booked = ledger.AppendLedger(e); !booked)
                return failed(booked.reason);
        }
        m.expiry = store.ExpiryFrom(m.regDate, selected.validMonths);
    }
    // Comes after the branches but does not undo them, since Fill leaves the expiry and status
    // alone. It also puts the selected type's id, deposit and fee on the record.
    Fill(m, form);
    if (const DbStatus st = store.UpdateMember(m); !st)
        return failed(st.reason);
    // Set only for a re-activation whose stored record could be read; an ordinary edit writes no
    // audit record here.
    if (cancelled) {
        const QList<AuditChange> changes =
            Audit::Diff({{QStringLiteral("状态"), MemberStatus::ListText(cancelled->member.status)},
                         {QStringLiteral("会员类型"), cancelled->type.name}},
                        {{QStringLiteral("状态"), MemberStatus::ListText(m.status)},
                         {QStringLiteral("会员类型"), selected.name}});
        m_db.AfterCommit([id = m.id, changes] {
            Audit::Record(QStringLiteral("恢复会员"), QStringLiteral("member"), QString::number(id), changes);
        });
    }
    if (const int rc = tx.Commit(); rc != 0)
        return failed(m_db.StatusOf(rc).reason);
    m_db.AfterCommit([id = m.id] { emit MemberEvents::Instance().MemberChanged(id); });
    return Outcome<MemberInfo>::Done(std::move(m));
}
