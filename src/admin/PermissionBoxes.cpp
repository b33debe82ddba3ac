/*
 * Shows permissions as a scrolling column of check boxes and translates between their ticks and a
 * quint32 mask. m_boxes and m_bits are filled side by side in the constructor, and the same index
 * in both must keep meaning the same permission.
 */
#include "PermissionBoxes.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QVBoxLayout>

PermissionBoxes::PermissionBoxes(const QList<PermissionRecord>& permissions, bool editable, QWidget* parent)
    : QWidget(parent)
{
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    for (const PermissionRecord& p : permissions) {
        auto* box = new QCheckBox(p.description, inner);
        if (!editable) {
            // shown, not changed: no clicks, no focus, not greyed out
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
        }
        list->addWidget(box);
        m_boxes.append(box);
        m_bits.append(p.value);
    }
    list->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// Works on read-only boxes too, since those block the user's input and not the code's.
void PermissionBoxes::SetValue(quint32 value)
{
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setChecked((value & m_bits[i]) != 0);
}

// Bits without a box are lost: with boxes for 1 and 2, SetValue(5) ticks the first and Value()
// gives 1.
quint32 PermissionBoxes::Value() const
{
    quint32 value = 0;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked())
            value |= m_bits[i];
    return value;
}

void PermissionBoxes::SetAll(bool checked)
{
    for (QCheckBox* box : m_boxes)
        box->setChecked(checked);
}

// Null when no permission has exactly this value.
QCheckBox* PermissionBoxes::Box(quint32 bit) const
{
    const int i = m_bits.indexOf(bit);
    return i < 0 ? nullptr : m_boxes[i];
}
