#include "widgets/CCstmComboBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------- list

CPopupDlgCtrl::CPopupDlgCtrl(CCstmComboBox* picker)
    : QFrame(picker, Qt::Popup | Qt::FramelessWindowHint), m_picker(picker)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok = new QPushButton(QStringLiteral("×"), this);
    m_ok->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree);
    layout->addWidget(m_ok);
    setFocusProxy(m_tree);

    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    // The selection, not the tree's focus item: focusing an empty tree makes
    // its first item current without selecting anything.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            [this] { OnSelectionChanged(m_tree->selectedItems().value(0)); });
}

bool CPopupDlgCtrl::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_tree->viewport() && e->type() == QEvent::MouseButtonPress) {
        // Before the tree handles the press: the selection change it causes
        // then knows it came from the mouse.
        m_clicked = true;
    } else if (watched == m_tree && e->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(e)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_picker->HandleNotify(PickerCode::CloseUp);  // nothing chosen, list stays
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, e);
}

void CPopupDlgCtrl::mousePressEvent(QMouseEvent* e)
{
    // A press outside closes the list. On the picker itself the press stops
    // there, or it would open the list again at once.
    const QPoint global = e->globalPosition().toPoint();
    if (!rect().contains(e->position().toPoint())
        && m_picker->rect().contains(m_picker->mapFromGlobal(global)))
        setAttribute(Qt::WA_NoMouseReplay);
    QFrame::mousePressEvent(e);
}

void CPopupDlgCtrl::OnSelectionChanged(QTreeWidgetItem* current)
{
    if (!isVisible())
        return;
    m_picker->HandleNotify(PickerCode::SelChange);
    // Only a click chooses, and never a top-level item: moving through the
    // tree with the keys leaves the choice alone.
    if (current && current->parent() && m_clicked) {
        m_clicked = false;
        m_picker->SetText(current->text(0));
        m_picker->chosenRecord = ItemRecord(current);
        hide();
    }
}

// ---------------------------------------------------------------- picker

CCstmComboBox::CCstmComboBox(QWidget* parent)
    : CFieldPicker(new CCstmEditCombo, parent), m_edit(static_cast<CCstmEditCombo*>(lineEdit()))
{
    connect(m_edit, &CMyEdit::pressed, this, [this] {
        if (!IsPopupShown())
            HandleNotify(PickerCode::DropDown);
    });
}

CCstmComboBox::~CCstmComboBox()
{
    delete m_list;  // it calls back into the picker
}

bool CCstmComboBox::CreatePopup()
{
    if (m_list)
        return false;
    m_list = new CPopupDlgCtrl(this);
    m_list->hide();
    listWidth = m_edit->width();
    listHeight = 60;
    return true;
}

QTreeWidgetItem* CCstmComboBox::AddTreeItem(QTreeWidgetItem* parent, const QString& text)
{
    return AppendTreeItem(Tree(), parent, text);
}

bool CCstmComboBox::IsPopupShown() const
{
    return m_list && m_list->isVisible();
}

void CCstmComboBox::HandleNotify(int code)
{
    switch (code) {
    case PickerCode::EditChange:
        if (m_typing)
            OpenList();
        break;
    case PickerCode::DropDown:
        OpenList();
        break;
    case PickerCode::SelChange:
        emit notification(PickerCode::SelChange);
        break;
    default:
        // Close-up and the rest: the list closes by itself when it loses
        // the activation.
        break;
    }
}

void CCstmComboBox::OpenList()
{
    if (!m_list)
        return;
    if (listHeight < 200)
        listHeight = 200;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    m_list->setGeometry(topLeft.x(), topLeft.y() + height() + 4, listWidth, listHeight);
    m_list->Tree()->setFocus(Qt::PopupFocusReason);
    m_list->show();
    m_list->activateWindow();
}

void CCstmComboBox::OnFieldKey(QKeyEvent* e)
{
    m_typing = e->key() != Qt::Key_Delete && e->key() != Qt::Key_Backspace;
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (e->modifiers() & Qt::AltModifier) {
            HandleNotify(PickerCode::DropDown);
            e->accept();
        } else if (m_list) {
            QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text());
            QCoreApplication::sendEvent(m_list->Tree(), &copy);
            e->accept();
        }
        break;
    case Qt::Key_F4:
        if (e->modifiers() == Qt::NoModifier) {
            HandleNotify(PickerCode::DropDown);
            e->accept();
        }
        break;
    default:
        break;
    }
}

void CCstmComboBox::hidePopup()
{
    if (m_list)
        m_list->hide();
}
