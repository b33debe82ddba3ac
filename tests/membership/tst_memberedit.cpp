/*
 * Drives the member editor and the back-payment dialog through their real controls, found by
 * object name, and checks the result in the tables. A recording prompt stands in for message
 * boxes: tests queue an answer, click, then look at the text that was asked. Members are inserted
 * by SQL where one must already exist, and the dialog is opened with a null pointer to add or with
 * a member to modify. The clock and the current operator are global and are set afresh before each
 * test, since expiry dates, birth defaults and permissions depend on them.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "common/Clock.h"
#include "membership/CDlgFeeBuJiao.h"
#include "membership/CDlgMemEdit.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberStore.h"
#include "session/Permissions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

// The member editor driven as the operator does; judged by what it shows,
// what it asks and what the tables hold afterwards.
class TestMemberEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addModeDefaults();
    void registerAMember();
    void ageQuestionNoKeepsItOpen();
    void identityNumberFillsTheBirthDate();
    void nameLookUpSwitchesToTheFoundMember();
    void modifyShowsTheMember();
    void typeChangeAcrossModesIsRefused();
    void dearerTypeAsksForTheBackPayment();
    void reactivationOnADearerTypeAsksNoBackPayment();
    void backPaymentOfNothingAsksFirst();
    void cardOfAnotherMemberIsRefused();
    void typeListNeedsItsPermission();
    void everyControlHasAName();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Q(const QString& sql) { return m_folder->Scalar(sql); }
    // Object names are the contract between dialogs and tests. The warning names the control that
    // is missing, as callers use the result straight away.
    template <class W>
    W* Find(QWidget* dlg, const char* name)
    {
        auto* w = dlg->findChild<W*>(QString::fromLatin1(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    // setText alone does not emit editingFinished, which a line edit sends on Return or when it
    // loses focus. The look-ups by name and phone and the reading of the identity number hang on
    // leaving the field, so the signal is sent by hand.
    void Type(QWidget* dlg, const char* field, const QString& text)
    {
        auto* edit = Find<QLineEdit>(dlg, field);
        edit->setFocus();
        edit->setText(text);
        emit edit->editingFinished();
    }
    // Only a count card gets a number of loans, 10; the others get 0. The id returned is the one
    // AddMemType puts into t. The lambda takes the bare return of a failing QVERIFY, which this
    // function could not contain.
    int AddType(const QString& name, int mode, int deposit, int fee, int months)
    {
        MemTypeInfo t;
        t.name = name;
        t.feeMode = mode;
        t.deposit = Money::FromYuan(deposit);
        t.fee = Money::FromYuan(fee);
        t.validMonths = months;
        t.bookLimit = 5;
        t.loanDays = 14;
        t.totalCount = mode == MemTypeInfo::kCountCard ? 10 : 0;
        [&] { QVERIFY(MemTypeStore(Db()).AddMemType(t)); }();
        return t.id;
    }
    MemberInfo Stored(const QString& card)
    {
        MemberAndType cart;
        [&] { QVERIFY(MemberStore(Db()).LoadMemberCartByCard(card, cart)); }();
        return cart.member;
    }
    // Stores a member registered on 2024-01-10 for three months, with a deposit of 50 both in the
    // member row and in YaJin. The second insert takes the member's id from last_insert_rowid(),
    // so no other insert may come between the two.
    void Insert(const QString& card, const QString& name, const QString& phone, int type, int status = 0)
    {
        QCOMPARE(Db().Execute(QStringLiteral("insert into member(mem_cId,mem_xm,mem_lxdh,mem_type_id,mem_zcrq,mem_dgqsj,"
                                             "mem_zhuangtai,mem_birth,mem_yaJin) values(?,?,?,?,'2024-01-10','2024-04-10',?,"
                                             "'2015-06-01',50)"),
                              {card, name, phone, type, status}),
                 0);
        QCOMPARE(Db().Execute(QStringLiteral("insert into YaJin(mem_id,yj_je) values(last_insert_rowid(),50)")), 0);
    }

    // Answers questions with No unless Reply(true) was queued beforehand, and keeps each box for
    // inspection.
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    int m_monthly = 0;  // 3 months, 50 + 30
    int m_year = 0;     // 12 months, 100 + 200
    int m_card = 0;     // count card
};

// The operator is reset to defaults before the permissions are set, so a right taken away by one
// test is back for the next.
void TestMemberEdit::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    Clock::SetNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().permission = 0xFFFFFFFFu;
    // The order of these three calls fixes the positions in the type list: 0 is the monthly card,
    // 1 the year card, 2 the count card. The tests select by these numbers.
    m_monthly = AddType(QStringLiteral("普通卡"), MemTypeInfo::kMonthly, 50, 30, 3);
    m_year = AddType(QStringLiteral("年卡"), MemTypeInfo::kMonthly, 100, 200, 12);
    m_card = AddType(QStringLiteral("十次卡"), MemTypeInfo::kCountCard, 0, 60, 6);
}

void TestMemberEdit::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

void TestMemberEdit::addModeDefaults()
{
    Insert(QStringLiteral("X"), QStringLiteral("甲"), QStringLiteral("1"), m_monthly);
    CDlgMemEdit dlg(nullptr);
    // isVisible() is false for every child of a window that is not shown, so the checks on the
    // count label need the dialog open.
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("添加会员"));
    // The proposed number is the next member id padded to eight digits: one member exists, so 2
    // becomes 00000002. The existing card "X" plays no part.
    QCOMPARE(Find<QLineEdit>(&dlg, "cardNo")->text(), QStringLiteral("00000002"));
    QVERIFY(!Find<QLineEdit>(&dlg, "cardNo")->isEnabled());
    QVERIFY(Find<QCheckBox>(&dlg, "autoCard")->isChecked());
    QCOMPARE(Find<QDateEdit>(&dlg, "birth")->date(), QDate(2024, 3, 15));
    // No type is preselected, which forces a choice; pressing OK without one is refused in
    // registerAMember.
    QCOMPARE(Find<QComboBox>(&dlg, "memType")->currentIndex(), -1);
    QVERIFY(!Find<QComboBox>(&dlg, "status")->isEnabled());
    Find<QCheckBox>(&dlg, "autoCard")->setChecked(false);
    QVERIFY(Find<QLineEdit>(&dlg, "cardNo")->isEnabled());

    // the summaries follow the selected type; the count shows for a count card only
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(2);
    QCOMPARE(Find<QLabel>(&dlg, "fee")->text(), QStringLiteral("60 元"));
    QCOMPARE(Find<QLabel>(&dlg, "bookLimit")->text(), QStringLiteral(" 5 本"));
    QCOMPARE(Find<QLabel>(&dlg, "loanFee")->text(), QStringLiteral("0.00 元"));
    QVERIFY(Find<QLabel>(&dlg, "countLoans")->isVisible());
    QCOMPARE(Find<QLabel>(&dlg, "countLoans")->text(), QStringLiteral(" 10 次"));
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(0);
    QVERIFY(!Find<QLabel>(&dlg, "countLoans")->isVisible());
    QCOMPARE(Find<QLabel>(&dlg, "validity")->text(), QStringLiteral("3 个月"));
}

void TestMemberEdit::registerAMember()
{
    CDlgMemEdit dlg(nullptr);
    dlg.show();
    // The refusal must leave the dialog usable, as the same one is filled in and accepted below.
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请选择会员类型"));
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(0);
    Type(&dlg, "name", QStringLiteral("王小明"));
    Type(&dlg, "phone", QStringLiteral("13900001111"));
    Find<QDateEdit>(&dlg, "birth")->setDate(QDate(2016, 5, 1));
    // Queued before the click because the question is asked and answered inside it.
    m_prompt->Reply(true);  // the money was taken
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(m_prompt->LastText(),
             QStringLiteral("本次应收\r\n会费：30 元\r\n押金：50元\r\n合计：80元 \r\n\r\n确认这些款项已收取？"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.Member().id, 1);
    // The expiry is the fixed day plus the type's three months, 2024-03-15 to 2024-06-15. 男 was
    // never chosen and is the editor's default; the final 1 matches the operator id from init.
    QCOMPARE(Q(QStringLiteral("select mem_cId||'|'||mem_xm||'|'||mem_birth||'|'||mem_xb||'|'||mem_dgqsj||'|'||mem_czy "
                              "from member")),
             QStringLiteral("00000001|王小明|2016-05-01|男|2024-06-15|1"));
    // Fee 30 and deposit 50 are booked together as the 80 the operator confirmed.
    QCOMPARE(Q(QStringLiteral("select sum(xianjin) from liushui")), QStringLiteral("80.0"));

    // the same person again is refused as a duplicate
    CDlgMemEdit again(nullptr);
    again.show();
    Find<QComboBox>(&again, "memType")->setCurrentIndex(0);
    // Plain setText, unlike Type, does not send editingFinished, so the refusal checked here is
    // the one given by OK and not a look-up question.
    Find<QLineEdit>(&again, "name")->setText(QStringLiteral("王小明"));
    Find<QLineEdit>(&again, "phone")->setText(QStringLiteral("13900001111"));
    Find<QDateEdit>(&again, "birth")->setDate(QDate(2016, 5, 1));
    QTest::mouseClick(Find<QPushButton>(&again, "btnOk"), Qt::LeftButton);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("会员资料重复"));
    QVERIFY(again.isVisible());
    QCOMPARE(Q(QStringLiteral("select count(*) from member")), QStringLiteral("1"));
}

// The birth date is left at its default, today, which the editor doubts. With no reply queued the
// answer is No, so the dialog stays and nothing is stored.
void TestMemberEdit::ageQuestionNoKeepsItOpen()
{
    CDlgMemEdit dlg(nullptr);
    dlg.show();
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(0);
    Find<QLineEdit>(&dlg, "name")->setText(QStringLiteral("王小明"));
    Find<QLineEdit>(&dlg, "phone")->setText(QStringLiteral("139"));
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);  // born today
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请确认读者生日填写正确？"));
    QVERIFY(dlg.isVisible());
    QCOMPARE(Q(QStringLiteral("select count(*) from member")), QStringLiteral("0"));
}

void TestMemberEdit::identityNumberFillsTheBirthDate()
{
    CDlgMemEdit dlg(nullptr);
    dlg.show();
    // In an 18-character identity number the characters 7 to 14 are the birth date: 110101
    // 20050101 123X gives 2005-01-01. The short number below carries no date and must leave the
    // field as it is.
    Type(&dlg, "idCard", QStringLiteral("11010120050101123X"));
    QCOMPARE(Find<QDateEdit>(&dlg, "birth")->date(), QDate(2005, 1, 1));
    Type(&dlg, "idCard", QStringLiteral("12345"));
    QCOMPARE(Find<QDateEdit>(&dlg, "birth")->date(), QDate(2005, 1, 1));
}

// A Yes to the look-up turns the adding dialog into an editing one for the member found, with his
// card number and type loaded and the automatic numbering hidden. Saving would then change K7 and
// not create a second person.
void TestMemberEdit::nameLookUpSwitchesToTheFoundMember()
{
    Insert(QStringLiteral("K7"), QStringLiteral("李雷"), QStringLiteral("13811112222"), m_monthly);
    CDlgMemEdit dlg(nullptr);
    dlg.show();
    m_prompt->Reply(true);
    Type(&dlg, "name", QStringLiteral("李雷"));
    QCOMPARE(m_prompt->LastText(),
             QStringLiteral("找到一个\r\n名字：李雷\r\n电话：13811112222 \r\n的会员，是否和您要录入的会员是同一个人？"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("编辑会员"));
    QVERIFY(dlg.Modifying());
    QCOMPARE(Find<QLineEdit>(&dlg, "cardNo")->text(), QStringLiteral("K7"));
    QVERIFY(!Find<QCheckBox>(&dlg, "autoCard")->isVisible());
    QCOMPARE(Find<QComboBox>(&dlg, "memType")->currentText(), QStringLiteral("普通卡"));

    // no second question once a member was taken over
    m_prompt->Clear();
    // This phone matches the member already taken over, so asking again would be pointless; the
    // cleared list must stay empty.
    Type(&dlg, "phone", QStringLiteral("13811112222"));
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestMemberEdit::modifyShowsTheMember()
{
    // An empty card number is shown as the member's id in eight digits, and that number is stored
    // with the save.
    Insert(QStringLiteral(""), QStringLiteral("韩梅梅"), QStringLiteral("137"), m_monthly);
    // The expiry lies one day before the fixed clock, so the editor shows 超期 although the table
    // still holds 0.
    QCOMPARE(Db().Execute(QStringLiteral("update member set mem_mm='secret-hash', mem_dgqsj='2024-03-14'")), 0);
    QList<MemberAndType> carts;
    QVERIFY(MemberStore(Db()).LoadActiveMemberCarts(carts));
    CDlgMemEdit dlg(&carts[0].member);
    dlg.show();
    QCOMPARE(Find<QLineEdit>(&dlg, "cardNo")->text(), QStringLiteral("00000001"));
    QCOMPARE(Find<QComboBox>(&dlg, "status")->currentText(), QStringLiteral("超期"));
    QCOMPARE(Find<QDateEdit>(&dlg, "birth")->date(), QDate(2015, 6, 1));
    // The field starts empty and an empty field means no change; the stored value must be the same
    // after the save.
    QVERIFY(Find<QLineEdit>(&dlg, "password")->text().isEmpty());
    Find<QLineEdit>(&dlg, "qq")->setText(QStringLiteral("wx_hmm"));
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // the derived expiry is stored with the save; the password stays
    QCOMPARE(Q(QStringLiteral("select mem_dzyj||'|'||mem_zhuangtai||'|'||mem_mm||'|'||mem_cId from member")),
             QStringLiteral("wx_hmm|5|secret-hash|00000001"));
}

// The refusal comes when the type is selected, not at OK. The list has to jump back to the old
// type and the summaries with it, or the dialog would show a type the member does not have.
void TestMemberEdit::typeChangeAcrossModesIsRefused()
{
    Insert(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"), m_monthly);
    const MemberInfo m = Stored(QStringLiteral("A"));
    CDlgMemEdit dlg(&m);
    dlg.show();
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(2);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("暂不允许在【次卡】和【包月】两种类型的卡之间切换"));
    QCOMPARE(Find<QComboBox>(&dlg, "memType")->currentIndex(), 0);
    QCOMPARE(Find<QLabel>(&dlg, "fee")->text(), QStringLiteral("30 元"));
}

// The back payment is the difference between the types: deposit 100 - 50 = 50 and fee 200 - 30 =
// 170. The operator lowers the fee to 150, and the amounts he leaves in the dialog are the ones
// booked.
void TestMemberEdit::dearerTypeAsksForTheBackPayment()
{
    Insert(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"), m_monthly);
    const MemberInfo m = Stored(QStringLiteral("A"));
    CDlgMemEdit dlg(&m);
    dlg.show();
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(1);
    QString offered;
    // Must be set up before the click, because OK opens the payment dialog modally and the click
    // returns only after that dialog is closed.
    WhenModal<CDlgFeeBuJiao>([&](CDlgFeeBuJiao* pay) {
        const auto boxes = pay->findChildren<QSpinBox*>();
        offered = QStringLiteral("%1/%2").arg(pay->Deposit().WholeYuan()).arg(pay->Fee().WholeYuan());
        pay->findChild<QSpinBox*>(QStringLiteral("fee"))->setValue(150);  // a discount given at the counter
        QCOMPARE(boxes.size(), 2);
        Click(pay, "btnOk");
    });
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(offered, QStringLiteral("50/170"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The new expiry counts from the registration, not from today: 2024-01-10 plus twelve months
    // is 2025-01-10.
    QCOMPARE(Q(QStringLiteral("select mem_type_id||'|'||mem_dgqsj from member")),
             QStringLiteral("%1|2025-01-10").arg(m_year));
    QCOMPARE(Q(QStringLiteral("select yj_je from YaJin")), QStringLiteral("100"));
    QCOMPARE(Q(QStringLiteral("select group_concat(action||':'||xianjin) from liushui")), QStringLiteral("2:50.0,4:150.0"));
}

// A cancelled member has his deposit back, so there is nothing to set off: he pays the new type in
// full, 200 + 100 = 300, by the same question as a new member.
void TestMemberEdit::reactivationOnADearerTypeAsksNoBackPayment()
{
    Insert(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"), m_monthly, MemberStatus::kCancelled);
    QCOMPARE(Db().Execute(QStringLiteral("update YaJin set yj_zht=1, yj_jet=50")), 0);  // returned at cancellation
    const MemberInfo m = Stored(QStringLiteral("A"));
    CDlgMemEdit dlg(&m);
    dlg.show();
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(1);
    bool backPaymentAsked = false;
    // Should the payment dialog appear after all, the handler rejects it so that the click can
    // return and the checks below can report it.
    const ModalWatch watch = WhenModal<CDlgFeeBuJiao>([&](CDlgFeeBuJiao* pay) {
        backPaymentAsked = true;
        pay->reject();
    });
    m_prompt->Reply(true);  // the money of the new type was collected
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(m_prompt->boxes.first().text.contains(QStringLiteral("会费：200 元\r\n押金：100元\r\n合计：300元")));
    QVERIFY(!backPaymentAsked && !watch.Ran());
    // what he was asked for is what is booked, and a year from today
    QCOMPARE(Q(QStringLiteral("select group_concat(action||':'||xianjin) from liushui")), QStringLiteral("2:100.0,4:200.0"));
    // The status returns to 0 and the year runs from the fixed day, 2025-03-15, where a plain
    // change of type keeps counting from the registration.
    QCOMPARE(Q(QStringLiteral("select mem_zhuangtai||'|'||mem_type_id||'|'||mem_dgqsj from member")),
             QStringLiteral("0|%1|2025-03-15").arg(m_year));
}

// With both amounts at zero the first OK gets the default No and the dialog stays open; only the
// queued Yes lets it close as accepted.
void TestMemberEdit::backPaymentOfNothingAsksFirst()
{
    CDlgFeeBuJiao pay{Money(), Money()};
    pay.show();
    Click(&pay, "btnOk");  // "No": stays
    QCOMPARE(m_prompt->LastText(), QStringLiteral("什么都不需要补交吗？"));
    QVERIFY(pay.isVisible());
    m_prompt->Reply(true);
    Click(&pay, "btnOk");
    QCOMPARE(pay.result(), int(QDialog::Accepted));
}

// The number is compared with other members' cards on saving. B keeps his own card in the table
// and the dialog stays open for another try.
void TestMemberEdit::cardOfAnotherMemberIsRefused()
{
    Insert(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"), m_monthly);
    Insert(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("2"), m_monthly);
    const MemberInfo b = Stored(QStringLiteral("B"));
    CDlgMemEdit dlg(&b);
    dlg.show();
    Find<QLineEdit>(&dlg, "cardNo")->setText(QStringLiteral("A"));
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("会员卡号 :A 已经存在！"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("修改失败"));
    QVERIFY(dlg.isVisible());
    QCOMPARE(Q(QStringLiteral("select group_concat(mem_cId) from member")), QStringLiteral("A,B"));
}

void TestMemberEdit::typeListNeedsItsPermission()
{
    Insert(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("1"), m_monthly);
    const MemberInfo m = Stored(QStringLiteral("A"));
    // Clears a single bit and leaves the other rights in place. It has to happen before the dialog
    // is built, where the list is enabled or not. Adding a member is not affected, since a type
    // must be chosen there.
    App::Operator().permission = 0xFFFFFFFFu & ~Perm::MemberChangeType;
    CDlgMemEdit dlg(&m);
    QVERIFY(!Find<QComboBox>(&dlg, "memType")->isEnabled());
    CDlgMemEdit add(nullptr);
    QVERIFY(Find<QComboBox>(&add, "memType")->isEnabled());
}

void TestMemberEdit::everyControlHasAName()
{
    CDlgMemEdit dlg(nullptr);
    dlg.show();
    // The count card is selected so that the label shown for this type alone is on screen during
    // the check. An unnamed control would be out of reach for Find().
    Find<QComboBox>(&dlg, "memType")->setCurrentIndex(2);
    QCOMPARE(UnnamedControls(&dlg), QStringList());
    CDlgFeeBuJiao pay(Money::FromYuan(1), Money::FromYuan(2));
    pay.show();
    QCOMPARE(UnnamedControls(&pay), QStringList());
}

// Widgets need a full QApplication, hence this main and not the guiless one. The .moc include
// belongs to the Q_OBJECT class defined above.
QTEST_MAIN(TestMemberEdit)
#include "tst_memberedit.moc"
