/*
 * Edits one publisher through a private copy of the record. The fields are filled from the record
 * passed in, and the typed texts go back into the copy only when the save button is clicked, so
 * cancelling leaves the copy as it came in. Nothing is stored here; the caller takes the copy once
 * the dialog is accepted.
 */
#include "CDlgPublish.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include <QFormLayout>
#include <QLineEdit>

CDlgPublish::CDlgPublish(const Publisher& pub, QWidget* parent) : QDialog(parent), m_pub(pub)
{
    setObjectName(QStringLiteral("CDlgPublish"));
    setWindowTitle(ReferenceRules::PublisherDialogTitle(pub));
    PageLook::PaintBackground(this);

    auto* id = new QLineEdit(QString::number(pub.id), this);
    id->setObjectName(QStringLiteral("publisherId"));
    id->setReadOnly(true);
    m_name = new QLineEdit(pub.name, this);
    m_name->setObjectName(QStringLiteral("publisherName"));
    m_isbn = new QLineEdit(pub.isbnPrefix, this);
    m_isbn->setObjectName(QStringLiteral("isbn"));
    m_city = new QLineEdit(pub.city, this);
    m_city->setObjectName(QStringLiteral("city"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编号:"), id);
    form->addRow(QStringLiteral("名称:"), m_name);
    form->addRow(QStringLiteral("ISBN:"), m_isbn);
    form->addRow(QStringLiteral("所在城市:"), m_city);
    // An id of 0 means a new record with no number to show. The row is found through its field, so
    // this must come after addRow.
    form->setRowVisible(id, pub.id != 0);
    auto* save = RefScreen::FormDialog(this, form, QStringLiteral("保存"), "btnSave", 320);

    connect(save, &QPushButton::clicked, this, [this] {
        m_pub.name = m_name->text();
        m_pub.isbnPrefix = m_isbn->text();
        m_pub.city = m_city->text();
        accept();
    });
}
