/*
 * Shows the logged-in operator's name with three masked password fields and hands their text to
 * OperatorRules, which decides on the change. The dialog tests nothing itself: it shows the
 * notices that come back, then uses the returned Focus either to place the cursor or to close.
 */
#include "CDlgChangePwd.h"
#include "OperatorRules.h"

#include "platform/Prompt.h"
#include "widgets/PageLook.h"
#include "session/AppState.h"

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

    auto* ok = PageLook::Button(QStringLiteral("确定"), "btnOK", this);
    // The default button also answers Enter, so a password can be confirmed from the keyboard.
    ok->setDefault(true);
    auto* cancel = PageLook::Button(QStringLiteral("取消"), "btnCancel", this);
    connect(ok, &QPushButton::clicked, this, &CDlgChangePwd::OnConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("当前用户:"), user);
    form->addRow(QStringLiteral("原始密码:"), m_old);
    form->addRow(QStringLiteral("新密码:"), m_new);
    form->addRow(QStringLiteral("确认新密码:"), m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::ButtonRow({ok, cancel}, Qt::AlignRight));
}

void CDlgChangePwd::OnConfirm()
{
    using Focus = OperatorRules::Focus;
    const CurrentOperator& me = App::Operator();
    // The configured initial password goes to the rules object, and the three typed texts go in
    // the order old, new, confirmation.
    const auto out = OperatorRules(App::Db(), App::Cfg().Text(Cfg::SecurityInitialPassword))
                         .ChangePassword(me.id, me.name, m_old->text(), m_new->text(), m_confirm->text());
    Prompt::Show(out.notices);
    // None is the only result that closes the dialog; the other two leave it open with the typed
    // text in place and the cursor in the field to correct.
    switch (out.record) {
    case Focus::Confirm: m_confirm->setFocus(); return;
    case Focus::Old: m_old->setFocus(); return;
    case Focus::None: accept(); return;
    }
}
