/*
 * Registers a new member or edits an existing one in the same form, with m_modifying telling
 * which. While adding, leaving the name or phone field can find an existing member and switch the
 * dialog over to him. OK checks the form and then runs SaveNew or SaveModified, which ask their
 * own questions and store through MemberEditRules. m_member holds the member being edited and,
 * after a successful save, the stored one. m_types has the same order as the type box, so one
 * index serves both.
 */
#include "CDlgMemEdit.h"
#include "CDlgFeeBuJiao.h"

#include "common/Clock.h"
#include "common/TextRules.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "session/Permissions.h"
#include "widgets/PageLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using Rules = MemberEditRules;

namespace {

using PageLook::Named;

// One labelled row; the label names the control for assistive tools too.
void AddRow(QGridLayout* grid, int row, int column, const QString& label, QWidget* field)
{
    // A pair takes two columns, the label in the given one and the field to its right. A second
    // pair in the same row therefore starts at column 2.
    auto* caption = new QLabel(label, field->parentWidget());
    caption->setBuddy(field);
    grid->addWidget(caption, row, column);
    grid->addWidget(field, row, column + 1);
}

bool Ask(const Notice& question)
{
    return Prompt::Ask(question.text, question.title);
}

} // namespace

CDlgMemEdit::CDlgMemEdit(const MemberInfo* member, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgMemEdit"));
    m_modifying = member != nullptr;
    // The dialog works on a copy, so the caller's object is not changed, not even by a successful
    // save.
    if (member)
        m_member = *member;
    setWindowTitle(m_modifying ? Rules::EditTitle() : QStringLiteral("添加会员"));

    // the type and what it costs
    auto* typeGroup = new QGroupBox(QStringLiteral("会员类型"), this);
    m_type = Named(new QComboBox(typeGroup), "memType", QStringLiteral("会员类型"));
    // These labels start empty; ShowSummary fills them for the selected type.
    const auto summary = [typeGroup](const char* name, const QString& label) {
        return Named(new QLabel(typeGroup), name, label);
    };
    m_deposit = summary("deposit", QStringLiteral("押金"));
    m_fee = summary("fee", QStringLiteral("会费"));
    m_bookLimit = summary("bookLimit", QStringLiteral("持书数量"));
    m_loanDays = summary("loanDays", QStringLiteral("持书时长"));
    m_countLoans = summary("countLoans", QStringLiteral("可借次数"));
    m_overdueFee = summary("overdueFee", QStringLiteral("超期收费"));
    m_loanFee = summary("loanFee", QStringLiteral("收费标准"));
    m_validity = summary("validity", QStringLiteral("有效期"));
    auto* typeGrid = new QGridLayout(typeGroup);
    AddRow(typeGrid, 0, 0, QStringLiteral("会员类型"), m_type);
    AddRow(typeGrid, 1, 0, QStringLiteral("押金"), m_deposit);
    AddRow(typeGrid, 1, 2, QStringLiteral("会费"), m_fee);
    AddRow(typeGrid, 2, 0, QStringLiteral("持书数量"), m_bookLimit);
    AddRow(typeGrid, 2, 2, QStringLiteral("持书时长"), m_loanDays);
    AddRow(typeGrid, 3, 0, QStringLiteral("超期收费"), m_overdueFee);
    AddRow(typeGrid, 3, 2, QStringLiteral("收费标准"), m_loanFee);
    AddRow(typeGrid, 4, 0, QStringLiteral("有效期"), m_validity);
    // This row is built without AddRow because ShowSummary needs the caption's pointer to hide it
    // together with the count.
    m_countLabel = new QLabel(QStringLiteral("可借次数"), typeGroup);
    m_countLabel->setBuddy(m_countLoans);
    typeGrid->addWidget(m_countLabel, 4, 2);
    typeGrid->addWidget(m_countLoans, 4, 3);

    // the member
    auto* infoGroup = new QGroupBox(QStringLiteral("会员信息"), this);
    m_card = Named(new QLineEdit(infoGroup), "cardNo", QStringLiteral("会员卡号"));
    m_card->setMaxLength(30);
    m_autoCard = Named(new QCheckBox(QStringLiteral("自动生成"), infoGroup), "autoCard", QStringLiteral("自动生成"));
    m_name = Named(new QLineEdit(infoGroup), "name", QStringLiteral("姓名"));
    m_name->setMaxLength(30);
    m_sex = Named(new QComboBox(infoGroup), "sex", QStringLiteral("性别"));
    m_sex->addItems(Rules::SexNames());
    m_idCard = Named(new QLineEdit(infoGroup), "idCard", QStringLiteral("证件号码"));
    m_idCard->setMaxLength(30);
    m_birth = Named(new QDateEdit(infoGroup), "birth", QStringLiteral("出生日期"));
    m_birth->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birth->setCalendarPopup(true);
    m_phone = Named(new QLineEdit(infoGroup), "phone", QStringLiteral("电话"));
    m_phone->setMaxLength(20);
    m_qq = Named(new QLineEdit(infoGroup), "qq", QStringLiteral("QQ/微信"));
    m_qq->setMaxLength(30);
    m_status = Named(new QComboBox(infoGroup), "status", QStringLiteral("状态"));
    m_status->addItems(Rules::StatusNames());
    // The status is for display: the operator cannot change it, and Form() does not read it.
    m_status->setEnabled(false);
    m_password = Named(new QLineEdit(infoGroup), "password", QStringLiteral("密码"));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm = Named(new QLineEdit(infoGroup), "confirm", QStringLiteral("确认密码"));
    m_confirm->setEchoMode(QLineEdit::Password);
    m_remark = Named(new QPlainTextEdit(infoGroup), "remark", QStringLiteral("备注"));
    auto* infoGrid = new QGridLayout(infoGroup);
    AddRow(infoGrid, 0, 0, QStringLiteral("会员卡号"), m_card);
    infoGrid->addWidget(m_autoCard, 0, 2);
    AddRow(infoGrid, 1, 0, QStringLiteral("姓名"), m_name);
    AddRow(infoGrid, 1, 2, QStringLiteral("性别"), m_sex);
    AddRow(infoGrid, 2, 0, QStringLiteral("证件号码"), m_idCard);
    AddRow(infoGrid, 2, 2, QStringLiteral("出生日期"), m_birth);
    AddRow(infoGrid, 3, 0, QStringLiteral("电话"), m_phone);
    AddRow(infoGrid, 3, 2, QStringLiteral("QQ/微信"), m_qq);
    AddRow(infoGrid, 4, 0, QStringLiteral("状态"), m_status);
    AddRow(infoGrid, 5, 0, QStringLiteral("密码"), m_password);
    AddRow(infoGrid, 5, 2, QStringLiteral("确认密码"), m_confirm);
    auto* remarkLabel = new QLabel(QStringLiteral("备注"), infoGroup);
    remarkLabel->setBuddy(m_remark);
    infoGrid->addWidget(remarkLabel, 6, 0);
    // The remark spans the three columns right of its label, which AddRow cannot do, as it gives a
    // field a single cell.
    infoGrid->addWidget(m_remark, 6, 1, 1, 3);

    auto* ok = Named(new QPushButton(QStringLiteral("确定"), this), "btnOk", QStringLiteral("确定"));
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(QStringLiteral("取消"), this), "btnCancel", QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(typeGroup);
    layout->addWidget(infoGroup);
    layout->addLayout(buttons);

    // The types have to be there first, because ShowMember looks up the member's type in m_types
    // and selects it by its index.
    LoadTypes();
    if (m_modifying) {
        ShowMember();
    } else {
        m_birth->setDate(Clock::Now().date());
        m_autoCard->setChecked(true);
        // The check box is not connected yet, so the card field is disabled by hand to match the
        // tick just set.
        m_card->setEnabled(false);
        Notice failure;
        // The proposed number is visible although the field is locked; unticking the box makes it
        // editable. A failure comes back through the argument.
        m_card->setText(MemberEditRules(App::Db()).DefaultCardNo(failure));
        Prompt::Show(failure);
        m_status->setCurrentIndex(-1);
        // A combo box selects its first entry as soon as one is added. Clearing that makes the
        // operator choose a type, instead of registering a member under whichever came first.
        m_type->setCurrentIndex(-1);
        // Nothing is selected at this point, so the empty type just blanks the texts and hides the
        // count.
        ShowSummary(MemTypeInfo{});
    }

    // The signals are connected after the first fill, so setting up the form runs neither the type
    // check nor the searches for an existing member.
    connect(m_type, &QComboBox::currentIndexChanged, this, &CDlgMemEdit::TypeSelected);
    connect(m_autoCard, &QCheckBox::toggled, this, [this](bool on) { m_card->setEnabled(!on); });
    connect(m_idCard, &QLineEdit::editingFinished, this, &CDlgMemEdit::IdCardLeft);
    connect(m_name, &QLineEdit::editingFinished, this, &CDlgMemEdit::NameLeft);
    connect(m_phone, &QLineEdit::editingFinished, this, &CDlgMemEdit::PhoneLeft);
    connect(ok, &QPushButton::clicked, this, &CDlgMemEdit::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgMemEdit::LoadTypes()
{
    // A failed read is reported but does not stop the dialog, which opens with whatever types were
    // loaded.
    const DbStatus st = MemTypeStore(App::Db()).LoadMemTypes(m_types);
    if (!st)
        Prompt::Show(Notice::Failure(st.reason, QString::fromUtf8(Notice::kTitle)));
    // Clearing the box and adding the first entry both change the current index, which would
    // otherwise be signalled as a selection.
    const QSignalBlocker quiet(m_type);
    m_type->clear();
    // Entry i of the box must stay m_types[i]; TypeSelected and SelectedType rely on it.
    for (const MemTypeInfo& t : std::as_const(m_types))
        m_type->addItem(t.name, t.id);
}

// Returns -1 when the type is not in the list, a value that setCurrentIndex takes as no selection.
int CDlgMemEdit::TypeIndex(int typeId) const
{
    for (int i = 0; i < m_types.size(); ++i)
        if (m_types[i].id == typeId)
            return i;
    return -1;
}

void CDlgMemEdit::ShowMember()
{
    // This runs when the dialog opens on a member and again when SwitchTo takes one over. It
    // therefore also undoes the state of an add: automatic numbering is switched off and hidden,
    // and the card field is unlocked.
    const MemberInfo& m = m_member;
    m_card->setText(m.ShownCardNo());
    m_card->setEnabled(true);
    m_autoCard->setChecked(false);
    m_autoCard->hide();
    m_name->setText(m.name);
    // A text that is not in the list gives -1 and leaves the box without a selection.
    m_sex->setCurrentIndex(m_sex->findText(m.sex));
    m_idCard->setText(m.idCard);
    m_phone->setText(m.phone);
    m_qq->setText(m.qq);
    // the stored password is a hash: the fields stay empty and an empty field keeps it
    m_password->clear();
    m_confirm->clear();
    m_remark->setPlainText(m.remark);
    // A date field cannot be empty, so a birth text that does not parse is shown as today.
    const QDate birth = ParseDateText(m.birth).date();
    m_birth->setDate(birth.isValid() ? birth : Clock::Now().date());

    // The type before any change is remembered in both forms: TypeSelected goes back to the index
    // after a refusal, and SaveModified uses the type to detect a change and to work out what is
    // due.
    m_previousIndex = TypeIndex(m.typeId);
    m_previousType = m_previousIndex >= 0 ? m_types[m_previousIndex] : MemTypeInfo{};
    // The member's type is missing from the list. Its id is kept on an otherwise empty type, so
    // that SaveModified still compares against the right id.
    if (m_previousIndex < 0)
        m_previousType.id = m.typeId;
    {
        // After SwitchTo the box is already connected, and showing the member's own type must not
        // be treated as a change. The summary is therefore set directly below.
        const QSignalBlocker quiet(m_type);
        m_type->setCurrentIndex(m_previousIndex);
    }
    ShowSummary(m_previousType);
    m_status->setCurrentIndex(Rules::StatusIndex(m.status));
    // The permission covers just the change of type; the other fields stay editable without it.
    m_type->setEnabled(HasPermission(Perm::MemberChangeType));
}

void CDlgMemEdit::ShowSummary(const MemTypeInfo& type)
{
    // The box decides, not the argument: without a selection the texts are blank whatever type is
    // passed in. Callers must set the index before calling this.
    const bool any = m_type->currentIndex() >= 0;
    const MemTypeSummary s = Rules::Summary(type);
    m_deposit->setText(any ? s.deposit : QString());
    m_fee->setText(any ? s.fee : QString());
    m_bookLimit->setText(any ? s.bookLimit : QString());
    m_loanDays->setText(any ? s.loanDays : QString());
    m_countLoans->setText(s.countLoans);
    // The count and its caption show only for a selected type whose summary asks for them, so they
    // appear and disappear together.
    m_countLoans->setVisible(any && s.countVisible);
    m_countLabel->setVisible(any && s.countVisible);
    m_overdueFee->setText(any ? s.overdueFee : QString());
    m_loanFee->setText(any ? s.loanFee : QString());
    m_validity->setText(any ? s.validity : QString());
}

void CDlgMemEdit::TypeSelected(int index)
{
    // Clearing the selection arrives here as -1 and has no type to show.
    if (index < 0 || index >= m_types.size())
        return;
    // A new member, or one whose type is not in the list, has no earlier type to compare with, so
    // any choice is taken without this check.
    if (m_modifying && m_previousIndex >= 0) {
        const Notice refused = Rules::CheckTypeChange(m_previousType, m_types[index]);
        if (!refused.Empty()) {
            Prompt::Show(refused);
            // Setting the index back would otherwise call this method again. With the signal
            // blocked, the summary has to be restored by hand.
            const QSignalBlocker quiet(m_type);
            m_type->setCurrentIndex(m_previousIndex);
            ShowSummary(m_previousType);
            return;
        }
    }
    ShowSummary(m_types[index]);
}

void CDlgMemEdit::IdCardLeft()
{
    // The birth date follows the number only when a date can be read from it; otherwise the date
    // already in the form stays.
    if (const std::optional<QDate> birth = Rules::BirthFromIdCard(m_idCard->text().trimmed()))
        m_birth->setDate(*birth);
}

void CDlgMemEdit::NameLeft()
{
    OfferFound(m_name, &MemberEditRules::FindByName);
}

void CDlgMemEdit::PhoneLeft()
{
    OfferFound(m_phone, &MemberEditRules::FindByPhone);
}

// Add mode only: once a found member is taken over the editor modifies him.
void CDlgMemEdit::OfferFound(QLineEdit* field, std::optional<MemberInfo> (MemberEditRules::*find)(const QString&))
{
    if (m_modifying || field->text().trimmed().isEmpty())
        return;
    MemberEditRules rules(App::Db());
    // The name and phone searches share this path and differ just in the method called through the
    // pointer. Answering no leaves the form as typed and still in add mode.
    if (const std::optional<MemberInfo> found = (rules.*find)(field->text()))
        if (Ask(Rules::SamePersonQuestion(*found)))
            SwitchTo(*found);
}

void CDlgMemEdit::SwitchTo(const MemberInfo& found)
{
    // From here on OK leads to SaveModified, and OfferFound makes no further offers. m_member has
    // to be set before ShowMember, which replaces what was typed with the found member's data.
    m_modifying = true;
    m_member = found;
    setWindowTitle(Rules::EditTitle());
    ShowMember();
}

std::optional<MemTypeInfo> CDlgMemEdit::SelectedType() const
{
    // No selection gives an empty result instead of an index outside m_types.
    const int i = m_type->currentIndex();
    if (i < 0 || i >= m_types.size())
        return std::nullopt;
    return m_types[i];
}

MemberForm CDlgMemEdit::Form() const
{
    // The texts go out as typed, without trimming, and a missing type stays empty for the checks
    // to deal with.
    MemberForm f;
    f.type = SelectedType();
    f.cardNo = m_card->text();
    f.name = m_name->text();
    f.sex = m_sex->currentText();
    f.idCard = m_idCard->text();
    f.birth = m_birth->date();
    f.phone = m_phone->text();
    f.qq = m_qq->text();
    f.password = m_password->text();
    f.confirm = m_confirm->text();
    f.remark = m_remark->toPlainText();
    return f;
}

void CDlgMemEdit::accept()
{
    // One snapshot serves the checks and the save, so what is stored is what was checked, even
    // with questions shown in between.
    const MemberForm form = Form();
    bool focusType = false;
    // SaveNew and SaveModified use form.type without testing it, so a form without a type has to
    // be stopped here. focusType comes back true when the cursor belongs in the type box.
    if (const Notice refused = Rules::CheckForm(form, &focusType); !refused.Empty()) {
        if (focusType)
            m_type->setFocus();
        Prompt::Show(refused);
        return;
    }
    if (const Notice refused = Rules::CheckPassword(form); !refused.Empty()) {
        Prompt::Show(refused);
        m_password->setFocus();
        return;
    }
    // The age is asked about only once the form and password have passed; answering no returns to
    // the form.
    if (Rules::AgeNeedsQuestion(form.birth, Clock::Now()) && !Ask(Rules::AgeQuestion()))
        return;
    // A save that returns false leaves the dialog open with the input kept, so the operator can
    // correct it and try again. The base accept() is what closes the dialog.
    if (m_modifying ? SaveModified(form) : SaveNew(form))
        QDialog::accept();
}

bool CDlgMemEdit::SaveNew(const MemberForm& form)
{
    MemberEditRules rules(App::Db());
    // Duplicates are looked for before the question, so the operator does not confirm a
    // registration that is then refused.
    if (const Notice dup = rules.CheckDuplicate(form); !dup.Empty()) {
        Prompt::Show(dup);
        return false;
    }
    if (!Ask(Rules::RegistrationQuestion(*form.type)))
        return false;
    // The record is built from the form and the current operator's id, then registered. m_member
    // takes the record that comes back, and only on success.
    const Outcome<MemberInfo> out = rules.Register(rules.NewMember(form, App::Operator().id));
    if (!out.done) {
        Prompt::Show(out.notices);
        return false;
    }
    m_member = out.record;
    return true;
}

bool CDlgMemEdit::SaveModified(const MemberForm& form)
{
    MemberEditRules rules(App::Db());
    // A taken card number ends the save before any question about money is asked.
    if (const Notice taken = rules.CheckCardFree(form, m_member); !taken.Empty()) {
        Prompt::Show(taken);
        m_card->setFocus();
        return false;
    }
    // This is decided from the member as stored, not from the form. The answer steers the
    // question, the back-payment and the save itself, so it is worked out once.
    const bool reactivate = Rules::NeedsReactivation(m_member);
    if (reactivate && !Ask(Rules::ReactivationQuestion(*form.type)))
        return false;
    // Stays empty when no payment is due to be asked for, and also when the payment dialog is
    // cancelled. Cancelling does not stop the save; it goes on without a back-payment.
    std::optional<BackPayment> paid;
    // a re-activation charges the selected type in full: no back-payment on top
    if (!reactivate && form.type->id != m_previousType.id) {
        // The amounts due are just the starting values of the dialog. If it proposes a fee of 100
        // and the operator changes it to 80, then 80 is passed on.
        const BackPayment due = Rules::DueOnTypeChange(m_previousType, *form.type);
        CDlgFeeBuJiao dlg(due.deposit, due.fee, this);
        if (dlg.exec() == QDialog::Accepted)
            paid = BackPayment{dlg.Deposit(), dlg.Fee()};
    }
    // The old member, the new form and the earlier type all go along, since m_member still holds
    // the values from before the edit.
    const Outcome<MemberInfo> out =
        rules.SaveModified(m_member, form, m_previousType, reactivate, paid, App::Operator().id);
    if (!out.done) {
        Prompt::Show(out.notices);
        return false;
    }
    // Replaced only after success, so another try after a refusal still starts from the member as
    // he was before the edit.
    m_member = out.record;
    return true;
}
