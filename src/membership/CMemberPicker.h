#pragma once
#include "MemberRecords.h"

#include "widgets/CCombGrid.h"

#include <QString>
#include <vector>

class MemberCache;

// How a page lists members in its picker: the columns, whether rows take the
// member's status colour. One static object per way of listing: the texts it
// makes are kept with the members for the next page that lists them so.
class MemberPickerLook {
public:
    struct Column {
        const char* title;
        int width;
        QString (*cell)(const MemberInfo&);
    };
    MemberPickerLook(std::vector<Column> columns, bool statusColours, int listWidth = 600);

    // Card number (the id as "%08d" when empty), name, pinyin, gender, phone, expiry.
    static const MemberPickerLook& Counter();
    // The same columns with the borrowing page's status colours.
    static const MemberPickerLook& CounterColoured();
    // The counter's columns with the member id as "%08d" in the first: the sales bill.
    static const MemberPickerLook& ById();
    // Name, pinyin and phone, status colours, a narrow list: the deposit editor.
    static const MemberPickerLook& Deposit();

    const std::vector<Column>& Columns() const { return m_columns; }
    bool StatusColours() const { return m_colours; }
    int ListWidth() const { return m_listWidth; }
    QStringList Cells(const ListedMember& listed) const;
    QString Key(const ListedMember& listed) const;

private:
    std::vector<Column> m_columns;
    bool m_colours;
    int m_listWidth;
    int m_cellsSlot;
    int m_keySlot;
};

// The counter pages' member picker: the program's members (the member cache),
// kept in step while the page is open. Typing filters; Enter on a typed card
// number picks that member even when a longer card number also contains it.
class CMemberPicker : public CCombGrid {
    Q_OBJECT
public:
    CMemberPicker(const MemberPickerLook& look, QWidget* parent = nullptr);
    ~CMemberPicker() override;

    // Fills the list; a failed reading is shown with `failureCaption`.
    void Load(const QString& failureCaption = QStringLiteral("获取会员信息时出错"));
    // The member's row made current and his first column (the card number) shown; false when he
    // is not listed (cancelled, or not in the file).
    bool ShowMember(int memberId);
    const ListedMember* Chosen() const { return CCombGrid::Chosen<ListedMember>(); }

signals:
    // The operator accepted a row (null: the field was emptied and accepted).
    void Picked(const ListedMember* listed);

private:
    void Fill();
    void OnMemberShown(const ListedMember* listed, bool added);
    void OnNotify(int code);
    QColor ColourOf(const ListedMember& listed) const;

    const MemberPickerLook& m_look;
    MemberCache* m_cache = nullptr;
};
