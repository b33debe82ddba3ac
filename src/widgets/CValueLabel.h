#pragma once
#include <QLabel>

// A label that shows a value beside its caption (a member's name, a count).
// A screen reader hears the caption with the current value ("会员名 张三"),
// not the caption alone, so values are set through SetValue.
class CValueLabel : public QLabel {
public:
    CValueLabel(const QString& caption, QWidget* parent = nullptr);

    void SetValue(const QString& value);
    QString Caption() const { return m_caption; }

private:
    QString m_caption;
};
