#include "CDlgChangePwd.h"
#include "OperatorStore.h"

#include "session/AppState.h"
#include "common/Password.h"
#include "db/DBLocal.h"
#include "platform/Prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgChangePwd::CDlgChangePwd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgChangePwd"));
    setWindowTitle(QStringLiteral("当前用户密码修改"));
    auto* user = new QLabel(App::Operator().name, this);
    user->setObjectName(QStringLiteral("userName"));
    auto makeField = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    m_old = makeField("oldPassword");
    m_new = makeField("newPassword");
    m_confirm = makeField("confirmPassword");

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, &CDlgChangePwd::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("当前用户:"), user);
    form->addRow(QStringLiteral("原始密码:"), m_old);
    form->addRow(QStringLiteral("新密码:"), m_new);
    form->addRow(QStringLiteral("确认新密码:"), m_confirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void CDlgChangePwd::OnConfirm()
{
    const QString newPassword = m_new->text();
    if (newPassword.isEmpty() || newPassword != m_confirm->text()) {
        Prompt::Info(QStringLiteral("新密码两次输入的不一致,或者密码为空，请重新输入！"));
        m_confirm->setFocus();
        return;
    }
    CDBLocal& db = App::Db();
    OperatorStore store(db);
    // the stored row, not the copy taken at login: the check is against its hash
    OperatorRecord op;
    store.ReadOperatorByName(App::Operator().name, op);
    if (op.id != App::Operator().id || Password::Verify(op.passwordHash, m_old->text()) == Password::Check::Wrong) {
        Prompt::Info(QStringLiteral("修改密码必须先输入原始密码!\r\n原始密码输入错误，请重新输入！"));
        m_old->setFocus();
        return;
    }
    if (store.UpdateOperator(op, &newPassword) == 0)
        Prompt::Info(QStringLiteral("修改成功"));
    else
        Prompt::Info(QStringLiteral("修改失败，原因：") + db.LastError());
    accept();
}
