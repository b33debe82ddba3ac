/*
 * Reads and writes member rows in SQLite, alone or joined with their membership type through
 * fullMemView. Rows become records by column position, so the select lists and the readers depend
 * on the same column order. The list loaders pass through ReadListed, which also fills in a
 * missing expiry and turns a stored status into the one shown today, while the plain member
 * loaders and the single-card lookups return what the table holds. Registration and the deletions
 * run in a transaction, and the deletions hand their audit entry to AfterCommit before committing.
 * Results come back as DbStatus, with records in output parameters.
 */
#include "MemberStore.h"

#include "accounts/DepositStore.h"

#include "accounts/LedgerStore.h"
#include "audit/AuditLog.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"

#include <QHash>

namespace {

// The %s takes the database's reason when passed to StatusOf; LoadOneCart removes it when there is
// no reason to give.
const char* const kCartsFailed = "用户完整信息获取失败,错误原因：\r\n%s";
const char* const kMembersFailed = "会员获取失败,错误原因：\r\n%s";
// The view puts the member's columns at 0 to 23 and the type's from 24 on, so this count is also
// the offset handed to MemTypeStore::ReadType. A column added to either table has to be followed
// here and in the readers.
constexpr int kMemberColumns = 24;
constexpr int kTypeColumns = 17;

// Works for both row classes, the live statement row and the row of a finished query, as long as
// the select starts with the member table's columns in order. Balances are read as amounts, but
// deposit and fee are stored as whole yuan and need FromYuan.
template <class Row>
MemberInfo ReadMember(const Row& row)
{
    MemberInfo m;
    m.id = row.Int(0);
    m.cardNo = row.Text(1);
    m.name = row.Text(2);
    m.pinyin = row.Text(3);
    m.birth = row.Text(4);
    m.sex = row.Text(5);
    m.idCard = row.Text(6);
    m.phone = row.Text(7);
    m.qq = row.Text(8);
    m.typeId = row.Int(9);
    m.regDate = row.Text(10);
    m.expiry = row.Text(11);
    m.loanCount = row.Int(12);
    m.status = row.Int(13);
    m.balance = row.Amount(14);
    m.balance2 = row.Amount(15);
    m.deposit = Money::FromYuan(row.Int(16));
    m.fee = Money::FromYuan(row.Int(17));
    m.leftTimes = row.Int(18);
    m.operId = row.Int(19);
    m.remark = row.Text(20);
    m.password = row.Text(21);
    m.uploadMark = row.Int(22);
    m.operDate = row.Text(23);
    return m;
}

// The expiry as a day text, for comparing with today's: the usual stored
// form is taken as it is, anything else goes through the date parser.
QString ExpiryDay(const QString& expiry)
{
    const auto digit = [&](int i) { return expiry.at(i).isDigit(); };
    // The size test comes first because at() must not be called beyond the end; at(10) is reached
    // only when the text is longer than ten. "2025-03-01 08:30:00" gives "2025-03-01", while
    // "2025-3-1" is too short and goes to the parser.
    if (expiry.size() >= 10 && expiry.at(4) == QLatin1Char('-') && expiry.at(7) == QLatin1Char('-') && digit(0) &&
        digit(1) && digit(2) && digit(3) && digit(5) && digit(6) && digit(8) && digit(9) &&
        (expiry.size() == 10 || expiry.at(10) == QLatin1Char(' ')))
        return expiry.left(10);
    return DateText(ParseDateText(expiry));
}

} // namespace

QString MemberStatus::ListText(int status)
{
    switch (status) {
    case kNormal: return QStringLiteral("正常(0)");
    case kLost: return QStringLiteral("挂失(1)");
    case kStopped: return QStringLiteral("停用(2)");
    // The older code 3 shows the same text as 9, so the two can't be told apart from the list's
    // text.
    case kOldCancelled: return QStringLiteral("注销(9)");
    case kNoDeposit: return QStringLiteral("未交押金(4)");
    case kExpired: return QStringLiteral("超期(5)");
    case kCancelled: return QStringLiteral("注销(9)");
    default: return QStringLiteral("错误");
    }
}

QString MemberInfo::ShownCardNo() const
{
    // Id 42 without a stored card number shows as "00000042".
    return cardNo.isEmpty() ? QStringLiteral("%1").arg(id, 8, 10, QLatin1Char('0')) : cardNo;
}

// Stores the member, his deposit and the fee's ledger entry as one unit; the failure code tells
// the caller which step stopped it. The caller's record gets its id only after the commit, so
// after a failure it still has the id it came with.
DbStatus MemberStore::AddMember(MemberInfo& member)
{
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return DbStatus::Failure(QStringLiteral("打开数据库失败"), kOpenFailed);
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return DbStatus::Failure(m_db.StatusOf(tx.Status()).reason, kInsertFailed);
    // checked under the write lock: another counter cannot take the card
    // between the check and the insert
    if (MemberCardExists(member.cardNo).code == DbStatus::kExists)
        return DbStatus::Failure(QStringLiteral("会员卡号 :%1 已经存在！").arg(member.cardNo), kCardUsed);
    // Balances, upload mark and update date are not in the column list, so a new row gets the
    // table's defaults for them whatever the record holds. The values must stay in the order of
    // the column names.
    const int rc = m_db.Execute(
        QStringLiteral("INSERT INTO member(mem_cId,mem_xm ,mem_srm ,mem_birth,mem_xb ,mem_sfzh ,mem_lxdh ,mem_dzyj ,"
                       "mem_type_id ,mem_zcrq ,mem_dgqsj ,mem_jycs ,mem_yaJin ,mem_huifei ,mem_leftTimes ,"
                       "mem_zhuangtai,mem_czy    ,mem_mbz   ,mem_mm ) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);"),
        {member.cardNo, member.name, member.pinyin, member.birth, member.sex, member.idCard, member.phone, member.qq,
         member.typeId, member.regDate, member.expiry, member.loanCount, member.deposit.WholeYuan(), member.fee.WholeYuan(), member.leftTimes,
         member.status, member.operId, member.remark, member.password});
    if (rc != 0)
        return DbStatus::Failure(m_db.StatusOf(rc).reason, kInsertFailed);
    // Has to be read before the deposit and ledger steps, since a further insert on this
    // connection would change the last insert id.
    const int id = static_cast<int>(m_db.LastInsertId());

    // A member registered as "deposit not paid" gets no deposit record, though the amount in his
    // record is still written to mem_yaJin above.
    if (member.status != MemberStatus::kNoDeposit) {
        YaJinInfo deposit;
        deposit.memberId = id;
        deposit.amount = member.deposit;
        deposit.takenOperId = member.operId;
        if (const DbStatus paid = DepositStore(m_db).PayDeposit(deposit, member.name); !paid)
            return DbStatus::Failure(paid.reason, kDepositFailed);
    }
    // The fee is booked for each registration, including one with a fee of zero.
    LedgerEntry entry;
    entry.memberId = id;
    entry.action = LedgerAction::kFee;
    entry.cash = member.fee;
    entry.operId = member.operId;
    entry.memo = QStringLiteral("新注册用户会费：%1").arg(member.fee.WholeYuan());
    if (const DbStatus booked = LedgerStore(m_db).AppendLedger(entry); !booked)
        return DbStatus::Failure(booked.reason, kLedgerFailed);
    if (const int done = tx.Commit(); done != 0)
        return DbStatus::Failure(m_db.StatusOf(done).reason, kInsertFailed);
    member.id = id;
    return DbStatus::Success();
}

// Rewrites the row from the record, except for both balances, deposit, fee and upload mark:
// changes to those in the record are not stored. The status is written as it stands, so a record
// from the list loaders whose status was turned into 5 makes 5 the stored status.
DbStatus MemberStore::UpdateMember(MemberInfo& member)
{
    // Set in the caller's record as well, before the outcome of the update is known.
    member.operDate = NowText();
    return m_db.StatusOf(m_db.Execute(
        QStringLiteral("UPDATE member SET mem_cId =?,mem_xm =?,mem_srm =?,mem_birth=?,mem_xb =?,mem_sfzh =?,"
                       "mem_lxdh =?,mem_dzyj =?,mem_type_id =?,mem_zcrq =?,mem_dgqsj =?,mem_jycs =?,"
                       "mem_zhuangtai=?,mem_leftTimes  =?,mem_czy    =?,mem_mbz   =?,mem_mm =?,mem_operDate=? "
                       "where mem_id=?;"),
        {member.cardNo, member.name, member.pinyin, member.birth, member.sex, member.idCard, member.phone, member.qq,
         member.typeId, member.regDate, member.expiry, member.loanCount, member.status, member.leftTimes,
         member.operId, member.remark, member.password, member.operDate, member.id}));
}

// The expiry replaces the stored one, while the loan count is added inside the statement, so the
// caller needs no current value: 3 left and 10 added gives 13. Without a status in the extension
// the stored one stays.
DbStatus MemberStore::ExtendMembership(int memberId, const MembershipExtension& ext)
{
    QString sql = QStringLiteral("update member set mem_dgqsj=?,mem_leftTimes=mem_leftTimes+?,mem_operDate=?");
    QVariantList values{ext.expiry, ext.addedTimes, NowText()};
    if (ext.status) {
        sql += QStringLiteral(",mem_zhuangtai=?");
        values << *ext.status;
    }
    // The placeholders are bound in order, so the id must be appended after the optional status.
    sql += QStringLiteral(" where mem_id=?;");
    values << memberId;
    return m_db.StatusOf(m_db.Execute(sql, values));
}

// Without an expiry the stored one is left alone; a given one is bound between the update time and
// the id, matching its place in the text.
DbStatus MemberStore::SetStatus(int memberId, int status, const std::optional<QString>& expiry)
{
    QString sql = QStringLiteral("update member set mem_zhuangtai=?,mem_operDate=?");
    QVariantList values{status, NowText()};
    if (expiry) {
        sql += QStringLiteral(",mem_dgqsj=?");
        values << *expiry;
    }
    sql += QStringLiteral(" where mem_id=?;");
    values << memberId;
    return m_db.StatusOf(m_db.Execute(sql, values));
}

// A new card ends a loss report: status 1 becomes 0 in the same statement, and other statuses,
// such as stopped or cancelled, stay as they are.
DbStatus MemberStore::ReplaceCard(int memberId, const QString& cardNo)
{
    return m_db.StatusOf(m_db.Execute(
        QStringLiteral("update member set mem_cId=?,mem_operDate=?,"
                       "mem_zhuangtai=case when mem_zhuangtai=? then ? else mem_zhuangtai end where mem_id=?;"),
        {cardNo, NowText(), MemberStatus::kLost, MemberStatus::kNormal, memberId}));
}

DbStatus MemberStore::DeleteAllMembers()
{
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // Counted inside the transaction and before the delete, because the audit entry needs the
    // number of rows that are about to go.
    const auto count = m_db.Query(QStringLiteral("select count(*) from member;"));
    if (!count)
        return m_db.StatusOf(-1);
    if (const int rc = m_db.Execute(QStringLiteral("Delete  from member ;"), {}); rc != 0)
        return m_db.StatusOf(rc);
    // The count is copied into the callback, which must be registered before Commit is called.
    m_db.AfterCommit([n = count->Cell(1, 0)] {
        Audit::Record(QStringLiteral("清空会员"), QStringLiteral("member"), QString(),
                      {{QStringLiteral("会员数"), n, QStringLiteral("0")}});
    });
    return m_db.StatusOf(tx.Commit());
}

// Has three outcomes: Exists when the number is taken, Success when it is free, and a failure when
// the query did not run. Callers should therefore look at the code and not read Success as
// "found".
DbStatus MemberStore::MemberCardExists(const QString& cardNo)
{
    const auto r = m_db.Query(QStringLiteral("SELECT mem_id from member where mem_cId=?;"), {cardNo});
    if (!r)
        return m_db.StatusOf(-1);
    return r->Rows() > 0 ? DbStatus::Exists() : DbStatus::Success();
}

// Leaves out the member himself, so saving him with an unchanged card number does not count as a
// clash.
DbStatus MemberStore::CardHeldByOther(const QString& cardNo, int memberId)
{
    const auto r =
        m_db.Query(QStringLiteral("SELECT mem_id from member where mem_cId=? and mem_id<>?;"), {cardNo, memberId});
    if (!r)
        return m_db.StatusOf(-1);
    return r->Rows() > 0 ? DbStatus::Exists() : DbStatus::Success();
}

DbStatus MemberStore::LoadMembersNamed(const QString& name, QList<MemberInfo>& out)
{
    return LoadMembersWhere(QStringLiteral("select * from member where mem_xm=?"), {name}, out);
}

// Finds the typed digits anywhere in the phone, optionally only for an exact name. ContainsPattern
// and the escape clause belong together: the pattern must use the backslash declared here.
DbStatus MemberStore::LoadMembersByPhone(const QString& phone, const std::optional<QString>& name,
                                        QList<MemberInfo>& out)
{
    QString sql = QStringLiteral("select * from member where mem_lxdh like ? escape '\\'");
    QVariantList values{CDBLocal::ContainsPattern(phone)};
    if (name) {
        sql += QStringLiteral(" and mem_xm=?");
        values << *name;
    }
    return LoadMembersWhere(sql, values, out);
}

// Appends to the list without clearing it. The select must return the member table's columns in
// order for ReadMember; status and expiry stay as stored, with no check against today.
DbStatus MemberStore::LoadMembersWhere(const QString& select, const QVariantList& values, QList<MemberInfo>& out)
{
    const auto r = m_db.Query(select, values);
    if (!r)
        return m_db.StatusOf(-1, QString::fromUtf8(kMembersFailed));
    out.reserve(out.size() + r->Rows());
    // Query rows count from 1, columns from 0.
    for (int i = 1; i <= r->Rows(); ++i)
        out.append(ReadMember(*r->Row(i)));
    return DbStatus::Success();
}

// Collects into a local vector and replaces the caller's only at the end, so a failed read leaves
// the old contents in place. Although it is a loader it may write, through FillExpiry.
DbStatus MemberStore::ReadListed(const QString& select, const QVariantList& values,
                                 std::vector<std::unique_ptr<ListedMember>>& out)
{
    // Read straight from the statement: the pickers load every member.
    std::vector<std::unique_ptr<ListedMember>> read;
    // rows of one type carry the same type columns: in the view's own layout
    // they are read once per type, and its members share it
    QHash<qint64, std::shared_ptr<const MemTypeInfo>> types;
    int layout = -1;  // 1 when the statement has the view's columns
    const int rc = m_db.ForEachRow(select, values, [&](const dbStatementRow& row) {
        // Decided once, on the first row. The view repeats mem_type_id, and SQLite may add a
        // suffix such as ":1" to a repeated name, hence the prefix test. With any other layout the
        // type id's position is not relied on, and each member gets a type record of his own.
        if (layout < 0)
            layout = row.Columns() == kMemberColumns + kTypeColumns &&
                             row.ColumnName(kMemberColumns).startsWith(QLatin1String("mem_type_id"))
                         ? 1
                         : 0;
        auto listed = std::make_unique<ListedMember>();
        listed->member = ReadMember(row);
        if (layout == 1) {
            // Members whose type is missing have NULL here and share one entry under -1, so the
            // type pointer is set for them too.
            const qint64 key = row.IsNull(kMemberColumns) ? -1 : row.Int64(kMemberColumns);
            auto type = types.constFind(key);
            if (type == types.constEnd())
                type = types.insert(key, std::make_shared<const MemTypeInfo>(MemTypeStore::ReadType(row, kMemberColumns)));
            listed->type = *type;
        } else {
            listed->type = std::make_shared<const MemTypeInfo>(MemTypeStore::ReadType(row, kMemberColumns));
        }
        read.push_back(std::move(listed));
    });
    if (rc != 0)
        return m_db.StatusOf(rc, QString::fromUtf8(kCartsFailed));
    // This pass waits until the statement has finished, since FillExpiry runs its own select and
    // update on the same connection. Today's date is taken once so that all rows are judged by the
    // same day.
    const QString today = TodayText();
    for (auto& listed : read) {
        MemberInfo& m = listed->member;
        // The order matters: the expiry must be filled before the status is derived from it, and
        // the stored status kept before it is overwritten.
        FillExpiry(m, listed->type->validMonths);
        listed->storedStatus = m.status;
        m.status = ShownStatus(m.status, m.expiry, today);
    }
    out = std::move(read);
    return DbStatus::Success();
}

// Appends, unlike ReadListed, which replaces. Each copy carries its own type record, so large
// lists cost more here than with the shared types.
DbStatus MemberStore::LoadMemberCarts(const QString& select, const QVariantList& values, QList<MemberAndType>& out)
{
    std::vector<std::unique_ptr<ListedMember>> read;
    if (const DbStatus st = ReadListed(select, values, read); !st)
        return st;
    out.reserve(out.size() + qsizetype(read.size()));
    for (const auto& listed : read)
        out.append(listed->Copy());
    return DbStatus::Success();
}

// Does nothing when an expiry is present. Otherwise it counts the type's months from the
// registration date: 2024-01-15 with 12 months gives 2025-01-15.
void MemberStore::FillExpiry(MemberInfo& m, int validMonths)
{
    if (!m.expiry.isEmpty())
        return;
    m.expiry = ExpiryFrom(m.regDate, validMonths);
    // shown all the same when it cannot be stored; tried again at the next load
    static_cast<void>(m_db.Execute(QStringLiteral("update member set mem_dgqsj=? where mem_id = ?;"), {m.expiry, m.id}));
}

// Compares day texts, which sort like dates in year-month-day form. With expiry 2025-03-10 a
// normal member still shows 0 on that day and 5 from 2025-03-11. Only status 0 is derived: a
// stored 5 remains 5 even after the expiry moves on, until a write sets another status.
int MemberStore::ShownStatus(int stored, const QString& expiry, const QString& today)
{
    return stored == MemberStatus::kNormal && today > ExpiryDay(expiry) ? MemberStatus::kExpired : stored;
}

// Leaves out status 9 only; an older file's cancelled members with status 3 still pass the filter.
DbStatus MemberStore::LoadActiveMemberCarts(QList<MemberAndType>& out)
{
    return LoadMemberCarts(QStringLiteral("SELECT * from fullMemView where mem_zhuangtai<9; "), {}, out);
}

DbStatus MemberStore::LoadActiveMembers(std::vector<std::unique_ptr<ListedMember>>& out)
{
    return ReadListed(QStringLiteral("SELECT * from fullMemView where mem_zhuangtai<9 order by mem_id;"), {}, out);
}

namespace {

// Takes the first matching row and treats no match as a failure, leaving the output untouched. The
// status is the stored one: a member past his expiry still reads 0 here unless 5 was saved.
DbStatus LoadOneCart(CDBLocal& db, const QString& select, const QVariant& key, MemberAndType& out)
{
    const auto r = db.Query(select, {key});
    if (!r)
        return db.StatusOf(-1, QString::fromUtf8(kCartsFailed));
    if (r->Rows() < 1)
        return DbStatus::Failure(QString::fromUtf8(kCartsFailed).replace(QLatin1String("%s"), QString()));
    const qvSqliteRow row = *r->Row(1);
    out = MemberAndType{ReadMember(row), MemTypeStore::ReadType(row, kMemberColumns)};
    return DbStatus::Success();
}

} // namespace

DbStatus MemberStore::LoadMemberCartByCard(const QString& cardNo, MemberAndType& out)
{
    return LoadOneCart(m_db, QStringLiteral("SELECT * from fullMemView where mem_cid=?"), cardNo, out);
}

DbStatus MemberStore::LoadMemberCartById(int memberId, MemberAndType& out)
{
    return LoadOneCart(m_db, QStringLiteral("SELECT * from fullMemView where mem_id=?"), memberId, out);
}

// SQLite keeps in sqlite_sequence the largest id handed out for an AUTOINCREMENT table, so the
// next member's id is expected to be one higher: 41 means 42. Without an entry the result is 0 and
// still a success.
DbStatus MemberStore::NextMemberSeq(int& seq)
{
    seq = 0;
    const auto r = m_db.Query(QStringLiteral("SELECT seq from sqlite_sequence where name='member' ;"));
    if (!r)
        return m_db.StatusOf(-1);
    if (r->Rows() > 0)
        seq = r->Row(1)->Int(0);
    return DbStatus::Success();
}

// Lets SQLite add the months, starting today when no start is given. A day the target month lacks
// runs over into the next one: 2024-01-31 plus one month is 2024-03-02. A failed query gives an
// empty text.
QString MemberStore::ExpiryFrom(const QString& start, int months)
{
    const QString from = start.isEmpty() ? TodayText() : start;
    const auto r = m_db.Query(QStringLiteral("select date(?,?)"), {from, QStringLiteral("+%1 month").arg(months)});
    if (!r || r->Rows() < 1)
        return QString();
    return r->Cell(1, 0);
}

// Idle means no loan record within the bounds; with both bounds empty it means none at all. Both
// bounds are strict, so a record equal to either does not count as borrowing. Cancelled members
// with status 9 are left out.
DbStatus MemberStore::LoadIdleMembers(const QString& from, const QString& to, QList<MemberInfo>& out)
{
    QString borrowers = QStringLiteral("select distinct bookbor_dzid from bookbrow");
    QVariantList values;
    if (!from.isEmpty() || !to.isEmpty()) {
        QStringList bounds;
        if (!from.isEmpty()) {
            bounds << QStringLiteral("bookbor_djcrq > ?");
            values << from;
        }
        if (!to.isEmpty()) {
            bounds << QStringLiteral("bookbor_djcrq< ?");
            values << to;
        }
        borrowers += QStringLiteral(" where  ") + bounds.join(QStringLiteral(" and "));
    }
    return LoadMembersWhere(
        QStringLiteral("select * from member where mem_zhuangtai<>9 and mem_id not in( %1 ) order by mem_id;").arg(borrowers), values,
        out);
}

// Removes the member with his deposits and ledger rows. After a failure failedStep is 0 for
// reading or deleting the member, 1 for the deposits and 2 for the ledger; it stays -1 when the
// transaction could not begin or commit. Books on loan are not looked at here.
DbStatus MemberStore::DeleteMember(int memberId, int& failedStep)
{
    failedStep = -1;
    DbTransaction tx(m_db);
    if (!tx.Ok())
        return m_db.StatusOf(tx.Status());
    // what the log keeps of him, as stored under the write lock
    QList<MemberInfo> gone;
    if (const DbStatus st = LoadMembersWhere(QStringLiteral("select * from member where mem_id=?"), {memberId}, gone);
        !st) {
        failedStep = 0;
        return st;
    }
    const char* const statements[] = {"delete from member where mem_id=?;", "delete from yajin where mem_id=?;",
                                      "delete from liushui where mem_id=?;"};
    for (int step = 0; step < 3; ++step) {
        if (const int rc = m_db.Execute(QString::fromLatin1(statements[step]), {memberId}); rc != 0) {
            failedStep = step;
            return m_db.StatusOf(rc);
        }
    }
    // With no such member the deletes still run, but no audit entry is made.
    if (!gone.isEmpty()) {
        const MemberInfo& m = gone.first();
        // The texts are built now and moved into the callback, so it holds no reference to the
        // local list, which is gone once this method returns.
        m_db.AfterCommit([memberId, changes = Audit::Removed({{QStringLiteral("卡号"), m.ShownCardNo()},
                                                              {QStringLiteral("姓名"), m.name},
                                                              {QStringLiteral("电话"), m.phone},
                                                              {QStringLiteral("余额"), m.balance.Text()},
                                                              {QStringLiteral("状态"), MemberStatus::ListText(m.status)}})] {
            Audit::Record(QStringLiteral("删除会员"), QStringLiteral("member"), QString::number(memberId), changes);
        });
    }
    return m_db.StatusOf(tx.Commit());
}
