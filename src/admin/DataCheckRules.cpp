/*
 * Turns the store's findings into text for the operator and puts a backup and an audit entry
 * around the one repair. Check hands on the store's list unchanged; Report writes it out with
 * Sentence as the heading of each finding, and Repairable tells whether the list holds the kind
 * that Repair mends. A database failure becomes a Failure notice carrying the status's reason.
 */
#include "DataCheckRules.h"

#include "audit/AuditLog.h"
#include "db/Backup.h"

// A kind without a case here gives an empty string, and Report would then print a blank heading
// above its rows, so a new kind needs its sentence too.
QString DataCheckRules::Sentence(DataFinding::Kind kind)
{
    switch (kind) {
    case DataFinding::kIntegrity: return QStringLiteral("数据库文件检查发现错误：");
    case DataFinding::kCopiesOut: return QStringLiteral("以下图书的借出数与未还借阅不符（可修复）：");
    case DataFinding::kCopiesSold: return QStringLiteral("以下图书的售出数与未退售书记录不符（仅供核对，不修复）：");
    case DataFinding::kLoanOfNoBook: return QStringLiteral("以下未还借阅的图书已不存在：");
    case DataFinding::kLoanOfNoMember: return QStringLiteral("以下未还借阅的会员已不存在：");
    case DataFinding::kDepositOfNoMember: return QStringLiteral("以下押金记录的会员不存在：");
    case DataFinding::kTwoHeldDeposits: return QStringLiteral("以下会员有不止一笔已收取的押金：");
    case DataFinding::kNegativeLeftTimes: return QStringLiteral("以下次卡会员的剩余次数为负数：");
    case DataFinding::kNegativeBalance: return QStringLiteral("以下会员的账户余额为负数：");
    case DataFinding::kMemberOfNoType: return QStringLiteral("以下会员的会员类型不存在：");
    case DataFinding::kSaleOfNoBook: return QStringLiteral("以下售书记录的图书已不存在：");
    }
    return QString();
}

// The findings keep the order of the list. One finding with two rows gives three lines: the
// sentence, then both rows indented by four spaces.
QStringList DataCheckRules::Report(const QList<DataFinding>& findings)
{
    if (findings.isEmpty())
        return {QStringLiteral("未发现数据问题")};
    QStringList lines;
    for (const DataFinding& f : findings) {
        lines << Sentence(f.kind);
        for (const QString& row : f.rows)
            lines << QStringLiteral("    ") + row;
    }
    return lines;
}

bool DataCheckRules::Repairable(const QList<DataFinding>& findings)
{
    for (const DataFinding& f : findings)
        if (f.kind == DataFinding::kCopiesOut)
            return true;
    return false;
}

Outcome<QList<DataFinding>> DataCheckRules::Check()
{
    QList<DataFinding> findings;
    if (const DbStatus st = DataCheckStore(m_db).Check(findings); !st)
        return Outcome<QList<DataFinding>>::NotDone(
            Notice::Failure(QStringLiteral("数据检查失败：") + st.reason, QStringLiteral("数据检查")));
    return Outcome<QList<DataFinding>>::Done(findings);
}

Outcome<int> DataCheckRules::Repair(const QString& backupFolder, const QDateTime& now)
{
    const QString title = QStringLiteral("数据修复");
    // a copy of its own each time: a second repair the same day is protected too
    const Backup::Outcome copy =
        Backup::SafetyCopy(m_db, backupFolder, QStringLiteral("_CHECK_REPAIR_") + now.toString(QStringLiteral("HHmmss")));
    // A copy that was not made stops the repair even when its code reports no error; the fallback
    // text serves when the copy brings no message.
    if (copy.code != 0 || !copy.copied)
        return Outcome<int>::NotDone(Notice::Failure(
            copy.message.isEmpty() ? QStringLiteral("修复前的备份失败，未做任何修改") : copy.message, title));
    int changed = 0;
    QStringList mended;
    if (const DbStatus st = DataCheckStore(m_db).RecountCopiesOut(changed, &mended); !st)
        return Outcome<int>::NotDone(Notice::Failure(QStringLiteral("修复失败：") + st.reason, title));
    // One audit entry covers the whole repair, with one change per mended book. A repair that
    // finds nothing to mend is still recorded, with an empty list, and reports 0.
    QList<AuditChange> changes;
    for (const QString& book : std::as_const(mended))
        changes.append({QStringLiteral("借出数"), book, QStringLiteral("已按未还借阅重新计算")});
    Audit::Record(QStringLiteral("数据检查修复"), QString(), QString(), changes);
    return Outcome<int>::Done(changed, Notice::Note(QStringLiteral("已按未还借阅重新计算 %1 种图书的借出数").arg(changed), title));
}
