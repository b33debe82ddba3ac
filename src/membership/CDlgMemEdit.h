/*
 * Declares one dialog class for both adding a member and changing one, with m_modifying telling
 * the two apart. SaveNew and SaveModified take the same MemberForm type that Form() returns, so
 * both ways of storing can start from the same entries. The member types are held by value in
 * m_types, and SelectedType returns an optional, so callers must handle having no type.
 */
#pragma once
#include "MemberEditRules.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The member editor: registers a new member (no member given) or changes
// one. Closes with OK once the member is stored; Member() is then the
// stored record.
class CDlgMemEdit : public QDialog {
    Q_OBJECT
public:
    explicit CDlgMemEdit(const MemberInfo* member, QWidget* parent = nullptr);

    // Refers into the dialog itself, so a caller that needs the record longer than the dialog
    // lives must copy it.
    const MemberInfo& Member() const { return m_member; }
    bool Modifying() const { return m_modifying; }

protected:
    void accept() override;

private:
    void LoadTypes();
    void ShowMember();
    void ShowSummary(const MemTypeInfo& type);
    void TypeSelected(int index);
    void IdCardLeft();
    void NameLeft();
    void PhoneLeft();
    // The lookup is passed as a member function pointer, so one routine can serve several fields.
    // A lookup declared const would not convert to this pointer type.
    void OfferFound(QLineEdit* field, std::optional<MemberInfo> (MemberEditRules::*find)(const QString&));
    void SwitchTo(const MemberInfo& found);
    MemberForm Form() const;
    std::optional<MemTypeInfo> SelectedType() const;
    int TypeIndex(int typeId) const;
    bool SaveNew(const MemberForm& form);
    bool SaveModified(const MemberForm& form);

    MemberInfo m_member;
    bool m_modifying = false;
    QList<MemTypeInfo> m_types;
    MemTypeInfo m_previousType;
    // -1 is the index QComboBox uses for no selection, so it cannot be taken for a real row.
    int m_previousIndex = -1;

    QComboBox* m_type = nullptr;
    QLabel* m_deposit = nullptr;
    QLabel* m_fee = nullptr;
    QLabel* m_bookLimit = nullptr;
    QLabel* m_loanDays = nullptr;
    QLabel* m_countLabel = nullptr;
    QLabel* m_countLoans = nullptr;
    QLabel* m_overdueFee = nullptr;
    QLabel* m_loanFee = nullptr;
    QLabel* m_validity = nullptr;
    QLineEdit* m_card = nullptr;
    QCheckBox* m_autoCard = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_sex = nullptr;
    QLineEdit* m_idCard = nullptr;
    QDateEdit* m_birth = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_qq = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirm = nullptr;
    QPlainTextEdit* m_remark = nullptr;
};
