/*
 * Asks for a single name, to add an entry when the name pointer is null and to rename one
 * otherwise, with title and label chosen by the list number. The text is kept only on
 * confirmation, so a cancelled dialog yields an empty name.
 */
#include "CDlgVarEdit.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include <QFormLayout>
#include <QLineEdit>

CDlgVarEdit::CDlgVarEdit(int list, const QString* name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgVarEdit"));
    setWindowTitle(ReferenceRules::VariantDialogTitle(list, name == nullptr));
    PageLook::PaintBackground(this);

    m_name = new QLineEdit(name ? *name : QString(), this);
    m_name->setObjectName(QStringLiteral("variantName"));

    auto* form = new QFormLayout;
    form->addRow(ReferenceRules::VariantNameLabel(list), m_name);
    auto* ok = RefScreen::FormDialog(this, form, QStringLiteral("确定"), "btnOK", 300);

    connect(ok, &QPushButton::clicked, this, [this] {
        m_typed = m_name->text();
        accept();
    });
}
