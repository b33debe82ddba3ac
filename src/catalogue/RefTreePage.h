#pragma once
#include "ReferenceRules.h"

#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/PageLook.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

// What the category and shelf pages share: the tree filling the page with
// "添加", "修改", "删除", "清空" beside it (a double click edits), the
// records behind its items, and the course of every command: the rules'
// refusal or question, the edit dialog, the store, what the operator is
// told. `Kind` says what differs (see CategoryTree and ShelfTree):
//   Record; kPage, kTree (object names) and TreeName() (accessible name);
//   Load, Insert, Update, Remove (the store's calls);
//   Place, CheckModify, CheckDelete, ConfirmDelete, ConfirmClear and the
//   four Write codes kAdd, kModify, kDelete, kClear (the rules);
//   Edit (the dialog: the record as typed, none when cancelled) and
//   Changed (what a modification takes over from the typed record).
template <class Kind>
class RefTreePage : public QWidget {
public:
    using Record = typename Kind::Record;
    using Rules = ReferenceRules;

    explicit RefTreePage(QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return m_tree; }
    void Add();
    void Modify();
    void Delete();
    void Clear();

private:
    void Load();
    Record& RecordOf(const QTreeWidgetItem* item) { return m_records[item->data(0, Qt::UserRole).toInt()]; }
    QTreeWidgetItem* Selected() const { return m_tree->selectedItems().value(0); }
    // Items hold the index of their record in the list.
    QTreeWidgetItem* NewItem(int index) const
    {
        auto* item = new QTreeWidgetItem(QStringList{m_records[index].name});
        item->setData(0, Qt::UserRole, index);
        return item;
    }
    void AddNodes(QTreeWidgetItem* parent, const QList<RefTreeNode>& nodes);

    QTreeWidget* m_tree = nullptr;
    QList<Record> m_records;  // the loaded ones and those added since
};

template <class Kind>
RefTreePage<Kind>::RefTreePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(Kind::kPage));
    PageLook::PaintBackground(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QString::fromLatin1(Kind::kTree));
    m_tree->setAccessibleName(Kind::TreeName());
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setExpandsOnDoubleClick(false);
    auto* add = PageLook::Button(QStringLiteral("添加"), "btnAdd", this);
    auto* modify = PageLook::Button(QStringLiteral("修改"), "btnModify", this);
    auto* remove = PageLook::Button(QStringLiteral("删除"), "btnDelete", this);
    auto* clear = PageLook::Button(QStringLiteral("清空"), "btnClear", this);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, modify, remove, clear})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(modify, &QPushButton::clicked, this, [this] { Modify(); });
    connect(remove, &QPushButton::clicked, this, [this] { Delete(); });
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { Modify(); });
    Load();
}

template <class Kind>
void RefTreePage<Kind>::AddNodes(QTreeWidgetItem* parent, const QList<RefTreeNode>& nodes)
{
    for (const RefTreeNode& node : nodes) {
        QTreeWidgetItem* item = NewItem(node.index);
        if (parent)
            parent->addChild(item);
        else
            m_tree->addTopLevelItem(item);
        AddNodes(item, node.children);
    }
}

// The tree as the rules build it, its first top-level item expanded.
template <class Kind>
void RefTreePage<Kind>::Load()
{
    m_records.clear();
    ReferenceStore store(App::Db());
    const DbStatus st = Kind::Load(store, m_records);
    m_tree->clear();
    AddNodes(nullptr, Rules::BuildTree(m_records));
    if (QTreeWidgetItem* first = m_tree->topLevelItem(0))
        first->setExpanded(true);
    Prompt::Show(Rules::AfterLoad(st));
}

template <class Kind>
void RefTreePage<Kind>::Add()
{
    QTreeWidgetItem* selected = Selected();
    const Rules::AddPlace place = Kind::Place(selected != nullptr, m_tree->topLevelItemCount() == 0);
    if (!place.refusal.Empty()) {
        Prompt::Show(place.refusal);
        return;
    }
    QTreeWidgetItem* parent = place.under == Rules::AddUnder::Selected      ? selected
                            : place.under == Rules::AddUnder::FirstTopLevel ? m_tree->topLevelItem(0)
                                                                            : nullptr;
    Record fresh;
    fresh.parentId = parent ? RecordOf(parent).id : 0;
    const std::optional<Record> typed = Kind::Edit(fresh, parent ? parent->text(0) : QString(), this);
    if (!typed)
        return;
    fresh = *typed;
    ReferenceStore store(App::Db());
    if (const DbStatus st = Kind::Insert(store, fresh); !st) {
        Prompt::Show(Rules::AfterWrite(Kind::kAdd, st));
        return;
    }
    m_records.append(fresh);
    QTreeWidgetItem* item = NewItem(int(m_records.size()) - 1);
    if (parent) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        m_tree->addTopLevelItem(item);
    }
}

template <class Kind>
void RefTreePage<Kind>::Modify()
{
    QTreeWidgetItem* selected = Selected();
    const Notice refused = Kind::CheckModify(selected != nullptr, selected == m_tree->topLevelItem(0));
    if (!refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    Record& record = RecordOf(selected);
    const std::optional<Record> typed =
        Kind::Edit(record, selected->parent() ? selected->parent()->text(0) : QString(), this);
    if (!typed)
        return;
    // the item stays where it is
    const Record changed = Kind::Changed(record, *typed);
    ReferenceStore store(App::Db());
    const DbStatus st = Kind::Update(store, changed);
    Prompt::Show(Rules::AfterWrite(Kind::kModify, st));
    if (!st)
        return;
    record = changed;
    selected->setText(0, changed.name);
}

template <class Kind>
void RefTreePage<Kind>::Delete()
{
    QTreeWidgetItem* selected = Selected();
    if (const Notice refused = Kind::CheckDelete(selected ? &RecordOf(selected) : nullptr); !refused.Empty()) {
        Prompt::Show(refused);
        return;
    }
    const Record record = RecordOf(selected);
    const Notice question = Kind::ConfirmDelete(record.name);
    if (!Prompt::Ask(question.text, question.title))
        return;
    ReferenceStore store(App::Db());
    const DbStatus st = Kind::Remove(store, &record);
    if (st)
        delete selected;  // with its sub-tree; the children stay stored
    Prompt::Show(Rules::AfterWrite(Kind::kDelete, st));
}

template <class Kind>
void RefTreePage<Kind>::Clear()
{
    const Notice question = Kind::ConfirmClear();
    if (!Prompt::Ask(question.text, question.title))
        return;
    ReferenceStore store(App::Db());
    const DbStatus st = Kind::Remove(store, nullptr);
    Load();
    Prompt::Show(Rules::AfterWrite(Kind::kClear, st));
}
