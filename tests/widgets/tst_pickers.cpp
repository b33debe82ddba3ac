/*
 * Drives three drop-down picker widgets with simulated keys, input-method commits and mouse
 * clicks, then checks the visible text, the rows or items shown, the chosen record and the
 * notification codes. A fixture struct builds a shown, active page around one picker and fills it
 * with records that it owns. Rows and tree items carry the raw addresses of those records, so a
 * test can tell what was chosen by comparing pointers. Tests that read a signal spy clear it after
 * their preparatory input when they want to count the later steps alone. Pending events are
 * delivered before checks that a late activation or reopening could upset.
 */
#include "GuiTestSupport.h"

#include "widgets/CCombGrid.h"
#include "widgets/CComboBoxTree.h"
#include "widgets/CCstmComboBox.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace {

// A page that records the keys that reach it past its pickers.
class RecordingPage : public QWidget {
public:
    // Key codes in order of arrival. A key that the focused field consumes does not show up here;
    // one that it leaves unaccepted travels up to the parent page.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The base handler is not called: recording and accepting ends the key's journey at the
        // page.
        keys.append(e->key());
        e->accept();
    }
};

// Types as the operator would: ASCII through key presses, anything else as an
// input method's commit (how Chinese reaches the field).
void Type(QWidget* field, const QString& text)
{
    // One event per QChar, so the picker filters after each character as it would for a real
    // operator. "ZS男" becomes two key clicks and one commit.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, char(c.unicode()));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(field, &commit);
        }
    }
}

// Counts the recorded emissions whose first argument is the given code. Each comparison adds 0 or
// 1, so other codes in the same spy do not matter.
int CountCode(const QSignalSpy& spy, int code)
{
    int n = 0;
    for (const QList<QVariant>& args : spy)
        n += args.at(0).toInt() == code;
    return n;
}

// ------------------------------------------------------------ member picker

struct Member {
    // The fixture passes these to the list as columns 0 to 5 in this order.
    QString card, name, pinyin, gender, phone, expiry;
};

// The borrowing page's member picker over six members.
struct MemberPage {
    // The values overlap on purpose for the filter tests. "138" is found at the start of the first
    // phone, inside the card A1380 and near the end of the phone 15900001380, so it leaves three
    // rows.
    std::array<Member, 6> members{{
        {"00000001", "张三", "ZS", "男", "13812345678", "2025-03-01"},
        {"A1380", "李四", "LS", "女", "13900000000", "2025-03-02"},
        {"00000003", "王五", "WW", "男", "15900001380", "2025-03-03"},
        {"00000004", "赵 六", "ZL", "女", "13700000000", "2025-03-04"},
        {"00000005", "张帅", "ZS", "男", "18600000000", "2025-03-05"},
        {"00000006", "lizsa", "L", "女", "17700000000", "2025-03-06"},
    }};
    // Declared after the records and before the spy. Destruction runs in reverse, so the spy goes
    // first, then the page with its child widgets, and the records that the rows point to go last.
    RecordingPage page;
    CCombGrid* picker;
    QLineEdit* other;
    std::unique_ptr<QSignalSpy> spy;

    MemberPage()
    {
        auto* layout = new QVBoxLayout(&page);
        picker = new CCombGrid(&page);
        other = new QLineEdit(&page);
        layout->addWidget(picker);
        layout->addWidget(other);
        layout->addStretch();
        page.resize(400, 300);
        // The list has to exist before Popup() can be used to give it columns and rows.
        picker->CreatePopup();
        CPopupGridCtrl* list = picker->Popup();
        for (auto [title, width] : {std::pair{"会员卡号", 80}, {"会员名", 80}, {"简拼", 80},
                                    {"性别", 60}, {"电话", 120}, {"到期日期", 100}})
            list->InsertColumn(QString::fromUtf8(title), width);
        std::vector<PopupGridRow> rows;
        // The cell texts are QString values of their own. The address of the record goes along as
        // the row's identity, and it is what chosenRecord is compared with later.
        for (Member& m : members)
            rows.push_back({{m.card, m.name, m.pinyin, m.gender, m.phone, m.expiry}, &m, {}, {}});
        list->SetRows(std::move(rows));
        list->AdjustLayout();
        // Created after the rows are loaded, so nothing emitted during the set-up is counted.
        spy = std::make_unique<QSignalSpy>(picker, &CCombGrid::notification);
        page.show();
        page.activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks depend on this wait. A timeout gives a warning and lets the test go on.
        if (!QTest::qWaitForWindowActive(&page))
            qWarning("page not active");
        picker->setFocus();
    }

    CMyEdit* Field() const { return picker->Edit(); }
    CPopupGridCtrl* List() const { return picker->Popup(); }

    // Card numbers of the rows the list shows, top to bottom.
    QStringList ShownCards() const
    {
        // Reads the view's model, whose row count follows the filter: six rows with no filter,
        // three after "138".
        QStringList cards;
        const QAbstractItemModel* model = List()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            cards << model->index(r, 0).data().toString();
        return cards;
    }
    // Card number of the row the list shows as current, empty for none.
    QString CurrentCard() const
    {
        const QModelIndex current = List()->selectionModel()->currentIndex();
        // A row can be current without being selected, and both are asked for here. With no
        // current index the row is -1, and the validity test below gives the empty string.
        const bool selected = List()->selectionModel()->isRowSelected(current.row(), QModelIndex());
        return current.isValid() && selected ? current.siblingAtColumn(0).data().toString() : QString();
    }
    // The position counts the rows shown, not the members. The rectangle is in viewport
    // coordinates, so a click that uses it must go to the list's viewport.
    QRect RowRect(int position) const
    {
        return List()->visualRect(List()->model()->index(position, 1));
    }
};

// ------------------------------------------------------------ trees

struct TreeRec {
    int id;
    QString name;
};

// The book editor's category tree: the root, two classes, their subclasses.
struct CategoryPage {
    // Each id is the array index plus one, which makes the indexes and ids in the lookup test easy
    // to match: id 3 is items[2].
    std::array<TreeRec, 6> recs{{{1, "-所有分类"}, {2, "A-马列"}, {3, "A1-马克思"},
                                 {4, "A2-列宁"}, {5, "B-哲学"}, {6, "B0-哲学理论"}}};
    RecordingPage page;
    CCstmComboBox* picker;
    QTreeWidgetItem* items[6] = {};
    std::unique_ptr<QSignalSpy> spy;

    CategoryPage()
    {
        auto* layout = new QVBoxLayout(&page);
        picker = new CCstmComboBox(&page);
        layout->addWidget(picker);
        layout->addStretch();
        page.resize(400, 400);
        picker->CreatePopup();
        picker->listWidth = 300;
        // Index of each item's parent, -1 for a top-level item. A parent must come before its
        // children because the loop reads items[parentOf[i]] while it is still filling the array.
        // Here 2 and 3 hang under 1, and 5 under 4.
        const int parentOf[6] = {-1, 0, 1, 1, 0, 4};
        for (int i = 0; i < 6; ++i) {
            items[i] = picker->AddTreeItem(parentOf[i] < 0 ? nullptr : items[parentOf[i]], recs[i].name);
            // Ties the item to both the record's address, which a choice reports, and its id,
            // which FindTreeItemById looks for.
            SetItemRecord(items[i], &recs[i], recs[i].id);
        }
        // Just the root is opened, so the visible order starts as items 0, 1, 4. Tests that click
        // a subclass must expand the tree first.
        items[0]->setExpanded(true);
        spy = std::make_unique<QSignalSpy>(picker, &CCstmComboBox::notification);
        page.show();
        page.activateWindow();
        if (!QTest::qWaitForWindowActive(&page))
            qWarning("page not active");
        picker->setFocus();
    }

    QTreeWidget* Tree() const { return picker->Tree(); }
    // The item's ancestors must be expanded, since an item in a folded branch has no visible
    // rectangle to click.
    void ClickItem(int i) const
    {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {},
                          Tree()->visualItemRect(items[i]).center());
    }
};

// The book editor's shelf tree, with one item that holds no record.
struct ShelfPage {
    std::array<TreeRec, 4> recs{{{1, "所有书架"}, {2, "A架"}, {3, "A1"}, {4, "B架"}}};
    RecordingPage page;
    CComboBoxTree* picker;
    QTreeWidgetItem* items[5] = {};  // the last one holds no record
    QList<void*> chosen;             // what the page heard, in order

    ShelfPage()
    {
        auto* layout = new QVBoxLayout(&page);
        picker = new CComboBoxTree(&page);
        auto* label = new QLabel(QStringLiteral("书架:"), &page);
        layout->addWidget(label);
        layout->addWidget(picker);
        layout->addStretch();
        page.resize(300, 400);
        // Showing the page runs its layout, so the picker has its real width before the tree is
        // created with a width of 0.
        page.show();
        page.activateWindow();
        if (!QTest::qWaitForWindowActive(&page))
            qWarning("page not active");
        picker->CreateTree(0, 200);  // as wide as the picker
        const int parentOf[4] = {-1, 0, 1, 0};
        for (int i = 0; i < 4; ++i) {
            items[i] = picker->AddTreeItem(parentOf[i] < 0 ? nullptr : items[parentOf[i]], recs[i].name);
            SetItemRecord(items[i], &recs[i], recs[i].id);
        }
        items[4] = picker->AddTreeItem(items[0], QStringLiteral("无记录"));
        // Opens the branches so that A1 takes part in the arrow-key order. A later step folds one
        // branch to see the difference.
        picker->Tree()->expandAll();
        // As the book editor answers "shelf chosen".
        QObject::connect(picker, &CComboBoxTree::shelfChosen, picker, [this](void* record) {
            // Casts back to the type whose address was stored with SetItemRecord. The pointer is
            // null for the item without a record; that clears the text but is still appended to
            // the list of what was heard.
            auto* rec = static_cast<TreeRec*>(record);
            picker->SetText(rec ? rec->name : QString());
            // The handler stores the choice in the picker itself, so a test that reads
            // chosenRecord sees what this page answered.
            picker->chosenRecord = record;
            chosen.append(record);
        });
        picker->setFocus();
    }

    CMyTreeCtrl* Tree() const { return picker->Tree(); }
    // In viewport coordinates, and valid while the item is visible.
    QPoint ItemCenter(int i) const { return Tree()->visualItemRect(items[i]).center(); }
    // A press as the window system delivers it, so an open tree sees it first.
    void ClickPicker() const
    {
        // Sent to the native window rather than to the widget, so the position has to be mapped
        // from the picker to the page. The window handle exists because the constructor has shown
        // the page.
        QTest::mouseClick(page.windowHandle(), Qt::LeftButton, {},
                          picker->mapTo(&page, picker->rect().center()));
    }
};

// Kept outside the function because a message handler is a plain function pointer, so the lambda
// that serves as one cannot capture it.
QtMessageHandler previousHandler = nullptr;

}  // namespace

// Qt Test runs initTestCase first and then the slots, repeating a test for each row of its _data
// function. Fixtures are local variables, so no widget state passes from one row or test to the
// next.
class TestPickers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // member picker
    void typingFiltersRows_data();
    void typingFiltersRows();
    void typingKeepsFocusInField();
    void enterAcceptsCurrentRow_data();
    void enterAcceptsCurrentRow();
    void enterWithListHiddenGoesToPage();
    void arrowsMoveCurrentRowWhileHidden();
    void clearingTextShowsAllAndKeepsCurrent();
    void escAndLeavingCloseList();
    void pickerGoesWhileHoldingFocus();
    void f4ShowsListUnderFieldWithoutFiltering();
    void doubleClickAccepts();
    void updatedAndAddedRowsFollowFilter();

    // category picker
    void categoryClickChoosesBelowTopLevel_data();
    void categoryClickChoosesBelowTopLevel();
    void categoryExpandButtonDoesNotChoose();
    void categoryClickedMarkWaitsForSelectionChange();
    void categoryKeysNeverChoose();
    void categoryTypingOpensListButNotDelete();
    void categoryClickOnPickerToggles();
    void findTreeItemById_data();
    void findTreeItemById();

    // shelf picker
    void shelfClickToggles();
    void shelfArrowKeysNeedPickedItem();
    void shelfTreePressEnterEsc();
};

void TestPickers::initTestCase()
{
    // The offscreen platform says so at every popup; nothing to learn from it.
    previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx,
                                                const QString& msg) {
        // Drops just the matching text. Other messages go on to the handler that was installed
        // before, so real warnings still reach the log.
        if (msg.contains(QLatin1String("This plugin does not support")))
            return;
        previousHandler(type, ctx, msg);
    });
}

// ------------------------------------------------------------ member picker

void TestPickers::typingFiltersRows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("current");

    QTest::newRow("digits in card or phone") << "138" << QStringList{"00000001", "A1380", "00000003"} << "00000001";
    // Matching ignores case and covers names as well: "zs" finds the initials ZS twice and the
    // name "lizsa" once.
    QTest::newRow("lower-case initials") << "zs" << QStringList{"00000001", "00000005", "00000006"} << "00000001";
    // "03-05" is found in one expiry date alone. The current row must move there, although the
    // first keystroke "0" still matched the first member.
    QTest::newRow("first match not first row") << "03-05" << QStringList{"00000005"} << "00000005";
    // The stored name has a space and the typed text has none. The match shows that spaces in the
    // cells are ignored.
    QTest::newRow("name with space, typed without") << "赵六" << QStringList{"00000004"} << "00000004";
    // A space in the typed text is kept, and the cells are compared without theirs, so nothing can
    // match.
    QTest::newRow("space hides all, even that name") << "赵 六" << QStringList{} << "";
    QTest::newRow("lone space") << " " << QStringList{} << "";
    // ZS and 男 sit in neighbouring columns of the same row. Searching the joined cell texts would
    // find this, while searching cell by cell does not.
    QTest::newRow("never across two cells") << "ZS男" << QStringList{} << "";
    QTest::newRow("no match") << "xyz" << QStringList{} << "";
}

void TestPickers::typingFiltersRows()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);
    MemberPage p;

    Type(p.Field(), typed);

    // Holds for the rows with no match too: an empty result leaves the list showing.
    QVERIFY(p.picker->IsPopupShown());
    QVERIFY(p.picker->IsListOpen());
    QCOMPARE(p.ShownCards(), shown);
    QCOMPARE(p.CurrentCard(), current);
    // the page hears drop-down after every keystroke's filtering
    QCOMPARE(CountCode(*p.spy, PickerCode::DropDown), typed.size());
}

void TestPickers::typingKeepsFocusInField()
{
    MemberPage p;
    Type(p.Field(), "13");
    DeliverPendingEvents();  // any window activation the list caused
    QVERIFY(p.picker->IsPopupShown());
    QCOMPARE(QApplication::focusWidget(), p.Field());
    // The third character must extend the text instead of replacing it or going to the list that
    // has meanwhile appeared.
    Type(p.Field(), "8");
    QCOMPARE(p.Field()->text(), QStringLiteral("138"));
    QCOMPARE(p.ShownCards().size(), 3);
}

void TestPickers::enterAcceptsCurrentRow_data()
{
    QTest::addColumn<int>("displayColumn");
    QTest::addColumn<QString>("text");
    QTest::newRow("circulation pages: card number") << 0 << "A1380";
    QTest::newRow("name column") << 1 << "李四";
}

void TestPickers::enterAcceptsCurrentRow()
{
    QFETCH(int, displayColumn);
    QFETCH(QString, text);
    MemberPage p;
    // Selects the cell of the accepted row that becomes the field's text. The record chosen is the
    // same either way.
    p.picker->displayColumn = displayColumn;
    // What the page finds when it hears of the accept.
    bool hiddenWhenHeard = false;
    void* recordWhenHeard = nullptr;
    // A direct connection runs inside the emission, so the captured values show the picker's state
    // at that moment. The list must already be hidden and the record already set, because a page
    // reads both when it hears the code.
    connect(p.picker, &CCombGrid::notification, p.picker, [&](int code) {
        if (code == PickerCode::SelEndOk) {
            hiddenWhenHeard = !p.picker->IsPopupShown();
            recordWhenHeard = p.picker->chosenRecord;
        }
    });

    Type(p.Field(), "ls");
    // Removes the two drop-down notices from typing "ls", so the counts below belong to Enter.
    p.spy->clear();
    QTest::keyClick(p.Field(), Qt::Key_Return);

    QCOMPARE(p.Field()->text(), text);
    QCOMPARE(p.picker->GetText(), text);
    // The cast gives both sides the type void*, which QCOMPARE needs in order to compare them.
    QCOMPARE(p.picker->chosenRecord, static_cast<void*>(&p.members[1]));
    QCOMPARE(CountCode(*p.spy, PickerCode::SelEndOk), 1);
    QVERIFY(hiddenWhenHeard);
    QCOMPARE(recordWhenHeard, static_cast<void*>(&p.members[1]));
    QVERIFY(p.page.keys.isEmpty());  // the key stopped at the picker
    DeliverPendingEvents();
    QVERIFY(!p.picker->IsPopupShown());  // the new text does not open it again
    QVERIFY(!p.picker->IsListOpen());
    QCOMPARE(CountCode(*p.spy, PickerCode::DropDown), 0);
}

void TestPickers::enterWithListHiddenGoesToPage()
{
    MemberPage p;
    Type(p.Field(), "zs");
    QTest::keyClick(p.Field(), Qt::Key_Escape);
    QVERIFY(!p.picker->IsPopupShown());
    // A current row still exists after Esc. Enter is therefore passed on because the list is
    // hidden, not because there is nothing to accept.
    QCOMPARE(p.CurrentCard(), QStringLiteral("00000001"));
    // Esc itself has reached the page, so the record is emptied before Enter is tested.
    p.page.keys.clear();
    p.spy->clear();

    QTest::keyClick(p.Field(), Qt::Key_Return);

    QCOMPARE(p.picker->chosenRecord, nullptr);
    QCOMPARE(p.Field()->text(), QStringLiteral("zs"));
    QCOMPARE(CountCode(*p.spy, PickerCode::SelEndOk), 0);
    QCOMPARE(p.page.keys, QList<int>{Qt::Key_Return});
    QVERIFY(!p.picker->IsPopupShown());
}

void TestPickers::arrowsMoveCurrentRowWhileHidden()
{
    MemberPage p;
    // never opened: all rows, no current row yet
    QTest::keyClick(p.Field(), Qt::Key_Down);
    // With no current row, the first Down lands on the first row instead of skipping to the
    // second.
    QCOMPARE(p.CurrentCard(), QStringLiteral("00000001"));
    QTest::keyClick(p.Field(), Qt::Key_Down);
    QCOMPARE(p.CurrentCard(), QStringLiteral("A1380"));
    QTest::keyClick(p.Field(), Qt::Key_Up);
    QTest::keyClick(p.Field(), Qt::Key_Up);
    QCOMPARE(p.CurrentCard(), QStringLiteral("00000001"));
    QVERIFY(!p.picker->IsPopupShown());
    // Four presses were made: none to row 0, 0 to 1, 1 to 0, and an Up that stays at row 0. Three
    // of them changed the row.
    QCOMPARE(CountCode(*p.spy, PickerCode::SelChange), 3);  // the clamped press changes nothing

    // after a filter the moves stay among the rows it left
    Type(p.Field(), "138");
    QTest::keyClick(p.Field(), Qt::Key_Escape);
    QTest::keyClick(p.Field(), Qt::Key_Down);
    QTest::keyClick(p.Field(), Qt::Key_Down);
    // The filter leaves 00000001, A1380 and 00000003, with the first one current. Two presses
    // reach the last, and the third stays there.
    QCOMPARE(p.CurrentCard(), QStringLiteral("00000003"));
    QTest::keyClick(p.Field(), Qt::Key_Down);
    QCOMPARE(p.CurrentCard(), QStringLiteral("00000003"));
    QVERIFY(!p.picker->IsPopupShown());
    QVERIFY(p.page.keys == QList<int>{Qt::Key_Escape});  // arrows never reach the page
}

void TestPickers::clearingTextShowsAllAndKeepsCurrent()
{
    MemberPage p;
    Type(p.Field(), "ls");
    QCOMPARE(p.CurrentCard(), QStringLiteral("A1380"));
    p.spy->clear();

    QTest::keyClick(p.Field(), Qt::Key_Backspace);  // "l": a wider filter
    // "l" is found in the initials LS, ZL and L.
    QCOMPARE(p.ShownCards(), (QStringList{"A1380", "00000004", "00000006"}));
    QCOMPARE(p.CurrentCard(), QStringLiteral("A1380"));
    QTest::keyClick(p.Field(), Qt::Key_Backspace);

    QVERIFY(p.picker->IsPopupShown());
    QCOMPARE(p.ShownCards().size(), 6);
    // A1380 is now the second of six rows, which shows that the current row was kept and not reset
    // to the top.
    QCOMPARE(p.CurrentCard(), QStringLiteral("A1380"));
    QCOMPARE(p.picker->GetText(), QString());
    // One notice for each Backspace, including the one that empties the field.
    QCOMPARE(CountCode(*p.spy, PickerCode::DropDown), 2);  // the borrowing page clears its display on it
}

void TestPickers::escAndLeavingCloseList()
{
    MemberPage p;
    Type(p.Field(), "1");
    QVERIFY(p.picker->IsPopupShown());
    QTest::keyClick(p.Field(), Qt::Key_Escape);
    QVERIFY(!p.picker->IsPopupShown());
    QVERIFY(!p.picker->IsListOpen());
    QCOMPARE(p.page.keys, QList<int>{Qt::Key_Escape});  // the page sees Esc too

    Type(p.Field(), "3");
    QVERIFY(p.picker->IsPopupShown());
    // Moving the focus to another field is enough to close the list; no key or click is involved.
    p.other->setFocus();
    QVERIFY(!p.picker->IsPopupShown());

    p.Field()->setFocus();
    Type(p.Field(), "8");
    QVERIFY(p.picker->IsPopupShown());
    // The two fields sit at the top and a stretch fills the rest, so this point near the bottom of
    // the 400 by 300 page hits no child widget.
    QTest::mouseClick(&p.page, Qt::LeftButton, {}, QPoint(200, 280));  // on the page itself
    QVERIFY(!p.picker->IsPopupShown());
    QCOMPARE(p.picker->chosenRecord, nullptr);
}

void TestPickers::pickerGoesWhileHoldingFocus()
{
    // a page closed while the operator is typing a card number
    MemberPage p;
    Type(p.Field(), "1");
    QCOMPARE(QApplication::focusWidget(), p.Field());
    // Deleting a child also takes it out of its parent, so the page will not delete it again. From
    // here on p.picker dangles, and Field() and List() must not be called.
    delete p.picker;  // the field loses the focus as the picker goes
    QVERIFY(p.other->isVisible());
}

void TestPickers::f4ShowsListUnderFieldWithoutFiltering()
{
    MemberPage p;
    p.Field()->setText(QStringLiteral("138"));  // set, not typed: no filtering yet
    QTest::keyClick(p.Field(), Qt::Key_F4);

    QVERIFY(p.picker->IsPopupShown());
    // The two states differ here. F4 shows the list without marking it open, while typing does
    // both.
    QVERIFY(!p.picker->IsListOpen());
    QCOMPARE(p.ShownCards().size(), 6);
    QCOMPARE(CountCode(*p.spy, PickerCode::DropDown), 0);

    // a drop-down places it: 2 left of the field, 6 below it, field width +
    // listWidth + 2 wide, listHeight - 6 high
    Type(p.Field(), "0");
    // QRect::bottom() is top + height - 1, hence the extra 1 to reach the first pixel row below
    // the field. The fixture leaves listWidth at 600 and listHeight at 300, so a field 380 wide
    // gives a list 982 wide and 294 high.
    const QRect field(p.Field()->mapToGlobal(QPoint(0, 0)), p.Field()->size());
    QCOMPARE(p.List()->geometry(), QRect(field.left() - 2, field.bottom() + 1 + 6,
                                         field.width() + 600 + 2, 300 - 6));
    // fitted to the cells when it first showed (the page asked while it was
    // hidden): the short initials column is narrower than the card numbers,
    // where the widths the page gave were equal
    QVERIFY(p.List()->columnWidth(2) < p.List()->columnWidth(0));
}

void TestPickers::doubleClickAccepts()
{
    MemberPage p;
    Type(p.Field(), "138");
    p.spy->clear();
    // Position 2 among the rows left by "138" is the third member. The double click consists of
    // several presses and releases, and together they must accept just once.
    QTest::mouseDClick(p.List()->viewport(), Qt::LeftButton, {}, p.RowRect(2).center());

    QCOMPARE(p.picker->chosenRecord, static_cast<void*>(&p.members[2]));
    QCOMPARE(p.Field()->text(), QStringLiteral("00000003"));
    QCOMPARE(CountCode(*p.spy, PickerCode::SelEndOk), 1);
    QVERIFY(!p.picker->IsPopupShown());
    QCOMPARE(QApplication::focusWidget(), p.Field());
}

void TestPickers::updatedAndAddedRowsFollowFilter()
{
    MemberPage p;
    Type(p.Field(), "13");
    // The phones 13812345678, 13900000000, 15900001380 and 13700000000 contain "13".
    QCOMPARE(p.ShownCards().size(), 4);
    // a member's phone changes while the list shows "13": he drops out, and
    // a new member who matches comes in
    CPopupGridCtrl* list = p.List();
    // The row is looked up by the record's address, so it is found whatever its cells say.
    const int row = list->FindRow(&p.members[0]);
    QCOMPARE(row, 0);
    Member& m = p.members[0];
    m.phone = "18800000000";
    // Changing the record does not change the texts in the list, so the new cells have to be
    // passed in. The filter then applies to them at once, without another keystroke.
    list->SetRow(row, {m.card, m.name, m.pinyin, m.gender, m.phone, m.expiry});
    Member added{"00000007", "孙七", "SQ", "男", "13811112222", "2025-04-01"};
    list->AddRow({added.card, added.name, added.pinyin, added.gender, added.phone, added.expiry}, &added);
    // A row may have no record. This one does not contain "13", so it is added but stays out of
    // sight.
    list->AddRow({"00000008", "周八", "ZB", "女", "16600000000", ""}, nullptr);
    QCOMPARE(p.ShownCards(), (QStringList{"A1380", "00000003", "00000004", "00000007"}));

    Type(p.Field(), "8");  // narrower text: only the rows shown are looked at again
    QCOMPARE(p.ShownCards(), (QStringList{"A1380", "00000003", "00000007"}));
    // Emptying the text brings back the rows that narrower filters had left out. Without that,
    // "188" could not find the first member by his new phone.
    QTest::keyClick(p.Field(), Qt::Key_Backspace);
    QTest::keyClick(p.Field(), Qt::Key_Backspace);
    QTest::keyClick(p.Field(), Qt::Key_Backspace);
    Type(p.Field(), "188");
    QCOMPARE(p.ShownCards(), QStringList{"00000001"});
}

// ------------------------------------------------------------ category picker

void TestPickers::categoryClickChoosesBelowTopLevel_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("root") << 0 << false;
    QTest::newRow("class under the root") << 1 << true;
    QTest::newRow("subclass") << 3 << true;
}

void TestPickers::categoryClickChoosesBelowTopLevel()
{
    QFETCH(int, item);
    QFETCH(bool, chosen);
    CategoryPage p;
    // Gives the root case something to lose: clicking the root must leave this text in place.
    p.picker->SetText(QStringLiteral("旧"));
    p.Tree()->expandAll();
    QTest::mouseClick(p.picker->Edit(), Qt::LeftButton);
    QVERIFY(p.picker->IsPopupShown());
    QCOMPARE(p.picker->listHeight, 200);
    QCOMPARE(p.picker->Popup()->geometry(),
             QRect(p.picker->mapToGlobal(QPoint(0, p.picker->height() + 4)), QSize(300, 200)));

    p.ClickItem(item);

    // The page is told of the selection change in all three cases, even for the root, which
    // chooses nothing and leaves the popup open.
    QCOMPARE(CountCode(*p.spy, PickerCode::SelChange), 1);
    QCOMPARE(p.picker->IsPopupShown(), !chosen);
    QCOMPARE(p.picker->chosenRecord, chosen ? static_cast<void*>(&p.recs[item]) : nullptr);
    QCOMPARE(p.picker->GetText(), chosen ? p.recs[item].name : QStringLiteral("旧"));
    QCOMPARE(p.picker->Edit()->text(), p.picker->GetText());
    DeliverPendingEvents();
    QCOMPARE(p.picker->IsPopupShown(), !chosen);  // a choice does not reopen it
}

void TestPickers::categoryExpandButtonDoesNotChoose()
{
    CategoryPage p;
    QTest::keyClick(p.picker->Edit(), Qt::Key_F4);
    QVERIFY(p.picker->IsPopupShown());
    QVERIFY(!p.items[1]->isExpanded());
    const QRect rect = p.Tree()->visualItemRect(p.items[1]);
    // The item's rectangle starts to the right of its expand button. Going left by half an
    // indentation hits the button, for example 10 pixels left when the indentation is 20.
    QTest::mouseClick(p.Tree()->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() - p.Tree()->indentation() / 2, rect.center().y()));

    QVERIFY(p.items[1]->isExpanded());
    QVERIFY(p.picker->IsPopupShown());
    QCOMPARE(p.picker->chosenRecord, nullptr);
    QCOMPARE(CountCode(*p.spy, PickerCode::SelChange), 0);
}

void TestPickers::categoryClickedMarkWaitsForSelectionChange()
{
    CategoryPage p;
    p.Tree()->expandAll();
    // Selects the item from code, without a click, so no record is chosen at this point.
    p.Tree()->setCurrentItem(p.items[2]);
    QTest::keyClick(p.picker->Edit(), Qt::Key_F4);
    // the item already selected: no change of selection, nothing chosen
    p.ClickItem(2);
    QVERIFY(p.picker->IsPopupShown());
    QCOMPARE(p.picker->chosenRecord, nullptr);
    // the mark is still set: the next change, by a key too, chooses
    QTest::keyClick(p.Tree(), Qt::Key_Down);
    QCOMPARE(p.picker->chosenRecord, static_cast<void*>(&p.recs[3]));
    QCOMPARE(p.picker->GetText(), p.recs[3].name);
    QVERIFY(!p.picker->IsPopupShown());
}

void TestPickers::categoryKeysNeverChoose()
{
    CategoryPage p;
    QTest::keyClick(p.picker->Edit(), Qt::Key_F4);
    QVERIFY(p.picker->IsPopupShown());
    QCOMPARE(QApplication::focusWidget(), p.Tree());
    QTest::keyClick(p.Tree(), Qt::Key_Down);
    QTest::keyClick(p.Tree(), Qt::Key_Down);
    // The subclasses are folded, so the visible order is items 0, 1, 4. Two reported changes
    // ending on items[4] mean that the moves went from the root to items[1] and then on.
    QCOMPARE(p.Tree()->selectedItems(), QList<QTreeWidgetItem*>{p.items[4]});
    QCOMPARE(CountCode(*p.spy, PickerCode::SelChange), 2);
    QTest::keyClick(p.Tree(), Qt::Key_Return);
    QVERIFY(p.picker->IsPopupShown());  // Enter chooses nothing and leaves it open
    QCOMPARE(p.picker->chosenRecord, nullptr);
    QTest::keyClick(p.Tree(), Qt::Key_Escape);
    QVERIFY(!p.picker->IsPopupShown());
    QCOMPARE(p.picker->chosenRecord, nullptr);
    QCOMPARE(p.picker->GetText(), QString());

    // Up and Down in the field move the hidden tree without choosing or
    // telling the page
    p.spy->clear();
    p.picker->Edit()->setFocus();
    QTest::keyClick(p.picker->Edit(), Qt::Key_Up);
    QCOMPARE(p.Tree()->selectedItems(), QList<QTreeWidgetItem*>{p.items[1]});
    QVERIFY(!p.picker->IsPopupShown());
    QCOMPARE(p.spy->count(), 0);
}

void TestPickers::categoryTypingOpensListButNotDelete()
{
    CategoryPage p;
    p.picker->SetText(QStringLiteral("ab"));
    QCOMPARE(p.picker->IsTyping(), true);
    // With the cursor between the two letters, Backspace removes "a" and Delete removes "b", so
    // both keys are tried on real text.
    p.picker->Edit()->setCursorPosition(1);
    QTest::keyClick(p.picker->Edit(), Qt::Key_Backspace);
    QTest::keyClick(p.picker->Edit(), Qt::Key_Delete);
    QCOMPARE(p.picker->Edit()->text(), QString());
    QVERIFY(!p.picker->IsPopupShown());
    QVERIFY(!p.picker->IsTyping());

    QTest::keyClick(p.picker->Edit(), 'x');
    QVERIFY(p.picker->IsPopupShown());
    // The popup takes the focus once it opens, unlike the member picker, where the field keeps it.
    QCOMPARE(QApplication::focusWidget(), p.Tree());
    // GetText keeps what was set, not what was typed
    QCOMPARE(p.picker->Edit()->text(), QStringLiteral("x"));
    QCOMPARE(p.picker->GetText(), QStringLiteral("ab"));
}

void TestPickers::categoryClickOnPickerToggles()
{
    CategoryPage p;
    const QPoint onPicker = p.picker->mapTo(&p.page, p.picker->rect().center());
    QTest::mouseClick(p.page.windowHandle(), Qt::LeftButton, {}, onPicker);
    QVERIFY(p.picker->IsPopupShown());
    // This press meets an open popup and closes it. The same press must not then count as a fresh
    // click on the picker and open it again, so pending events are delivered before the check.
    QTest::mouseClick(p.page.windowHandle(), Qt::LeftButton, {}, onPicker);
    DeliverPendingEvents();
    QVERIFY(!p.picker->IsPopupShown());
    QCOMPARE(p.picker->chosenRecord, nullptr);
}

void TestPickers::findTreeItemById_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("found");  // index into the fixture's items, -1 for none
    QTest::newRow("root itself") << 0 << 1 << 0;
    QTest::newRow("nested") << 0 << 3 << 2;
    QTest::newRow("second branch") << 0 << 6 << 5;
    QTest::newRow("missing") << 0 << 99 << -1;
    // The search goes on from the starting item to the siblings after it: from items[1] it reaches
    // items[4], which has id 5.
    QTest::newRow("later sibling") << 1 << 5 << 4;
    // Id 6 lies under items[4], a sibling of the starting item's parent, so a search that starts
    // at items[2] ends without finding it.
    QTest::newRow("never climbs to the parent's siblings") << 2 << 6 << -1;
}

void TestPickers::findTreeItemById()
{
    QFETCH(int, from);
    QFETCH(int, id);
    QFETCH(int, found);
    CategoryPage p;
    // a second top-level item (a category whose parent was not found) is
    // searched after the root's whole sub-tree
    auto* orphan = p.picker->AddTreeItem(nullptr, QStringLiteral("孤儿"));
    TreeRec orphanRec{7, "孤儿"};
    // Id 7 is not used by the fixture's records, so a match can be this item alone.
    SetItemRecord(orphan, &orphanRec, orphanRec.id);

    QTreeWidgetItem* item = CCstmComboBox::FindTreeItemById(p.items[from], id);
    QCOMPARE(item, found < 0 ? nullptr : p.items[found]);
    // Checked from the root alone: the orphan is the root's sibling, and a search that starts
    // deeper does not climb up to it.
    if (from == 0)
        QCOMPARE(CCstmComboBox::FindTreeItemById(p.items[0], 7), orphan);
    // A null start is allowed and finds nothing.
    QCOMPARE(CCstmComboBox::FindTreeItemById(nullptr, id), nullptr);
}

// ------------------------------------------------------------ shelf picker

void TestPickers::shelfClickToggles()
{
    ShelfPage p;
    p.ClickPicker();
    QVERIFY(p.picker->IsTreeShown());
    const QRect picker(p.picker->mapToGlobal(QPoint(0, 0)), p.picker->size());
    // The first 1 steps past QRect::bottom() to the row below the picker, and the second is the
    // gap. The height is the 200 given to CreateTree.
    QCOMPARE(p.Tree()->geometry(), QRect(picker.left(), picker.bottom() + 1 + 1, p.picker->width(), 200));
    p.ClickPicker();
    DeliverPendingEvents();
    QVERIFY(!p.picker->IsTreeShown());
    QVERIFY(p.chosen.isEmpty());
    QTest::keyClick(p.picker, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(p.picker->IsTreeShown());
}

void TestPickers::shelfArrowKeysNeedPickedItem()
{
    ShelfPage p;
    // With no item picked yet, the arrows have no place to move from, so they neither choose nor
    // open the tree.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
        QTest::keyClick(p.picker, key);
    QVERIFY(p.chosen.isEmpty());
    QCOMPARE(p.picker->GetText(), QString());
    QVERIFY(!p.picker->IsTreeShown());

    p.ClickPicker();
    QTest::mouseClick(p.Tree()->viewport(), Qt::LeftButton, {}, p.ItemCenter(1));
    QVERIFY(!p.picker->IsTreeShown());
    QCOMPARE(p.chosen, QList<void*>{&p.recs[1]});
    QCOMPARE(p.picker->GetText(), QStringLiteral("A架"));
    QCOMPARE(QApplication::focusWidget(), p.picker);

    // display order over the expanded branches: 所有书架, A架, A1, B架, 无记录
    const struct {
        Qt::Key key;
        QString text;
    } steps[] = {{Qt::Key_Down, "A1"}, {Qt::Key_Right, "B架"}, {Qt::Key_Down, ""},
                 {Qt::Key_Down, ""},   {Qt::Key_Up, "B架"},    {Qt::Key_Left, "A1"}};
    // Starting from A架, Down and Right both go forward, Up and Left both go back. The fourth step
    // is already at the last item and stays there.
    for (const auto& step : steps) {
        QTest::keyClick(p.picker, step.key);
        QCOMPARE(p.picker->GetText(), step.text);
    }
    // the last item holds no record: the page hears none; at the end nothing more
    QCOMPARE(p.chosen, (QList<void*>{&p.recs[1], &p.recs[2], &p.recs[3], nullptr, &p.recs[3], &p.recs[2]}));
    QVERIFY(!p.picker->IsTreeShown());

    // a collapsed branch is stepped over
    QTest::keyClick(p.picker, Qt::Key_Up);
    QCOMPARE(p.picker->GetText(), QStringLiteral("A架"));
    p.items[1]->setExpanded(false);
    // A1 is now hidden in the folded branch, so the step from A架 goes straight to B架.
    QTest::keyClick(p.picker, Qt::Key_Down);
    QCOMPARE(p.picker->GetText(), QStringLiteral("B架"));
}

void TestPickers::shelfTreePressEnterEsc()
{
    ShelfPage p;
    p.ClickPicker();
    // the item under the pointer is selected; Enter picks it
    QTest::mouseMove(p.Tree()->viewport(), p.ItemCenter(3));
    // Hovering alone moves the selection. Nothing has been reported to the page until Enter is
    // pressed.
    QCOMPARE(p.Tree()->currentItem(), p.items[3]);
    QTest::keyClick(p.Tree(), Qt::Key_Return);
    QVERIFY(!p.picker->IsTreeShown());
    QCOMPARE(p.chosen, QList<void*>{&p.recs[3]});
    QCOMPARE(p.picker->chosenRecord, static_cast<void*>(&p.recs[3]));

    p.ClickPicker();
    QTest::keyClick(p.Tree(), Qt::Key_Escape);
    QVERIFY(!p.picker->IsTreeShown());
    // Still the one entry from Enter: closing with Esc reports no choice.
    QCOMPARE(p.chosen.size(), 1);

    // the expand button folds without picking or closing
    p.ClickPicker();
    const QRect rect = p.Tree()->visualItemRect(p.items[1]);
    QTest::mouseClick(p.Tree()->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() - p.Tree()->indentation() / 2, rect.center().y()));
    QVERIFY(!p.items[1]->isExpanded());
    QVERIFY(p.picker->IsTreeShown());
    QCOMPARE(p.chosen.size(), 1);
    // The picked item is the last one chosen; folding a branch leaves it unchanged.
    QCOMPARE(p.Tree()->PickedItem(), p.items[3]);
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots. The moc output
// is included after it because the Q_OBJECT class is defined in a source file rather than a
// header.
QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
