/*
 * Edits the name and description of one shelf in a private copy, with the parent's name shown
 * read-only. The rules decide whether the save button is enabled, first at opening and then after
 * each text change. A click on it copies both texts into the record and accepts; storing is left
 * to the caller.
 */
#include "CDlgShuJiaModify.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

CDlgShuJiaModify::CDlgShuJiaModify(const ShuJia& shelf, const QString& parentName, QWidget* parent)
    : QDialog(parent), m_shelf(shelf)
{
    setObjectName(QStringLiteral("CDlgShuJiaModify"));
    setWindowTitle(ReferenceRules::ShelfDialogTitle(shelf));
    PageLook::PaintBackground(this);

    m_name = new QLineEdit(shelf.name, this);
    m_name->setObjectName(QStringLiteral("shelfName"));
    auto* parentField = new QLineEdit(parentName, this);
    parentField->setObjectName(QStringLiteral("parentName"));
    parentField->setReadOnly(true);
    m_desc = new QPlainTextEdit(shelf.desc, this);
    m_desc->setObjectName(QStringLiteral("shelfDesc"));
    // Tab moves on to the next control instead of typing a tab character into the description.
    m_desc->setTabChangesFocus(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("书架名称:"), m_name);
    form->addRow(QStringLiteral("上级名称:"), parentField);
    form->addRow(QStringLiteral("书架描述:"), m_desc);
    m_save = RefScreen::FormDialog(this, form, QStringLiteral("保存"), "btnSave", 340);

    m_save->setEnabled(ReferenceRules::ShelfSaveEnabledAtOpening());
    // Connected after the fields are filled, so filling them does not trigger the check. Both
    // handlers compare with m_shelf, which keeps the opening values until the save click.
    connect(m_name, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_save->setEnabled(ReferenceRules::SaveEnabledAfterTextEdit(text, m_shelf.name)); });
    connect(m_desc, &QPlainTextEdit::textChanged, this, [this] {
        m_save->setEnabled(ReferenceRules::SaveEnabledAfterTextEdit(m_desc->toPlainText(), m_shelf.desc));
    });
    // no check: an empty name is a name
    connect(m_save, &QPushButton::clicked, this, [this] {
        m_shelf.name = m_name->text();
        m_shelf.desc = m_desc->toPlainText();
        accept();
    });
}
