#include "widgets/CValueLabel.h"

CValueLabel::CValueLabel(const QString& caption, QWidget* parent) : QLabel(parent), m_caption(caption)
{
    setAccessibleName(caption);
}

void CValueLabel::SetValue(const QString& value)
{
    setText(value);
    // setAccessibleName tells assistive tools that the name changed
    setAccessibleName(value.isEmpty() ? m_caption : m_caption + u' ' + value);
}
