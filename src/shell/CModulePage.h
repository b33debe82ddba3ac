#pragma once
#include <QKeyEvent>
#include <QVariant>
#include <QWidget>

// A module page in the main window's tab area. The returning page serves
// two commands in two modes; the loan query takes a condition from others.
class CModulePage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void SetMode(int /*mode*/) {}
    virtual void TakeQueryCondition(const QVariant& /*condition*/) {}
    // A page that fades out when closed says for how long (ms).
    virtual int FadeOutMs() const { return 0; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape) {
            event->accept();  // a page never closes on Escape
            return;
        }
        QWidget::keyPressEvent(event);
    }
};
