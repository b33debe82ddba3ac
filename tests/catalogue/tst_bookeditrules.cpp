/*
 * Checks the rules behind entering and editing a book: which input is refused and with what
 * wording, how missing values are derived, how a looked-up hit is merged, and how the choice lists
 * are loaded. Most tests pass plain values to BookEditRules and compare the returned value or
 * notice, so neither a window nor a database is involved. The tests that need storage or
 * configuration create their own TestDataFolder first and work through it or through App. Notice
 * texts are compared word for word, so changing a message in the rules means changing it here too.
 */
#include "TestSupport.h"

#include "catalogue/BookEditLists.h"
#include "catalogue/BookEditRules.h"
#include "catalogue/BookStore.h"
#include "session/AppState.h"

#include <QDir>
#include <QTest>

// Qt Test carries table columns as QVariant, so both structs need to be known meta types before
// addColumn and QFETCH can use them in the entry refusal table.
Q_DECLARE_METATYPE(BookEntryFacts)
Q_DECLARE_METATYPE(BookEditSwitches)

namespace {

// isbn() compares the refusal with this whole text, including the CR LF between its two sentences.
const QString kIsbnMessage = QStringLiteral("ISBN是以9开头(一般是978开头)的10位或者13位的条码\r\n其他形式的条码可以填在自编条码框里");

// Baseline that passes with each switch on. Rows copy it and spoil single fields, so a refusal can
// come only from what the row changed.
BookEntryFacts Complete()
{
    BookEntryFacts f;
    f.barcode = QStringLiteral("00000001");
    f.title = QStringLiteral("三体");
    f.author = QStringLiteral("刘慈欣");
    f.price = Money::FromYuan(23);
    f.shelfChosen = f.categoryChosen = f.publisherGiven = true;
    return f;
}

// All five values are equal, so the order of the members does not matter here.
BookEditSwitches AllOn() { return {true, true, true, true, true}; }

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once for each row. The two
// names must therefore be changed together.
class TestBookEditRules : public QObject {
    Q_OBJECT
private slots:
    void isbn_data();
    void isbn();
    void entryRefusals_data();
    void entryRefusals();
    void switchesReadFromConfig();
    void publisherChoice();
    void stampsPinyinAndOperator();
    void autoBarcode();
    void autoBarcodeFromDatabase();
    void barcodeAsIsbn_data();
    void barcodeAsIsbn();
    void insertFailures();
    void insertNewCommitsOrLeavesNothing();
    void applyHit_data();
    void applyHit();
    void unifyDate_data();
    void unifyDate();
    void lookupProgress();
    void coverFiles_data();
    void coverFiles();
    void titles();
    void listLoaderOrder();
};

// The rows pin three steps: dashes and blanks are removed from the typed text, the search text
// steps in if nothing remains, and the result must begin with 9 and have 10 or 13 characters.
void TestBookEditRules::isbn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("stored");  // empty: refused
    QTest::newRow("13 digits") << "9787536692930" << "" << "9787536692930";
    QTest::newRow("10 digits") << "9536692937" << "" << "9536692937";
    // 17 characters as typed; without three dashes and one blank 13 remain, and this cleaned form
    // is what gets stored.
    QTest::newRow("dashes and blanks") << "978-7-5366 9293-0" << "" << "9787536692930";
    // Ten characters beginning with 9 pass although the rest are letters: neither digits nor a
    // check digit are demanded.
    QTest::newRow("only the first is checked") << "9ABCDEFGHI" << "" << "9ABCDEFGHI";
    QTest::newRow("empty takes the search text") << "" << "9787536692930" << "9787536692930";
    // The typed text is not empty here, but nothing is left once the blanks and the dash are gone.
    // The fallback has to be decided after the cleaning, otherwise this row would be refused.
    QTest::newRow("blank field takes the search text") << " - " << "9536692937" << "9536692937";
    QTest::newRow("search text with a blank is not an ISBN") << "" << "978753669 93" << "";
    QTest::newRow("search text not beginning with 9") << "" << "7787536692930" << "";
    QTest::newRow("typed wins over the search text") << "9787536692930" << "9536692937" << "9787536692930";
    QTest::newRow("12 characters") << "978753669293" << "" << "";
    QTest::newRow("14 characters") << "97875366929301" << "" << "";
    QTest::newRow("begins with 7") << "7787536692930" << "" << "";
    // Search text that is an ordinary title does not count as an ISBN, and having no ISBN at all
    // gives the same format refusal.
    QTest::newRow("empty everywhere") << "" << "三体" << "";
}

void TestBookEditRules::isbn()
{
    QFETCH(QString, typed);
    QFETCH(QString, search);
    QFETCH(QString, stored);
    const BookEditRules::IsbnResult r = BookEditRules::CheckIsbn(typed, search);
    if (stored.isEmpty()) {
        QCOMPARE(r.refusal.text, kIsbnMessage);
        QCOMPARE(r.refusal.title, QStringLiteral("ISBN条码格式错误："));
    } else {
        // Prints the refusal text if a row that should be accepted is turned down.
        QVERIFY2(r.refusal.Empty(), qPrintable(r.refusal.text));
        QCOMPARE(r.isbn, stored);
    }
}

// Barcode and title are required whatever the switches say; price, author, shelf, category and
// publisher are checked only if their switch is on. Just one notice comes back, so the order of
// the checks decides what the user reads first, and the rows fix that order.
void TestBookEditRules::entryRefusals_data()
{
    QTest::addColumn<BookEntryFacts>("facts");
    QTest::addColumn<BookEditSwitches>("switches");
    QTest::addColumn<QString>("text");  // empty: accepted
    QTest::addColumn<QString>("title");

    // Left at its defaults, which the rows below rely on meaning that no optional rule applies.
    const BookEditSwitches off;
    BookEntryFacts bare;
    bare.barcode = QStringLiteral("X1");
    bare.title = QStringLiteral("书");
    QTest::newRow("switches off: barcode and title suffice") << bare << off << "" << "";
    QTest::newRow("all on, all given") << Complete() << AllOn() << "" << "";

    BookEntryFacts f = Complete();
    // Blanks alone count as missing, so a check for an empty string would not be enough.
    f.barcode = QStringLiteral("  ");
    QTest::newRow("blank barcode") << f << off << "亲，条形码不能不填啊——用它来检索图书，那老方便了" << "粗错了";
    f = Complete();
    f.title = QStringLiteral(" ");
    QTest::newRow("blank title") << f << off << "亲，连书名都懒得填，你确定你不是来捣乱的^_^ ??" << "严肃点";
    // f still has the blank title from the row before, so both required fields are now missing and
    // the barcode notice must win.
    f.barcode.clear();
    QTest::newRow("barcode before title") << f << off << "亲，条形码不能不填啊——用它来检索图书，那老方便了" << "粗错了";

    // with every switch on and everything missing, the order shows
    BookEntryFacts none = bare;
    // Built on bare, so the barcode and title checks pass. From here each row first supplies what
    // the previous one was refused for, which brings up the next check: price, author, shelf,
    // category, publisher.
    none.price = Money();
    none.author = QStringLiteral("  ");
    none.shelfChosen = none.categoryChosen = none.publisherGiven = false;
    QTest::newRow("price first") << none << AllOn() << "亲，图书定价不能为0 哦，请耐心填写！" << "严肃点";
    // One cent is enough to pass the price check, so the limit is anything above zero.
    none.price = Money::FromCents(1);
    QTest::newRow("then author (trimmed)") << none << AllOn() << "作者必须填写哦" << "提示";
    none.author = QStringLiteral("某");
    QTest::newRow("then shelf") << none << AllOn() << "为方便大家工作，请耐心【选择】书架信息哦" << "提示";
    none.shelfChosen = true;
    QTest::newRow("then category") << none << AllOn() << "必须【选择】图书分类" << "提示";
    none.categoryChosen = true;
    QTest::newRow("then publisher") << none << AllOn() << "必须【选择】/【填写】 出版社" << "提示";

    f = Complete();
    // A negative price gets the same notice as zero.
    f.price = Money::FromYuan(-1);
    BookEditSwitches priceOnly;
    priceOnly.price = true;
    QTest::newRow("negative price") << f << priceOnly << "亲，图书定价不能为0 哦，请耐心填写！" << "严肃点";
    QTest::newRow("price switch off ignores price") << f << off << "" << "";
    BookEditSwitches pressOnly;
    pressOnly.press = true;
    f = Complete();
    // Shelf and category are missing, but only the publisher switch is on and Complete() has a
    // publisher, so the entry is accepted.
    f.shelfChosen = f.categoryChosen = false;
    QTest::newRow("only the switched rule applies") << f << pressOnly << "" << "";
}

void TestBookEditRules::entryRefusals()
{
    QFETCH(BookEntryFacts, facts);
    QFETCH(BookEditSwitches, switches);
    QFETCH(QString, text);
    QFETCH(QString, title);
    const Notice n = BookEditRules::CheckEntry(facts, switches);
    QCOMPARE(n.text, text);
    // An accepted entry is recognised by its empty text alone; its title is left unchecked.
    if (!text.isEmpty())
        QCOMPARE(n.title, title);
}

void TestBookEditRules::switchesReadFromConfig()
{
    TestDataFolder folder(false);
    const CfgIni cfg = App::Cfg();
    BookEditSwitches s = BookEditSwitches::FromConfig(cfg);
    // Nothing has been written by this test yet, so this shows that a switch without a stored
    // setting is off.
    QVERIFY(!s.price && !s.author && !s.shelf && !s.category && !s.press);
    cfg.Write(Cfg::EditShelf, QStringLiteral("1"));
    cfg.Write(Cfg::EditPress, QStringLiteral("1"));
    cfg.Write(Cfg::EditPrice, QStringLiteral("2"));  // only "1" is on
    // The switches are a copy of the settings at the time of the call. They have to be read again
    // after writing, or s would still hold the old values.
    s = BookEditSwitches::FromConfig(cfg);
    QVERIFY(s.shelf && s.press);
    QVERIFY(!s.price && !s.author && !s.category);
    cfg.Write(Cfg::EditAuthor, QStringLiteral("1"));
    cfg.Write(Cfg::EditCategory, QStringLiteral("1"));
    cfg.Write(Cfg::EditPrice, QStringLiteral("1"));
    s = BookEditSwitches::FromConfig(cfg);
    QVERIFY(s.author && s.category && s.price);
}

void TestBookEditRules::publisherChoice()
{
    // With an entry chosen from the list its id is already known, so it is passed on and no search
    // by name is requested.
    auto c = BookEditRules::ChoosePublisher(true, 7, QStringLiteral("人民文学出版社"), QStringLiteral("人民文学出版社"));
    QCOMPARE(c.id, 7);
    QCOMPARE(c.name, QStringLiteral("人民文学出版社"));
    QVERIFY(!c.lookUp);
    // Free text without a choice is trimmed, and lookUp reports that there is only a name to go
    // by.
    c = BookEditRules::ChoosePublisher(false, 0, QString(), QStringLiteral(" 新星出版社 "));
    QCOMPARE(c.name, QStringLiteral("新星出版社"));
    QVERIFY(c.lookUp);
    // Blank text means no publisher: id 0, an empty name and no request to search for one.
    c = BookEditRules::ChoosePublisher(false, 0, QString(), QStringLiteral("  "));
    QCOMPARE(c.id, 0);
    QVERIFY(c.name.isEmpty());
    QVERIFY(!c.lookUp);
}

// The code is made of the first pinyin letter of each Chinese character, while Latin letters are
// kept in upper case: 中 gives Z, 国 gives G and abc gives ABC.
void TestBookEditRules::stampsPinyinAndOperator()
{
    BookRecord b;
    b.name = QStringLiteral("中国abc");
    BookEditRules::Stamp(b, 42);
    QCOMPARE(b.pym, QStringLiteral("ZGABC"));
    QCOMPARE(b.operid, 42);
}

// The offered barcode is the last id plus one, padded with zeros to eight digits: 0 gives 00000001
// and 122 gives 00000123.
void TestBookEditRules::autoBarcode()
{
    auto n = BookEditRules::AutoBarcode(DbStatus::Success(), 0);
    QCOMPARE(n.text, QStringLiteral("00000001"));
    QVERIFY(n.failure.Empty());
    n = BookEditRules::AutoBarcode(DbStatus::Success(), 122);
    QCOMPARE(n.text, QStringLiteral("00000123"));
    // On a failed query the id passed along is ignored: 55 does not become 00000056. The text is
    // all zeros, and the notice carries the reason unchanged.
    n = BookEditRules::AutoBarcode(DbStatus::Failure(QStringLiteral("失败,错误原因：\r\nno such table")), 55);
    QCOMPARE(n.text, QStringLiteral("00000000"));
    QCOMPARE(n.failure.title, QStringLiteral("获取id失败"));
    QCOMPARE(n.failure.text, QStringLiteral("失败,错误原因：\r\nno such table"));
}

void TestBookEditRules::autoBarcodeFromDatabase()
{
    // the offered number is the id the next insert receives, also after deletes
    TestDataFolder folder;
    BookStore store(folder.Db());
    // Starting at -1 makes the next check meaningful: if GetLastBookId left it untouched, the text
    // would be 00000000 and not 00000001.
    int last = -1;
    QVERIFY(store.GetLastBookId(last));
    QCOMPARE(BookEditRules::AutoBarcode(DbStatus::Success(), last).text, QStringLiteral("00000001"));
    BookRecord b;
    b.name = QStringLiteral("书");
    QVERIFY(BookEditRules::InsertNew(folder.Db(), b));
    QVERIFY(store.DeleteBook(&b));
    // The table is empty again at this point, yet the last id must still be 1. Taking the highest
    // id among the stored rows would offer 00000001 a second time.
    QVERIFY(store.GetLastBookId(last));
    const QString offered = BookEditRules::AutoBarcode(DbStatus::Success(), last).text;
    BookRecord next;
    next.name = QStringLiteral("下一本");
    QVERIFY(BookEditRules::InsertNew(folder.Db(), next));
    // next was inserted without a barcode, and InsertNew writes the one it assigned back into the
    // record.
    QCOMPARE(next.tiaoma, offered);
    QCOMPARE(offered, QStringLiteral("00000002"));
}

// A barcode beginning with 9 also serves as the ISBN, but only where the ISBN is empty; an ISBN
// already entered is not overwritten.
void TestBookEditRules::barcodeAsIsbn_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("barcode with 9, no ISBN") << "9787536692930" << "" << "9787536692930";
    QTest::newRow("ISBN kept") << "9787536692930" << "9536692937" << "9536692937";
    QTest::newRow("barcode without 9") << "00000123" << "" << "";
}

void TestBookEditRules::barcodeAsIsbn()
{
    QFETCH(QString, barcode);
    QFETCH(QString, isbn);
    QFETCH(QString, expected);
    BookRecord b;
    b.tiaoma = barcode;
    b.isbn = isbn;
    BookEditRules::BarcodeAsIsbn(b);
    QCOMPARE(b.isbn, expected);
    // The value is copied, not moved, so the barcode itself stays as it was.
    QCOMPARE(b.tiaoma, barcode);
}

void TestBookEditRules::insertFailures()
{
    // A duplicate has its own wording that names the barcode; for other failures the reason from
    // the database is shown as it is.
    Notice n = BookEditRules::InsertFailure(DbStatus::Exists(), QStringLiteral("A-01"));
    QCOMPARE(n.text, QStringLiteral("自编条码【A-01】已经存在"));
    QCOMPARE(n.title, QStringLiteral("添加图书失败"));
    n = BookEditRules::InsertFailure(DbStatus::Failure(QStringLiteral("disk I/O error")), QStringLiteral("A-01"));
    QCOMPARE(n.text, QStringLiteral("disk I/O error"));
    QCOMPARE(n.title, QStringLiteral("添加图书失败"));
    // An update makes no special case of a duplicate: even the text of a violated unique
    // constraint goes through unchanged, and the title stays empty.
    n = BookEditRules::UpdateFailure(DbStatus::Failure(QStringLiteral("UNIQUE constraint failed: bookInfo.book_tm")));
    QCOMPARE(n.text, QStringLiteral("UNIQUE constraint failed: bookInfo.book_tm"));
    QVERIFY(n.title.isEmpty());
}

void TestBookEditRules::insertNewCommitsOrLeavesNothing()
{
    TestDataFolder folder;
    BookRecord b;
    b.tiaoma = QStringLiteral("X-1");
    b.name = QStringLiteral("第一本");
    QVERIFY(BookEditRules::InsertNew(folder.Db(), b));
    // InsertNew fills in the id of the caller's record, so the record can be used for later calls
    // such as DeleteBook.
    QVERIFY(b.id > 0);
    QCOMPARE(folder.Scalar(QStringLiteral("select book_mc from bookInfo where book_tm='X-1'")), QStringLiteral("第一本"));

    BookRecord dup;
    dup.tiaoma = QStringLiteral("X-1");
    dup.name = QStringLiteral("重复");
    const DbStatus st = BookEditRules::InsertNew(folder.Db(), dup);
    // The duplicate is told apart by its code and not by a text, and the count below shows that
    // the first book is still the only one.
    QCOMPARE(st.code, DbStatus::kExists);
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("1"));

    // a failing write inside leaves no half-stored book behind: without a
    // barcode the row goes in first and gets the automatic one of its id after
    QCOMPARE(folder.Db().Execute(QStringLiteral("CREATE TEMP TRIGGER no_update BEFORE UPDATE ON bookInfo "
                                                "BEGIN SELECT RAISE(ABORT,'refused'); END;")),
             0);
    // The missing barcode is what leads to the trigger, as a book with its own barcode might not
    // need the later update. ABORT takes back only the failing UPDATE, so the row inserted before
    // it disappears only if InsertNew rolls back the whole transaction. The trigger is temporary
    // and belongs to this one connection, so InsertNew has to be given the same folder.Db().
    BookRecord failing;
    failing.name = QStringLiteral("失败");
    const DbStatus failed = BookEditRules::InsertNew(folder.Db(), failing);
    QVERIFY(!failed);
    // The message raised by the trigger must reach the caller, not be replaced by a general one.
    QVERIFY(failed.reason.contains(QStringLiteral("refused")));
    QCOMPARE(folder.Scalar(QStringLiteral("select count(*) from bookInfo")), QStringLiteral("1"));
}

// With onlyEmpty set, a field is filled only if it has no value yet, and a price of zero or less
// counts as no value. The author is empty beforehand, so it is taken from the hit in each row.
void TestBookEditRules::applyHit_data()
{
    QTest::addColumn<bool>("onlyEmpty");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("expectedPrice");
    QTest::addColumn<QString>("expectedTitle");
    QTest::addColumn<QString>("expectedAuthor");
    QTest::newRow("replace all") << false << 30.0 << 45.5 << "三体" << "刘慈欣";
    QTest::newRow("only empty, price kept") << true << 30.0 << 30.0 << "已有书名" << "刘慈欣";
    QTest::newRow("only empty, price 0 replaced") << true << 0.0 << 45.5 << "已有书名" << "刘慈欣";
    QTest::newRow("only empty, negative price replaced") << true << -2.0 << 45.5 << "已有书名" << "刘慈欣";
}

void TestBookEditRules::applyHit()
{
    QFETCH(bool, onlyEmpty);
    QFETCH(double, price);
    QFETCH(double, expectedPrice);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedAuthor);
    BookRecord fields;
    // Title, price and ISBN are filled beforehand because only fields with a value show the
    // difference between the two modes. The others start empty and end up the same either way.
    fields.name = QStringLiteral("已有书名");
    fields.dingjia = Money::FromStored(price);
    fields.isbn = QStringLiteral("9787536692930");
    BookRecord hit;
    hit.name = QStringLiteral("三体");
    hit.zuozhe = QStringLiteral("刘慈欣");
    hit.pubname = QStringLiteral("重庆出版社");
    hit.jianjie = QStringLiteral("简介");
    hit.guanJianCi = QStringLiteral("科幻");
    hit.chbanriqi = QStringLiteral("2008年1月");
    hit.isbn = QStringLiteral("9787229030933");
    hit.dingjia = Money::FromText(QStringLiteral("45.5"));
    hit.picFile = QStringLiteral("/tmp/pic.jpg");
    BookEditRules::ApplyHit(fields, hit, onlyEmpty);
    QCOMPARE(fields.name, expectedTitle);
    QCOMPARE(fields.zuozhe, expectedAuthor);
    QCOMPARE(fields.pubname, QStringLiteral("重庆出版社"));
    QCOMPARE(fields.jianjie, QStringLiteral("简介"));
    QCOMPARE(fields.guanJianCi, QStringLiteral("科幻"));
    // The date goes through the same conversion as UnifyDate: 年 and 月 each become a dash, so a
    // date without a day ends in one.
    QCOMPARE(fields.chbanriqi, QStringLiteral("2008-1-"));
    QCOMPARE(fields.isbn, onlyEmpty ? QStringLiteral("9787536692930") : QStringLiteral("9787229030933"));
    QCOMPARE(fields.dingjia, Money::FromStored(expectedPrice));
    QCOMPARE(fields.picFile, QStringLiteral("/tmp/pic.jpg"));  // whatever the box says

    // a hit without a local picture leaves the cover alone
    BookRecord noPicture = hit;
    noPicture.picFile.clear();
    // An address alone is not a picture file. fields still has the path from the first call, and
    // that must survive in both modes.
    noPicture.picUrl = QStringLiteral("http://example.invalid/p.jpg");
    BookEditRules::ApplyHit(fields, noPicture, onlyEmpty);
    QCOMPARE(fields.picFile, QStringLiteral("/tmp/pic.jpg"));
}

// 年, 月, slash and backslash each become a dash and 日 is dropped. Numbers are not padded and a dash
// at the end is not removed, so 2008年1月 becomes 2008-1- and 2008年1月5日 becomes 2008-1-5.
void TestBookEditRules::unifyDate_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("年月") << "2008年1月" << "2008-1-";
    QTest::newRow("年月日") << "2008年1月5日" << "2008-1-5";
    QTest::newRow("slash") << "2008/1" << "2008-1";
    QTest::newRow("backslash") << "2008\\1\\5" << "2008-1-5";
    // The text is 2008\/01. Replacing the two characters one by one would give 2008--01, so the
    // pair has to be treated as a unit.
    QTest::newRow("backslash slash is one separator") << "2008\\/01" << "2008-01";
    QTest::newRow("dashes stay") << "2008-01-05" << "2008-01-05";
    QTest::newRow("empty") << "" << "";
}

void TestBookEditRules::unifyDate()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(BookEditRules::UnifyDate(in), out);
}

// Follows one search that runs in two stores. Hit() returns true if the hit is to be applied,
// StoreEnded() returns true if the user is to be told that nothing was found, and Busy() says
// whether the search is still open.
void TestBookEditRules::lookupProgress()
{
    BookEditRules::LookupProgress p;
    // both stores end empty: told once, at the second end
    p.Start();
    QVERIFY(p.Busy());
    QVERIFY(!p.StoreEnded());
    QVERIFY(p.Busy());
    QVERIFY(p.StoreEnded());
    QVERIFY(!p.Busy());

    // only the first hit is applied; the first end after hits ends the search
    p.Start();
    QVERIFY(p.Hit());
    QVERIFY(!p.Hit());
    QVERIFY(p.Busy());
    // Hits have arrived, so this end closes the search without waiting for the second store, and
    // there is nothing to report.
    QVERIFY(!p.StoreEnded());
    QVERIFY(!p.Busy());
    // The second hit was not applied but is still counted.
    QCOMPARE(p.Hits(), 2);

    // one store ends empty first, the other then delivers
    p.Start();
    // Start() must have cleared the two hits of the previous round. If they were still counted,
    // this first end would close the search and the hit of the other store would come too late.
    QVERIFY(!p.StoreEnded());
    QVERIFY(p.Busy());
    QVERIFY(p.Hit());
    QVERIFY(!p.StoreEnded());
    QVERIFY(!p.Busy());
}

// Slash and backslash in a barcode become underscores before A.jpg is added, so a barcode cannot
// name another folder. Dots are kept: ".." becomes the ordinary file name "..A.jpg".
void TestBookEditRules::coverFiles_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("file");
    QTest::newRow("plain") << "00000123" << "/data/pic/00000123A.jpg";
    QTest::newRow("slash") << "../x" << "/data/pic/.._xA.jpg";
    QTest::newRow("backslash") << "a\\b" << "/data/pic/a_bA.jpg";
    QTest::newRow("dots only") << ".." << "/data/pic/..A.jpg";
}

void TestBookEditRules::coverFiles()
{
    QFETCH(QString, barcode);
    QFETCH(QString, file);
    // The folder functions expect and return paths ending in a slash, and the file name is simply
    // put after it.
    const QString pic = BookEditRules::PictureFolder(QStringLiteral("/data/"));
    QCOMPARE(pic, QStringLiteral("/data/pic/"));
    QCOMPARE(BookEditRules::TempFolder(QStringLiteral("/data/")), QStringLiteral("/data/pic/tmp/"));
    QCOMPARE(BookEditRules::TempCover(pic), QStringLiteral("/data/pic/TMP_PIC.JPG"));
    // The path is normalised before its folder is compared below, so a remaining "../" would be
    // resolved and show up as a different folder.
    const QString cover = BookEditRules::CoverFile(pic, barcode);
    QCOMPARE(cover, file);
    // the file stays in the picture folder
    QCOMPARE(QFileInfo(QDir::cleanPath(cover)).absolutePath(), QStringLiteral("/data/pic"));
}

void TestBookEditRules::titles()
{
    QCOMPARE(BookEditRules::Title(BookEditRules::Mode::Add), QStringLiteral("录入图书信息"));
    QCOMPARE(BookEditRules::Title(BookEditRules::Mode::Modify), QStringLiteral("修改图书信息"));
    QCOMPARE(BookEditRules::Title(BookEditRules::Mode::View), QStringLiteral("查看图书信息"));
    // A new book ignores the box and takes over the whole hit; when modifying or viewing, the box
    // decides.
    QVERIFY(!BookEditRules::OnlyEmptyFields(true, BookEditRules::Mode::Add));
    QVERIFY(BookEditRules::OnlyEmptyFields(true, BookEditRules::Mode::Modify));
    QVERIFY(BookEditRules::OnlyEmptyFields(true, BookEditRules::Mode::View));
    QVERIFY(!BookEditRules::OnlyEmptyFields(false, BookEditRules::Mode::Modify));
    QCOMPARE(BookEditRules::NoCamera().text, QStringLiteral("没有找到摄像头"));
    QCOMPARE(BookEditRules::NoCamera().title, QStringLiteral("提示"));
    QCOMPARE(BookEditRules::NothingFound().text, QStringLiteral("没找到该图书，请手动录入"));
    QCOMPARE(BookEditRules::NothingFound().title, QStringLiteral("提示"));
}

void TestBookEditRules::listLoaderOrder()
{
    TestDataFolder folder;
    // Run() is called directly, so the lists arrive through the signal before it returns and no
    // event loop is needed. The connection has to be made before that call.
    BookEditListLoader loader(App::DatabasePath());
    QStringList order;
    int categories = 0;
    connect(&loader, &BookEditListLoader::loaded, this, [&](const BookEditList& l) {
        // Indexed by l.kind, so the names must stay in the order of the enum. Variants takes the
        // other branch, which adds the list number instead.
        static const char* const kinds[] = {"list", "publishers", "categories", "shelves", "done"};
        order << (l.kind == BookEditList::Variants ? QStringLiteral("list%1").arg(l.list) : QString::fromLatin1(kinds[l.kind]));
        if (l.kind == BookEditList::Categories)
            categories = int(l.categories.size());
    });
    loader.Run();
    // The variant lists come in this fixed order, not sorted by number, and the end marker must be
    // last.
    QCOMPARE(order.join(u','),
             QStringLiteral("list1,list5,list4,list3,list2,list0,publishers,categories,shelves,done"));
    QVERIFY(categories > 0);

    // a cancelled loader delivers nothing more, not even the end
    BookEditListLoader cancelled(App::DatabasePath());
    int delivered = 0;
    connect(&cancelled, &BookEditListLoader::loaded, this, [&] { ++delivered; });
    // Cancelling before the start must hold: Run() may not reset the request when it begins.
    cancelled.Cancel();
    cancelled.Run();
    QCOMPARE(delivered, 0);

    // a file that cannot be opened gives no lists, only the end
    BookEditListLoader missing(folder.File(QStringLiteral("missing.mdb")));
    QStringList kinds;
    connect(&missing, &BookEditListLoader::loaded, this, [&](const BookEditList& l) { kinds << QString::number(l.kind); });
    missing.Run();
    // Unlike after a cancel, the end is still reported when opening fails, so a receiver waiting
    // for it is not left hanging.
    QCOMPARE(kinds, QStringList{QString::number(BookEditList::Done)});
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBookEditRules)
#include "tst_bookeditrules.moc"
