#pragma once
#include <QWidget>

class QLabel;

// The main window. For now it shows the library name; navigation, the tool
// bar and the tab pages plug in here.
class CVellumstackDlg : public QWidget {
    Q_OBJECT
public:
    explicit CVellumstackDlg(QWidget* parent = nullptr);

    QString LibraryName() const;

private:
    QLabel* m_companyName = nullptr;
};
