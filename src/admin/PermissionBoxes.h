#pragma once
#include <QList>
#include <QWidget>

#include "OperatorStore.h"

class QCheckBox;

// The permission list as check boxes. Read-only where a screen only shows
// what a role holds; editable in the role editor.
class PermissionBoxes : public QWidget {
    Q_OBJECT
public:
    explicit PermissionBoxes(const QList<PermissionRecord>& permissions, bool editable, QWidget* parent = nullptr);

    void SetValue(quint32 value);
    quint32 Value() const;  // OR of the ticked bits
    void SetAll(bool checked);
    QCheckBox* Box(quint32 bit) const;

private:
    QList<QCheckBox*> m_boxes;
    QList<quint32> m_bits;
};
