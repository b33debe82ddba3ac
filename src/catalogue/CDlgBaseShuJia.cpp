/*
 * Lets the user type a shelf in a modal dialog and merges the accepted name and description into
 * the stored record.
 */
#include "CDlgBaseShuJia.h"
#include "CDlgShuJiaModify.h"

std::optional<ShuJia> ShelfTree::Edit(const ShuJia& shelf, const QString& parentName, QWidget* parent)
{
    CDlgShuJiaModify dlg(shelf, parentName, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Shelf();
}

ShuJia ShelfTree::Changed(ShuJia stored, const ShuJia& typed)
{
    stored.name = typed.name;
    stored.desc = typed.desc;
    return stored;
}
