#pragma once
#include <QHash>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// A pane built from one of our skin files: a navigation tree or a tool bar.
// The file is looked up in the program folder's "skin/" first, then in the
// installed one, then in the copies built into the program; found nowhere,
// the pane stays empty. The program knows the items only by their names and
// reports their events.
class CXMLWnd : public QWidget {
    Q_OBJECT
public:
    explicit CXMLWnd(const QString& skinFile, QWidget* parent = nullptr);

    bool IsEmpty() const { return m_items.isEmpty() && !m_tree; }
    // Text in the skin's markup: {x n} space, {i image}, {c #rrggbb}…{c}, {b}…{/b}.
    void SetItemText(const QString& name, const QString& markup);
    QString ItemText(const QString& name) const;  // as plain text
    // A button's tooltip is its text followed by this hint, whatever text
    // it is given later.
    void SetItemHint(const QString& name, const QString& hint);
    QWidget* Item(const QString& name) const { return m_items.value(name); }
    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* TreeNode(const QString& name) const;

    // The file a pane of this skin file is built from, as the lookup above finds it.
    static QString SkinPath(const QString& skinFile);

    static QString MarkupToHtml(const QString& markup);
    static QString MarkupToPlain(const QString& markup);

signals:
    // "click" for buttons, "itemclick" for leaves of the tree (clicked, or
    // activated with Enter or by an assistive tool)
    void itemEvent(const QString& name, const QString& event);

private:
    bool Load(const QString& skinFile);
    void BuildTree(class QXmlStreamReader& xml);
    void BuildToolbar(class QXmlStreamReader& xml);
    void OnTreeClick(QTreeWidgetItem* item);
    void ShowToolTip(const QString& name);

    QTreeWidget* m_tree = nullptr;
    QHash<QString, QWidget*> m_items;
    QHash<QString, QString> m_plain;
    QHash<QString, QString> m_hints;
};
