#pragma once
#include <QDialog>

class CMemberPicker;
class QSpinBox;
struct ListedMember;

// The deposit editor: a member picked from the list (or given, and fixed)
// and a whole amount. OK asks before a deposit of 0.
class CDlgYaJinEdit : public QDialog {
    Q_OBJECT
public:
    // `memberId` 0: the operator picks the member.
    CDlgYaJinEdit(const QString& title, int memberId, const QString& memberName, int amount, QWidget* parent = nullptr);

    const ListedMember* Picked() const;
    int Amount() const;

private:
    void Confirm();

    bool m_fixedMember;
    CMemberPicker* m_picker = nullptr;
    QSpinBox* m_amount = nullptr;
};
