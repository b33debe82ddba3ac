/*
 * Holds the borrowing decisions: pure checks on a member, a cart or a book row, and checks that
 * ask LoanStore or BookStore. An empty notice lets the caller go on, and a question leaves the
 * choice to the operator. Adding a book runs CheckCanAdd, CheckHistory, CheckNotInCart and
 * CheckStillAvailable in turn. A forced return runs CheckForcedReturn, OpenLoanOf, the question
 * and then ForceReturn.
 */
#include "BorrowRules.h"
#include "LoanStore.h"

#include "db/DBLocal.h"
#include "session/Config.h"

namespace {

const char* const kAllOut = "你选择的图书当前全部被借出（售出），请下次再借";

} // namespace

HolidaySettings HolidaySettings::FromConfig(const CfgIni& cfg)
{
    HolidaySettings h;
    h.use = cfg.Int(Cfg::HolidayUse);
    h.mode = cfg.Int(Cfg::HolidayMode);
    h.from = cfg.Text(Cfg::HolidayFrom);
    h.to = cfg.Text(Cfg::HolidayTo);
    h.bkAdd = cfg.Decimal(Cfg::HolidayBkAdd);
    return h;
}

QString BorrowRules::StatusName(int status)
{
    switch (status) {
    case 0: return QStringLiteral("正常");
    case 1: return QStringLiteral("已挂失");
    case 2: return QStringLiteral("已停用");
    case 3: return QStringLiteral("已注销");
    case 4: return QStringLiteral("未缴纳押金");
    default: return QStringLiteral("状态出错");
    }
}

Notice BorrowRules::CheckMember(const MemberCart& cart, const QString& today)
{
    const auto refused = [](const QString& text) { return Notice::Refusal(text, QStringLiteral("提示")); };
    // Compared as text, which orders dates correctly because "%Y-%m-%d" pads with zeros. The
    // expiry day itself still passes; an empty expiry is refused, since any date sorts after it.
    if (today > cart.member.expiry)
        return refused(QStringLiteral("该账户 超过会员期限 不能借书"));
    if (cart.member.status >= 1)
        return refused(QStringLiteral("该账户 ") + StatusName(cart.member.status) + QStringLiteral(" 不能借书"));
    if (cart.type.feeMode == MemTypeInfo::kCountCard && cart.member.leftTimes == 0)
        return refused(QStringLiteral("该账户 借阅次数已经用完，请续费后再借"));
    return {};
}

int BorrowRules::HolidayLoanLimit(int limit, const MemberCart* current, const HolidaySettings& holiday,
                                  const QString& today)
{
    if (holiday.use == 0 || !current || current->type.holiday == 0)
        return limit;
    // An empty start counts as today and an empty end as the start, so with both empty the raise
    // applies every day, and a start alone makes a one-day period.
    const QString from = holiday.from.isEmpty() ? today : holiday.from;
    const QString to = holiday.to.isEmpty() ? from : holiday.to;
    if (!(from <= today && today <= to))
        return limit;
    // With limit 5, mode 0 and bkAdd 0.5 give 1.5 * 5 = 7.5, cut to 7; another mode with bkAdd 2
    // gives 5 + 2 = 7. The cast drops the fraction, so a part of a book never counts.
    const double raised = holiday.mode != 0 ? limit + holiday.bkAdd : (1 + holiday.bkAdd) * limit;
    return static_cast<int>(raised);
}

Notice BorrowRules::CheckCanAdd(const MemberCart* current, const BookRecord& row, int allowance)
{
    if (!current || current->member.id == -1)
        return Notice::Refusal(QStringLiteral("请选择要借书的会员"), QStringLiteral("必须先选择会员"));
    // With 3 copies, 2 lent and 1 sold nothing is left. These are the row's own counters;
    // CheckStillAvailable asks the database later.
    if (Available(row) == 0)
        return AllOut();
    if (current->entries.size() >= allowance)
        return Notice::Refusal(QStringLiteral("借书数量已经达到或超过限定的本书，请归还部分书之后再借"),
                               QStringLiteral("数量超限"));
    return {};
}

Notice BorrowRules::CheckHistory(const MemberCart& cart, const BookRecord& row)
{
    int status = -1;
    QString borrowed, returned;
    const DbStatus st = LoanStore(m_db).GetLatestLoan(cart.member.id, row.id, status, borrowed, returned);
    if (!st)
        return Notice::Failure(st.reason, QStringLiteral("获取会员借书情况失败"));
    if (status == LoanStatus::kReturned) {
        // The four texts go into one arg call, which fills all places in a single pass; chained
        // calls would also replace a "%2" that happened to stand in a name or title.
        return Notice::Question(QStringLiteral("尊敬的会员%1：\r\n 您已经借过《%2》这本书,\r\n借书日期:【%3】\r\n"
                                           "归还日期时间:【%4】，\r\n确认还需要借吗？")
                                .arg(cart.member.name, row.name, borrowed, returned),
                            QStringLiteral("提醒"));
    }
    if (status == LoanStatus::kOnLoan || status == LoanStatus::kRenewed)
        return Notice::Refusal(QStringLiteral("当前会员%1已经借过该书,且未归还，不可再借该书").arg(cart.member.name),
                               QStringLiteral("提醒"));
    return {};
}

Outcome<QString> BorrowRules::HeldBooks(int memberId)
{
    int held = 0;
    if (const DbStatus st = LoanStore(m_db).CountOpenLoans(memberId, held); !st)
        return Outcome<QString>::NotDone(Notice::Failure(st.reason, QString()));
    return Outcome<QString>::Done(QString::number(held));
}

Notice BorrowRules::AllOut()
{
    return Notice::Refusal(QString::fromUtf8(kAllOut), QStringLiteral("提醒"));
}

Notice BorrowRules::CheckNotInCart(const MemberCart& cart, int bookId)
{
    // Only loan entries count: a return or renewal of the same book in the cart does not block it.
    for (const CartEntry& e : cart.entries)
        if (e.kind == CartEntry::kBorrow && e.book.id == bookId)
            return Notice::Refusal(QStringLiteral("图书已经加入当前会员的小推车，不能重复添加"), QStringLiteral("提醒"));
    return {};
}

Notice BorrowRules::CheckStillAvailable(BookRecord& row)
{
    BookRecord stored;
    // The id is the key for the read; everything else in `stored` comes from the database.
    stored.id = row.id;
    const DbStatus st = BookStore(m_db).FindBookById(stored);
    if (st && Available(stored) >= 1)
        return {};
    // A failed read is refused with the same text but leaves the row's counters alone. After a
    // good read only the three counters are taken over, so the page can redraw the row with them.
    if (st) {
        row.num = stored.num;
        row.borwnum = stored.borwnum;
        row.selnum = stored.selnum;
    }
    return AllOut();
}

Notice BorrowRules::CheckForcedReturn(const BookRecord* row)
{
    if (!row)
        return Notice::Refusal(QStringLiteral("请先选中图书"), QStringLiteral("没有选中图书"));
    // With 3 copies, 2 lent and none sold, 2 < 3 means one is still on the shelf, and the return
    // is refused.
    if (row->selnum + row->borwnum < row->num)
        return Notice::Refusal(QStringLiteral("本书没有全部被借出，无需强制归还！"), QStringLiteral("错误操作"));
    return {};
}

std::optional<LoanInfo> BorrowRules::OpenLoanOf(const BookRecord& row, Notice& failure)
{
    std::optional<LoanInfo> loan = LoanStore(m_db).FindOpenLoanOfBook(row.id);
    // Cleared when a loan is found, so a notice from an earlier call cannot linger in the caller's
    // variable.
    failure = loan ? Notice() : Notice::Failure(QStringLiteral("获取借书信息失败"), QStringLiteral("错误"));
    return loan;
}

Notice BorrowRules::ForcedReturnQuestion(const LoanInfo& loan)
{
    return Notice::Question(QStringLiteral("借阅信息\r\n\r\n会员卡号：%1\r\n会员姓名：%2\r\n借书日期：%3\r\n借阅图书：%4\r\n\r\n"
                                       "系统中尚未归还图书，是否强制归还？")
                            .arg(loan.memCardNo, loan.memName, loan.borrowTime, loan.title),
                        QStringLiteral("是否强制归还图书"));
}

Outcome<> BorrowRules::ForceReturn(const LoanInfo& loan, BookRecord& row)
{
    if (const DbStatus st = LoanStore(m_db).ForceReturnLoan(loan); !st)
        return Outcome<>::NotDone(Notice::Failure(st.reason, QStringLiteral("强制归还失败")));
    // Reached only once the store has closed the loan, so a failure leaves the shown count as it
    // was.
    row.borwnum -= 1;
    return Outcome<>::Done({}, Notice::Note(QStringLiteral("强制归还成功")));
}
