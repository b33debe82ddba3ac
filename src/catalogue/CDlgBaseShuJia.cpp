#include "CDlgBaseShuJia.h"
#include "CDlgShuJiaModify.h"
#include "RefScreenSupport.h"
#include "ReferenceRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"

#include <QTreeWidget>

using Rules = ReferenceRules;

CDlgBaseShuJia::CDlgBaseShuJia(QWidget* parent) : QWidget(parent)
{
    m_tree = RefScreen::BuildTreePage(this, "shelves", QStringLiteral("书架"));
    Load();
}

void CDlgBaseShuJia::Load()
{
    m_records.clear();
    const DbStatus st = ReferenceStore(App::Db()).LoadShuJiaList(m_records);
    RefScreen::FillTree(m_tree, m_records);
    Prompt::Show(Rules::AfterLoad(st));
}

ShuJia& CDlgBaseShuJia::Record(const QTreeWidgetItem* item)
{
    return m_records[RefScreen::RecordIndex(item)];
}

void CDlgBaseShuJia::Add()
{
    QTreeWidgetItem* selected = RefScreen::SelectedItem(m_tree);
    const Rules::AddPlace place = Rules::PlaceNewShelf(selected != nullptr, m_tree->topLevelItemCount() == 0);
    if (!place.refusal.Empty()) {
        Prompt::Show(place.refusal);
        return;
    }
    QTreeWidgetItem* parent = place.under == Rules::AddUnder::Selected      ? selected
                            : place.under == Rules::AddUnder::FirstTopLevel ? m_tree->topLevelItem(0)
                                                                            : nullptr;
    ShuJia shelf;
    shelf.parentId = parent ? Record(parent).id : 0;
    CDlgShuJiaModify dlg(shelf, parent ? parent->text(0) : QString(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    shelf = dlg.Shelf();
    const DbStatus st = ReferenceStore(App::Db()).AddShuJia(shelf);
    if (!st) {
        Prompt::Show(Rules::AfterWrite(Rules::Write::AddShelf, st));
        return;
    }
    m_records.append(shelf);
    QTreeWidgetItem* item = RefScreen::NewItem(shelf.name, int(m_records.size()) - 1);
    if (parent) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        m_tree->addTopLevelItem(item);
    }
}

void CDlgBaseShuJia::Modify()
{
    QTreeWidgetItem* selected = RefScreen::SelectedItem(m_tree);
    if (const Notice refused = Rules::CheckModifyShelf(selected != nullptr); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    ShuJia& record = Record(selected);
    CDlgShuJiaModify dlg(record, selected->parent() ? selected->parent()->text(0) : QString(), this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // name and description change; the shelf stays where it is
    ShuJia changed = record;
    changed.name = dlg.Shelf().name;
    changed.desc = dlg.Shelf().desc;
    const DbStatus st = ReferenceStore(App::Db()).UpdateShuJia(changed);
    Prompt::Show(Rules::AfterWrite(Rules::Write::ModifyShelf, st));
    if (!st)
        return;
    record = changed;
    selected->setText(0, changed.name);
}

void CDlgBaseShuJia::Delete()
{
    QTreeWidgetItem* selected = RefScreen::SelectedItem(m_tree);
    if (const Notice refused = Rules::CheckDeleteShelf(selected != nullptr); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    const ShuJia record = Record(selected);
    const Notice question = Rules::ConfirmDeleteShelf(record.name);
    if (!Prompt::Ask(question.text, question.title))
        return;
    const DbStatus st = ReferenceStore(App::Db()).DeleteShuJia(&record);
    if (st)
        delete selected;  // with its sub-tree; the sub-shelves stay stored
    Prompt::Show(Rules::AfterWrite(Rules::Write::DeleteShelf, st));
}

void CDlgBaseShuJia::Clear()
{
    const Notice question = Rules::ConfirmClearShelves();
    if (!Prompt::Ask(question.text, question.title))
        return;
    const DbStatus st = ReferenceStore(App::Db()).DeleteShuJia(nullptr);
    Load();
    Prompt::Show(Rules::AfterWrite(Rules::Write::ClearShelves, st));
}
