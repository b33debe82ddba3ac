#include "CVellumstackDlg.h"

#include "app/AppState.h"

#include <QLabel>
#include <QVBoxLayout>

CVellumstackDlg::CVellumstackDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CVellumstackDlg"));
    setProperty("qvTomeKit", 1);  // a second copy finds us by it
    const QString title = App::Cfg().Text(Cfg::AppTitle);
    setWindowTitle(title);

    m_companyName = new QLabel(title, this);
    m_companyName->setObjectName(QStringLiteral("companyName"));
    QFont font = m_companyName->font();
    font.setPointSize(font.pointSize() * 2);
    m_companyName->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_companyName);
    layout->addStretch();

    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(135, 206, 235));
    setPalette(pal);
    setAutoFillBackground(true);
}

QString CVellumstackDlg::LibraryName() const { return m_companyName->text(); }
