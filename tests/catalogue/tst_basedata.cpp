/*
 * Works the category, shelf, publisher and short-list pages through their named buttons and
 * compares what tree or grid shows with the rows in the database. Before each test init() sets up
 * a recording prompt, a fresh data folder and an operator with full permissions. A modal dialog
 * holds up the click that opens it, so its handler is registered with WhenModal first; the click
 * then returns once the handler has filled in and closed the dialog. Answers to questions are
 * queued with Reply() before the click for the same reason. Fail() makes a chosen kind of
 * statement abort, to show what a page does when storing goes wrong.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "app/Modules.h"
#include "circulation/CartState.h"
#include "catalogue/CDlgBaseBkCls.h"
#include "catalogue/CDlgBaseOthers.h"
#include "catalogue/CDlgBaseParam.h"
#include "catalogue/CDlgBasePublisher.h"
#include "catalogue/CDlgBaseShuJia.h"
#include "catalogue/CDlgBookClsModify.h"
#include "catalogue/CDlgPublish.h"
#include "catalogue/CDlgShuJiaModify.h"
#include "catalogue/CDlgVarEdit.h"
#include "shell/CVellumstackDlg.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Names exactly as stored, leading dash included. The root is row 1 of bookCls and kClsA is row 2,
// which is why the queries below use the ids 1 and 2.
const QString kRootCls = QStringLiteral("-所有分类");
const QString kClsA = QStringLiteral("A-马克思主义、列宁主义、毛泽东思想、邓小平理论");

// Compares the whole text on all levels; without MatchRecursive just the top level would be
// searched. Gives the first match, or nullptr, which the tests also use to show that an item is
// gone.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Counts the item itself and everything below it, so a leaf gives 1 and an item with three leaves
// gives 4.
int CountItems(QTreeWidgetItem* item)
{
    int n = 1;
    for (int i = 0; i < item->childCount(); ++i)
        n += CountItems(item->child(i));
    return n;
}

// Adds up the top-level branches, 0 for an empty tree. The root is a stored row as well, so the
// sum can be compared directly with the number of rows in the table.
int CountItems(QTreeWidget* tree)
{
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        n += CountItems(tree->topLevelItem(i));
    return n;
}

// Direct children only, in the order shown, so last() is the item added most recently.
QStringList Children(QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

QStringList Column(CFilterBarGridCtrl* grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid->RowCount(); ++row)
        texts << grid->ItemText(row, column);
    return texts;
}

// Finds a control of type T at any depth by its object name. The result is used without a check by
// the callers, so the warning is what names the culprit when a control was renamed or has another
// type.
template <class T>
T* Field(QWidget* dlg, const char* name)
{
    T* field = dlg->findChild<T*>(QString::fromLatin1(name));
    if (!field)
        qWarning("no field %s", name);
    return field;
}

// The text of the label tied to a field.
QString LabelOf(QWidget* dlg, QWidget* field)
{
    // A label belongs to a field through its buddy, not through its position. A field without such
    // a label gives an empty string.
    for (QLabel* label : dlg->findChildren<QLabel*>())
        if (label->buddy() == field)
            return label->text();
    return {};
}

bool SaveEnabled(QWidget* dlg) { return Field<QPushButton>(dlg, "btnSave")->isEnabled(); }

} // namespace

// The reference-data pages and their dialogs, driven as the operator does.
class TestBaseData : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before and cleanup after each test function, and once per row for those
    // with data, so rows do not see each other's changes.
    void init();
    void cleanup();
    void categoryTreeShowsTheStoredTree();
    void addModifyDeleteACategory();
    void categoryRefusals_data();
    void categoryRefusals();
    void categoryDialogChecksItsInput();
    void deletedCategoryLeavesItsChildrenStoredButUnseen();
    void failedRenameKeepsTheOldName();
    void clearingCategoriesKeepsTheRoot();
    void addModifyDeleteAShelf();
    void shelfRefusalsAndAnswerNo();
    void clearingShelvesKeepsShelfOne();
    void shelfOnAnEmptyTreeIsTopLevel();
    void publisherGridAddModifyDelete();
    void addingAKnownPublisherStoresNothing();
    void publisherRefusalsAndFailure();
    void otherListsAddModifyDelete();
    void otherListsRefuseWithoutARow();
    void baseParamOpensAtItsPage_data();
    void baseParamOpensAtItsPage();
    void commandOpensThePublisherPage();
    void everyControlHasAName();

private:
    QString Scalar(const QString& sql, const QVariantList& values = {}) { return m_folder->Scalar(sql, values); }
    // Takes everything after "from", so a condition can follow the table name: "bookCls where
    // bookCls_fl=2" becomes "select count(*) from bookCls where bookCls_fl=2". The values fill its
    // question marks.
    int Count(const QString& sqlTail, const QVariantList& values = {})
    {
        return Scalar(QStringLiteral("select count(*) from ") + sqlTail, values).toInt();
    }
    // Makes later statements of one kind on one table abort with the text "boom", which the tests
    // then look for in the box. The trigger is temporary: it exists just for this connection and
    // does not get into the file.
    void Fail(const char* table, const char* when)
    {
        // Numbers the triggers so that a test can set up two of them without a clash of names.
        // Fail("bookCls", "BEFORE UPDATE") as the first call creates "boom1 BEFORE UPDATE ON
        // bookCls".
        static int n = 0;
        const QString sql = QStringLiteral("CREATE TEMP TRIGGER boom%1 %2 ON %3 BEGIN SELECT RAISE(ABORT,'boom'); END")
                                .arg(++n)
                                .arg(QLatin1String(when), QLatin1String(table));
        QCOMPARE(m_folder->Db().Execute(sql), 0);
    }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
};

void TestBaseData::init()
{
    // The prompt is in place before the data folder is made and goes after it, so a box raised
    // while the folder is built or closed is recorded and does not wait for a user.
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    App::Cfg().Write(Cfg::DbAutoBk, QStringLiteral("0"));
    // The operator is shared by the whole program, so it is reset first; otherwise fields set by
    // an earlier test would carry over.
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    // All 32 bits set, so no permission check can stand in the way of what is tested.
    App::Operator().permission = 0xFFFFFFFFu;
}

void TestBaseData::cleanup()
{
    // The folder goes first, while the prompt can still take a message from closing it.
    m_folder.reset();
    m_prompt.reset();
}

void TestBaseData::categoryTreeShowsTheStoredTree()
{
    CDlgBaseBkCls page;
    QTreeWidget* tree = page.Tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), kRootCls);
    QVERIFY(root->isExpanded());
    QCOMPARE(root->child(0)->text(0), kClsA);
    // value(0) yields an empty string if there are no children, so the comparison fails properly
    // where first() would break off the run.
    QCOMPARE(Children(root->child(0)).value(0), QStringLiteral("A1-马克思、恩格斯著作"));
    // Guards the next comparison, which two nearly empty sides would pass as well.
    QVERIFY(Count(QStringLiteral("bookCls")) > 250);
    // Each stored row has exactly one item, so the delivered table holds no category whose parent
    // is absent.
    QCOMPARE(CountItems(tree), Count(QStringLiteral("bookCls")));
    QVERIFY(m_prompt->boxes.isEmpty());
}

// Takes one category through its whole life: added under A, renamed by a double click, then
// deleted, with tree and table compared after each step.
void TestBaseData::addModifyDeleteACategory()
{
    CDlgBaseBkCls page;
    page.show();
    // The double click below needs real item positions, which exist once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTreeWidget* tree = page.Tree();
    QTreeWidgetItem* a = FindItem(tree, kClsA);
    tree->setCurrentItem(a);
    // Registered before the click, because Click does not return until the dialog has closed.
    WhenModal<CDlgBookClsModify>([](CDlgBookClsModify* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("添加分类"));
        QCOMPARE(Field<QLineEdit>(dlg, "parentName")->text(), kClsA);
        QVERIFY(!SaveEnabled(dlg));
        // The blanks around the name test the trimming: it is shown and stored as "Z9-测试".
        Field<QLineEdit>(dlg, "clsName")->insert(QStringLiteral("  Z9-测试 "));
        QVERIFY(SaveEnabled(dlg));
        Field<QLineEdit>(dlg, "rent")->setText(QStringLiteral("2.5"));
        Field<QLineEdit>(dlg, "overdueRent")->setText(QStringLiteral("0.5"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    QCOMPARE(Children(a).last(), QStringLiteral("Z9-测试"));
    QVERIFY(a->isExpanded());
    const QString id = Scalar(QStringLiteral("select bookCls_id from bookCls where bookCls_mc='Z9-测试'"));
    // bookCls_fl holds the id of the parent, and 2 is the row of kClsA, the item that was
    // selected.
    QCOMPARE(Scalar(QStringLiteral("select bookCls_fl from bookCls where bookCls_id=?"), {id}), QStringLiteral("2"));
    // Compared as numbers, so the way the database writes a fraction as text does not matter.
    QCOMPARE(Scalar(QStringLiteral("select bookCls_sfbz from bookCls where bookCls_id=?"), {id}).toDouble(), 2.5);
    QCOMPARE(Scalar(QStringLiteral("select bookCls_cqsfbz from bookCls where bookCls_id=?"), {id}).toDouble(), 0.5);

    // a double click on the new item edits it; the parent stays
    QTreeWidgetItem* added = a->child(a->childCount() - 1);
    // The rectangle of an item is given relative to the visible area and is of no use for clicking
    // while the item is scrolled out of view.
    tree->scrollToItem(added);
    const QPoint at = tree->visualItemRect(added).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    WhenModal<CDlgBookClsModify>([](CDlgBookClsModify* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改分类"));
        QCOMPARE(Field<QLineEdit>(dlg, "parentName")->text(), kClsA);
        QCOMPARE(Field<QLineEdit>(dlg, "rent")->text(), QStringLiteral("2.5"));
        auto* name = Field<QLineEdit>(dlg, "clsName");
        QVERIFY(SaveEnabled(dlg));
        name->setText(QStringLiteral("Z9-测"));
        QVERIFY(SaveEnabled(dlg));
        name->setText(QStringLiteral("Z9-测试"));  // as held: nothing to save
        QVERIFY(!SaveEnabled(dlg));
        name->setText(QStringLiteral("Z9-改名"));
        QVERIFY(SaveEnabled(dlg));
        Click(dlg, "btnSave");
    });
    // The same point still hits the item, since selecting it moved nothing.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(added->text(0), QStringLiteral("Z9-改名"));
    QCOMPARE(Scalar(QStringLiteral("select bookCls_mc from bookCls where bookCls_id=?"), {id}), QStringLiteral("Z9-改名"));
    // The rename wrote the new name and left the parent id at 2.
    QCOMPARE(Scalar(QStringLiteral("select bookCls_fl from bookCls where bookCls_id=?"), {id}), QStringLiteral("2"));
    QVERIFY(m_prompt->boxes.isEmpty());

    m_prompt->Reply(true);
    Click(&page, "btnDelete");
    // First the question, then the success notice; the add and the rename before had shown no box
    // at all.
    QCOMPARE(m_prompt->boxes.size(), 2);
    QCOMPARE(m_prompt->boxes[0].text, QStringLiteral("确认要删除'Z9-改名'这个分类么"));
    QVERIFY(m_prompt->boxes[0].question);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("恭喜你删除成功！"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // Looked up by name again, because the pointer added must not be used once its item has been
    // deleted.
    QVERIFY(!FindItem(tree, QStringLiteral("Z9-改名")));
    QCOMPARE(Count(QStringLiteral("bookCls where bookCls_id=?"), {id}), 0);
}

void TestBaseData::categoryRefusals_data()
{
    QTest::addColumn<QString>("select");  // item to select, empty: none
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::newRow("modify the root") << kRootCls << "btnModify" << " '所有分类'  不可更改" << "错误";
    QTest::newRow("delete the root") << kRootCls << "btnDelete" << "【所有分类】这个根不能删除" << "提示";
    QTest::newRow("modify, none selected") << "" << "btnModify" << "请先选中要修改的分类" << "提示";
    QTest::newRow("delete, none selected") << "" << "btnDelete" << "请先选中要删除的分类" << "提示";
}

// Covers two grounds for refusal, the protected root and no selection. In each case one box
// appears, no dialog opens and neither table nor tree changes.
void TestBaseData::categoryRefusals()
{
    QFETCH(QString, select);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, title);
    const int before = Count(QStringLiteral("bookCls"));
    CDlgBaseBkCls page;
    if (!select.isEmpty())
        page.Tree()->setCurrentItem(FindItem(page.Tree(), select));
    m_prompt->Reply(true);  // a question would be answered and fail the count below
    Click(&page, button.toLatin1().constData());
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), text);
    QCOMPARE(m_prompt->LastTitle(), title);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(Count(QStringLiteral("bookCls")), before);
    // The same number fits both checks because tree items and rows match one to one, the root
    // included.
    QCOMPARE(CountItems(page.Tree()), before);
}

// Name blank or a fee that is no number: the dialog says so and stays open.
// With nothing selected a new category goes under the root.
void TestBaseData::categoryDialogChecksItsInput()
{
    CDlgBaseBkCls page;
    // One handler covers three attempts to save in the same dialog. The blank name and the fee
    // that is no number each add a box and leave it open; the third attempt closes it.
    WhenModal<CDlgBookClsModify>([this](CDlgBookClsModify* dlg) {
        QCOMPARE(Field<QLineEdit>(dlg, "parentName")->text(), kRootCls);
        auto* name = Field<QLineEdit>(dlg, "clsName");
        // Blanks alone are trimmed to nothing, so they count as an empty name.
        name->setText(QStringLiteral("   "));
        Click(dlg, "btnSave");
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_prompt->LastText(), QStringLiteral("分类名称不能为空"));
        QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
        name->setText(QStringLiteral("Z-新类"));
        Field<QLineEdit>(dlg, "overdueRent")->setText(QStringLiteral("三元"));
        QVERIFY(SaveEnabled(dlg));  // not a number differs from every fee
        Click(dlg, "btnSave");
        QVERIFY(dlg->isVisible());
        QCOMPARE(m_prompt->boxes.size(), 2);
        QCOMPARE(m_prompt->LastText(), QStringLiteral("请输入一个数字。"));
        Field<QLineEdit>(dlg, "overdueRent")->setText(QStringLiteral("1"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    // Still the two refusals: a successful add says nothing.
    QCOMPARE(m_prompt->boxes.size(), 2);
    QCOMPARE(Children(page.Tree()->topLevelItem(0)).last(), QStringLiteral("Z-新类"));
    // With no item selected the parent id is 1, the root.
    QCOMPARE(Scalar(QStringLiteral("select bookCls_fl from bookCls where bookCls_mc='Z-新类'")), QStringLiteral("1"));
}

// One row goes; its sub-categories stay stored and are not shown once the
// tree is built again.
void TestBaseData::deletedCategoryLeavesItsChildrenStoredButUnseen()
{
    // bookCls_fl=2 picks the direct children of A. The check that there are some keeps the later
    // comparison from passing as 0 = 0.
    const int children = Count(QStringLiteral("bookCls where bookCls_fl=2"));
    QVERIFY(children > 0);
    const int before = Count(QStringLiteral("bookCls"));
    {
        // The block destroys this page, so the one opened below has to build its tree from the
        // table.
        CDlgBaseBkCls page;
        page.Tree()->setCurrentItem(FindItem(page.Tree(), kClsA));
        m_prompt->Reply(true);
        Click(&page, "btnDelete");
        QCOMPARE(m_prompt->LastText(), QStringLiteral("恭喜你删除成功！"));
        // Removing the item takes its whole branch out of the tree, although just one row is
        // deleted.
        QVERIFY(!FindItem(page.Tree(), QStringLiteral("A1-马克思、恩格斯著作")));
    }
    QCOMPARE(Count(QStringLiteral("bookCls")), before - 1);
    QCOMPARE(Count(QStringLiteral("bookCls where bookCls_fl=2")), children);
    CDlgBaseBkCls reopened;
    // The children still carry parent id 2, which no row has any more, so there is no item to hang
    // them under.
    QVERIFY(!FindItem(reopened.Tree(), QStringLiteral("A1-马克思、恩格斯著作")));
    // A neighbouring category is still there, which rules out a tree that simply failed to load.
    QVERIFY(FindItem(reopened.Tree(), QStringLiteral("B-哲学、宗教")));
}

void TestBaseData::failedRenameKeepsTheOldName()
{
    CDlgBaseBkCls page;
    QTreeWidgetItem* a = FindItem(page.Tree(), kClsA);
    page.Tree()->setCurrentItem(a);
    // Set after the page has read its data. It stops updates alone, so reading goes on working and
    // the failure falls exactly on the save.
    Fail("bookCls", "BEFORE UPDATE");
    WhenModal<CDlgBookClsModify>([](CDlgBookClsModify* dlg) {
        Field<QLineEdit>(dlg, "clsName")->setText(QStringLiteral("A-新名"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnModify");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("boom")));
    QCOMPARE(m_prompt->LastTitle(), QString());
    // The item still has its old text, so the tree follows the database and does not run ahead of
    // it.
    QCOMPARE(a->text(0), kClsA);
    QCOMPARE(Scalar(QStringLiteral("select bookCls_mc from bookCls where bookCls_id=2")), kClsA);

    // the failed add shows its reason after "添加分类失败：" and adds no item
    Fail("bookCls", "BEFORE INSERT");
    // Counted after the failed rename and before the failed add. The update trigger is still
    // active but does not touch an insert, so the second failure comes from the new trigger.
    const int items = CountItems(page.Tree());
    WhenModal<CDlgBookClsModify>([](CDlgBookClsModify* dlg) {
        Field<QLineEdit>(dlg, "clsName")->setText(QStringLiteral("Z-不成"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    QVERIFY(m_prompt->LastText().startsWith(QStringLiteral("添加分类失败：")));
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("boom")));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("失败"));
    QCOMPARE(CountItems(page.Tree()), items);
}

void TestBaseData::clearingCategoriesKeepsTheRoot()
{
    CDlgBaseBkCls page;
    m_prompt->Reply(true);
    Click(&page, "btnClear");
    QCOMPARE(m_prompt->boxes.value(0).text, QStringLiteral("是否真的要删除所有的图书分类？"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("删除所有分类成功"));
    QCOMPARE(m_prompt->LastTitle(), QString());
    // Row 1 is spared by the clearing, so later categories still have a root to go under.
    QCOMPARE(Count(QStringLiteral("bookCls")), 1);
    QCOMPARE(Scalar(QStringLiteral("select bookCls_mc from bookCls where bookCls_id=1")), kRootCls);
    QCOMPARE(CountItems(page.Tree()), 1);
    QCOMPARE(page.Tree()->topLevelItem(0)->text(0), kRootCls);
}

// Takes a shelf through add, rename of the root and delete. Adding and renaming succeed without a
// box; deleting asks first and then confirms.
void TestBaseData::addModifyDeleteAShelf()
{
    CDlgBaseShuJia page;
    QTreeWidget* tree = page.Tree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("所有书架"));
    QTreeWidgetItem* kids = FindItem(tree, QStringLiteral("儿童文学专区"));
    QVERIFY(kids);
    QCOMPARE(Children(kids), (QStringList{"001", "002", "003"}));
    tree->setCurrentItem(kids);
    WhenModal<CDlgShuJiaModify>([](CDlgShuJiaModify* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("添加书架"));
        QCOMPARE(Field<QLineEdit>(dlg, "parentName")->text(), QStringLiteral("儿童文学专区"));
        QVERIFY(!SaveEnabled(dlg));
        Field<QPlainTextEdit>(dlg, "shelfDesc")->setPlainText(QStringLiteral("靠窗\n第二排"));
        // A description alone already makes the entry differ from the blank one, so saving is
        // enabled before a name is typed.
        QVERIFY(SaveEnabled(dlg));
        Field<QLineEdit>(dlg, "shelfName")->setText(QStringLiteral("004"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    QCOMPARE(Children(kids).last(), QStringLiteral("004"));
    const QString id = Scalar(QStringLiteral("select shuJia_id from shuJia where shuJia_name='004'"));
    // shuJia_p_id holds the parent, here 2, the shelf for children's literature that was selected.
    QCOMPARE(Scalar(QStringLiteral("select shuJia_p_id from shuJia where shuJia_id=?"), {id}), QStringLiteral("2"));
    // The line break in the description reaches the table unchanged.
    QCOMPARE(Scalar(QStringLiteral("select shuJia_desc from shuJia where shuJia_id=?"), {id}), QStringLiteral("靠窗\n第二排"));

    // the root shelf can be renamed here
    tree->setCurrentItem(tree->topLevelItem(0));
    // The root has no parent to show. Unlike the root category, which refuses to be changed, it
    // opens the dialog, with saving disabled until something differs.
    WhenModal<CDlgShuJiaModify>([](CDlgShuJiaModify* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改书架"));
        QCOMPARE(Field<QLineEdit>(dlg, "parentName")->text(), QString());
        QVERIFY(!SaveEnabled(dlg));
        Field<QLineEdit>(dlg, "shelfName")->setText(QStringLiteral("全馆"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnModify");
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("全馆"));
    QCOMPARE(Scalar(QStringLiteral("select shuJia_name from shuJia where shuJia_id=1")), QStringLiteral("全馆"));
    // A rename leaves the description as it was.
    QCOMPARE(Scalar(QStringLiteral("select shuJia_desc from shuJia where shuJia_id=1")),
             QStringLiteral("书架根目录，该书架不能作为实际书架使用"));
    QVERIFY(m_prompt->boxes.isEmpty());

    tree->setCurrentItem(kids);
    m_prompt->Reply(true);
    Click(&page, "btnDelete");
    QCOMPARE(m_prompt->boxes.value(0).text, QStringLiteral("确认要删除'儿童文学专区'这个书架么"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("删除成功"));
    QVERIFY(!FindItem(tree, QStringLiteral("001")));
    QCOMPARE(Count(QStringLiteral("shuJia where shuJia_id=2")), 0);
    // The three shelves 001 to 003 that were there and the 004 added above.
    QCOMPARE(Count(QStringLiteral("shuJia where shuJia_p_id=2")), 4);  // the sub-shelves stay stored
}

void TestBaseData::shelfRefusalsAndAnswerNo()
{
    CDlgBaseShuJia page;
    Click(&page, "btnModify");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要修改的书架"));
    Click(&page, "btnDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要删除的书架"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // No leaves the shelf where it is
    page.Tree()->setCurrentItem(FindItem(page.Tree(), QStringLiteral("002")));
    m_prompt->Reply(false);
    Click(&page, "btnDelete");
    // Two refusals and one question. After No there is no further box.
    QCOMPARE(m_prompt->boxes.size(), 3);
    QVERIFY(FindItem(page.Tree(), QStringLiteral("002")));
    // The root, the children's shelf and its three sub-shelves: nothing was removed.
    QCOMPARE(Count(QStringLiteral("shuJia")), 5);
}

void TestBaseData::clearingShelvesKeepsShelfOne()
{
    CDlgBaseShuJia page;
    // The answer waits in the prompt before the click, because the question is raised and answered
    // inside it.
    m_prompt->Reply(true);
    Click(&page, "btnClear");
    QCOMPARE(m_prompt->boxes.value(0).text,
             QStringLiteral("正式启用后的系统删除所有书架是很危险的操作\r\n可能会因此造成系统崩溃等不良后果\r\n是否真的要删除所有书架"));
    QCOMPARE(m_prompt->LastText(), QStringLiteral("删除所有书架成功"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    QCOMPARE(Count(QStringLiteral("shuJia")), 1);
    // The row that stays is number 1, the root, and not just any one of them.
    QCOMPARE(Scalar(QStringLiteral("select shuJia_id from shuJia")), QStringLiteral("1"));
    QCOMPARE(CountItems(page.Tree()), 1);
}

void TestBaseData::shelfOnAnEmptyTreeIsTopLevel()
{
    // Deleted before the page is made, so the page reads an empty table and there is not even a
    // root to select.
    QCOMPARE(m_folder->Db().Execute(QStringLiteral("delete from shuJia")), 0);
    CDlgBaseShuJia page;
    QCOMPARE(page.Tree()->topLevelItemCount(), 0);
    WhenModal<CDlgShuJiaModify>([](CDlgShuJiaModify* dlg) {
        QCOMPARE(Field<QLineEdit>(dlg, "parentName")->text(), QString());
        Field<QLineEdit>(dlg, "shelfName")->setText(QStringLiteral("总架"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    QCOMPARE(page.Tree()->topLevelItemCount(), 1);
    QCOMPARE(page.Tree()->topLevelItem(0)->text(0), QStringLiteral("总架"));
    // Parent 0 stands for no parent; the first shelf on an empty tree becomes a top-level item.
    QCOMPARE(Scalar(QStringLiteral("select shuJia_p_id from shuJia where shuJia_name='总架'")), QStringLiteral("0"));
}

// Takes a publisher through add, change and delete in the grid, and checks that the pinyin code
// follows the name each time.
void TestBaseData::publisherGridAddModifyDelete()
{
    CDlgBasePublisher page;
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->ColumnCount(), 5);
    QStringList titles;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        titles << grid->ColumnTitle(c);
    QCOMPARE(titles, (QStringList{"编号", "名称", "拼音码", "出版社代码", "城市"}));
    QVERIFY(grid->FilterBarEnabled());
    QCOMPARE(Column(grid, 1), (QStringList{"北京大学出版社", "清华大学出版社"}));
    // the number centred; the publisher code drawn by a delegate of its own (right-aligned)
    QCOMPARE(grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, int(Qt::AlignHCenter));
    QVERIFY(grid->itemDelegateForColumn(3));
    QVERIFY(!grid->itemDelegateForColumn(1));

    WhenModal<CDlgPublish>([](CDlgPublish* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("添加出版社"));
        // A new publisher has no number yet, so the field stays hidden; when changing one it is
        // shown but cannot be edited.
        QVERIFY(!Field<QLineEdit>(dlg, "publisherId")->isVisible());
        Field<QLineEdit>(dlg, "publisherName")->setText(QStringLiteral(" 人民文学出版社 "));
        Field<QLineEdit>(dlg, "isbn")->setText(QStringLiteral("7-02"));
        Field<QLineEdit>(dlg, "city")->setText(QStringLiteral("北京"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    QCOMPARE(grid->RowCount(), 3);
    const QString id = Scalar(QStringLiteral("select publish_id from publisher where publish_mc='人民文学出版社'"));
    // The new row goes to the end and already carries the number that the database assigned.
    QCOMPARE(grid->ItemText(2, 0), id);
    QCOMPARE(grid->ItemText(2, 1), QStringLiteral("人民文学出版社"));
    // Nobody typed this code. It is made from the first letters of the syllables: Ren Min Wen Xue
    // Chu Ban She gives RMWXCBS.
    QCOMPARE(grid->ItemText(2, 2), QStringLiteral("RMWXCBS"));
    QCOMPARE(grid->ItemText(2, 3), QStringLiteral("7-02"));

    QVERIFY(grid->SelectRow(2));
    WhenModal<CDlgPublish>([&id](CDlgPublish* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改出版社信息"));
        auto* number = Field<QLineEdit>(dlg, "publisherId");
        QVERIFY(number->isVisible());
        QVERIFY(number->isReadOnly());
        QCOMPARE(number->text(), id);
        Field<QLineEdit>(dlg, "publisherName")->setText(QStringLiteral("作家出版社"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnModify");
    QCOMPARE(grid->RowCount(), 3);
    // Joined with slashes to check three columns at once. The new name Zuo Jia Chu Ban She gives
    // ZJCBS, while the publisher code 7-02, which was not edited, stays.
    QCOMPARE(Scalar(QStringLiteral("select publish_mc||'/'||publish_pym||'/'||publish_isbn from publisher where publish_id=?"), {id}),
             QStringLiteral("作家出版社/ZJCBS/7-02"));
    // The row is found by its number, so the test does not depend on where the changed publisher
    // stands in the list.
    const int row = Column(grid, 0).indexOf(id);
    QCOMPARE(grid->ItemText(row, 2), QStringLiteral("ZJCBS"));

    QVERIFY(grid->SelectRow(row));
    m_prompt->Reply(true);
    Click(&page, "btnDelete");
    // Just the question: a successful delete shows itself in the grid and not in a second box.
    QCOMPARE(m_prompt->boxes.size(), 1);
    QCOMPARE(m_prompt->LastText(), QStringLiteral("是否真的要删除'作家出版社'这个出版社信息，删除后将无法恢复"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提醒"));
    QCOMPARE(Column(grid, 1), (QStringList{"北京大学出版社", "清华大学出版社"}));
    QCOMPARE(Count(QStringLiteral("publisher")), 2);
}

void TestBaseData::addingAKnownPublisherStoresNothing()
{
    CDlgBasePublisher page;
    WhenModal<CDlgPublish>([](CDlgPublish* dlg) {
        Field<QLineEdit>(dlg, "publisherName")->setText(QStringLiteral("清华大学出版社"));
        Field<QLineEdit>(dlg, "city")->setText(QStringLiteral("海淀"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnAdd");
    // The name is already stored, so the table keeps its two rows, while the grid gains a third
    // one.
    QCOMPARE(Count(QStringLiteral("publisher")), 2);
    CFilterBarGridCtrl* grid = page.Grid();
    QCOMPARE(grid->RowCount(), 3);
    // The extra row carries the number of the publisher that was already known.
    QCOMPARE(grid->ItemText(2, 0), Scalar(QStringLiteral("select publish_id from publisher where publish_mc='清华大学出版社'")));
    QCOMPARE(grid->ItemText(2, 4), QStringLiteral("海淀"));  // the typed values
    QVERIFY(m_prompt->boxes.isEmpty());
}

void TestBaseData::publisherRefusalsAndFailure()
{
    CDlgBasePublisher page;
    Click(&page, "btnModify");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要修改的出版社"));
    Click(&page, "btnDelete");
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要删除的出版社"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("提示"));
    // Drops the two refusals so that the count after the failed save starts from zero.
    m_prompt->Clear();

    Fail("publisher", "BEFORE UPDATE");
    QVERIFY(page.Grid()->SelectRow(0));
    WhenModal<CDlgPublish>([](CDlgPublish* dlg) {
        Field<QLineEdit>(dlg, "publisherName")->setText(QStringLiteral("北大社"));
        Click(dlg, "btnSave");
    });
    Click(&page, "btnModify");
    QCOMPARE(m_prompt->boxes.size(), 1);
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("boom")));
    QCOMPARE(m_prompt->LastTitle(), QString());
    // The grid keeps the stored name, since the change never reached the table.
    QCOMPARE(page.Grid()->ItemText(0, 1), QStringLiteral("北京大学出版社"));
    QCOMPARE(page.Grid()->CurrentRow(), 0);  // not reloaded
}

void TestBaseData::otherListsAddModifyDelete()
{
    CDlgBaseOthers page;
    // Visibility is checked below, and a child of a window that has not been shown counts as
    // invisible.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto* modify = Field<QPushButton>(&page, "btnModify");
    auto* remove = Field<QPushButton>(&page, "btnDelete");
    QListWidget* lists = page.Lists();
    QCOMPARE(lists->count(), 6);
    QCOMPARE(lists->item(5)->text(), QStringLiteral("出版版次"));
    // Each list has a grid of its own, and just the one for the chosen list is visible.
    QVERIFY(page.Grid(0)->isVisible());
    QVERIFY(!page.Grid(4)->isVisible());
    // No row is selected yet, so there is nothing to change or delete.
    QVERIFY(!modify->isEnabled());
    QVERIFY(!remove->isEnabled());

    lists->setCurrentRow(4);
    QCOMPARE(page.CurrentList(), 4);
    CFilterBarGridCtrl* grid = page.Grid(4);
    QVERIFY(grid->isVisible());
    QCOMPARE(grid->ColumnTitle(0), QStringLiteral("载体形态"));
    QCOMPARE(Column(grid, 0), (QStringList{"8开", "16开", "24开", "32开"}));

    WhenModal<CDlgVarEdit>([](CDlgVarEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("新增载体形态"));
        auto* name = Field<QLineEdit>(dlg, "variantName");
        // Title and label are both put together from the name of the list: "新增" before it for the
        // title, "名称:" after it for the label.
        QCOMPARE(LabelOf(dlg, name), QStringLiteral("载体形态名称:"));
        name->setText(QStringLiteral("64开"));
        Click(dlg, "btnOK");
    });
    Click(&page, "btnAdd");
    QCOMPARE(Column(grid, 0).last(), QStringLiteral("64开"));
    // Numbers run within one list: the four entries of list 4 are followed by 5, whatever numbers
    // the other lists use.
    QCOMPARE(Scalar(QStringLiteral("select var_id from variants where var_cls_id=4 and var_mc='64开'")), QStringLiteral("5"));
    QVERIFY(m_prompt->boxes.isEmpty());

    QVERIFY(grid->SelectRow(0));
    QVERIFY(modify->isEnabled());
    QVERIFY(remove->isEnabled());
    WhenModal<CDlgVarEdit>([](CDlgVarEdit* dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("修改载体形态"));
        auto* name = Field<QLineEdit>(dlg, "variantName");
        QCOMPARE(name->text(), QStringLiteral("8开"));
        name->setText(QStringLiteral("8开本"));
        Click(dlg, "btnOK");
    });
    Click(&page, "btnModify");
    QCOMPARE(grid->ItemText(0, 0), QStringLiteral("8开本"));
    QCOMPARE(Scalar(QStringLiteral("select var_mc from variants where var_cls_id=4 and var_id=1")), QStringLiteral("8开本"));
    // List 0 has an entry number 1 as well. It must stay as it is, so the update has to match the
    // list and the number together.
    QCOMPARE(Scalar(QStringLiteral("select var_mc from variants where var_cls_id=0 and var_id=1")), QStringLiteral("图书"));
    // This notice is the first box of the test, as adding showed none. The delete below therefore
    // has its question at index 1 and its notice at index 2.
    QCOMPARE(m_prompt->LastText(), QStringLiteral("恭喜你，修改成功！"));

    QVERIFY(grid->SelectRow(1));
    m_prompt->Reply(true);
    Click(&page, "btnDelete");
    QCOMPARE(m_prompt->boxes[1].text, QStringLiteral("主人，你确定要干掉'16开',且不后悔吗？"));
    QCOMPARE(m_prompt->boxes[1].title, QString());
    QCOMPARE(m_prompt->LastText(), QStringLiteral("恭喜你，删除成功！"));
    QCOMPARE(Column(grid, 0), (QStringList{"8开本", "24开", "32开", "64开"}));
    QCOMPARE(Count(QStringLiteral("variants where var_cls_id=4")), 4);
    QCOMPARE(Count(QStringLiteral("variants where var_cls_id=4 and var_mc='16开'")), 0);

    // a cleared selection disables the row buttons again
    grid->clearSelection();
    QVERIFY(!modify->isEnabled());
}

void TestBaseData::otherListsRefuseWithoutARow()
{
    CDlgBaseOthers page;
    // Called directly, because without a selected row the button is disabled and a click on it
    // would do nothing.
    page.Modify();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要修改的行吧！"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("主人，俺不知道修改谁啊"));
    page.Delete();
    QCOMPARE(m_prompt->LastText(), QStringLiteral("请先选中要删除的行吧！"));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("主人，俺不知道干掉谁啊"));
    // One box per refused call, and no dialog was opened in between.
    QCOMPARE(m_prompt->boxes.size(), 2);

    // a failed rename keeps the row and says so under its own title
    Fail("variants", "BEFORE UPDATE");
    QVERIFY(page.Grid(0)->SelectRow(0));
    WhenModal<CDlgVarEdit>([](CDlgVarEdit* dlg) {
        QCOMPARE(LabelOf(dlg, Field<QLineEdit>(dlg, "variantName")), QStringLiteral("馆藏类型名称:"));
        Field<QLineEdit>(dlg, "variantName")->setText(QStringLiteral("书"));
        Click(dlg, "btnOK");
    });
    Click(&page, "btnModify");
    QVERIFY(m_prompt->LastText().contains(QStringLiteral("boom")));
    QCOMPARE(m_prompt->LastTitle(), QStringLiteral("修改粗错了哦"));
    // The old name is still in the grid after the failed update.
    QCOMPARE(page.Grid(0)->ItemText(0, 0), QStringLiteral("图书"));
}

void TestBaseData::baseParamOpensAtItsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("0") << 0 << "图书分类";
    QTest::newRow("1") << 1 << "书架管理";
    QTest::newRow("2") << 2 << "出版单位";
    QTest::newRow("3") << 3 << "其他信息";
}

// Opens the dialog once per tab number and checks that it starts on the tab with that title and
// that the quit button closes it.
void TestBaseData::baseParamOpensAtItsPage()
{
    QFETCH(int, page);
    QFETCH(QString, title);
    CDlgBaseParam dlg(page);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("基本参数设置"));
    QTabWidget* tabs = dlg.Tabs();
    QCOMPARE(tabs->count(), 4);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), title);
    QCOMPARE(dlg.palette().color(QPalette::Window), QColor(135, 206, 235));
    // The page inside the tab has to take on the dialog's colour too; otherwise the tab would
    // stand out against the window around it.
    QCOMPARE(tabs->currentWidget()->palette().color(QPalette::Window), QColor(135, 206, 235));
    Click(&dlg, "btnQuit");
    QVERIFY(!dlg.isVisible());
    QVERIFY(m_prompt->boxes.isEmpty());
}

// Follows the path from the main window: command 1272 has to open the tabbed dialog at the
// publisher page, the same as page number 2 in the table above.
void TestBaseData::commandOpensThePublisherPage()
{
    CartState carts;
    CVellumstackDlg w(ProgramModules(carts), &carts);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QString shown;
    // Keeps the watch to ask afterwards whether the dialog appeared at all. The handler writes
    // into shown by reference, which works because OnCommand returns after the dialog has closed.
    const ModalWatch watch = WhenModal<CDlgBaseParam>([&shown](CDlgBaseParam* dlg) {
        shown = dlg->Tabs()->tabText(dlg->Tabs()->currentIndex());
        Click(dlg, "btnQuit");
    });
    w.OnCommand(1272);
    QVERIFY(watch.Ran());
    QCOMPARE(shown, QStringLiteral("出版单位"));
}

void TestBaseData::everyControlHasAName()
{
    // Sample entries made in memory. They are declared before the makers because the dialogs are
    // built from references to them.
    const BookCls cls{5, QStringLiteral("A3-斯大林著作"), 2, 0, 0};
    const ShuJia shelf{3, QStringLiteral("001"), 2, {}};
    const Publisher pub{1, QStringLiteral("北京大学出版社"), {}, {}, {}};
    const QString entry = QStringLiteral("图书");
    // Functions instead of finished widgets, so one dialog exists at a time. The edit dialogs
    // appear twice where adding and changing differ: a blank publisher hides the number field, and
    // a null entry means a new one.
    const std::function<QWidget*()> makers[] = {
        [] { return new CDlgBaseParam(0); },
        [] { return new CDlgBaseParam(1); },
        [] { return new CDlgBaseParam(2); },
        [] { return new CDlgBaseParam(3); },
        [&cls] { return new CDlgBookClsModify(cls, kClsA); },
        [&shelf] { return new CDlgShuJiaModify(shelf, QStringLiteral("儿童文学专区")); },
        [] { return new CDlgPublish(Publisher{}); },
        [&pub] { return new CDlgPublish(pub); },
        [] { return new CDlgVarEdit(1, nullptr); },
        [&entry] { return new CDlgVarEdit(5, &entry); },
    };
    for (const auto& make : makers) {
        // Owns the dialog for one turn of the loop, so it is destroyed before the next is made.
        std::unique_ptr<QWidget> w(make());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QStringList unnamed = UnnamedControls(w.get());
        // On failure the message starts with the dialog's own name, since the ten makers share
        // this check.
        QVERIFY2(unnamed.isEmpty(), qPrintable(w->objectName() + u'\n' + unnamed.join(u'\n')));
    }
}

QTEST_MAIN(TestBaseData)
#include "tst_basedata.moc"
