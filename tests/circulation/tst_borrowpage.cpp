/*
 * Tests the borrowing page by picking members, borrowing books and reading back what the page, the
 * shared CartState and the database then hold. init() builds a recorder for message boxes, a data
 * folder and the carts, fixes the clock and fills in members and titles; a test adds the loans or
 * settings it needs and creates the page. Borrowing changes the cart and the page's counters but
 * leaves the tables alone. The last three tests put the page in the main window to check F9, the
 * operator's rights and the page's lifetime while its tab closes.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "catalogue/BookStore.h"
#include "circulation/CCounterCartBar.h"
#include "catalogue/CDlgBookInfoEdit.h"
#include "circulation/CDlgBookBrow.h"
#include "membership/CMemberPicker.h"
#include "circulation/CDlgCarDetail.h"
#include "circulation/CDlgPay.h"
#include "circulation/CartState.h"
#include "session/Permissions.h"
#include "common/Clock.h"
#include "membership/MemberEvents.h"
#include "membership/MemberStore.h"
#include "shell/CQVTabCtrl.h"
#include "shell/CVellumstackDlg.h"
#include "shell/CXMLWnd.h"
#include "widgets/CCombGrid.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

// The borrowing counter, driven as the operator does, over a small hall:
// a monthly type with the holiday raise and a count card, five members and
// four titles. Today is 2024-03-08.
class TestBorrowPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this pair around each test function and each data row, so rows don't see one
    // another's loans or carts.
    void init();
    void cleanup();

    void pickerListsMembersInStatusColours();
    void pickingChecksTheMember_data();
    void pickingChecksTheMember();
    void memberDisplay_data();
    void memberDisplay();
    void valuesReachScreenReaders();
    void cartCountWithSettleHint();
    void borrowingFillsTheCartOnly();
    void borrowRefusals_data();
    void borrowRefusals();
    void searchBorrowsASingleHit();
    void quickLists();
    void rowMenu();
    void forcedReturn_data();
    void forcedReturn();
    void followsTheCartsAndMemberChanges();
    void inTheMainWindow();
    void accessIsCheckedWhenTheActionRuns();
    void windowClosedWhilePageFades();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Inserts a title and returns the id that InsertBook() left in the record. `out` sets the
    // borrowed counter alone: no loan row goes with it, so a test that needs one calls Loan() too.
    int Book(const QString& title, const QString& barcode, int num, int out = 0)
    {
        BookRecord b;
        b.name = title;
        b.tiaoma = barcode;
        b.num = num;
        b.dingjia = Money::FromYuan(20);
        // QVERIFY returns without a value on failure, which would not compile in a function
        // returning int; the lambda gives it a void function to leave.
        [&] { QVERIFY(BookStore(Db()).InsertBook(b)); }();
        if (out)
            Db().Execute(QStringLiteral("update bookInfo set book_ijcs=? where book_id=?"), {out, b.id});
        return b.id;
    }
    // Writes a loan row directly, borrowed 2024-03-01 and due 2024-03-31, without touching the
    // book's counter. The tests use status 2 for a book still out, 1 for one brought back and 3
    // for a renewed loan. An empty `returned` is stored as null.
    void Loan(int member, int book, int status, const QString& returned = {})
    {
        QCOMPARE(Db().Execute(QStringLiteral("insert into bookbrow(bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_dyhrq,"
                                             "bookbor_dhsrq,bookbor_bookstau) values(?,?,?,?,?,?)"),
                              {member, book, QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("2024-03-31"),
                               returned.isEmpty() ? QVariant() : QVariant(returned), status}),
                 0);
    }
    // A page shown and active, so that the picker opens as at the counter.
    std::unique_ptr<CDlgBookBrow> Page()
    {
        auto page = std::make_unique<CDlgBookBrow>(*m_carts);
        page->resize(1000, 600);
        page->show();
        page->activateWindow();
        // Warns instead of failing, as QVERIFY can't return from a function that has a result.
        if (!QTest::qWaitForWindowActive(page.get()))
            qWarning("page not active");
        return page;
    }
    // Picks a member as typed at the counter. The field is cleared first because it can still hold
    // the card number of the member picked before. Enter starts the lookup and the check of the
    // member.
    static void Pick(CDlgBookBrow& page, const QString& typed)
    {
        page.Picker()->Edit()->setFocus();
        page.Picker()->Edit()->clear();
        QTest::keyClicks(page.Picker()->Edit(), typed);
        QTest::keyClick(page.Picker()->Edit(), Qt::Key_Return);
    }
    static QString Shown(CDlgBookBrow& page, const char* label)
    {
        return page.findChild<QLabel*>(QString::fromLatin1(label))->text();
    }
    // What a screen reader says for a control.
    static QString Spoken(QWidget* w)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        return iface ? iface->text(QAccessible::Name) : QString();
    }
    static QString Spoken(CDlgBookBrow& page, const char* name)
    {
        return Spoken(page.findChild<QWidget*>(QString::fromLatin1(name)));
    }
    // Labels that show a value (named ones) but do not say it.
    static QStringList SilentValues(QWidget* root)
    {
        // Collects name=spoken for labels whose accessible name does not end in their text. A
        // label showing 张三 passes when it says 会员名 张三; saying the caption alone puts it on the
        // list.
        QStringList silent;
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->objectName().isEmpty() || label->text().isEmpty())
                continue;  // a caption
            if (!Spoken(label).endsWith(label->text()))
                silent << label->objectName() + u'=' + Spoken(label);
        }
        return silent;
    }
    // Column 2 holds the title. Returns -1 when the grid has no such row, so the book must be in
    // the current list.
    static int RowOf(CDlgBookBrow& page, const QString& title)
    {
        for (int r = 0; r < page.Grid()->RowCount(); ++r)
            if (page.Grid()->ItemText(r, 2) == title)
                return r;
        return -1;
    }

    // Rebuilt by init() and released in reverse order by cleanup(). Pages work on *m_carts and are
    // locals of the tests, so they are gone before it is.
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    std::unique_ptr<CartState> m_carts;
    int m_bian = 0, m_wei = 0, m_gu = 0, m_cheng = 0;
};

void TestBorrowPage::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    m_carts = std::make_unique<CartState>();
    // Set before any page exists, as a member's expiry is judged against this day.
    Clock::SetNow(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().permission = 0xFFFFFFFFu;
    // Type 1 is the monthly type: limit 3 with a holiday raise. Type 2 counts uses: limit 5, no
    // raise. The members cover one case apiece: A01 expires today, A0 has 10 uses left, B02 has
    // none, C03 expired yesterday and has status 1 as well, D04 has status 2, and E05 has status 9
    // and must not be listed. Card A0 is also the start of A01, which the exact match case relies
    // on.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into membertype(mem_type_id,mem_type_mc,mem_type_sfmoshi,mem_type_ikjsl,mem_type_cssj,"
                 "mem_type_uHoliday,mem_type_feiyong,mem_type_cqjs) values"
                 "(1,'月卡',0,3,30,1,0,0),(2,'次卡',1,5,30,0,0,0);"
                 "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_xb,mem_type_id,mem_zhuangtai,mem_dgqsj,"
                 "mem_leftTimes) values"
                 "(1,'A01','张三','ZS','男',1,0,'2024-03-08',0),"
                 "(2,'A0','赵四','ZHS','女',2,0,'2025-01-01',10),"
                 "(3,'B02','王五','WW','男',2,0,'2025-01-01',0),"
                 "(4,'C03','李六','LL','男',1,1,'2024-03-07',0),"
                 "(5,'D04','钱七','QQ','女',1,2,'2025-01-01',0),"
                 "(6,'E05','孙八','SB','男',1,9,'2025-01-01',0);")),
             0);
    // The numbers are copies owned and, if given, copies out. 孤本 has its one copy out and 城南旧事 one
    // of two. Three titles contain 城, which searchBorrowsASingleHit() counts on.
    m_bian = Book(QStringLiteral("边城"), QStringLiteral("9001"), 2);
    m_wei = Book(QStringLiteral("围城"), QStringLiteral("9002"), 1);
    m_gu = Book(QStringLiteral("孤本"), QStringLiteral("9003"), 1, 1);
    m_cheng = Book(QStringLiteral("城南旧事"), QStringLiteral("9004"), 2, 1);
}

void TestBorrowPage::cleanup()
{
    Clock::Reset();
    m_carts.reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestBorrowPage::pickerListsMembersInStatusColours()
{
    auto page = Page();
    QVERIFY2(UnnamedControls(page.get()).isEmpty(), qPrintable(UnnamedControls(page.get()).join(u',')));
    CPopupGridCtrl* list = page->Picker()->Popup();
    QCOMPARE(list->RowCount(), 5);  // the cancelled member is not offered
    QStringList seen;
    for (int r = 0; r < list->RowCount(); ++r) {
        const QModelIndex cell = list->model()->index(r, 0);
        seen << cell.data().toString() + u'|' + list->CellText(r, 2) + u'|' +
                    cell.data(Qt::ForegroundRole).value<QColor>().name();
    }
    // B02 stays black although its uses are spent; that comes to light when the member is picked.
    // D04, with status 2, is grey.
    QCOMPARE(seen, (QStringList{"A01|ZS|#000000", "A0|ZHS|#000000", "B02|WW|#000000", "C03|LL|#0000ff",
                                "D04|QQ|#969696"}));
    // the grid opens on the newest books, the ones all out greyed
    QCOMPARE(page->Grid()->RowCount(), 4);
    const int gu = RowOf(*page, QStringLiteral("孤本"));
    QCOMPARE(page->Grid()->ItemText(gu, 9), QStringLiteral("0"));
    QCOMPARE(page->Grid()->model()->index(gu, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(200, 200, 200));
    QCOMPARE(page->Grid()->ItemText(RowOf(*page, QStringLiteral("边城")), 0), QStringLiteral("9001"));
}

void TestBorrowPage::pickingChecksTheMember_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("current");
    // Rows hold the input, the refusal expected (empty for none) and the id of the member then
    // being served, -1 for nobody. The card of A01 ends on 2024-03-08, the test's today, so the
    // last day still counts.
    QTest::newRow("expiry today may borrow") << "A01" << "" << 1;
    // A01, listed first, also contains what was typed: the exact card wins
    QTest::newRow("count card with uses") << "A0" << "" << 2;
    QTest::newRow("pinyin initials") << "ZHS" << "" << 2;
    QTest::newRow("expired yesterday, before the lost status") << "C03" << "该账户 超过会员期限 不能借书" << -1;
    QTest::newRow("stopped") << "D04" << "该账户 已停用 不能借书" << -1;
    // A01 has 0 uses left too but is a monthly card, so the count does not stop it.
    QTest::newRow("count card used up") << "B02" << "该账户 借阅次数已经用完，请续费后再借" << -1;
}

void TestBorrowPage::pickingChecksTheMember()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(int, current);
    auto page = Page();
    Pick(*page, typed);
    QCOMPARE(m_prompt->LastText(), refusal);
    QCOMPARE(m_carts->Current() ? m_carts->Current()->member.id : -1, current);
    if (current > 0) {
        QCOMPARE(Shown(*page, "memName"), m_carts->Current()->member.name);
        QCOMPARE(QApplication::focusWidget(), page->BookField());
    } else {
        QCOMPARE(Shown(*page, "memName"), QString());
    }
}

void TestBorrowPage::memberDisplay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<QString>("shown");  // 可借数量|已借数量|剩余次数
    // Limit 3, one loan out, no count of uses. With the holiday setting on, the next row's limit
    // is 3 + 1 = 4; type 2 has no raise and stays at 5.
    QTest::newRow("monthly") << "A01" << false << "3|1|不限";
    QTest::newRow("monthly over the holiday") << "A01" << true << "4|1|不限";
    QTest::newRow("count card: no raise for its type") << "A0" << true << "5|0|10";
}

void TestBorrowPage::memberDisplay()
{
    QFETCH(QString, typed);
    QFETCH(bool, holiday);
    QFETCH(QString, shown);
    // Written in both cases so that a row does not depend on the default or on the row before.
    App::Cfg().Write(Cfg::HolidayUse, holiday ? QStringLiteral("1") : QStringLiteral("0"));
    Loan(1, m_cheng, 2);
    Loan(1, m_bian, 1, QStringLiteral("2024-03-02 10:00:00"));  // returned: not held
    auto page = Page();
    Pick(*page, typed);
    QCOMPARE(QStringList({Shown(*page, "memLimit"), Shown(*page, "memBorrowed"), Shown(*page, "memLeft")}).join(u'|'),
             shown);
    // opening the list with an empty field clears what was shown of him
    page->Picker()->Edit()->clear();
    page->Picker()->HandleNotify(PickerCode::DropDown);
    QCOMPARE(Shown(*page, "memName") + Shown(*page, "memLimit") + Shown(*page, "memBorrowed"), QString());
}

void TestBorrowPage::valuesReachScreenReaders()
{
    auto page = Page();
    QCOMPARE(Spoken(*page, "memName"), QStringLiteral("会员名"));  // nobody served: the caption alone
    Pick(*page, QStringLiteral("A01"));
    QCOMPARE(QStringList({Spoken(*page, "memName"), Spoken(*page, "memSex"), Spoken(*page, "memLimit"),
                          Spoken(*page, "memBorrowed"), Spoken(*page, "memLeft")}),
             QStringList({QStringLiteral("会员名 张三"), QStringLiteral("性别 男"), QStringLiteral("可借数量 3"),
                          QStringLiteral("已借数量 0"), QStringLiteral("剩余次数 不限")}));
    QVERIFY(page->Grid()->SelectRow(RowOf(*page, QStringLiteral("边城"))));
    QCOMPARE(Spoken(*page, "bookTitle"), QStringLiteral("书名 边城"));
    QCOMPARE(Spoken(*page, "bookAvailable"), QStringLiteral("现有数量 2本"));
    QVERIFY2(SilentValues(page.get()).isEmpty(), qPrintable(SilentValues(page.get()).join(u',')));

    // the cart window says whose cart it is
    page->BorrowRow(RowOf(*page, QStringLiteral("边城")));
    CDlgCarDetail cart(*m_carts);
    QCOMPARE(Spoken(cart.findChild<QWidget*>(QStringLiteral("memName"))), QStringLiteral("会员姓名 张三"));
    QCOMPARE(Spoken(cart.findChild<QWidget*>(QStringLiteral("cardNo"))), QStringLiteral("会员卡号 A01"));
    QVERIFY2(SilentValues(&cart).isEmpty(), qPrintable(SilentValues(&cart).join(u',')));

    // served, and gone: the values go silent with him
    m_carts->NextCart();
    // Page and cart window share m_carts, so both have to drop the member on NextCart(); with
    // nobody waiting, the caption is all that is left to say.
    QCOMPARE(Spoken(*page, "memName"), QStringLiteral("会员名"));
    QCOMPARE(Spoken(cart.findChild<QWidget*>(QStringLiteral("memName"))), QStringLiteral("会员姓名"));
}

void TestBorrowPage::cartCountWithSettleHint()
{
    auto page = Page();
    auto* count = page->findChild<QLabel*>(QStringLiteral("cartCount"));
    auto* hint = page->findChild<QLabel*>(QStringLiteral("settleHint"));
    QVERIFY(count && hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), QStringLiteral("F9 结算"));
    // beside the count, on its line
    QVERIFY(hint->mapTo(page.get(), QPoint()).x() > count->mapTo(page.get(), QPoint()).x());
    // Both centres are mapped to page coordinates, so the check holds even if the labels sit in
    // different parents; 2 pixels allow for differing heights.
    QVERIFY(qAbs(hint->mapTo(page.get(), hint->rect().center()).y() -
                 count->mapTo(page.get(), count->rect().center()).y()) <= 2);
    QCOMPARE(count->text(), QStringLiteral("0"));
    Pick(*page, QStringLiteral("A01"));
    page->BorrowRow(RowOf(*page, QStringLiteral("边城")));
    QCOMPARE(count->text(), QStringLiteral("1"));
    QCOMPARE(Spoken(count), QStringLiteral("小推车 1"));
    m_carts->ClearEntries();
    QCOMPARE(count->text(), QStringLiteral("0"));
}

void TestBorrowPage::borrowingFillsTheCartOnly()
{
    auto page = Page();
    Pick(*page, QStringLiteral("A01"));
    const int row = RowOf(*page, QStringLiteral("边城"));
    QVERIFY(page->Grid()->SelectRow(row));
    QCOMPARE(page->BookField()->text(), QStringLiteral("9001"));
    QCOMPARE(Shown(*page, "bookAvailable"), QStringLiteral("2本"));
    page->Grid()->setFocus();
    QTest::keyClick(page->Grid(), Qt::Key_Return);  // activating the row
    QCOMPARE(m_prompt->boxes.size(), 0);
    QCOMPARE(m_carts->EntryCount(), 1);
    QCOMPARE(m_carts->Current()->entries[0].kind, CartEntry::kBorrow);
    QCOMPARE(m_carts->Current()->entries[0].book.id, m_bian);
    // 边城 has 2 copies: one is now in the cart, one is left. The grid counts it out at once, while
    // the query below still finds 0 borrowed and no loan rows.
    QCOMPARE(page->Grid()->ItemText(row, 7) + u'/' + page->Grid()->ItemText(row, 9), QStringLiteral("1/1"));
    QCOMPARE(page->BookField()->text(), QString());
    QCOMPARE(Shown(*page, "bookTitle"), QString());
    QCOMPARE(Q(QStringLiteral("select book_ijcs||'/'||(select count(*) from bookbrow) from bookInfo where book_id=?"),
               {m_bian}),
             QStringLiteral("0/0"));  // stored at settlement only
}

void TestBorrowPage::borrowRefusals_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("before");  // what happened before the borrow
    QTest::addColumn<QString>("text");
    // Rows name the member, the title, a keyword for the setup and the box expected. 边城 has two
    // copies, so its refusals cannot come from a lack of stock.
    QTest::newRow("no member") << "" << "边城" << "" << "请选择要借书的会员";
    QTest::newRow("all copies out") << "A01" << "孤本" << "" << "你选择的图书当前全部被借出（售出），请下次再借";
    // One loan held, one return entry and one borrow entry make 3, the monthly limit; the return
    // does not free a place while it waits in the cart.
    QTest::newRow("allowance taken by entries of every kind")
        << "A01" << "围城" << "held+return+loan" << "借书数量已经达到或超过限定的本书，请归还部分书之后再借";
    QTest::newRow("still out with him") << "A01" << "边城" << "out" << "当前会员张三已经借过该书,且未归还，不可再借该书";
    // A returned loan leads to a question, not a flat refusal. No reply is queued, so the recorder
    // answers no and the cart stays as it was.
    QTest::newRow("borrowed before, operator says no")
        << "A01" << "边城" << "returned"
        << "尊敬的会员张三：\r\n 您已经借过《边城》这本书,\r\n借书日期:【2024-03-01 10:00:00】\r\n"
           "归还日期时间:【2024-03-02 10:00:00】，\r\n确认还需要借吗？";
    QTest::newRow("already in his cart") << "A01" << "边城" << "cart" << "图书已经加入当前会员的小推车，不能重复添加";
    QTest::newRow("last copy settled elsewhere meanwhile")
        << "A01" << "围城" << "taken" << "你选择的图书当前全部被借出（售出），请下次再借";
}

void TestBorrowPage::borrowRefusals()
{
    QFETCH(QString, member);
    QFETCH(QString, title);
    QFETCH(QString, before);
    QFETCH(QString, text);
    if (before == QLatin1String("held+return+loan"))
        Loan(1, m_cheng, 2);  // limit 3, one held: two more
    if (before == QLatin1String("out"))
        Loan(1, m_bian, 2);
    if (before == QLatin1String("returned"))
        Loan(1, m_bian, 1, QStringLiteral("2024-03-02 10:00:00"));
    // The loans above go in before the page is created; the cart entries below follow the pick,
    // since they belong to the member being served.
    auto page = Page();
    if (!member.isEmpty())
        Pick(*page, member);
    if (before == QLatin1String("held+return+loan")) {
        LoanInfo back;
        back.bookId = m_cheng;
        m_carts->AddEntry(CartEntry::Return(back));
        page->BorrowRow(RowOf(*page, QStringLiteral("边城")));
    }
    if (before == QLatin1String("cart"))
        page->BorrowRow(RowOf(*page, title));
    // Changed behind the page's back: the grid still shows a copy of 围城, so the page must read the
    // counters again when it borrows.
    if (before == QLatin1String("taken"))
        Db().Execute(QStringLiteral("update bookInfo set book_ijcs=1 where book_id=?"), {m_wei});
    // Taken after the setup, whose own entries must not count; clearing the recorder likewise
    // keeps earlier boxes out of LastText().
    const int entries = m_carts->EntryCount();
    m_prompt->Clear();
    const int row = RowOf(*page, title);
    page->BorrowRow(row);
    QCOMPARE(m_prompt->LastText(), text);
    QCOMPARE(m_carts->EntryCount(), entries);
    if (before == QLatin1String("taken")) {  // the row now shows the stored counters
        QCOMPARE(page->Grid()->ItemText(row, 9), QStringLiteral("0"));
        QCOMPARE(page->Grid()->model()->index(row, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(200, 200, 200));
    }
}

void TestBorrowPage::searchBorrowsASingleHit()
{
    auto page = Page();
    Pick(*page, QStringLiteral("A01"));
    page->BookField()->insert(QStringLiteral("城"));  // typed with an input method
    QTest::keyClick(page->BookField(), Qt::Key_Return);
    QCOMPARE(page->BookList(), int(BorrowPageRules::kSearch));
    // 边城, 围城 and 城南旧事 match, and with more than one hit the page leaves the choice to the
    // operator.
    QCOMPARE(page->Grid()->RowCount(), 3);  // only listed
    QCOMPARE(m_carts->EntryCount(), 0);
    page->BookField()->clear();
    QTest::keyClicks(page->BookField(), QStringLiteral("9002"));
    QTest::keyClick(page->BookField(), Qt::Key_Return);  // a scanned barcode
    // Barcode 9002 has a single hit, which is borrowed without a further key. The field is then
    // empty and focused for the next scan.
    QCOMPARE(page->Grid()->RowCount(), 1);
    QCOMPARE(m_carts->EntryCount(), 1);
    QCOMPARE(m_carts->Current()->entries[0].book.id, m_wei);
    QCOMPARE(page->BookField()->text(), QString());
    QCOMPARE(QApplication::focusWidget(), page->BookField());
}

void TestBorrowPage::quickLists()
{
    auto page = Page();
    QToolButton* quick = page->findChild<QToolButton*>(QStringLiteral("btnQuick"));
    // Menu order: 0 is added in the last 15 days, 1 most borrowed, 2 the newest 50. A new action
    // placed among them shifts these indexes.
    const QList<QAction*> actions = page->QuickMenu()->actions();
    actions[2]->trigger();
    QCOMPARE(quick->text(), QStringLiteral("最新的50本书"));
    QCOMPARE(page->Grid()->RowCount(), 4);
    actions[0]->trigger();
    QCOMPARE(quick->text(), QStringLiteral("最近15天录入"));
    QCOMPARE(page->BookList(), int(BorrowPageRules::kAddedRecently));
    actions[1]->trigger();  // nobody borrowed in the last 30 days
    QCOMPARE(quick->text(), QStringLiteral("借阅次数最多"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("没有找到相关的图书，可能是最近30天内无人借书!"));
    QCOMPARE(page->Grid()->RowCount(), 0);
    m_prompt->Clear();
    // Loan() dates the loan 2024-03-01, a week before the test's today and so inside the 30 days.
    Loan(2, m_cheng, 2);
    actions[1]->trigger();
    QCOMPARE(page->Grid()->RowCount(), 1);
    QCOMPARE(m_prompt->boxes.size(), 0);
    QTest::mouseClick(quick, Qt::LeftButton, {}, QPoint(5, quick->height() / 2));  // pressed without choosing
    QCOMPARE(page->BookList(), int(BorrowPageRules::kNewest));
    QCOMPARE(page->Grid()->RowCount(), 4);
}

void TestBorrowPage::rowMenu()
{
    auto page = Page();
    // Waits for the menu to appear, then clicks the entry by its position. A missing entry fails
    // with its text as the message.
    const auto pick = [&](const QString& text) {
        QTRY_VERIFY(page->RowMenu()->isVisible());
        for (QAction* action : page->RowMenu()->actions())
            if (action->text() == text) {
                QTest::mouseClick(page->RowMenu(), Qt::LeftButton, {}, page->RowMenu()->actionGeometry(action).center());
                return;
            }
        QFAIL(qPrintable(text));
    };
    QCOMPARE(page->Grid()->CurrentRow(), -1);
    page->RowMenu()->popup(page->mapToGlobal(QPoint(10, 10)));  // as a press beside the rows opens it
    pick(QStringLiteral("借阅本书"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要借的图书"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("没有选中要借的图书"));

    // a right press on a row makes it current and opens the menu there
    const int row = RowOf(*page, QStringLiteral("围城"));
    QTest::mousePress(page->Grid()->viewport(), Qt::RightButton, {},
                      page->Grid()->visualRect(page->Grid()->model()->index(row, 2)).center());
    QCOMPARE(page->Grid()->CurrentRow(), row);
    QString shown;
    // Must be registered before pick(), because the dialog opens during that click. If no dialog
    // appears, `shown` stays empty and the comparison below fails.
    WhenModal<CDlgBookInfoEdit>([&](CDlgBookInfoEdit* dlg) {
        shown = dlg->windowTitle() + u'|' + dlg->findChild<QLineEdit*>(QStringLiteral("barcode"))->text();
        dlg->reject();
    });
    pick(QStringLiteral("查看图书详情"));
    QCOMPARE(shown, QStringLiteral("查看图书信息|9002"));
    QCOMPARE(m_carts->EntryCount(), 0);
}

void TestBorrowPage::forcedReturn_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("loanStatus");  // 0: no loan recorded
    QTest::addColumn<QString>("text");
    // 城南旧事 has one of two copies in, 孤本 none. Status 3 is not matched by the lookup, so that loan
    // can't be forced back.
    QTest::newRow("a copy still in") << "城南旧事" << 2 << "本书没有全部被借出，无需强制归还！";
    QTest::newRow("renewed loan is not found") << "孤本" << 3 << "获取借书信息失败";
    QTest::newRow("forced back") << "孤本" << 2 << "强制归还成功";
}

void TestBorrowPage::forcedReturn()
{
    QFETCH(QString, title);
    QFETCH(int, loanStatus);
    QFETCH(QString, text);
    Loan(2, title == QStringLiteral("孤本") ? m_gu : m_cheng, loanStatus);
    auto page = Page();
    page->ForceReturn();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中图书"));
    const int row = RowOf(*page, title);
    QVERIFY(page->Grid()->SelectRow(row));
    m_prompt->Reply(true);
    page->ForceReturn();
    QCOMPARE(m_prompt->LastText(), text);
    const bool done = text == QStringLiteral("强制归还成功");
    // Success shows 3 boxes: select a book first, the question, the result. A refusal shows 2, as
    // it comes without a question.
    QCOMPARE(m_prompt->boxes.size(), done ? 3 : 2);  // the question came before
    // A forced return sets status 1 but leaves the return date null, which the query shows as -.
    QCOMPARE(Q(QStringLiteral("select bookbor_bookstau||'/'||ifnull(bookbor_dhsrq,'-') from bookbrow")),
             done ? QStringLiteral("1/-") : QString::number(loanStatus) + QStringLiteral("/-"));
    QCOMPARE(Q(QStringLiteral("select book_ijcs from bookInfo where book_mc=?"), {title}), done ? "0" : "1");
    if (done)
        QCOMPARE(page->Grid()->ItemText(row, 9), QStringLiteral("1"));  // the row counts it back
    QCOMPARE(Q(QStringLiteral("select count(*) from liushui")), QStringLiteral("0"));
}

void TestBorrowPage::followsTheCartsAndMemberChanges()
{
    auto page = Page();
    MemberCart zhao;
    QVERIFY(MemberStore(Db()).LoadMemberCartById(2, zhao));
    m_carts->SwitchTo(&zhao);  // another counter page picked him
    QCOMPARE(Shown(*page, "memName"), QStringLiteral("赵四"));
    QCOMPARE(page->Picker()->Edit()->text(), QStringLiteral("A0"));
    m_carts->NextCart();  // settled; nobody waits
    QCOMPARE(Shown(*page, "memName"), QString());
    QCOMPARE(page->Picker()->Edit()->text(), QString());

    // a member renewed on the member page can be picked at once
    Db().Execute(QStringLiteral("update member set mem_leftTimes=20, mem_lxdh='555' where mem_id=3"));
    // The table was changed directly, so this signal is what tells the page to read member 3
    // again.
    emit MemberEvents::Instance().MemberChanged(3);
    CPopupGridCtrl* list = page->Picker()->Popup();
    QCOMPARE(list->CellText(2, 4), QStringLiteral("555"));
    // The same card is refused in pickingChecksTheMember(), where it has 0 uses; with 20 it passes
    // without a box.
    Pick(*page, QStringLiteral("B02"));
    QCOMPARE(m_prompt->boxes.size(), 0);
    QCOMPARE(m_carts->Current()->member.id, 3);
    // a member registered meanwhile joins the list
    Db().Execute(QStringLiteral("insert into member(mem_id,mem_cId,mem_xm,mem_type_id,mem_zhuangtai,mem_dgqsj) "
                                "values(7,'F06','周九',1,0,'2025-01-01')"));
    emit MemberEvents::Instance().MemberChanged(7);
    QCOMPARE(list->RowCount(), 6);
    Pick(*page, QStringLiteral("F06"));
    QCOMPARE(m_carts->Current()->member.id, 7);
}

void TestBorrowPage::inTheMainWindow()
{
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.TopPane()->Item(QStringLiteral("btnCar"))->toolTip().contains(QStringLiteral("F9")));
    w.OnCommand(801);
    // Turns null when the page is deleted, which the checks on closing below rely on.
    QPointer<CDlgBookBrow> page = qobject_cast<CDlgBookBrow*>(w.Page(801));
    QVERIFY(page);
    page->Picker()->Edit()->setFocus();
    QTest::keyClick(page->Picker()->Edit(), Qt::Key_F9);  // nothing to settle: nothing opens
    QVERIFY(!w.findChild<CDlgPay*>());
    Pick(*page, QStringLiteral("A01"));
    page->BorrowRow(RowOf(*page, QStringLiteral("边城")));
    QCOMPARE(w.TopPane()->ItemText(QStringLiteral("btnCar")), CXMLWnd::MarkupToPlain(CartState::BadgeText(1)));
    // the button's tooltip keeps its F9 hint whatever the cart holds
    const QString tip = w.TopPane()->Item(QStringLiteral("btnCar"))->toolTip();
    QVERIFY2(tip.contains(QStringLiteral("F9")) && tip.contains(CXMLWnd::MarkupToPlain(CartState::BadgeText(1))),
             qPrintable(tip));
    bool opened = false;
    // Rejects the payment window from inside, since the F9 key press does not return until it has
    // closed.
    WhenModal<CDlgPay>([&](CDlgPay* pay) {
        opened = true;
        pay->reject();
    });
    QTest::keyClick(page->BookField(), Qt::Key_F9);
    QVERIFY(opened);
    QCOMPARE(carts.EntryCount(), 1);  // went back: the cart is as it was

    // closing fades the page out; the command opens a new one meanwhile
    w.Tabs()->tabCloseRequested(w.Tabs()->indexOf(page));
    // The window forgets the page at once, though the object lives on until the fade ends; that
    // frees the number for a new page.
    QVERIFY(page);
    QVERIFY(!w.Page(801));
    w.OnCommand(801);
    QVERIFY(w.Page(801) && w.Page(801) != page.data());
    QTRY_VERIFY_WITH_TIMEOUT(!page, 3000);
    QCOMPARE(carts.EntryCount(), 1);  // the loan entry outlives the page
}

void TestBorrowPage::accessIsCheckedWhenTheActionRuns()
{
    CartState carts;
    // Starts from the program's own table and gives command 950 a handler that takes the Borrow
    // right away and keeps the other bits, so no login dialog is needed.
    CVellumstackDlg::ModuleTable modules = ProgramModules(carts);
    // a change of operator, as the login dialog leaves it: someone who may not lend
    modules.dialogs.insert(950, [](CVellumstackDlg*) { App::Operator().permission = ~Perm::Borrow; });
    CVellumstackDlg w(modules, &carts);
    w.show();
    w.OnCommand(801);
    QPointer<CDlgBookBrow> page = qobject_cast<CDlgBookBrow*>(w.Page(801));
    QVERIFY(page);
    Pick(*page, QStringLiteral("A01"));
    page->BorrowRow(RowOf(*page, QStringLiteral("边城")));
    QCOMPARE(carts.EntryCount(), 1);

    // the page opened by the previous operator asks for the bit as each action runs
    App::Operator().permission = ~Perm::Borrow;
    // 围城 has a copy in and the cart holds one entry against a limit of 3, so the missing right is
    // what stops this.
    page->BorrowRow(RowOf(*page, QStringLiteral("围城")));
    QCOMPARE(carts.EntryCount(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
    m_prompt->boxes.clear();
    // A row is selected so that the refusal can't be the request to select a book first.
    page->Grid()->SelectRow(RowOf(*page, QStringLiteral("孤本")));
    page->ForceReturn();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
    QCOMPARE(Q(QStringLiteral("select book_ijcs from bookInfo where book_id=?"), {m_gu}), QStringLiteral("1"));

    // after the change of operator the page he may not open is gone; the cart is kept
    App::Operator().permission = 0xFFFFFFFFu;
    // Rights are full again at this point, so it is command 950 that takes Borrow away; the window
    // must then close the page on its own.
    w.OnCommand(950);
    QTRY_VERIFY_WITH_TIMEOUT(!page, 3000);
    QVERIFY(!w.Page(801));
    QCOMPARE(carts.EntryCount(), 1);
}

void TestBorrowPage::windowClosedWhilePageFades()
{
    CartState carts;
    // On the heap so that the test can destroy the window in mid-fade; carts is declared first and
    // outlives it.
    auto w = std::make_unique<CVellumstackDlg>(ProgramModules(carts), &carts);
    w->show();
    w->OnCommand(801);
    QPointer<CModulePage> page = w->Page(801);
    QVERIFY(page);
    w->Tabs()->tabCloseRequested(w->Tabs()->indexOf(page));
    QVERIFY(page);  // still fading
    w.reset();      // the page goes with its window, after the window's carts
    // The page is deleted along with the window, without waiting for the fade or the event loop.
    QVERIFY(!page);
}

// The moc include must stay below the class, which is defined in this source file.
QTEST_MAIN(TestBorrowPage)
#include "tst_borrowpage.moc"
