/*
 * Builds a pane, either a navigation tree or a tool bar, from an XML skin and reports clicks by
 * item name through itemEvent. Load reads the kind from the skin element and hands the reader to
 * BuildTree or BuildToolbar, which consume it up to the closing tag. Tool-bar items are registered
 * in m_items; SetItemText finds them there, shows their markup and keeps a plain copy for
 * ItemText, tool tips and accessible names. Mouse clicks, Enter and presses by assistive tools on
 * tree entries meet in OnTreeClick. Accessible entries are made on demand and released by the
 * tree's own interface.
 */
#include "CXMLWnd.h"

#include "session/AppState.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence a function of its own out here. The
// call registers the built-in skins even when they are linked from a static library.
static void InitSkinResources() { Q_INIT_RESOURCE(skin); }

namespace {

constexpr int kNameRole = Qt::UserRole + 1;

QIcon SkinIcon(const QString& name, const QStyle* style)
{
    static const QHash<QString, QStyle::StandardPixmap> icons = {
        {QStringLiteral("folder"), QStyle::SP_DirIcon},
        {QStringLiteral("file"), QStyle::SP_FileIcon},
        {QStringLiteral("forward"), QStyle::SP_ArrowForward},
        {QStringLiteral("back"), QStyle::SP_ArrowBack},
        {QStringLiteral("reload"), QStyle::SP_BrowserReload},
        {QStringLiteral("save"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("detail"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("list"), QStyle::SP_FileDialogListView},
        {QStringLiteral("find"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("warning"), QStyle::SP_MessageBoxWarning},
        {QStringLiteral("computer"), QStyle::SP_ComputerIcon},
        {QStringLiteral("home"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("help"), QStyle::SP_DialogHelpButton},
        {QStringLiteral("close"), QStyle::SP_DialogCloseButton},
    };
    const auto it = icons.find(name);
    return it == icons.end() ? QIcon() : style->standardIcon(*it);
}

// The navigation tree. Enter opens the current entry as a click does.
class NavTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;

    void Activate(QTreeWidgetItem* item)
    {
        setCurrentItem(item);
        emit entryActivated(item);
    }

signals:
    void entryActivated(QTreeWidgetItem* item);

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            event->accept();
            emit entryActivated(currentItem());
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
};

// Rows as the view lists them: every entry whose ancestors are all expanded.
QList<QTreeWidgetItem*> VisibleRows(const QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> rows;
    // The iterator visits a parent before its children, top to bottom, so the list comes out in
    // the order of the view. It takes a non-const tree, hence the cast.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
        bool shown = !(*it)->isHidden();
        for (QTreeWidgetItem* up = (*it)->parent(); shown && up; up = up->parent())
            shown = up->isExpanded() && !up->isHidden();
        if (shown)
            rows.append(*it);
    }
    return rows;
}

// One navigation entry as assistive tools see it. Qt's own tree items only
// offer "Toggle", which selects: here pressing an entry does what Enter does.
class NavEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    NavEntryAccessible(NavTree* tree, QTreeWidgetItem* item) : m_tree(tree), m_item(item) {}

    // An assistive tool may hold the interface longer than the tree lives. The guarded pointer is
    // null then, and the methods that read the item test it first.
    bool isValid() const override { return !m_tree.isNull(); }
    // A tree entry is no QObject, so Qt cannot drop this interface along with it;
    // NavTreeAccessible does so through the ids it keeps.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_tree ? m_tree->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_tree.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return m_tree && t == QAccessible::Name ? m_item->text(0) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_tree)
            return {};
        const QRect r = m_tree->visualItemRect(m_item);
        return QRect(m_tree->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!m_tree)
            return st;
        st.selectable = true;
        st.focusable = true;
        st.selected = m_item->isSelected();
        st.focused = m_tree->hasFocus() && m_tree->currentItem() == m_item;
        if (m_item->childCount() > 0) {
            st.expandable = true;
            st.expanded = m_item->isExpanded();
            st.collapsed = !m_item->isExpanded();
        }
        // An entry scrolled out of the viewport counts as invisible.
        const QRect view(m_tree->viewport()->mapToGlobal(QPoint(0, 0)), m_tree->viewport()->size());
        st.invisible = !view.intersects(rect());
        return st;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    // Activate ends in CXMLWnd::OnTreeClick, so a press folds or unfolds a branch and reports a
    // leaf. Other actions are ignored.
    void doAction(const QString& action) override
    {
        if (m_tree && action == pressAction())
            m_tree->Activate(m_item);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        return action == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList();
    }

private:
    QPointer<NavTree> m_tree;
    QTreeWidgetItem* m_item;  // the tree's entries live as long as the tree
};

// The tree as assistive tools see it. The children are numbered as the view
// numbers them in its focus and selection notices: the (hidden) header
// first, then the visible rows.
class NavTreeAccessible : public QAccessibleWidget {
public:
    explicit NavTreeAccessible(NavTree* tree) : QAccessibleWidget(tree, QAccessible::Tree) {}
    ~NavTreeAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_ids))
            QAccessible::deleteAccessibleInterface(id);
    }

    // One more than the visible rows, for the header. With three visible rows there are four
    // children: index 0 is the header, 1 to 3 are rows 0 to 2. child and indexOfChild must keep to
    // the same numbering.
    int childCount() const override { return 1 + int(VisibleRows(Tree()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(Tree()->header());
        const QList<QTreeWidgetItem*> rows = VisibleRows(Tree());
        return index > 0 && index <= rows.size() ? Entry(rows.at(index - 1)) : nullptr;
    }
    // Compares with the interfaces already made and creates none: an entry without an id was never
    // handed out, so it cannot be the child in question. Row 2 gives 3; an entry in a collapsed
    // branch gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == Tree()->header())
            return 0;
        const QList<QTreeWidgetItem*> rows = VisibleRows(Tree());
        for (int i = 0; i < rows.size(); ++i)
            if (m_ids.contains(rows.at(i)) && QAccessible::accessibleInterface(m_ids.value(rows.at(i))) == child)
                return i + 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint local = Tree()->viewport()->mapFromGlobal(QPoint(x, y));
        QTreeWidgetItem* item = Tree()->itemAt(local);
        return item ? Entry(item) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        QTreeWidgetItem* item = Tree()->currentItem();
        return Tree()->hasFocus() && item ? Entry(item) : QAccessibleWidget::focusChild();
    }

private:
    NavTree* Tree() const { return static_cast<NavTree*>(widget()); }
    // Makes the interface at the first request and returns the same one afterwards. Registering
    // hands it to Qt under an id, which is kept so the destructor can release it. The map is
    // mutable because const queries fill it. It holds bare item pointers, so entries must not be
    // deleted while the tree lives.
    QAccessibleInterface* Entry(QTreeWidgetItem* item) const
    {
        if (const auto it = m_ids.constFind(item); it != m_ids.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* entry = new NavEntryAccessible(Tree(), item);
        m_ids.insert(item, QAccessible::registerAccessibleInterface(entry));
        return entry;
    }
    mutable QHash<QTreeWidgetItem*, QAccessible::Id> m_ids;
};

QAccessibleInterface* NavTreeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("NavTree") && object && object->isWidgetType())
        return new NavTreeAccessible(static_cast<NavTree*>(object));
    return nullptr;
}

} // namespace

CXMLWnd::CXMLWnd(const QString& skinFile, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("XMLWnd"));
    InitSkinResources();
    Load(skinFile);
}

// A skin on disk takes precedence over the built-in one: first the program's folder, then the
// shared one, then the resource. The folders must end in a separator, as "skin/" is appended
// directly. The resource path is returned without a test that it exists.
QString CXMLWnd::SkinPath(const QString& skinFile)
{
    for (const QString& folder : {App::ProgramFolder(), App::SharedFolder()}) {
        if (folder.isEmpty())
            continue;
        const QString path = folder + QStringLiteral("skin/") + skinFile;
        if (QFile::exists(path))
            return path;
    }
    InitSkinResources();
    return QStringLiteral(":/skin/") + skinFile;
}

// Only a root element named skin is read; another root is skipped whole. False means the file did
// not open or the XML is broken, and what was built before the error stays. Each builder sets a
// layout on the pane, and a widget takes only one, so a pane is to be loaded once.
bool CXMLWnd::Load(const QString& skinFile)
{
    QFile file(SkinPath(skinFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement()) {
        if (xml.name() != u"skin") {
            xml.skipCurrentElement();
            continue;
        }
        const QString kind = xml.attributes().value(QLatin1String("kind")).toString();
        if (kind == u"tree")
            BuildTree(xml);
        else if (kind == u"toolbar")
            BuildToolbar(xml);
        else
            xml.skipCurrentElement();
    }
    return !xml.hasError();
}

void CXMLWnd::BuildTree(QXmlStreamReader& xml)
{
    static const bool factoryInstalled = (QAccessible::installFactory(&NavTreeFactory), true);
    Q_UNUSED(factoryInstalled);
    auto* tree = new NavTree(this);
    m_tree = tree;
    m_tree->setObjectName(QStringLiteral("navTree"));
    m_tree->setAccessibleName(QStringLiteral("导航"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    // OnTreeClick already toggles a branch on a click; expanding on a double click as well would
    // toggle it once more.
    m_tree->setExpandsOnDoubleClick(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    // The nodes still open, innermost last. A start tag hangs its entry under the last one and
    // pushes it, an end tag pops. With B and C inside A, the list is [A], [A, B], [A], so C
    // becomes a sibling of B.
    QList<QTreeWidgetItem*> parents;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"node") {
            const auto attrs = xml.attributes();
            auto* item = parents.isEmpty() ? new QTreeWidgetItem(m_tree) : new QTreeWidgetItem(parents.last());
            item->setText(0, attrs.value(QLatin1String("label")).toString());
            item->setData(0, kNameRole, attrs.value(QLatin1String("name")).toString());
            item->setIcon(0, SkinIcon(attrs.value(QLatin1String("icon")).toString(), style()));
            parents.append(item);
        } else if (xml.isEndElement() && xml.name() == u"node") {
            parents.removeLast();
        } else if (xml.isEndElement() && xml.name() == u"skin") {
            // Stops at the closing tag, so Load meets the end of the document next. On broken XML
            // atEnd ends the loop instead.
            break;
        }
    }
    m_tree->expandAll();
    connect(m_tree, &QTreeWidget::itemClicked, this, &CXMLWnd::OnTreeClick);
    connect(tree, &NavTree::entryActivated, this, &CXMLWnd::OnTreeClick);
}

void CXMLWnd::BuildToolbar(QXmlStreamReader& xml)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    while (xml.readNextStartElement()) {
        const auto attrs = xml.attributes();
        const QString name = attrs.value(QLatin1String("name")).toString();
        if (xml.name() == u"stretch") {
            layout->addStretch();
        } else if (xml.name() == u"label") {
            auto* label = new QLabel(this);
            label->setObjectName(name);
            QFont font = label->font();
            if (attrs.hasAttribute(QLatin1String("size")))
                font.setPointSize(attrs.value(QLatin1String("size")).toInt());
            font.setBold(attrs.value(QLatin1String("bold")) == u"1");
            label->setFont(font);
            layout->addWidget(label);
            m_items.insert(name, label);
        } else if (xml.name() == u"button") {
            auto* button = new QToolButton(this);
            button->setObjectName(name);
            button->setIcon(SkinIcon(attrs.value(QLatin1String("icon")).toString(), style()));
            button->setIconSize(QSize(32, 32));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setAutoRaise(true);
            // the caption sits under the icon and may carry markup (the cart count)
            auto* caption = new QLabel(button);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            // The caption covers part of the button and would otherwise take clicks meant for it.
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* inner = new QVBoxLayout(button);
            inner->setContentsMargins(2, 2, 2, 2);
            inner->addStretch();
            inner->addWidget(caption);
            button->setMinimumSize(72, 64);
            layout->addWidget(button);
            m_items.insert(name, button);
            connect(button, &QToolButton::clicked, this, [this, name] { emit itemEvent(name, QStringLiteral("click")); });
            // Has to follow the insert above, since SetItemText looks the button up in m_items.
            SetItemText(name, attrs.value(QLatin1String("label")).toString());
        }
        // Moves to the end of this element. Without it the next readNextStartElement would meet
        // this element's own end tag, return false and end the loop after one item.
        xml.skipCurrentElement();
    }
}

void CXMLWnd::OnTreeClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // A branch only opens or closes; its name is not reported, even if it has one.
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    emit itemEvent(item->data(0, kNameRole).toString(), QStringLiteral("itemclick"));
}

// Null in a tool-bar pane and for an unknown name. Of two entries with one name the first in tree
// order is found.
QTreeWidgetItem* CXMLWnd::TreeNode(const QString& name) const
{
    if (!m_tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kNameRole).toString() == name)
            return *it;
    return nullptr;
}

// The plain copy is stored first because the tool tip and the accessible name are read from it. A
// label shows the text itself, a button in its inner caption. An unknown name changes nothing, not
// even the plain copy.
void CXMLWnd::SetItemText(const QString& name, const QString& markup)
{
    QWidget* item = m_items.value(name);
    if (!item)
        return;
    m_plain.insert(name, MarkupToPlain(markup));
    if (auto* label = qobject_cast<QLabel*>(item)) {
        label->setText(MarkupToHtml(markup));
    } else if (auto* caption = item->findChild<QLabel*>(QStringLiteral("caption"))) {
        caption->setText(MarkupToHtml(markup));
        ShowToolTip(name);
        item->setAccessibleName(m_plain.value(name));  // the caption is a label inside, not the button's own text
        // Follows the caption both ways but not below 72: a caption 90 wide gives 98, one 40 wide
        // gives 72.
        item->setMinimumWidth(qMax(72, caption->sizeHint().width() + 8));
    }
}

QString CXMLWnd::ItemText(const QString& name) const { return m_plain.value(name); }

// Kept apart from the text, so a later SetItemText rebuilds the tool tip with the hint still in
// it.
void CXMLWnd::SetItemHint(const QString& name, const QString& hint)
{
    m_hints.insert(name, hint);
    ShowToolTip(name);
}

void CXMLWnd::ShowToolTip(const QString& name)
{
    QWidget* item = m_items.value(name);
    if (!item || qobject_cast<QLabel*>(item))
        return;
    const QString text = m_plain.value(name);
    const QString hint = m_hints.value(name);
    item->setToolTip(hint.isEmpty() ? text : text.isEmpty() ? hint : text + u'\n' + hint);
}

// Text between tags is escaped, so a less-than sign in a name is shown and not read as HTML. A c
// tag with an argument opens a colour and one without closes it: "{c red}3{c} left" gives a red 3
// and a plain "left". A new colour first closes the one before, so at most one span is open.
QString CXMLWnd::MarkupToHtml(const QString& markup)
{
    static const QRegularExpression tag(QStringLiteral("\\{(x|i|c|b|/b)\\s*([^}]*)\\}"));
    QString html;
    qsizetype pos = 0;
    bool colourOpen = false;
    auto it = tag.globalMatch(markup);
    while (it.hasNext()) {
        const auto m = it.next();
        html += markup.mid(pos, m.capturedStart() - pos).toHtmlEscaped();
        pos = m.capturedEnd();
        const QString t = m.captured(1);
        const QString arg = m.captured(2).trimmed();
        if (t == u"x") {
            // Half the number in non-breaking spaces, held between 0 and 20: {x 9} gives 4, {x
            // 100} gives 20, and an unreadable number gives none.
            html += QStringLiteral("&nbsp;").repeated(qBound(0, arg.toInt() / 2, 20));
        } else if (t == u"c") {
            if (colourOpen)
                html += QStringLiteral("</span>");
            colourOpen = !arg.isEmpty();
            if (colourOpen)
                html += QStringLiteral("<span style=\"color:%1\">").arg(arg.toHtmlEscaped());
        } else if (t == u"b") {
            html += QStringLiteral("<b>");
        } else if (t == u"/b") {
            html += QStringLiteral("</b>");
        }  // images of the original skin are not drawn: the button has its own icon
    }
    html += markup.mid(pos).toHtmlEscaped();
    if (colourOpen)
        html += QStringLiteral("</span>");
    return html;
}

// Removes the tags and leaves the text unescaped: "{b}Cart{/b} {c red}3{c}" gives "Cart 3". The
// tag names must match those in MarkupToHtml, or a tag known only there would show up here as
// text.
QString CXMLWnd::MarkupToPlain(const QString& markup)
{
    static const QRegularExpression tag(QStringLiteral("\\{(x|i|c|b|/b)\\s*[^}]*\\}"));
    QString plain = markup;
    plain.remove(tag);
    return plain;
}

#include "CXMLWnd.moc"
