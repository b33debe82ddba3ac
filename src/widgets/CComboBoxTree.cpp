#include "widgets/CComboBoxTree.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

// ---------------------------------------------------------------- tree

CMyTreeCtrl::CMyTreeCtrl(CComboBoxTree* picker)
    : QTreeWidget(picker), m_picker(picker)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setDragEnabled(false);
    setMouseTracking(true);
    // The selection stays visible while the picker has the keyboard.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
}

bool CMyTreeCtrl::OverPicker(const QPoint& global) const
{
    return m_picker->rect().contains(m_picker->mapFromGlobal(global));
}

bool CMyTreeCtrl::event(QEvent* e)
{
    // While shown the tree holds the mouse: a press outside it reaches the
    // tree itself, not its item area, and closes it. On the picker the press
    // stops there, so the picker's click does not open the tree again.
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (!rect().contains(me->position().toPoint())) {
            if (OverPicker(me->globalPosition().toPoint()))
                setAttribute(Qt::WA_NoMouseReplay);
            hide();
            return true;
        }
    }
    return QTreeWidget::event(e);
}

void CMyTreeCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QTreeWidget::mousePressEvent(e);
        return;
    }
    QTreeWidgetItem* under = itemAt(e->position().toPoint());
    // The tree's own handling toggles an item when the press is on its expand
    // button; such a press picks nothing.
    const bool expandedBefore = under && under->isExpanded();
    QTreeWidget::mousePressEvent(e);
    if (under && under->isExpanded() != expandedBefore)
        return;
    PickAndClose(under ? under : selectedItems().value(0));
}

void CMyTreeCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (QTreeWidgetItem* under = itemAt(e->position().toPoint()); under && under != currentItem())
        setCurrentItem(under);
    QTreeWidget::mouseMoveEvent(e);
}

void CMyTreeCtrl::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PickAndClose(selectedItems().value(0));
        return;
    case Qt::Key_Escape:
        hide();
        return;
    default:
        QTreeWidget::keyPressEvent(e);
    }
}

void CMyTreeCtrl::focusOutEvent(QFocusEvent* e)
{
    QTreeWidget::focusOutEvent(e);
    // Over the picker a press follows, and the picker closes the tree itself.
    if (isVisible() && !OverPicker(QCursor::pos()))
        hide();
}

void CMyTreeCtrl::PickAndClose(QTreeWidgetItem* item)
{
    m_picked = item;
    hide();
    m_picker->Choose();
}

// ---------------------------------------------------------------- picker

CComboBoxTree::CComboBoxTree(QWidget* parent) : CPickerBase(parent) {}

CComboBoxTree::~CComboBoxTree()
{
    delete m_tree;  // it calls back into the picker
}

void CComboBoxTree::CreateTree(int width, int height)
{
    if (!m_tree) {
        m_tree = new CMyTreeCtrl(this);
        m_tree->hide();
    }
    m_treeWidth = width > 0 ? width : this->width();
    m_treeHeight = height;
}

QTreeWidgetItem* CComboBoxTree::AddTreeItem(QTreeWidgetItem* parent, const QString& text)
{
    return AppendTreeItem(m_tree, parent, text);
}

void CComboBoxTree::SetText(const QString& text)
{
    m_text = text;
    update();
}

bool CComboBoxTree::IsTreeShown() const
{
    return m_tree && m_tree->isVisible();
}

void CComboBoxTree::ShowTree()
{
    if (!m_tree)
        return;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    m_tree->setGeometry(topLeft.x(), topLeft.y() + height() + 1, m_treeWidth, m_treeHeight);
    m_tree->show();
    m_tree->setFocus(Qt::PopupFocusReason);
}

void CComboBoxTree::HideTree()
{
    if (m_tree)
        m_tree->hide();
}

void CComboBoxTree::Choose()
{
    if (m_tree && m_tree->PickedItem())
        emit shelfChosen(ItemRecord(m_tree->PickedItem()));
    setFocus(Qt::OtherFocusReason);
}

void CComboBoxTree::Step(bool forward)
{
    QTreeWidgetItem* from = m_tree ? m_tree->PickedItem() : nullptr;
    if (!from)
        return;
    // Display order over the expanded branches.
    QTreeWidgetItem* to = forward ? m_tree->itemBelow(from) : m_tree->itemAbove(from);
    if (!to)
        return;
    m_tree->SetPickedItem(to);
    m_tree->setCurrentItem(to);
    Choose();
}

void CComboBoxTree::showPopup()
{
    ShowTree();
}

void CComboBoxTree::hidePopup()
{
    HideTree();
}

void CComboBoxTree::paintEvent(QPaintEvent*)
{
    // The combo box has no items of its own: it shows the remembered text.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = m_text;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CComboBoxTree::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Down:
        if (e->modifiers() & Qt::AltModifier) {
            ShowTree();
            return;
        }
        [[fallthrough]];
    case Qt::Key_Right:
        Step(true);
        update();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        Step(false);
        update();
        return;
    default:
        QComboBox::keyPressEvent(e);
    }
}

void CComboBoxTree::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QComboBox::mousePressEvent(e);
        return;
    }
    IsTreeShown() ? HideTree() : ShowTree();
    e->accept();
}

void CComboBoxTree::mouseDoubleClickEvent(QMouseEvent* e)
{
    mousePressEvent(e);
}
