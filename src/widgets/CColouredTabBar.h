#pragma once
#include <QColor>
#include <QTabBar>
#include <functional>

// A tab bar whose tabs are drawn as rounded tabs in a colour of their own,
// the current one raised, bold and a little darker.
class CColouredTabBar : public QTabBar {
public:
    struct Look {
        std::function<QColor(const QTabBar&, int)> colour;
        int currentLighter = 100;  // QColor::lighter factors
        int otherLighter = 115;
        bool leftText = false;     // else centred
        int closeRoom = 0;         // kept free at the current tab's right
        int extraWidth = 16;
        int minHeight = 26;
    };
    CColouredTabBar(Look look, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;

private:
    Look m_look;
};
