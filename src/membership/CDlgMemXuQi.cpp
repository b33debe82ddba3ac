/*
 * Works out a member's renewal from a number of periods and lets the desk adjust the amount and
 * the new expiry. Work runs at opening and on each change of the periods, fills m_result from
 * MemberAccountRules::Renew and copies it into the two editable fields. Confirm goes the other
 * way, writing the fields back into m_result before accepting. Nothing is stored here; the result
 * is left for the caller to settle.
 */
#include "CDlgMemXuQi.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "platform/Prompt.h"
#include "widgets/PageLook.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using PageLook::Named;

// m_member is a copy, so the expiry that Work may move to today never touches the caller's record.
CDlgMemXuQi::CDlgMemXuQi(const MemberAndType& member, int expDays, QWidget* parent)
    : QDialog(parent), m_member(member), m_expDays(expDays)
{
    setObjectName(QStringLiteral("CDlgMemXuQi"));
    setWindowTitle(QStringLiteral("会员续期"));
    const MemberInfo& m = member.member;
    const auto shown = [this](const char* name, const QString& label, const QString& text) {
        auto* field = Named(new QLineEdit(text, this), name, label);
        field->setReadOnly(true);
        return field;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号"), shown("cardNo", QStringLiteral("会员卡号"), m.ShownCardNo()));
    form->addRow(QStringLiteral("会员姓名"), shown("memName", QStringLiteral("会员姓名"), m.name));
    form->addRow(QStringLiteral("会员类型"), shown("memType", QStringLiteral("会员类型"), member.type.name));
    form->addRow(QStringLiteral("会费标准"),
                 shown("fee", QStringLiteral("会费标准"), QString::number(member.type.fee.WholeYuan())));
    form->addRow(QStringLiteral("注册时间"), shown("regDate", QStringLiteral("注册时间"), m.regDate));
    // Filled once from the record passed in; it keeps the old expiry even after Work restarts the
    // renewal from today.
    form->addRow(QStringLiteral("本期到期"), shown("expiry", QStringLiteral("本期到期"), m.expiry));
    form->addRow(QStringLiteral("每期时间"),
                 shown("period", QStringLiteral("每期时间"), QStringLiteral("%1个月").arg(member.type.validMonths)));
    m_periods = Named(new QSpinBox(this), "periods", QStringLiteral("续期数"));
    m_periods->setRange(1, 100);
    auto* periodsRow = new QHBoxLayout;
    periodsRow->addWidget(new QLabel(QStringLiteral("续"), this));
    periodsRow->addWidget(m_periods);
    periodsRow->addWidget(new QLabel(QStringLiteral("期"), this));
    periodsRow->addStretch();
    form->addRow(QString(), periodsRow);
    // whole yuan, not below 0
    m_amount = Named(new QLineEdit(this), "amount", QStringLiteral("续费金额"));
    // Keeps out signs and decimals, but an empty field can still be left, which is why Confirm
    // tests for it.
    m_amount->setValidator(new QIntValidator(0, 99999999, m_amount));
    form->addRow(QStringLiteral("续费金额"), m_amount);
    m_expiry = Named(new QDateEdit(this), "newExpiry", QStringLiteral("续期到期"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_expiry->setCalendarPopup(true);
    form->addRow(QStringLiteral("续期到期"), m_expiry);

    QPushButton* ok = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(PageLook::OkCancel(this, &ok));
    connect(ok, &QPushButton::clicked, this, &CDlgMemXuQi::Confirm);
    // Connected only after the range is set and both fields exist: raising the minimum to 1
    // changes the spin box's value, and Work would then write through fields not yet created. The
    // direct call below gives the first result.
    connect(m_periods, &QSpinBox::valueChanged, this, &CDlgMemXuQi::Work);
    Work();
}

// On opening and with every change of the periods.
void CDlgMemXuQi::Work()
{
    const QDateTime now = Clock::Now();
    // A yes moves the copied expiry to today, and later calls start from that. A no leaves it as
    // it was, so the next change of periods tests it again.
    if (MemberAccountRules::LongExpired(m_member.member.expiry, now, m_expDays)) {
        const Notice question = MemberAccountRules::FromTodayQuestion();
        if (Prompt::Ask(question.text, question.title))
            m_member.member.expiry = DateText(now);  // asked once: from today on
    }
    m_result = MemberAccountRules::Renew(m_member, m_periods->value(), false, DateText(now));
    // Both fields are overwritten here, so an amount or date typed by hand is lost when the
    // periods change afterwards.
    m_amount->setText(QString::number(m_result.amount.WholeYuan()));
    m_expiry->setDate(QDate::fromString(m_result.expiry, QStringLiteral("yyyy-MM-dd")));
}

// Only the expiry and amount are taken from the fields; the rest of m_result stays as the last
// Work left it.
void CDlgMemXuQi::Confirm()
{
    if (m_amount->text().trimmed().isEmpty()) {
        Prompt::Show(Notice::Refusal(QStringLiteral("续费金额不能为空"), QStringLiteral("提示")));
        return;
    }
    m_result.expiry = m_expiry->date().toString(QStringLiteral("yyyy-MM-dd"));
    m_result.amount = Money::FromYuan(m_amount->text().trimmed().toLongLong());
    accept();
}
