/*
 * Drives the membership-type page and its modal editor with clicks, keys and field texts, then
 * checks the grid, the recorded message boxes and the table. The page and the seeding helpers work
 * on the same database: rows added before the page is built are listed at once, later ones after a
 * refresh. A click that opens the editor returns only when the editor has closed, so a test first
 * hands WhenModal the work to be done inside and clicks after that. The editor collects and checks
 * the input, the page puts the outcome into its grid, and a RecordingPrompt takes the place of the
 * boxes a person would have to answer.
 */
#include "GridTestSupport.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "membership/CDlgMemClsEdit.h"
#include "membership/CDlgMemClsManage.h"
#include "membership/MemTypeRules.h"
#include "membership/MemTypeStore.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>

namespace {

// Finds a field by its object name, so the names used in these tests must stay the same as those
// set in the editor. An unknown name gives null, and the warning says which one it was.
QLineEdit* Edit(QWidget* dlg, const char* name)
{
    auto* field = dlg->findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!field)
        qWarning("no field %s", name);
    return field;
}

// The index in this box is the stored fee mode: 0 is 包月 and 1 is 次卡.
QComboBox* FeeMode(QWidget* dlg) { return dlg->findChild<QComboBox*>(QStringLiteral("feeMode")); }

} // namespace

// The membership-type page and its editor, driven as the operator does.
class TestMemTypeScreens : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pageLayout();
    void addThroughTheEditor_data();
    void addThroughTheEditor();
    void failingChecksKeepTheEditorOpen();
    void unparsableFieldIsRefusedFirst_data();
    void unparsableFieldIsRefusedFirst();
    void modifyRewritesTheRow();
    void doubleClickEditsWithoutPermission();
    void failedModifyKeepsTheRecord();
    void rowCommandsNeedARow_data();
    void rowCommandsNeedARow();
    void permissionRefused_data();
    void permissionRefused();
    void deleteRefusedWhileAMemberUsesTheType();
    void refreshAndLoadFailure();
    void clearRefusedWhileAMemberExists();
    void clearTakesTheSafetyCopy_data();
    void clearTakesTheSafetyCopy();
    void failedClearLeavesTheListAsItWas();
    void everyControlHasAName();

private:
    CDBLocal& Db() { return m_folder->Db(); }
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Asks the table and not the grid, so that a test can tell what is stored from what is shown.
    int TypeCount() { return Scalar(QStringLiteral("select count(*) from membertype")).toInt(); }
    // Goes through the store without the checks of the rules. The discount of 0.9 differs from the
    // default 0, so the editor and the grid can be seen to show the stored value.
    int AddType(const QString& name, int feeMode = MemTypeInfo::kMonthly, int totalCount = 0)
    {
        MemTypeInfo t = MemTypeRules::NewTypeDefaults();
        t.name = name;
        t.validMonths = 12;
        t.feeMode = feeMode;
        t.totalCount = totalCount;
        t.discount = Rate::FromText(QStringLiteral("0.9"));
        if (const DbStatus status = MemTypeStore(Db()).AddMemType(t); !status)
            qWarning() << status.reason;
        return t.id;
    }
    // The type id is not checked against membertype, so a member can be given the unlisted type
    // 999.
    void AddMember(int typeId, int status = 0)
    {
        QCOMPARE(Db().Execute(QStringLiteral("INSERT INTO member(mem_cId,mem_xm,mem_type_id,mem_zhuangtai) VALUES(?,?,?,?);"),
                              {QStringLiteral("M1"), QStringLiteral("张三"), typeId, status}),
                 0);
    }
    // Makes later statements of the given kind on membertype fail with the text 磁盘已满. It acts on
    // the connection behind Db() only, which is the one the page works with. Call it after the
    // rows are seeded, since INSERT would block AddType as well.
    void FailOn(const QString& event)
    {
        QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER boom BEFORE %1 ON membertype "
                                             "BEGIN SELECT RAISE(ABORT,'磁盘已满'); END;")
                                  .arg(event)),
                 0);
    }

    // Records each box in boxes and answers questions with what was set by Reply, so no test waits
    // for a person. It is declared before m_folder and so destroyed after it, the same order as in
    // cleanup().
    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

// Runs before each test function and each data row. The prompt comes first, so that a message
// raised while the folder is being set up would be recorded and not wait for a click.
void TestMemTypeScreens::init()
{
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // The operator is shared by the whole application, and some tests take permissions away.
    // Starting from a new one keeps that from reaching the next test.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    // Permissions are single bits of this mask. With all 32 set, a test can remove just the bit it
    // is about.
    App::Operator().permission = 0xFFFFFFFFu;
}

// The reverse of init: the prompt is still in place while the folder goes.
void TestMemTypeScreens::cleanup()
{
    m_folder.reset();
    m_prompt.reset();
}

void TestMemTypeScreens::pageLayout()
{
    CDlgMemClsManage page;
    page.resize(900, 500);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QStringList buttons;
    // findChildren follows the order in which the buttons were added to the page. The comparison
    // below therefore fixes the captions, their order and the absence of a further button.
    for (QPushButton* b : page.findChildren<QPushButton*>())
        buttons << b->text();
    QCOMPARE(buttons, (QStringList{QStringLiteral("添加"), QStringLiteral("修改"), QStringLiteral("删除"),
                                   QStringLiteral("刷新"), QStringLiteral("导入"), QStringLiteral("清空")}));
    CFilterBarGridCtrl* grid = page.Grid();
    QVERIFY(!grid->FilterBarEnabled());
    const QList<MemTypeColumn> columns = MemTypeRules::Columns();
    QCOMPARE(grid->ColumnCount(), columns.size());
    for (int c = 0; c < columns.size(); ++c) {
        QCOMPARE(grid->ColumnTitle(c), columns[c].title);
        QCOMPARE(grid->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
    // the grid fills the page 8 from its edges, and follows a resize
    QCOMPARE(grid->geometry().left(), 8);
    // QRect::right() is left + width - 1, so the last column of pixels is one less than the edge.
    // At a page width of 900 the right value must be 891, as 900 - 891 - 1 = 8.
    QCOMPARE(page.width() - grid->geometry().right() - 1, 8);
    QCOMPARE(page.height() - grid->geometry().bottom() - 1, 8);
    page.resize(700, 400);
    // The new size reaches the grid through the event loop, hence the retry. Once the width is
    // right, the height has been set by the same layout pass and can be compared directly.
    QTRY_COMPARE(grid->geometry().right() + 1, 700 - 8);
    QCOMPARE(grid->geometry().bottom() + 1, 400 - 8);
    QCOMPARE(grid->RowCount(), 0);
    QVERIFY(m_prompt->boxes.isEmpty());
}

// The count is typed while the mode is count card in both rows, and feeMode is the mode the type
// is then saved with. The last two columns are the grid cells that depend on this.
void TestMemTypeScreens::addThroughTheEditor_data()
{
    QTest::addColumn<int>("feeMode");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("holiday");
    QTest::addColumn<QString>("countCell");
    QTest::addColumn<QString>("holidayCell");
    // a count typed before switching back to monthly is not kept
    QTest::newRow("monthly") << 0 << QStringLiteral("7") << true << QString() << QStringLiteral("√");
    QTest::newRow("count card") << 1 << QStringLiteral("10") << false << QStringLiteral("10") << QString();
}

void TestMemTypeScreens::addThroughTheEditor()
{
    QFETCH(int, feeMode);
    QFETCH(QString, count);
    QFETCH(bool, holiday);
    QFETCH(QString, countCell);
    QFETCH(QString, holidayCell);
    // With one type already listed, the new one has to show up at index 1, behind it.
    AddType(QStringLiteral("已有"));
    CDlgMemClsManage page;
    page.show();
    QCOMPARE(page.Grid()->RowCount(), 1);

    // The handler runs inside the click on btnAdd further down, while the locals of this test
    // still exist, so capturing them by reference is sound.
    WhenModal<CDlgMemClsEdit>([&](CDlgMemClsEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("添加会员类型"));
        // the defaults of a new type
        QCOMPARE(Edit(dlg, "name")->text(), QString());
        QVERIFY(FeeMode(dlg)->isEnabled());
        QCOMPARE(FeeMode(dlg)->currentText(), QStringLiteral("包月"));
        QCOMPARE(FeeMode(dlg)->count(), 2);
        QCOMPARE(FeeMode(dlg)->itemText(1), QStringLiteral("次卡"));
        // Field names with the text each one shows for a new type. Rates of 0.0 appear as a plain
        // 0.
        const std::pair<const char*, const char*> defaults[] = {
            {"validMonths", "0"}, {"deposit", "0"},   {"fee", "0"},      {"loanFee", "0"},
            {"overdueFee", "0"},  {"fineMultiplier", "0"}, {"discount", "0"}, {"bookLimit", "6"},
            {"renewals", "2"},    {"loanDays", "5"},  {"totalCount", "0"}};
        for (const auto& [field, text] : defaults)
            QCOMPARE(Edit(dlg, field)->text(), QString::fromLatin1(text));
        QVERIFY(dlg->findChild<QCheckBox*>(QStringLiteral("holiday"))->isChecked());
        QVERIFY(!Edit(dlg, "totalCount")->isEnabled());

        // "次数" follows the mode
        FeeMode(dlg)->setCurrentIndex(1);
        QVERIFY(Edit(dlg, "totalCount")->isEnabled());
        Edit(dlg, "totalCount")->setText(count);
        // Only now is the mode of this data row chosen. For the monthly row the field is disabled
        // again, and the 7 typed into it must reach neither the grid nor the table.
        FeeMode(dlg)->setCurrentIndex(feeMode);
        QCOMPARE(Edit(dlg, "totalCount")->isEnabled(), feeMode == 1);

        Edit(dlg, "name")->setText(QStringLiteral("成人卡"));
        Edit(dlg, "validMonths")->setText(QStringLiteral("12"));
        // typing keeps only what the field can take
        Edit(dlg, "deposit")->clear();
        // Real key presses are needed here, because setText would bypass the filter on typed
        // input. Of "1x0-.0" the whole-number field takes 1, 0 and 0 and drops the x, the minus
        // and the point.
        QTest::keyClicks(Edit(dlg, "deposit"), QStringLiteral("1x0-.0"));
        QCOMPARE(Edit(dlg, "deposit")->text(), QStringLiteral("100"));
        Edit(dlg, "fee")->setText(QStringLiteral("30"));
        Edit(dlg, "loanFee")->clear();
        // A decimal field accepts one point: the second point and the letter are dropped, which
        // leaves 0.5.
        QTest::keyClicks(Edit(dlg, "loanFee"), QStringLiteral("0.5.a"));
        QCOMPARE(Edit(dlg, "loanFee")->text(), QStringLiteral("0.5"));
        Edit(dlg, "overdueFee")->setText(QStringLiteral("0.2"));
        Edit(dlg, "fineMultiplier")->setText(QStringLiteral("1.5"));
        Edit(dlg, "loanDays")->setText(QStringLiteral("14"));
        Edit(dlg, "discount")->setText(QStringLiteral("0.85"));
        dlg->findChild<QCheckBox*>(QStringLiteral("holiday"))->setChecked(holiday);
        Click(dlg, "btnOk");
    });
    Click(&page, "btnAdd");

    QVERIFY(m_prompt->boxes.isEmpty());
    QCOMPARE(page.Grid()->RowCount(), 2);
    // The 6 is the default book limit, which the handler did not touch. The other cells show what
    // was typed, with the loans and the holiday mark as the data row expects.
    QCOMPARE(Cells(page.Grid(), 1), (QStringList{QStringLiteral("成人卡"), QStringLiteral("12"), QStringLiteral("100"),
                                                 QStringLiteral("30"), QStringLiteral("14"), QStringLiteral("6"),
                                                 countCell, QStringLiteral("0.85"), holidayCell}));
    const QString id = Scalar(QStringLiteral("select mem_type_id from membertype where mem_type_mc='成人卡'"));
    // The record behind the new row already has the id the database gave it, so a modify or delete
    // straight after the add finds the right row without a refresh.
    QCOMPARE(page.Grid()->Record<MemTypeInfo>(1)->id, id.toInt());
    const QString stored = Scalar(QStringLiteral("select mem_type_sfmoshi||'|'||mem_type_totalCount||'|'||mem_type_feiyong||'|'||"
                                                 "mem_type_cqjs||'|'||mem_type_fjbs||'|'||mem_type_fZheKou||'|'||"
                                                 "mem_type_uHoliday||'|'||mem_type_xjcs||'|'||mem_type_ikjsl "
                                                 "from membertype where mem_type_id=?"),
                                  {id});
    // For the count card this becomes 1|10|0.5|0.2|1.5|0.85|0|2|6, for the monthly type
    // 0|0|0.5|0.2|1.5|0.85|1|2|6. The 7 typed for the monthly type is stored as 0.
    QCOMPARE(stored, QStringLiteral("%1|%2|0.5|0.2|1.5|0.85|%3|2|6")
                         .arg(feeMode)
                         .arg(feeMode == 1 ? count : QStringLiteral("0"))
                         .arg(holiday ? 1 : 0));
}

// One editor session with two attempts: the first OK is refused and leaves the editor open, then
// the same fields are corrected and the second OK saves.
void TestMemTypeScreens::failingChecksKeepTheEditorOpen()
{
    CDlgMemClsManage page;
    page.show();
    WhenModal<CDlgMemClsEdit>([this](CDlgMemClsEdit* dlg) {
        // The empty name, the 0 months and the 0 loans come from the defaults. Together with the
        // two values set below, all five checks fail and are reported in a single box.
        FeeMode(dlg)->setCurrentIndex(1);
        Edit(dlg, "bookLimit")->setText(QStringLiteral("0"));
        Edit(dlg, "discount")->setText(QStringLiteral("1.01"));
        Click(dlg, "btnOk");
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_prompt->boxes.size(), 1);
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
        QCOMPARE(m_prompt->LastText(), QStringLiteral("\r\n类型名不能为空\r\n可借数量不能为0\r\n有效期不能为0"
                                                      "\r\n折扣请填写0-1之间的值，0表示不打折\r\n次卡 借阅次数不能为0"));
        QCOMPARE(TypeCount(), 0);

        // the bounds of the discount pass
        Edit(dlg, "name")->setText(QStringLiteral("全价卡"));
        Edit(dlg, "bookLimit")->setText(QStringLiteral("3"));
        Edit(dlg, "validMonths")->setText(QStringLiteral("1"));
        Edit(dlg, "totalCount")->setText(QStringLiteral("5"));
        Edit(dlg, "discount")->setText(QStringLiteral("1"));
        Click(dlg, "btnOk");
    });
    Click(&page, "btnAdd");
    // Still the one box of the first attempt, so the second OK raised no message.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(TypeCount(), 1);
    // Column 7 is the discount. It was typed as 1 and is shown with two decimals.
    QCOMPARE(Cells(page.Grid(), 0).value(7), QStringLiteral("1.00"));
}

// The expected message tells the kind of field. A deposit takes whole numbers only, so 1.5 is
// refused there, while prices and the discount are decimal fields.
void TestMemTypeScreens::unparsableFieldIsRefusedFirst_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString whole = QStringLiteral("请输入一个整数。");
    const QString number = QStringLiteral("请输入一个数字。");
    QTest::newRow("empty validity") << QByteArray("validMonths") << QString() << whole;
    QTest::newRow("fraction of a deposit") << QByteArray("deposit") << QStringLiteral("1.5") << whole;
    QTest::newRow("negative books") << QByteArray("bookLimit") << QStringLiteral("-1") << whole;
    QTest::newRow("count beyond int") << QByteArray("totalCount") << QStringLiteral("99999999999") << whole;
    QTest::newRow("lone point discount") << QByteArray("discount") << QStringLiteral(".") << number;
    QTest::newRow("letters in a price") << QByteArray("overdueFee") << QStringLiteral("abc") << number;
}

// OK first turns the texts into numbers and runs the checks of the rules only if that succeeds.
// One unreadable field gives one box with its own message, not the joined list of failed checks.
void TestMemTypeScreens::unparsableFieldIsRefusedFirst()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    CDlgMemClsManage page;
    page.show();
    WhenModal<CDlgMemClsEdit>([&](CDlgMemClsEdit* dlg) {
        // the name is empty too: that check never comes
        FeeMode(dlg)->setCurrentIndex(1);
        // The count card mode chosen above also enables totalCount, which must be able to take the
        // focus when its data row comes.
        QLineEdit* edit = Edit(dlg, field.constData());
        // setText puts in text that could not be typed, so the parsing on OK has to deal with it.
        edit->setText(text);
        Click(dlg, "btnOk");
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_prompt->boxes.size(), 1);
        QCOMPARE(m_prompt->LastText(), message);
        QCOMPARE(dlg->focusWidget(), edit);  // the cursor waits in the refused field
        // The refused editor is still open. Without this the modal loop would go on and the click
        // on btnAdd would not return.
        dlg->reject();
    });
    Click(&page, "btnAdd");
    QCOMPARE(TypeCount(), 0);
    QCOMPARE(page.Grid()->RowCount(), 0);
}

// Three passes over one page: a monthly type is renamed, a count card gets more loans, and a last
// edit is cancelled.
void TestMemTypeScreens::modifyRewritesTheRow()
{
    const int card = AddType(QStringLiteral("十次卡"), MemTypeInfo::kCountCard, 10);
    const int monthly = AddType(QStringLiteral("月卡"));
    CDlgMemClsManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    CFilterBarGridCtrl* grid = page.Grid();
    // The pointer is held across the edit and compared by address afterwards, which would fail if
    // the page replaced the record with another object.
    const MemTypeInfo* record = grid->Record<MemTypeInfo>(1);
    QCOMPARE(record->id, monthly);
    QVERIFY(grid->SelectRow(1));

    WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改会员类型"));
        QVERIFY(!FeeMode(dlg)->isEnabled());
        QCOMPARE(FeeMode(dlg)->currentText(), QStringLiteral("包月"));
        QVERIFY(!Edit(dlg, "totalCount")->isEnabled());
        QCOMPARE(Edit(dlg, "name")->text(), QStringLiteral("月卡"));
        // The editor shows the discount in its short form, 0.9, while the grid shows the same
        // value as 0.90.
        QCOMPARE(Edit(dlg, "discount")->text(), QStringLiteral("0.9"));
        Edit(dlg, "name")->setText(QStringLiteral("半年卡"));
        Edit(dlg, "validMonths")->setText(QStringLiteral("6"));
        dlg->findChild<QCheckBox*>(QStringLiteral("holiday"))->setChecked(false);
        Click(dlg, "btnOk");
    });
    Click(&page, "btnModify");
    QVERIFY(m_prompt->boxes.isEmpty());
    // the same record, rewritten in place, and its row
    QCOMPARE(grid->Record<MemTypeInfo>(1), record);
    QCOMPARE(record->name, QStringLiteral("半年卡"));
    // The two zeros are the deposit and the fee from the defaults. The loans cell is empty for a
    // monthly type, and the last cell is empty because the box was unchecked.
    QCOMPARE(Cells(grid, 1), (QStringList{QStringLiteral("半年卡"), QStringLiteral("6"), QStringLiteral("0"),
                                          QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("6"), QString(),
                                          QStringLiteral("0.90"), QString()}));
    QCOMPARE(Scalar(QStringLiteral("select mem_type_mc||'|'||mem_type_iyxsj||'|'||mem_type_uHoliday from membertype "
                                   "where mem_type_id=?"),
                    {monthly}),
             QStringLiteral("半年卡|6|0"));
    QCOMPARE(Cells(grid, 0).value(0), QStringLiteral("十次卡"));

    // a count card keeps its mode and its loans field
    QVERIFY(grid->SelectRow(0));
    WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) {
        QVERIFY(!FeeMode(dlg)->isEnabled());
        QCOMPARE(FeeMode(dlg)->currentText(), QStringLiteral("次卡"));
        // The mode is locked in modify mode, but the number of loans follows the kept mode and can
        // still be changed for a count card.
        QVERIFY(Edit(dlg, "totalCount")->isEnabled());
        Edit(dlg, "totalCount")->setText(QStringLiteral("20"));
        Click(dlg, "btnOk");
    });
    Click(&page, "btnModify");
    QCOMPARE(Cells(grid, 0).value(6), QStringLiteral("20"));
    QCOMPARE(Scalar(QStringLiteral("select mem_type_sfmoshi||'|'||mem_type_totalCount from membertype where mem_type_id=?"),
                    {card}),
             QStringLiteral("1|20"));

    // cancelling changes nothing
    WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) {
        Edit(dlg, "name")->setText(QStringLiteral("不存"));
        Click(dlg, "btnCancel");
    });
    Click(&page, "btnModify");
    // The new name got no further than the editor's own fields; the record and its cell are as
    // before.
    QCOMPARE(grid->Record<MemTypeInfo>(0)->name, QStringLiteral("十次卡"));
    QCOMPARE(Cells(grid, 0).value(0), QStringLiteral("十次卡"));
    QCOMPARE(TypeCount(), 2);
}

// The permission bits guard the buttons, as permissionRefused() shows. A double click on a row
// opens the same editor, and saving from it works with no bit set.
void TestMemTypeScreens::doubleClickEditsWithoutPermission()
{
    AddType(QStringLiteral("月卡"));
    App::Operator().permission = 0;
    CDlgMemClsManage page;
    page.show();
    // The double click is aimed at a row on the screen, so the window has to be shown and laid out
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The checks in the handler count only if the editor opens. Ran() proves that it did, since
    // otherwise they would be skipped without a word.
    const ModalWatch watch = WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改会员类型"));
        Edit(dlg, "loanDays")->setText(QStringLiteral("30"));
        Click(dlg, "btnOk");
    });
    DoubleClickRow(page.Grid(), 0);
    QVERIFY(watch.Ran());
    QVERIFY(m_prompt->boxes.isEmpty());
    QCOMPARE(Cells(page.Grid(), 0).value(4), QStringLiteral("30"));
    QCOMPARE(Scalar(QStringLiteral("select mem_type_cssj from membertype")), QStringLiteral("30"));
}

// The record behind the row may change only after the update has succeeded. The record, the cell
// and the table are therefore all compared with the old name.
void TestMemTypeScreens::failedModifyKeepsTheRecord()
{
    AddType(QStringLiteral("月卡"));
    CDlgMemClsManage page;
    page.show();
    QVERIFY(page.Grid()->SelectRow(0));
    FailOn(QStringLiteral("UPDATE"));
    WhenModal<CDlgMemClsEdit>([this](CDlgMemClsEdit* dlg) {
        Edit(dlg, "name")->setText(QStringLiteral("新名"));
        Click(dlg, "btnOk");
        // The editor stays open after a failed save, so what was typed is not lost and can be
        // tried again.
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
        QCOMPARE(m_prompt->LastText(), QStringLiteral("修改会员类型失败：磁盘已满"));
        dlg->reject();
    });
    Click(&page, "btnModify");
    QCOMPARE(page.Grid()->Record<MemTypeInfo>(0)->name, QStringLiteral("月卡"));
    QCOMPARE(Cells(page.Grid(), 0).value(0), QStringLiteral("月卡"));
    QCOMPARE(Scalar(QStringLiteral("select mem_type_mc from membertype")), QStringLiteral("月卡"));
}

void TestMemTypeScreens::rowCommandsNeedARow_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("modify") << QByteArray("btnModify") << QStringLiteral("请先选中要修改的会员类型");
    QTest::newRow("delete") << QByteArray("btnDelete") << QStringLiteral("请先选中要删除的会员类型");
}

void TestMemTypeScreens::rowCommandsNeedARow()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, message);
    AddType(QStringLiteral("月卡"));
    CDlgMemClsManage page;
    page.show();
    // The test depends on this: the page selects no row by itself after loading.
    QVERIFY(!page.Grid()->selectionModel()->hasSelection());
    // No editor is expected. Should one open all the same, the handler closes it, so the test
    // fails at Ran() and does not hang in the modal loop.
    const ModalWatch watch = WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) { dlg->reject(); });
    Click(&page, button.constData());
    QVERIFY(!watch.Ran());
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(m_prompt->LastText(), message);
    QCOMPARE(TypeCount(), 1);
}

void TestMemTypeScreens::permissionRefused_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<quint32>("missing");
    // Each permission is one bit of the mask: 2048 is bit 11 and 4096 is bit 12. Modify and delete
    // share the second one.
    QTest::newRow("add without 2048") << QByteArray("btnAdd") << quint32(2048);
    QTest::newRow("modify without 4096") << QByteArray("btnModify") << quint32(4096);
    QTest::newRow("delete without 4096") << QByteArray("btnDelete") << quint32(4096);
}

void TestMemTypeScreens::permissionRefused()
{
    QFETCH(QByteArray, button);
    QFETCH(quint32, missing);
    AddType(QStringLiteral("月卡"));
    // Sets all bits except the one under test. Without 2048 the mask is 0xFFFFF7FF, so the refusal
    // can come only from that bit.
    App::Operator().permission = ~missing;
    CDlgMemClsManage page;
    page.show();
    // With a row selected, the box cannot be the one that asks for a selection first.
    QVERIFY(page.Grid()->SelectRow(0));
    m_prompt->Reply(true);  // were the delete to ask, it would go ahead
    const ModalWatch watch = WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) { dlg->reject(); });
    Click(&page, button.constData());
    QVERIFY(!watch.Ran());
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("权限不足"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("你没有权限进行此操作"));
    QCOMPARE(TypeCount(), 1);
}

// Delete asks its question first and looks for members after a "Yes", the other way round from the
// clear command. The three passes are "No", "Yes" with a member in the way, and "Yes" for a type
// without members.
void TestMemTypeScreens::deleteRefusedWhileAMemberUsesTheType()
{
    const int used = AddType(QStringLiteral("学生卡"));
    AddType(QStringLiteral("空闲"));
    AddMember(used, 9);  // cancelled, still a user of the type
    CDlgMemClsManage page;
    page.show();
    CFilterBarGridCtrl* grid = page.Grid();

    // "No" ends it
    QVERIFY(grid->SelectRow(0));
    m_prompt->Reply(false);
    Click(&page, "btnDelete");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(m_prompt->boxes[0].question);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提醒"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否真的要删除'学生卡'这个会员类型，删除后将无法恢复"));

    // "Yes" meets the member
    m_prompt->Clear();
    m_prompt->Reply(true);
    Click(&page, "btnDelete");
    // The question and then the refusal. Both the table and the grid keep their two rows.
    QCOMPARE(m_prompt->boxes.size(), 2);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("会员类型“学生卡”已经再用，\r\n请确保所有会员都不是该类型后再删除!"));
    QCOMPARE(TypeCount(), 2);
    QCOMPARE(grid->RowCount(), 2);

    // a type nobody uses goes, and the list is read again
    m_prompt->Clear();
    // The refused delete left the list alone, so the unused type is still at index 1.
    QVERIFY(grid->SelectRow(1));
    m_prompt->Reply(true);
    Click(&page, "btnDelete");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(TypeCount(), 1);
    QCOMPARE(grid->RowCount(), 1);
    QCOMPARE(grid->Record<MemTypeInfo>(0)->id, used);
}

void TestMemTypeScreens::refreshAndLoadFailure()
{
    CDlgMemClsManage page;
    page.show();
    QCOMPARE(page.Grid()->RowCount(), 0);
    // Added directly to the database, so the open page knows nothing of it until it reads the list
    // again.
    AddType(QStringLiteral("别处添加"));
    Click(&page, "btnRefresh");
    QCOMPARE(page.Grid()->RowCount(), 1);
    QCOMPARE(Cells(page.Grid(), 0).value(0), QStringLiteral("别处添加"));
    QVERIFY(m_prompt->boxes.isEmpty());

    QCOMPARE(Db().Execute(QStringLiteral("DROP TABLE membertype;")), 0);
    Click(&page, "btnRefresh");
    // A failed load leaves an empty grid and not the rows of the last good one, because the store
    // empties the list on failure too.
    QCOMPARE(page.Grid()->RowCount(), 0);
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(m_prompt->LastText().startsWith(QStringLiteral("会员类型获取失败,错误原因：\r\n")));
}

void TestMemTypeScreens::clearRefusedWhileAMemberExists()
{
    AddType(QStringLiteral("A"));
    AddMember(999);  // of no listed type
    CDlgMemClsManage page;
    page.show();
    // If the page asked its question, this would answer "Yes" and the clear would go ahead. The
    // single box below that is no question shows that the member check comes first.
    m_prompt->Reply(true);
    Click(&page, "btnClear");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(!m_prompt->boxes[0].question);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("只能删除不在用会员类型"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("所有或者部分会员类型已经在用，不能直接删除！"));
    QCOMPARE(TypeCount(), 1);
    // A refused clear makes no safety copy, so not even the default folder has been created.
    QVERIFY(!QDir(m_folder->File(QStringLiteral("backup"))).exists());
}

void TestMemTypeScreens::clearTakesTheSafetyCopy_data()
{
    QTest::addColumn<QString>("bkPath");  // relative to the data folder; empty: not configured
    QTest::addColumn<QString>("copyFolder");
    QTest::newRow("default folder") << QString() << QStringLiteral("backup");
    QTest::newRow("configured folder") << QStringLiteral("elsewhere") << QStringLiteral("elsewhere");
}

// Clicks the button twice on the same page, first answering "No" and then "Yes", so that the
// folder can be compared before and after a real clear.
void TestMemTypeScreens::clearTakesTheSafetyCopy()
{
    QFETCH(QString, bkPath);
    QFETCH(QString, copyFolder);
    // The setting is written only for the data row with a path. In the other row it stays unset
    // and the copy goes to backup in the data folder.
    if (!bkPath.isEmpty())
        App::Cfg().Write(Cfg::DbBkPath, m_folder->File(bkPath));
    AddType(QStringLiteral("A"));
    AddType(QStringLiteral("B"), MemTypeInfo::kCountCard, 5);
    CDlgMemClsManage page;
    page.show();
    const QDir folder(m_folder->File(copyFolder));
    const QStringList pattern{QStringLiteral("*_CLEAR_MEMTYPE.bak")};

    // "No" keeps everything, with no copy
    m_prompt->Reply(false);
    Click(&page, "btnClear");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(m_prompt->boxes[0].question);
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提醒"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("该动作将清空所有现有的会员类型，且不可恢复，是否真的要执行？"));
    QCOMPARE(TypeCount(), 2);
    // QDir gives an empty list for a folder that does not exist, so this holds whether or not the
    // folder has been made.
    QVERIFY(folder.entryList(pattern, QDir::Files).isEmpty());

    m_prompt->Reply(true);
    Click(&page, "btnClear");
    // One question for each click. A clear that succeeds shows no message of its own.
    QCOMPARE(m_prompt->boxes.size(), 2);
    QCOMPARE(TypeCount(), 0);
    QCOMPARE(page.Grid()->RowCount(), 0);
    const QStringList copies = folder.entryList(pattern, QDir::Files);
    QCOMPARE(copies.size(), 1);
    // the copy holds the types as they were
    CDBLocal copy;
    // Returns 0 on success. The copy is opened as a separate database, next to the live one that
    // is now empty of types.
    QCOMPARE(copy.SetConnection(folder.filePath(copies[0])), 0);
    const auto r = copy.Query(QStringLiteral("select count(*) from membertype"));
    QVERIFY(r);
    QCOMPARE(r->Cell(1, 0), QStringLiteral("2"));
}

void TestMemTypeScreens::failedClearLeavesTheListAsItWas()
{
    AddType(QStringLiteral("A"));
    const int b = AddType(QStringLiteral("B"));
    CDlgMemClsManage page;
    page.show();
    // Set after the page has loaded both rows. The condition limits the trigger to B, so A, which
    // comes first in the list, is deleted before the failure.
    QCOMPARE(Db().Execute(QStringLiteral("CREATE TEMP TRIGGER keepB BEFORE DELETE ON membertype WHEN old.mem_type_id=%1 "
                                         "BEGIN SELECT RAISE(ABORT,'B bleibt'); END;")
                              .arg(b)),
             0);
    m_prompt->Reply(true);
    Click(&page, "btnClear");
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // The question was the box before this one. The last box shows the text of the trigger
    // unchanged.
    QCOMPARE(m_prompt->LastText(), QStringLiteral("B bleibt"));
    QCOMPARE(TypeCount(), 1);
    // not read again: both rows stay until "刷新"
    QCOMPARE(page.Grid()->RowCount(), 2);
    Click(&page, "btnRefresh");
    QCOMPARE(page.Grid()->RowCount(), 1);
    QCOMPARE(Cells(page.Grid(), 0).value(0), QStringLiteral("B"));
}

// UnnamedControls lists the controls that have no accessible name, so an empty list is the wanted
// result. It is checked for the page and for the editor in both add and modify mode.
void TestMemTypeScreens::everyControlHasAName()
{
    AddType(QStringLiteral("月卡"));
    CDlgMemClsManage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(UnnamedControls(&page), QStringList());

    WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) {
        QCOMPARE(UnnamedControls(dlg), QStringList());
        dlg->reject();
    });
    Click(&page, "btnAdd");
    QVERIFY(page.Grid()->SelectRow(0));
    WhenModal<CDlgMemClsEdit>([](CDlgMemClsEdit* dlg) {
        QCOMPARE(UnnamedControls(dlg), QStringList());
        // fields are announced by their captions
        QCOMPARE(Edit(dlg, "validMonths")->accessibleName(), QStringLiteral("有效期"));
        QCOMPARE(FeeMode(dlg)->accessibleName(), QStringLiteral("收费模式"));
        dlg->reject();
    });
    Click(&page, "btnModify");
}

// Widgets need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestMemTypeScreens)
#include "tst_memtypescreens.moc"
