/*
 * Lets the user type a category in a modal dialog and merges the accepted values into the stored
 * record.
 */
#include "CDlgBaseBkCls.h"
#include "CDlgBookClsModify.h"

std::optional<BookCls> CategoryTree::Edit(const BookCls& cls, const QString& parentName, QWidget* parent)
{
    CDlgBookClsModify dlg(cls, parentName, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Category();
}

BookCls CategoryTree::Changed(BookCls stored, const BookCls& typed)
{
    // Fields not assigned here, such as id and parentId, keep their stored values.
    stored.name = typed.name;
    stored.rent = typed.rent;
    stored.overdueRent = typed.overdueRent;
    return stored;
}
