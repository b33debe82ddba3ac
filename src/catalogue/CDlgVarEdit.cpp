#include "CDlgVarEdit.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CDlgVarEdit::CDlgVarEdit(int list, const QString* name, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CDlgVarEdit"));
    setWindowTitle(ReferenceRules::VariantDialogTitle(list, name == nullptr));
    RefScreen::PaintBackground(this);

    m_name = new QLineEdit(name ? *name : QString(), this);
    m_name->setObjectName(QStringLiteral("variantName"));
    auto* ok = RefScreen::Button(QStringLiteral("确定"), "btnOK", this);
    ok->setDefault(true);
    auto* cancel = RefScreen::Button(QStringLiteral("取消"), "btnCancel", this);

    auto* form = new QFormLayout;
    form->addRow(ReferenceRules::VariantNameLabel(list), m_name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(300, 0);

    connect(ok, &QPushButton::clicked, this, [this] {
        m_typed = m_name->text();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
