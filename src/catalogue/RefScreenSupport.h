#pragma once
#include "ReferenceRules.h"

#include "widgets/CFilterBarGridCtrl.h"
#include "widgets/PageLook.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// What the reference-data pages and their dialogs share on screen.
namespace RefScreen {

// the page look, under the names the book editor knows it by
using PageLook::Button;
using PageLook::PaintBackground;

// The edit dialogs' one layout: the form above, the default button and
// "取消" (which rejects) at the lower right. Returns the default button.
inline QPushButton* FormDialog(QDialog* dlg, QFormLayout* form, const QString& okText, const char* okName, int width)
{
    auto* ok = PageLook::Button(okText, okName, dlg);
    ok->setDefault(true);
    auto* cancel = PageLook::Button(QStringLiteral("取消"), "btnCancel", dlg);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(dlg);
    layout->addLayout(form);
    layout->addLayout(PageLook::ButtonRow({ok, cancel}, Qt::AlignRight));
    dlg->resize(width, 0);
    return ok;
}

// The selected row in the order of adding, or -1.
inline int SelectedRow(const CFilterBarGridCtrl* grid)
{
    const int row = grid->CurrentRow();
    return row >= 0 && grid->selectionModel()->hasSelection() ? row : -1;
}

} // namespace RefScreen
