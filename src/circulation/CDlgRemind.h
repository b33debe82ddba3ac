#pragma once
#include <QWidget>

// A short notice that needs no answer ("已加入小推车"): a small box over the
// page that fades away by itself, so the operator can go on typing.
class CDlgRemind : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenMs = 80;   // shown this long before it starts to close
    static constexpr int kFadeMs = 500;  // the closing fade

    // Shows the notice centred over `over` (the screen when null). It
    // deletes itself once faded, or with `over`.
    static CDlgRemind* Show(QWidget* over, const QString& caption, const QString& text);

private:
    CDlgRemind(QWidget* over, const QString& caption, const QString& text);
    void FadeOut();
};
