#include "CXMLWnd.h"

#include "session/AppState.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>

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

} // namespace

CXMLWnd::CXMLWnd(const QString& skinFile, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("XMLWnd"));
    InitSkinResources();
    Load(skinFile);
}

bool CXMLWnd::Load(const QString& skinFile)
{
    QFile file(App::ProgramFolder() + QStringLiteral("skin/") + skinFile);
    if (!file.exists())
        file.setFileName(QStringLiteral(":/skin/") + skinFile);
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
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("navTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setExpandsOnDoubleClick(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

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
            break;
        }
    }
    m_tree->expandAll();
    connect(m_tree, &QTreeWidget::itemClicked, this, &CXMLWnd::OnTreeClick);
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
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* inner = new QVBoxLayout(button);
            inner->setContentsMargins(2, 2, 2, 2);
            inner->addStretch();
            inner->addWidget(caption);
            button->setMinimumSize(72, 64);
            layout->addWidget(button);
            m_items.insert(name, button);
            connect(button, &QToolButton::clicked, this, [this, name] { emit itemEvent(name, QStringLiteral("click")); });
            SetItemText(name, attrs.value(QLatin1String("label")).toString());
        }
        xml.skipCurrentElement();
    }
}

void CXMLWnd::OnTreeClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->childCount() > 0) {
        item->setExpanded(!item->isExpanded());
        return;
    }
    emit itemEvent(item->data(0, kNameRole).toString(), QStringLiteral("itemclick"));
}

QTreeWidgetItem* CXMLWnd::TreeNode(const QString& name) const
{
    if (!m_tree)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kNameRole).toString() == name)
            return *it;
    return nullptr;
}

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
        item->setToolTip(m_plain.value(name));
        item->setMinimumWidth(qMax(72, caption->sizeHint().width() + 8));
    }
}

QString CXMLWnd::ItemText(const QString& name) const { return m_plain.value(name); }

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

QString CXMLWnd::MarkupToPlain(const QString& markup)
{
    static const QRegularExpression tag(QStringLiteral("\\{(x|i|c|b|/b)\\s*[^}]*\\}"));
    QString plain = markup;
    plain.remove(tag);
    return plain;
}
