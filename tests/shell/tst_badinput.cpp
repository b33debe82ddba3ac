/*
 * Works through a table of dialog, field, typed text and button, and compares what is stored
 * before and after the press. Run makes a new data folder, opens the dialog from the Screens map,
 * types and clicks, and returns the text snapshots that Tables takes. A row marked Told needs its
 * message and two equal snapshots. A row marked Refused is run a second time with the text the
 * field kept, and both runs have to end alike. That comparison holds because each Run starts from
 * the same seeded data and because values that differ from run to run are masked.
 */
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include "admin/CDlgSysSettings.h"
#include "catalogue/BookStore.h"
#include "catalogue/CDlgBookClsModify.h"
#include "catalogue/CDlgBookInfoEdit.h"
#include "circulation/CDlgBookSaleSet.h"
#include "circulation/CDlgPay.h"
#include "common/Clock.h"
#include "membership/CDlgCouponAdd.h"
#include "membership/CDlgCouponCreate.h"
#include "membership/CDlgFeeBuJiao.h"
#include "membership/CDlgMemClsEdit.h"
#include "membership/CDlgMemEdit.h"
#include "membership/CDlgMemLogout.h"
#include "membership/CDlgMemXuQi.h"
#include "membership/CDlgRecharge.h"
#include "membership/CDlgYaJinEdit.h"
#include "membership/MemTypeStore.h"
#include "membership/MemberStore.h"
#include "queries/CDlgFromTo.h"
#include "queries/CDlgReturn.h"
#include "session/AppState.h"
#include "session/SysParmStore.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>

// Letters, stray signs, huge numbers and impossible dates typed into every
// number and date field of the dialogs, as the operator types them. Either
// the field refuses the keystrokes, and what is stored is what typing the
// text it shows would store, or the operator is told and nothing is stored.
namespace {

// Refused means the field changed the input itself and the button worked with what was left. Told
// means the button's check answered with a message and stored nothing.
enum class Expect { Refused, Told };

// A dialog over the fixture, and what it leaves behind besides the tables:
// a dialog that hands its values to its page gives them once accepted.
struct Screen {
    // Makes the dialog on the heap; Run takes ownership. It is called after the data has been
    // seeded, so it may read the tables.
    std::function<QWidget*()> open;
    // Left empty for a dialog that is judged by the tables alone; Run then adds an empty text to
    // its snapshots.
    std::function<QString(QWidget*)> handed;
};

// What one pass of a row left.
struct Pass {
    QString shown;    // the field's text after the button
    QString before;   // the tables (and the handed values) before the button
    QString after;    // and after it
    QStringList told;
};

// Returns the name a screen reader would announce. A closing colon, ASCII or full-width, is cut
// off, so the label 定价： is found as 定价. A widget without an accessible interface gives an empty
// name.
QString AccessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    QString name = iface ? iface->text(QAccessible::Name).trimmed() : QString();
    if (name.endsWith(u':') || name.endsWith(u'：'))
        name.chop(1);
    return name;
}

// The control announced as `name`: a field that is not part of a spin box,
// or a button.
template <class W>
W* Control(QWidget* root, const QString& name)
{
    for (W* w : root->findChildren<W*>()) {
        // A spin box holds a line edit of its own. Skipping it makes the search for a QLineEdit
        // come back empty, and Run then finds the spin box itself.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;
        if (AccessibleName(w) == name)
            return w;
    }
    // Null when no control has the name; Run reports that as a failed check.
    return nullptr;
}

// The cast is sound because Run looks for a line edit or a spin box and nothing else. Date fields
// count as spin boxes here.
QString FieldText(QWidget* field)
{
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        return spin->text();
    return static_cast<QLineEdit*>(field)->text();
}

// A tab that holds the field comes to the front, as the operator would bring
// it (a tab's page sits in the tab widget's stack).
void Reveal(QWidget* field)
{
    // Climbs from the field to the window. A tab page has the stack as its parent and the tab
    // widget as its grandparent, hence the two steps up. Nested tabs are each brought forward, and
    // a dialog without tabs is left as it is.
    for (QWidget* w = field; w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            tabs->setCurrentWidget(w);
}

QString Money2(Money m) { return m.Text(); }

// The lines of `actual` and `expected` that differ, for a failure's message.
QString Difference(const QString& actual, const QString& expected)
{
    QStringList a = actual.split(u'\n'), e = expected.split(u'\n');
    // Equal lines are struck out one against one, so a line found twice in one text and once in
    // the other is still reported. The loop runs over a second split, because `a` shrinks on the
    // way.
    for (const QString& line : actual.split(u'\n'))
        if (e.removeOne(line))
            a.removeOne(line);
    return QStringLiteral("only in actual: [%1]; only in expected: [%2]").arg(a.join(u'/'), e.join(u'/'));
}

} // namespace

// Lets the data table carry Expect as a column. The macro has to stand at global scope, so it
// comes after the namespace is closed.
Q_DECLARE_METATYPE(Expect)

class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void badInputIsRefusedOrTold_data();
    void badInputIsRefusedOrTold();

private:
    void Fresh();
    void Seed();
    QString Tables();
    QMap<QString, Screen> Screens();
    Pass Run(const QString& screen, const QString& field, const QString& typed, const QString& button);

    CDBLocal& Db() { return m_folder->Db(); }
    MemberAndType Member(int id)
    {
        MemberAndType m;
        // A failed check leaves the lambda, and the caller then gets an empty member in a test
        // already marked as failed.
        [&] { QVERIFY(MemberStore(Db()).LoadMemberCartById(id, m)); }();
        return m;
    }
    // Returns a copy, so a dialog that changes its book leaves m_book alone.
    BookRecord Book() { return m_book; }

    std::unique_ptr<Prompt::RecordingPrompt> m_prompt;
    std::unique_ptr<TestDataFolder> m_folder;
    BookRecord m_book;
    MemberCart m_cart;  // the pay dialog works on the cart it is given
};

void TestBadInput::initTestCase()
{
    // a batch of coupons is offered for export: the chooser is declined
    auto* closer = new QTimer(this);
    // The chooser blocks the click that opened it, but timers still fire inside its event loop.
    // Every 20 ms this one looks for a file dialog on top and rejects it, so the coupon rows do
    // not wait for a person.
    connect(closer, &QTimer::timeout, [] {
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            chooser->reject();
    });
    closer->start(20);
}

// Runs after each row of the table and leaves no fixture behind; Fresh does its own clearing
// because a Refused row needs two fixtures within one test.
void TestBadInput::cleanup()
{
    Clock::Reset();
    m_folder.reset();
    m_prompt.reset();
}

// The old objects are destroyed before new ones are made. Assigning straight over them would build
// the new ones first, and the old destructors would then run after the new constructors.
void TestBadInput::Fresh()
{
    m_folder.reset();
    m_prompt.reset();
    m_prompt = std::make_unique<Prompt::RecordingPrompt>();
    m_folder = std::make_unique<TestDataFolder>();
    Seed();
}

// 张三 (monthly card, balance 20, deposit held) and 李四 (same type, nothing in
// his account); one book at 12.80; the library's own details filled in.
void TestBadInput::Seed()
{
    Clock::SetNow(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    App::Operator() = CurrentOperator();
    App::Operator().id = 1;
    App::Operator().name = QStringLiteral("admin");
    App::Operator().permission = 0xFFFFFFFFu;
    MemTypeInfo t;
    t.name = QStringLiteral("普通卡");
    t.feeMode = MemTypeInfo::kMonthly;
    t.deposit = Money::FromYuan(50);
    t.fee = Money::FromYuan(30);
    t.validMonths = 3;
    t.bookLimit = 5;
    t.loanDays = 14;
    // The type has to be stored before the members, whose rows below need its id.
    QVERIFY(MemTypeStore(Db()).AddMemType(t));
    // The single arg call fills both %1 places with the type's id. The balances of 20 and 0 decide
    // which member can pay from the account, and the deposit of 50 is the limit for the refund in
    // the cancel dialog.
    QCOMPARE(Db().Execute(QStringLiteral(
                 "insert into member(mem_id,mem_cId,mem_xm,mem_srm,mem_lxdh,mem_zcrq,mem_dgqsj,mem_zhuangtai,mem_zhye,"
                 "mem_type_id,mem_birth) values"
                 "(1,'C001','张三','zs','138','2026-01-01','2026-12-31',0,20,%1,'1990-05-01'),"
                 "(2,'C002','李四','ls','139','2026-01-01','2026-12-31',0,0,%1,'1991-06-01');"
                 "insert into yajin(mem_id,yj_je,yj_zht,yj_sOper,yj_sdate) values(1,50,0,1,'2026-01-01 08:00:00');")
                              .arg(t.id)),
             0);
    BookRecord b;
    b.name = QStringLiteral("围城");
    // Three copies are what the sale dialog falls back to when a larger quantity is typed.
    b.num = 3;
    b.dingjia = Money::FromText(QStringLiteral("12.80"));
    QVERIFY(BookStore(Db()).InsertBook(b));
    m_book = b;
    QVERIFY(SysParmStore(Db()).WriteRows({{2, QStringLiteral("馆")}, {3, QStringLiteral("某地")},
                                         {4, QStringLiteral("王")}, {5, QStringLiteral("123")}}));
}

// Every table's rows and the settings file: what the program keeps.
QString TestBadInput::Tables()
{
    QStringList out;
    // Sorted by name, so that two snapshots list the tables in the same order and can be compared
    // as text.
    const auto names = Db().Query(QStringLiteral("select name from sqlite_master where type='table' order by name"));
    if (!names)
        return QStringLiteral("tables unreadable");
    // Cell counts rows from 1 but columns from 0.
    for (int r = 1; r <= names->Rows(); ++r) {
        const QString table = names->Cell(r, 0);
        const auto rows = Db().Query(QStringLiteral("select * from \"%1\"").arg(table));
        if (!rows)
            continue;
        for (int i = 1; i <= rows->Rows(); ++i) {
            QStringList cells;
            for (int c = 0; c < rows->Columns(); ++c) {
                const QString column = rows->ColumnName(c);
                // a coupon's code and check are drawn at random
                const bool drawn = column == QLatin1String("co_strSN") || column == QLatin1String("co_strChk");
                // and a sale is stamped with the machine's time, not the pinned clock
                static const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
                const bool timed = stamp.match(rows->Cell(i, c)).hasMatch();
                const bool salted = rows->Cell(i, c).startsWith(QLatin1String("$argon2"));  // the seeded password
                // Two runs of the same input would differ in these cells, so they are replaced by
                // a star. Only a full date with a time to the second is masked; a plain date such
                // as 2026-02-03 stays, or the date rows would prove nothing.
                cells << (drawn || timed || salted ? QStringLiteral("*") : rows->Cell(i, c));
            }
            out << table + u':' + cells.join(u'|');
        }
    }
    // Settings kept in the file count as stored too, so a change there shows up like a change in a
    // table.
    QFile cfg(App::Cfg().Path());
    if (cfg.open(QIODevice::ReadOnly))
        out << QString::fromUtf8(cfg.readAll());
    return out.join(u'\n');
}

// Maps the names used in the first column of the data table to dialogs. Building the map creates
// no dialog: Run calls `open` for the one it needs.
QMap<QString, Screen> TestBadInput::Screens()
{
    // A dialog's result starts as rejected, so an open dialog gives "not handed" both before and
    // after a button press that is turned down.
    const auto accepted = [](QWidget* w) { return static_cast<QDialog*>(w)->result() == QDialog::Accepted; };
    // Wraps a reader of dialog values so that it runs only after acceptance. The first argument is
    // passed as a null pointer and is there just for its type, from which D is taken. The inner
    // lambda copies what it captures, since it is called long after this function has returned.
    const auto handing = [accepted](auto* type, auto values) {
        using D = std::remove_pointer_t<decltype(type)>;
        return [accepted, values](QWidget* w) {
            return accepted(w) ? QStringLiteral("handed ") + values(static_cast<D*>(w)) : QStringLiteral("not handed");
        };
    };
    QMap<QString, Screen> s;
    s[QStringLiteral("book editor")] = {[] {
                                            auto* d = new CDlgBookInfoEdit;
                                            // A title is filled in, so that an empty one cannot be
                                            // what stops the save.
                                            d->findChild<QLineEdit*>(QStringLiteral("title"))->setText(QStringLiteral("书"));
                                            return d;
                                        },
                                        {}};
    s[QStringLiteral("member editor")] = {[this] {
                                              // The dialog is given a pointer, so the record has
                                              // to live on after this lambda returns. Being static
                                              // it does, and it is loaded again at each opening.
                                              static MemberInfo m;
                                              m = Member(1).member;
                                              return new CDlgMemEdit(&m);
                                          },
                                          {}};
    s[QStringLiteral("member type editor")] = {[] {
                                                   auto* d = new CDlgMemClsEdit(nullptr);
                                                   d->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("新卡"));
                                                   // This 12 is what the row typing letters into 有效期
                                                   // expects to find unchanged.
                                                   d->findChild<QLineEdit*>(QStringLiteral("validMonths"))->setText(QStringLiteral("12"));
                                                   return d;
                                               },
                                               {}};
    // 张三 pays from his balance, 李四 in cash
    for (int id : {1, 2}) {
        // The book costs the same for both. 张三 can cover it from his 20, while 李四, with 0, leaves
        // the cash field to fill.
        s[id == 1 ? QStringLiteral("pay from balance") : QStringLiteral("pay in cash")] = {[this, id] {
                                                                                              m_cart = MemberCart();
                                                                                              // Assigns just the base part, the member and his
                                                                                              // type; the entries of the fresh cart are added
                                                                                              // separately.
                                                                                              static_cast<MemberAndType&>(m_cart) = Member(id);
                                                                                              m_cart.entries << CartEntry::Buy(Book(), 1, Money::FromText(QStringLiteral("12.80")));
                                                                                              return new CDlgPay(m_cart, App::Operator());
                                                                                          },
                                                                                          {}};
    }
    s[QStringLiteral("top-up")] = {[this] { return new CDlgRecharge(Member(1).member); }, {}};
    s[QStringLiteral("member cancel")] = {[this] {
                                              auto* d = new CDlgMemLogout(Member(1));
                                              // The confirmation is ticked beforehand, so that the
                                              // refund amounts are what the button's check turns
                                              // on.
                                              d->findChild<QCheckBox*>(QStringLiteral("settled"))->setChecked(true);
                                              return d;
                                          },
                                          {}};
    s[QStringLiteral("coupon batch")] = {[] { return new CDlgCouponCreate; }, {}};
    s[QStringLiteral("settings")] = {[] {
                                         QMap<int, QString> info;
                                         if (!SysParmStore(App::Db()).ReadAll(info))
                                             qFatal("sysParm unreadable");
                                         auto* d = new CDlgSysSettings(info, {});
                                         // Unlike setChecked, click also emits clicked, as the
                                         // operator's own press would.
                                         d->findChild<QCheckBox*>(QStringLiteral("holiday"))->click();
                                         return d;
                                     },
                                     {}};
    // The dialog opens with a deposit of 50, the value that comes back when only letters are
    // typed.
    s[QStringLiteral("deposit")] = {[] { return new CDlgYaJinEdit(QStringLiteral("修正会员押金"), 1, QStringLiteral("张三"), 50); },
                                    handing((CDlgYaJinEdit*)nullptr, [](CDlgYaJinEdit* d) { return QString::number(d->Amount()); })};
    s[QStringLiteral("coupon")] = {[] {
                                       auto* d = new CDlgCouponAdd;
                                       d->findChild<QLineEdit*>(QStringLiteral("code"))->setText(QStringLiteral("Q1"));
                                       return d;
                                   },
                                   handing((CDlgCouponAdd*)nullptr, [](CDlgCouponAdd* d) {
                                       const CouponForm f = d->Form();
                                       return QStringLiteral("%1 %2 %3").arg(f.value).arg(f.from.toString(Qt::ISODate), f.to.toString(Qt::ISODate));
                                   })};
    s[QStringLiteral("fee back-payment")] = {[] { return new CDlgFeeBuJiao(Money::FromYuan(50), Money::FromYuan(30)); },
                                             handing((CDlgFeeBuJiao*)nullptr, [](CDlgFeeBuJiao* d) {
                                                 return Money2(d->Deposit()) + u' ' + Money2(d->Fee());
                                             })};
    s[QStringLiteral("renewal")] = {[this] { return new CDlgMemXuQi(Member(1), 30); },
                                    handing((CDlgMemXuQi*)nullptr, [](CDlgMemXuQi* d) {
                                        const auto r = d->Result();
                                        return r.expiry + u' ' + Money2(r.amount) + u' ' + QString::number(r.leftTimes);
                                    })};
    // With a default Rate the total starts at the full 12.80, as the row with letters expects.
    s[QStringLiteral("sale")] = {[this] { return new CDlgBookSaleSet(Book(), Rate()); },
                                 handing((CDlgBookSaleSet*)nullptr, [](CDlgBookSaleSet* d) {
                                     return QString::number(d->Quantity()) + u' ' + Money2(d->Amount());
                                 })};
    s[QStringLiteral("category")] = {[] {
                                         BookCls cls;
                                         cls.id = 5;
                                         cls.name = QStringLiteral("文学");
                                         cls.rent = 0.5;
                                         cls.overdueRent = 1;
                                         return new CDlgBookClsModify(cls, QStringLiteral("所有分类"));
                                     },
                                     handing((CDlgBookClsModify*)nullptr, [](CDlgBookClsModify* d) {
                                         const BookCls& c = d->Category();
                                         return QStringLiteral("%1 %2 %3").arg(c.name).arg(c.rent).arg(c.overdueRent);
                                     })};
    // This sale is not in the tables. The dialog only hands its refund on, and the 20 yuan here is
    // the upper limit it checks against.
    s[QStringLiteral("refund")] = {[] {
                                       SaleInfo sale;
                                       sale.id = 1;
                                       sale.bookId = 1;
                                       sale.amount = Money::FromYuan(20);
                                       sale.title = QStringLiteral("围城");
                                       return new CDlgReturn(sale);
                                   },
                                   handing((CDlgReturn*)nullptr, [](CDlgReturn* d) { return Money2(d->Refund()); })};
    s[QStringLiteral("time range")] = {[] { return new CDlgFromTo; },
                                       handing((CDlgFromTo*)nullptr, [](CDlgFromTo* d) {
                                           const TimeRange::Range r = d->Range();
                                           return r.from + u' ' + r.to;
                                       })};
    return s;
}

// One complete pass: seed, open, find the field, type, snapshot, press, snapshot. If a control
// cannot be found it returns a partly filled Pass with the test already marked as failed, so the
// caller has to ask for that before using the result.
Pass TestBadInput::Run(const QString& screen, const QString& fieldName, const QString& typed, const QString& buttonName)
{
    Fresh();
    Pass pass;
    // A name missing from the map gives a Screen without an `open` function, which the next check
    // reports.
    const Screen s = Screens().value(screen);
    [&] { QVERIFY2(s.open, qPrintable(screen)); }();
    // The check above leaves only its lambda, so the function has to be left separately.
    if (!s.open)
        return pass;
    // Owned here and shown without exec, so the typing below stays in this function. The dialog is
    // destroyed on return, before another Fresh can remove the database it uses.
    std::unique_ptr<QWidget> dlg(s.open());
    dlg->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(dlg.get())); }();
    // Line edits are tried first; a spin box, dates included, is found by the second search.
    QWidget* field = Control<QLineEdit>(dlg.get(), fieldName);
    if (!field)
        field = Control<QAbstractSpinBox>(dlg.get(), fieldName);
    auto* button = Control<QPushButton>(dlg.get(), buttonName);
    [&] {
        QVERIFY2(field, qPrintable(fieldName));
        QVERIFY2(button, qPrintable(buttonName));
    }();
    if (!field || !button)
        return pass;
    const auto handed = [&] { return s.handed ? s.handed(dlg.get()) : QString(); };
    Reveal(field);
    // Keyboard focus needs an active window, so activation is asked for and waited for before the
    // field gets the focus.
    dlg->activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(dlg.get())); }();
    m_prompt->Clear();  // what opening said is not about the input
    field->setFocus();
    if (auto* date = qobject_cast<QDateTimeEdit*>(field))
        date->setSelectedSection(QDateTimeEdit::YearSection);  // typed from the start, section by section
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    else
        static_cast<QLineEdit*>(field)->selectAll();
    // a date picker moves on to the next part by itself once one is full
    QTest::keyClicks(field, qobject_cast<QDateTimeEdit*>(field) ? QString(typed).remove(u'-') : typed);
    // Taken after the typing, so a difference from the later snapshot is the work of the button.
    pass.before = Tables() + u'\n' + handed();
    for (int i = 0; i < 3; ++i)
        m_prompt->Reply(true);  // every question yes: as far as the dialog lets the input go
    // Sent as mouse events and not as a call to click(), so the press reaches the dialog in the
    // way an operator's does.
    QTest::mouseClick(button, Qt::LeftButton);
    // Lets work that the press has queued finish before the results are read.
    DeliverPendingEvents();
    // Read this late because a field may put its value back only when the button is pressed.
    pass.shown = FieldText(field);
    pass.after = Tables() + u'\n' + handed();
    for (const Prompt::RecordingPrompt::Box& box : std::as_const(m_prompt->boxes))
        pass.told << box.text;
    return pass;
}

void TestBadInput::badInputIsRefusedOrTold_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<Expect>("expect");
    // Refused: the field's text afterwards; Told: the message
    QTest::addColumn<QString>("outcome");
    // Refused: what the field says as it puts the value back, if anything
    QTest::addColumn<QString>("putBack");

    // The tag joins screen, field and typed text, which together name a single row. The texts are
    // turned from UTF-8 explicitly, since fields and messages are in Chinese. putBack may be left
    // out and is then empty, meaning no additional message is expected.
    const auto row = [](const char* screen, const char* field, const char* typed, const char* button, Expect expect,
                        const char* outcome, const char* putBack = "") {
        QTest::addRow("%s %s %s", screen, field, typed)
            << QString::fromUtf8(screen) << QString::fromUtf8(field) << QString::fromUtf8(typed)
            << QString::fromUtf8(button) << expect << QString::fromUtf8(outcome) << QString::fromUtf8(putBack);
    };
    const Expect R = Expect::Refused;
    const Expect T = Expect::Told;
    // Larger than a 32-bit int can hold (2147483647), so a field has to limit it or the button's
    // check has to catch it.
    const char* const huge = "99999999999";
    // Typed as 20260230: the year takes 2026, the month 02 and the day 3. The last 0 would make
    // 30, which February does not have, so the field stays at 2026-02-03.
    const char* const feb30 = "2026-02-30";
    // Typed as 20261301: the month takes 1, not the 3, then the 0 to make 10, and the final 1
    // becomes the day, which gives 2026-10-01.
    const char* const month13 = "2026-13-01";

    // The price is shown with two decimals afterwards: 12abc keeps its digits as 12.00, and 1e400
    // loses its letter and becomes 1400.00.
    row("book editor", "定价", "abc", "保存", R, "0.00");
    row("book editor", "定价", "12abc", "保存", R, "12.00");
    row("book editor", "定价", "-5", "保存", R, "0.00");
    row("book editor", "定价", huge, "保存", R, "999999.00");
    row("book editor", "定价", "1e400", "保存", R, "1400.00");
    row("book editor", "总册数", "abc", "保存", R, "1");
    // The count drops the sign and keeps the 5, whereas the price above answers the same text with
    // 0.00.
    row("book editor", "总册数", "-5", "保存", R, "5");
    row("book editor", "总册数", huge, "保存", R, "999");

    row("member editor", "出生日期", feb30, "确定", R, "2026-02-03");
    row("member editor", "出生日期", month13, "确定", R, "2026-10-01");

    row("member type editor", "有效期", "abc", "确定", R, "12");
    // This field accepts digits without a limit that would stop the eleven nines, so the button's
    // check answers. Letters in the same field are refused while typing.
    row("member type editor", "有效期", huge, "确定", T, "请输入一个整数。");
    row("member type editor", "押金", "12abc", "确定", R, "12");
    row("member type editor", "会费", "-5", "确定", R, "5");
    row("member type editor", "逾期加收", "1e400", "确定", R, "1400");
    row("member type editor", "逾期罚金", "99999999999999", "确定", T, "请输入一个数字。");
    row("member type editor", "续借次数", "abc", "确定", R, "2");
    row("member type editor", "持书时长", huge, "确定", T, "请输入一个整数。");
    row("member type editor", "持书数量", "-5", "确定", R, "5");
    // The discount field does take the minus sign, so the range check at the button has to turn it
    // down.
    row("member type editor", "购书折扣", "-5", "确定", T, "折扣请填写0-1之间的值，0表示不打折");
    row("member type editor", "购书折扣", "abc", "确定", R, "0");

    // Of the 12.80 due, 0.80 is rounded off, so untouched fields show 12.00 for cash and 0.80 for
    // 抹零.
    row("pay in cash", "现金付款", "abc", "结算", R, "12.00");
    row("pay in cash", "现金付款", "12abc", "结算", R, "12");
    // Refused does not mean that the payment goes through. A 5 is short of the 12.00 due, and the
    // row only asks that typing a plain 5 ends in the same way.
    row("pay in cash", "现金付款", "-5", "结算", R, "5");
    row("pay in cash", "现金付款", huge, "结算", R, "99999999");
    row("pay in cash", "现金付款", "1e400", "结算", R, "1400");
    row("pay in cash", "抹零", "abc", "结算", R, "0.80");
    row("pay in cash", "抹零", "-5", "结算", R, "5");
    // More than the 20 in the account, so the field goes back to 12.00 and says why. The next row
    // goes back too, but without a message, so it names none.
    row("pay from balance", "余额付款", huge, "结算", R, "12.00", "余额付款不能大于账户余额");
    row("pay from balance", "余额付款", "1e400", "结算", R, "12.00");

    row("top-up", "本次充值", "abc", "确定", R, "0");
    row("top-up", "本次充值", "12abc", "确定", R, "12");
    row("top-up", "本次充值", "1e400", "确定", R, "1400");
    // The field keeps nine of the eleven nines.
    row("top-up", "本次充值", huge, "确定", R, "999999999");
    // Unlike the amount above, the gift field lets the minus sign in, and the check at the button
    // rejects it.
    row("top-up", "本次赠送", "-5", "确定", T, "充值不能为负数");

    row("member cancel", "余额退款", "-5", "确定", T, "退款金额不能为负数");
    row("member cancel", "余额退款", "abc", "确定", R, "0");
    // 张三's held deposit is 50, so this amount is far above what can be given back.
    row("member cancel", "押金退款", huge, "确定", T, "退还押金大于用户实际押金");

    // These rows really create coupons, and the two runs draw different codes; Tables masks them,
    // so the batches can still be compared.
    row("coupon batch", "数量", "abc", "生成", R, "50");
    row("coupon batch", "数量", "-5", "生成", R, "5");
    row("coupon batch", "面值", huge, "生成", R, "999999999");
    row("coupon batch", "有效期自", feb30, "生成", R, "2026-02-03");
    row("coupon batch", "有效期至", month13, "生成", R, "2026-10-01");

    // The dialog has separate save buttons for its groups, so each row names the one that stores
    // its field.
    row("settings", "续期时超过", "abc", "保存提醒设置", R, "30");
    row("settings", "续期时超过", "-5", "保存提醒设置", R, "5");
    row("settings", "续期时超过", huge, "保存提醒设置", R, "99999");
    row("settings", "临时增加", "-5", "保存系统参数", T, "临时增加不能小于0");
    row("settings", "临时增加", "abc", "保存系统参数", R, "0.50");
    // One digit fewer than elsewhere: after the letter is dropped the field holds 140 and not
    // 1400.
    row("settings", "临时增加", "1e400", "保存系统参数", R, "140.00");
    row("settings", "开始日期", feb30, "保存系统参数", R, "2026-02-03");
    row("settings", "结束日期", month13, "保存系统参数", R, "2026-10-01");

    row("deposit", "押金", "abc", "确定", R, "50");
    row("deposit", "押金", "-5", "确定", R, "5");
    row("deposit", "押金", huge, "确定", R, "999999");

    // Letters leave no value above zero in the field, so the button answers with a message here,
    // although the field refused them.
    row("coupon", "面值", "abc", "确定", T, "代金券面值必须大于0");
    row("coupon", "面值", "-5", "确定", R, "5");
    row("coupon", "有效期", feb30, "确定", R, "2026-02-03");
    row("coupon", "有效期至", month13, "确定", R, "2026-10-01");

    // Untouched, the dialog shows the deposit of 50 it was opened with.
    row("fee back-payment", "补交押金", "abc", "确定", R, "50");
    row("fee back-payment", "补交押金", "-5", "确定", R, "5");
    row("fee back-payment", "补交会费", huge, "确定", R, "999999");

    row("renewal", "续期数", "abc", "确定", R, "1");
    row("renewal", "续期数", "-5", "确定", R, "5");
    // The field ends at 99, while the amount further down keeps eight nines.
    row("renewal", "续期数", huge, "确定", R, "99");
    row("renewal", "续费金额", "abc", "确定", R, "30");
    row("renewal", "续费金额", "12abc", "确定", R, "12");
    row("renewal", "续费金额", "-5", "确定", R, "5");
    row("renewal", "续费金额", huge, "确定", R, "99999999");
    row("renewal", "续期到期", feb30, "确定", R, "2026-02-03");

    row("sale", "数量", "abc", "确定", R, "1");
    // The quantity falls back to the three copies in stock, and the dialog says so; that message
    // is the put-back text.
    row("sale", "数量", huge, "确定", R, "3", "目前仅有3册可售");
    row("sale", "折后总价", "abc", "确定", R, "12.80");
    // A minus sign gets into this field, so the button's check answers, while letters leave the
    // 12.80 as it was.
    row("sale", "折后总价", "-5", "确定", T, "折后总价不能是负数");
    row("sale", "折后总价", huge, "确定", R, "999999999");

    // These fields take any of the texts, so each row of this dialog ends in a message. 1e400 is
    // beyond the range of a double, and inf and nan are tried because a conversion from text can
    // accept them as numbers.
    row("category", "租金", "abc", "保存", T, "请输入一个数字。");
    row("category", "租金", "1e400", "保存", T, "请输入一个数字。");
    row("category", "租金", "inf", "保存", T, "请输入一个数字。");
    row("category", "超期租金", "12abc", "保存", T, "请输入一个数字。");
    row("category", "超期租金", "nan", "保存", T, "请输入一个数字。");

    row("refund", "退回金额", "abc", "确定", R, "0");
    // The sale was for 20 yuan: -5 is below the allowed range and the next row is above it.
    row("refund", "退回金额", "-5", "确定", T, "退回金额应在0到售出价格之间");
    row("refund", "退回金额", huge, "确定", T, "退回金额应在0到售出价格之间");

    row("time range", "从", feb30, "确定", R, "2026-02-03");
    row("time range", "到", month13, "确定", R, "2026-10-01");
}

void TestBadInput::badInputIsRefusedOrTold()
{
    QFETCH(QString, screen);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(Expect, expect);
    QFETCH(QString, outcome);
    QFETCH(QString, putBack);

    const Pass bad = Run(screen, field, typed, button);
    // The checks in Run fail inside lambdas and do not stop this function, so the failure is asked
    // for here before a half-filled Pass is used.
    if (QTest::currentTestFailed())
        return;
    if (expect == Expect::Told) {
        // Any one of the recorded messages will do, and it may hold more than the expected text.
        const bool told = std::any_of(bad.told.cbegin(), bad.told.cend(), [&](const QString& t) { return t.contains(outcome); });
        QVERIFY2(told, qPrintable(bad.told.join(u'/')));
        // Compared by QVERIFY2, so that a failure lists the lines that differ and not two whole
        // snapshots.
        QVERIFY2(bad.after == bad.before, qPrintable(Difference(bad.after, bad.before)));
        return;
    }
    // the field kept only what it takes, and that is all that reaches the tables
    QCOMPARE(bad.shown, outcome);
    // For 12abc typed into the price the field shows 12.00. The second pass types exactly that
    // into a new fixture, and both passes must leave the same rows and handed values.
    const Pass clean = Run(screen, field, bad.shown, button);
    QVERIFY2(bad.after == clean.after, qPrintable(Difference(bad.after, clean.after)));
    // and the operator hears only what the clean text says, and the put-back
    QStringList extra = bad.told;
    // Takes away one message for each one the clean run gave, so a message told twice after bad
    // input and once after clean input still counts as extra.
    for (const QString& t : clean.told)
        extra.removeOne(t);
    // The test for an empty putBack comes first, because a search for an empty text succeeds in
    // any message.
    for (const QString& t : std::as_const(extra))
        QVERIFY2(!putBack.isEmpty() && t.contains(putBack), qPrintable(t));
    // Works in both directions: a put-back message that was promised has to appear, and without
    // one there may be nothing extra.
    QCOMPARE(extra.isEmpty(), putBack.isEmpty());
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
