/*
 * Edits one membership type in a form and closes with OK only after MemTypeRules has saved it. The
 * constructor fills the fields from the given record or from the defaults for a new type; OnOk
 * starts from the same source, overwrites a copy with the parsed fields and passes it to Save. The
 * dialog writes the caller's record only after a successful save. It borrows that record through a
 * plain pointer, so the record must outlive the dialog.
 */
#include "CDlgMemClsEdit.h"
#include "MemTypeRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <optional>

using Rules = MemTypeRules;

namespace {

// The fields take only what can parse: digits, or a signed decimal (a
// negative discount still has to reach its own check).
const QRegularExpression kWhole(QStringLiteral("[0-9]*"));
// Every part is optional, so unfinished text such as "-" or "." can be typed, as can an empty
// field; judging those is left to the parser on OK. A second point, as in "1.2.", cannot be typed.
const QRegularExpression kDecimal(QStringLiteral("[-+]?[0-9]*\\.?[0-9]*"));

// The field is the validator's parent and frees it along with itself.
QLineEdit* NewField(const char* name, const QString& text, const QRegularExpression& allowed, QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setValidator(new QRegularExpressionValidator(allowed, field));
    return field;
}

// One form row: the label tied to the field, which it also names for
// assistive tools, and the unit after it.
void AddRow(QGridLayout* grid, const QString& label, QWidget* field, const QString& unit = {})
{
    // An empty QGridLayout already reports one row, so the first field lands in row 1 and row 0
    // stays empty. Later calls each get the next free row, which makes the order of the calls the
    // order on screen.
    const int row = grid->rowCount();
    auto* caption = new QLabel(label, field->parentWidget());
    caption->setBuddy(field);
    field->setAccessibleName(label);
    grid->addWidget(caption, row, 0);
    grid->addWidget(field, row, 1);
    if (!unit.isEmpty())
        grid->addWidget(new QLabel(unit, field->parentWidget()), row, 2);
}

// The field's value, or nothing after the form refused it and put the
// cursor there.
template <class T>
std::optional<T> Read(QLineEdit* field, std::optional<T> (*parse)(const QString&), const Notice& refusal)
{
    // A missing value is the sole sign of failure, so a parsed 0 is a normal result. The refused
    // text is selected so that typing replaces it.
    const std::optional<T> value = parse(field->text());
    if (!value) {
        Prompt::Show(refusal);
        field->setFocus();
        field->selectAll();
    }
    return value;
}

} // namespace

CDlgMemClsEdit::CDlgMemClsEdit(MemTypeInfo* record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QStringLiteral("CDlgMemClsEdit"));
    const bool modifying = record != nullptr;
    setWindowTitle(Rules::EditorTitle(modifying));
    // The fields are filled from a copy, so a new type and an existing one take the same path
    // below.
    const MemTypeInfo t = modifying ? *record : Rules::NewTypeDefaults();

    const auto whole = [this](const char* name, int value) { return NewField(name, QString::number(value), kWhole, this); };
    const auto decimal = [this](const char* name, Rate value) {
        return NewField(name, Rules::DecimalFieldText(value), kDecimal, this);
    };
    m_name = new QLineEdit(t.name, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(50);
    m_feeMode = new QComboBox(this);
    m_feeMode->setObjectName(QStringLiteral("feeMode"));
    m_feeMode->addItems(Rules::FeeModeNames());
    // The fee mode is used directly as the index in the list, here and again in OnOk. The order of
    // FeeModeNames() must therefore match the stored mode numbers.
    m_feeMode->setCurrentIndex(t.feeMode);
    m_feeMode->setEnabled(Rules::FeeModeEditable(modifying));
    m_validMonths = whole("validMonths", t.validMonths);
    m_deposit = whole("deposit", static_cast<int>(t.deposit.WholeYuan()));
    m_fee = whole("fee", static_cast<int>(t.fee.WholeYuan()));
    m_loanFee = decimal("loanFee", t.loanFee);
    m_overdueFee = decimal("overdueFee", t.overdueFee);
    m_fineMultiplier = decimal("fineMultiplier", t.fineMultiplier);
    m_renewals = whole("renewals", t.renewals);
    m_loanDays = whole("loanDays", t.loanDays);
    m_totalCount = whole("totalCount", t.totalCount);
    m_bookLimit = whole("bookLimit", t.bookLimit);
    m_discount = decimal("discount", t.discount);
    m_holiday = new QCheckBox(QStringLiteral("可临时调整持书量"), this);
    m_holiday->setObjectName(QStringLiteral("holiday"));
    m_holiday->setChecked(t.holiday != 0);
    // The combo box is not connected yet when its index is set above, so the first state of this
    // field is set by hand. Later changes go through OnFeeModeChanged.
    m_totalCount->setEnabled(Rules::CountFieldEnabled(t.feeMode));

    const QString perBookDay = QStringLiteral("元/本/天");
    auto* form = new QGridLayout;
    AddRow(form, QStringLiteral("类型名称"), m_name);
    AddRow(form, QStringLiteral("收费模式"), m_feeMode);
    AddRow(form, QStringLiteral("有效期"), m_validMonths, QStringLiteral("个月"));
    AddRow(form, QStringLiteral("押金"), m_deposit);
    AddRow(form, QStringLiteral("会费"), m_fee);
    AddRow(form, QStringLiteral("借阅费用"), m_loanFee, perBookDay);
    AddRow(form, QStringLiteral("逾期加收"), m_overdueFee, perBookDay);
    AddRow(form, QStringLiteral("逾期罚金"), m_fineMultiplier, QStringLiteral("倍"));
    AddRow(form, QStringLiteral("续借次数"), m_renewals);
    AddRow(form, QStringLiteral("持书时长"), m_loanDays, QStringLiteral("天"));
    AddRow(form, QStringLiteral("次数"), m_totalCount);
    AddRow(form, QStringLiteral("持书数量"), m_bookLimit);
    AddRow(form, QStringLiteral("购书折扣"), m_discount);
    // The check box carries its own text and needs no label; it spans the field and unit columns
    // in the next free row.
    form->addWidget(m_holiday, form->rowCount(), 1, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_feeMode, &QComboBox::currentIndexChanged, this, &CDlgMemClsEdit::OnFeeModeChanged);
    connect(ok, &QPushButton::clicked, this, &CDlgMemClsEdit::OnOk);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgMemClsEdit::OnFeeModeChanged(int mode)
{
    m_totalCount->setEnabled(Rules::CountFieldEnabled(mode));
}

void CDlgMemClsEdit::OnOk()
{
    // Starting from the whole record keeps the values that the form does not show, such as the id
    // of a type being modified.
    MemTypeInfo t = m_record ? *m_record : Rules::NewTypeDefaults();
    // the form's own refusal comes first, field by field in screen order
    const auto whole = [](QLineEdit* field, int& into) {
        // The target is written only when the text parses; the result tells the chain below
        // whether to go on.
        const std::optional<int> v = Read<int>(field, &Rules::ParseWholeField, Rules::NotAWholeNumber());
        if (v)
            into = *v;
        return v.has_value();
    };
    const auto decimal = [](QLineEdit* field, Rate& into) {
        const std::optional<Rate> v = Read<Rate>(field, &Rules::ParseDecimalField, Rules::NotANumber());
        if (v)
            into = *v;
        return v.has_value();
    };
    // The amount is typed as whole yuan, so it is read as an integer first: "200" becomes 200 and
    // then Money::FromYuan(200). On a refusal the target keeps its old amount.
    const auto yuan = [&whole](QLineEdit* field, Money& into) {
        int value = 0;
        if (!whole(field, value))
            return false;
        into = Money::FromYuan(value);
        return true;
    };
    // "次数" is not read while disabled: a monthly type ignores it, and a
    // field the operator cannot reach must not refuse the form
    const bool parsed = whole(m_validMonths, t.validMonths) && yuan(m_deposit, t.deposit) && yuan(m_fee, t.fee) &&
                        decimal(m_loanFee, t.loanFee) && decimal(m_overdueFee, t.overdueFee) &&
                        decimal(m_fineMultiplier, t.fineMultiplier) && whole(m_renewals, t.renewals) &&
                        whole(m_loanDays, t.loanDays) &&
                        (!m_totalCount->isEnabled() || whole(m_totalCount, t.totalCount)) &&
                        whole(m_bookLimit, t.bookLimit) && decimal(m_discount, t.discount);
    // The chain stops at the first field that fails, so one press of OK shows one refusal. The
    // half-filled copy is dropped and the caller's record is not touched.
    if (!parsed)
        return;
    t.name = m_name->text();
    t.feeMode = m_feeMode->currentIndex();
    t.holiday = m_holiday->isChecked() ? 1 : 0;

    // The edited copy and the caller's record both go to Save; a null record stands for a new
    // type.
    const Outcome<MemTypeInfo> out = Rules(App::Db()).Save(t, m_record);
    if (!out.done) {
        Prompt::Show(out.notices);
        return;
    }
    // The record and the result take what Save returned rather than t, because an added type gets
    // its id there. Without the update in place the caller would go on showing the old values.
    if (m_record)
        *m_record = out.record;
    m_result = out.record;
    accept();
}
