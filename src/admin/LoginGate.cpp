#include "LoginGate.h"

#include "common/Clock.h"
#include "common/Password.h"
#include "common/TextRules.h"

namespace {

// A stored lock time that is not a time of ours counts as no lock.
QDateTime LockTime(const QString& text)
{
    if (text.isEmpty())
        return {};
    QDateTime t = QDateTime::fromString(text, QLatin1String(kTimeFormat));
    return t.isValid() ? t : QDateTime();
}

} // namespace

LoginGate::LoginGate(CDBLocal& db, CfgIni cfg, CurrentOperator& current)
    : m_db(db), m_cfg(std::move(cfg)), m_current(current)
{
}

bool LoginGate::AutoBackupOn() const { return m_cfg.Int(Cfg::DbAutoBk) != 0; }

LoginGate::Opening LoginGate::Open()
{
    Opening o;
    const DbStatus st = OperatorStore(m_db).ListLoginRecords(o.history);
    if (!st) {
        // no history to offer; the operator may still type a name
        o.error = Notice::Failure(QStringLiteral("登录记录获取失败,错误原因：\r\n") + st.reason,
                                  QString::fromUtf8(Notice::kTitle));
        o.history.clear();
        return o;
    }
    if (!o.history.isEmpty()) {
        const LoginRecord& newest = o.history.first();
        o.account = newest.name;
        o.remembered = newest.remember != 0;
        m_rememberedUid = o.remembered ? newest.uid : 0;
        return o;
    }
    const QString initial = m_cfg.Text(Cfg::SecurityInitialPassword);
    o.account = QStringLiteral("admin");
    o.password = initial;
    o.hint = Notice::Note(QStringLiteral("初始用户名：admin \r\n初始密码：%1，\r\n请根据需要修改 并牢记！").arg(initial),
                          QStringLiteral("首次登陆提示"));
    return o;
}

Outcome<> LoginGate::Attempt(const QString& name, const QString& password, bool rememberedPassword,
                                      bool remember)
{
    const QDateTime nowTime = Clock::Now();
    const QString now = TimeText(nowTime);
    ++m_attempts;

    const QString storedLock = m_cfg.Text(Cfg::LoginSection, name, QString(), Cfg::LoginReadLength);
    const QDateTime lockedUntil = LockTime(storedLock);
    if (lockedUntil.isValid() && now <= TimeText(lockedUntil)) {
        const qint64 d = nowTime.secsTo(lockedUntil);
        const qint64 minutes = d / 60 - 60 * (d / 3600);
        return Outcome<>::NotDone(Notice::Note(QStringLiteral("账号已经被锁定，请找管理员解锁,或者%1分钟后再登录").arg(minutes)));
    }

    OperatorStore store(m_db);
    OperatorRecord op;
    if (const DbStatus st = store.ReadOperatorByName(name, op); !st) {
        --m_attempts;  // the database failed, not the operator
        return Outcome<>::NotDone(Notice::Failure(QStringLiteral("用户信息获取失败,错误原因：\r\n") + st.reason,
                                       QStringLiteral("登录失败")));
    }

    // "停用" keeps an account out whatever the password; a lock-out of ours
    // (a lock time stored for the name) sets the same flag and ends by itself.
    // Checked before the password so a stopped account never reaches a lock-out.
    if (op.id != 0 && op.locked == 1 && !lockedUntil.isValid())
        return Outcome<>::NotDone(Notice::Refusal(QStringLiteral("该用户已被停用"), QStringLiteral("登录失败")));

    Password::Check check = Password::Check::Wrong;
    if (op.id != 0) {
        // the placeholder stands for the remembered account, found by its id
        if (rememberedPassword)
            check = m_rememberedUid != 0 && op.id == m_rememberedUid ? Password::Check::Right : Password::Check::Wrong;
        else
            check = Password::Verify(op.passwordHash, password);
    }
    if (check == Password::Check::Wrong)
        return WrongPassword(name, op, nowTime);

    // the right password logs in even when these writes fail: the lock is
    // tried again at the next login, the plain password kept until then
    if (op.locked > 0) {
        op.locked = 0;
        static_cast<void>(store.UpdateOperator(op));
    }
    if (check == Password::Check::RightButPlain)
        static_cast<void>(store.UpdateOperator(op, &password));  // an older file's plain password becomes a hash

    m_current.id = op.id;
    m_current.locked = op.locked;
    m_current.name = name;
    m_current.roleName = op.roleName;
    m_current.roleId = op.roleId;
    m_current.permission = op.permission;
    static_cast<void>(store.SaveLoginRecord(op.id, remember, now));  // a failure here does not stop the login
    return Outcome<>::Done();
}

Outcome<> LoginGate::WrongPassword(const QString& name, OperatorRecord& op, const QDateTime& now)
{
    const int remaining = kMaxAttempts - m_attempts;
    if (remaining > 0)
        return Outcome<>::NotDone(Notice::Refusal(
                           QStringLiteral("密码输入错误,你还有%1次机会，超过限定次数，你的账号将被锁定").arg(remaining),
                           QStringLiteral("验证失败")));
    // the third failure locks the name, and so does every further one
    if (op.id != 0) {
        op.locked = 1;
        // the name is locked in cfg.ini below whatever the table says
        static_cast<void>(OperatorStore(m_db).UpdateOperator(op));
    }
    if (!name.isEmpty())
        m_cfg.Write(Cfg::LoginSection, name, TimeText(now.addSecs(kLockSeconds)));
    return Outcome<>::NotDone(Notice::Refusal(
                       QStringLiteral("你的密码输入错误已经超过3次，你的账号已经被锁定，请找管理员解锁,或者10分钟后再登录"),
                       QStringLiteral("验证失败")));
}
