/*
 * Edits the name and fees of one category in a modal form. m_cls starts as a copy of the given
 * record and serves as the original that the edits are compared with. OnSave() replaces its values
 * once all input has passed, so a cancelled dialog leaves it as it was.
 */
#include "CDlgBookClsModify.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include "platform/Prompt.h"

#include <QFormLayout>
#include <QLineEdit>

CDlgBookClsModify::CDlgBookClsModify(const BookCls& cls, const QString& parentName, QWidget* parent)
    : QDialog(parent), m_cls(cls)
{
    setObjectName(QStringLiteral("CDlgBookClsModify"));
    setWindowTitle(ReferenceRules::CategoryDialogTitle(cls));
    PageLook::PaintBackground(this);

    m_name = new QLineEdit(cls.name, this);
    m_name->setObjectName(QStringLiteral("clsName"));
    auto* parentField = new QLineEdit(parentName, this);
    parentField->setObjectName(QStringLiteral("parentName"));
    parentField->setReadOnly(true);
    m_rent = new QLineEdit(ReferenceRules::FeeText(cls.rent), this);
    m_rent->setObjectName(QStringLiteral("rent"));
    m_overdueRent = new QLineEdit(ReferenceRules::FeeText(cls.overdueRent), this);
    m_overdueRent->setObjectName(QStringLiteral("overdueRent"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("分类名称:"), m_name);
    form->addRow(QStringLiteral("父类名称:"), parentField);
    form->addRow(QStringLiteral("租金:"), m_rent);
    form->addRow(QStringLiteral("超期租金:"), m_overdueRent);
    // Returns the save button, which the lines below enable and connect, so the form has to be
    // assembled first.
    m_save = RefScreen::FormDialog(this, form, QStringLiteral("保存"), "btnSave", 340);

    // Needed separately because textChanged was not yet connected when the constructor filled the
    // fields.
    m_save->setEnabled(ReferenceRules::CategorySaveEnabledAtOpening(cls.name));
    // each edit decides on its own field, as typed
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_save->setEnabled(ReferenceRules::SaveEnabledAfterTextEdit(text, m_cls.name)); });
    // m_cls.rent is still the opening value here, since OnSave() changes it only just before
    // closing.
    connect(m_rent, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_save->setEnabled(ReferenceRules::SaveEnabledAfterFeeEdit(text, m_cls.rent)); });
    connect(m_overdueRent, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_save->setEnabled(ReferenceRules::SaveEnabledAfterFeeEdit(text, m_cls.overdueRent));
    });
    connect(m_save, &QPushButton::clicked, this, &CDlgBookClsModify::OnSave);
}

void CDlgBookClsModify::OnSave()
{
    const std::optional<double> rent = ReferenceRules::ParseFee(m_rent->text());
    const std::optional<double> overdueRent = ReferenceRules::ParseFee(m_overdueRent->text());
    // Checks the fees in order and stops at the first that did not parse. With rent "2" and
    // overdue rent "x", the first passes and the second gets the message, the focus and the
    // selection.
    for (auto [value, field] : {std::pair{rent, m_rent}, std::pair{overdueRent, m_overdueRent}}) {
        if (!value) {
            Prompt::Show(ReferenceRules::FeeNotANumber());
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    const ReferenceRules::NameCheck check = ReferenceRules::CheckCategoryName(m_name->text());
    if (!check.refusal.Empty()) {
        Prompt::Show(check.refusal);
        m_name->setFocus();
        return;
    }
    m_cls.name = check.name;
    // Both optionals hold a value here, because the loop above returned otherwise.
    m_cls.rent = *rent;
    m_cls.overdueRent = *overdueRent;
    accept();
}
