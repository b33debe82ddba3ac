#include "CDlgBaseBkCls.h"
#include "CDlgBookClsModify.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QTreeWidget>

using Rules = ReferenceRules;

CDlgBaseBkCls::CDlgBaseBkCls(QWidget* parent) : QWidget(parent)
{
    m_tree = RefScreen::BuildTreePage(this, "categories", QStringLiteral("图书分类"));
    Load();
}

void CDlgBaseBkCls::Load()
{
    m_records.clear();
    const DbStatus st = ReferenceStore(App::Db()).LoadBookClsList(m_records);
    RefScreen::FillTree(m_tree, m_records);
    Prompt::Show(Rules::AfterLoad(st));
}

BookCls& CDlgBaseBkCls::Record(const QTreeWidgetItem* item)
{
    return m_records[RefScreen::RecordIndex(item)];
}

void CDlgBaseBkCls::Add()
{
    QTreeWidgetItem* selected = RefScreen::SelectedItem(m_tree);
    const Rules::AddPlace place = Rules::PlaceNewCategory(selected != nullptr, m_tree->topLevelItemCount() == 0);
    if (!place.refusal.Empty()) {
        Prompt::Show(place.refusal);
        return;
    }
    QTreeWidgetItem* parent = place.under == Rules::AddUnder::Selected ? selected : m_tree->topLevelItem(0);
    BookCls cls;
    cls.parentId = Record(parent).id;
    CDlgBookClsModify dlg(cls, parent->text(0), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    cls = dlg.Category();
    const DbStatus st = ReferenceStore(App::Db()).AddBookCls(cls);
    if (!st) {
        Prompt::Show(Rules::AfterWrite(Rules::Write::AddCategory, st));
        return;
    }
    m_records.append(cls);
    parent->addChild(RefScreen::NewItem(cls.name, int(m_records.size()) - 1));
    parent->setExpanded(true);
}

void CDlgBaseBkCls::Modify()
{
    QTreeWidgetItem* selected = RefScreen::SelectedItem(m_tree);
    const Notice refused = Rules::CheckModifyCategory(selected != nullptr, selected == m_tree->topLevelItem(0));
    if (!refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    BookCls& record = Record(selected);
    CDlgBookClsModify dlg(record, selected->parent() ? selected->parent()->text(0) : QString(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // the name and fees change; the category stays where it is
    BookCls changed = record;
    changed.name = dlg.Category().name;
    changed.rent = dlg.Category().rent;
    changed.overdueRent = dlg.Category().overdueRent;
    const DbStatus st = ReferenceStore(App::Db()).UpdateBookCls(changed);
    Prompt::Show(Rules::AfterWrite(Rules::Write::ModifyCategory, st));
    if (!st)
        return;
    record = changed;
    selected->setText(0, changed.name);
}

void CDlgBaseBkCls::Delete()
{
    QTreeWidgetItem* selected = RefScreen::SelectedItem(m_tree);
    const Notice refused = Rules::CheckDeleteCategory(selected ? &Record(selected) : nullptr);
    if (!refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    const BookCls record = Record(selected);
    const Notice question = Rules::ConfirmDeleteCategory(record.name);
    if (!Prompt::Ask(question.text, question.title))
        return;
    const DbStatus st = ReferenceStore(App::Db()).DeleteBookCls(&record);
    if (st)
        delete selected;  // with its sub-tree; the sub-categories stay stored
    Prompt::Show(Rules::AfterWrite(Rules::Write::DeleteCategory, st));
}

void CDlgBaseBkCls::Clear()
{
    const Notice question = Rules::ConfirmClearCategories();
    if (!Prompt::Ask(question.text, question.title))
        return;
    const DbStatus st = ReferenceStore(App::Db()).DeleteBookCls(nullptr);
    Load();
    Prompt::Show(Rules::AfterWrite(Rules::Write::ClearCategories, st));
}
