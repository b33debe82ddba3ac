#pragma once
#include <QDialog>

// "关于…": the product name and version.
class CDlgAbout : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAbout(QWidget* parent = nullptr);
};
