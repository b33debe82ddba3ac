#pragma once
#include <QDialog>

class QLineEdit;

// "补卡": a new card number for a member; OK only with a number nobody holds.
class CDlgCardReplace : public QDialog {
    Q_OBJECT
public:
    CDlgCardReplace(const QString& name, const QString& oldCard, QWidget* parent = nullptr);
    QString NewCard() const;

private:
    void Confirm();

    QString m_oldCard;
    QLineEdit* m_newCard = nullptr;
};
