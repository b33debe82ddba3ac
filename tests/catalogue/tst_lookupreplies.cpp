/*
 * Feeds literal JSON replies to the readers of two book stores and checks the records that come
 * out. A reader returns an optional list: no value means the reply was not accepted, while an
 * empty list is an accepted reply without usable hits. Inside an accepted reply a bad member costs
 * only that field, not the record. The text helpers behind the fields, for title mark-up,
 * summaries, prices and URL encoding, are also tested on their own through data tables.
 */
#include "catalogue/LookupReplies.h"

#include <QTest>

using namespace LookupReplies;

// The two stores' replies read into hits, without any network.
class TestLookupReplies : public QObject {
    Q_OBJECT
private slots:
    void firstStoreHitFields();
    void secondStoreHitFields();
    void acceptance_data();
    void acceptance();
    void membersOfTheWrongTypeReadAsEmpty();
    void titleMarkup_data();
    void titleMarkup();
    void summaryCleanUp_data();
    void summaryCleanUp();
    void storePriceOutsideTheFieldIsDropped_data();
    void storePriceOutsideTheFieldIsDropped();
    void priceText_data();
    void priceText();
    void urlEncode_data();
    void urlEncode();
};

namespace {
// Everything a hit does not carry keeps the value of a new record.
void VerifyOnlyHitFields(const BookRecord& b)
{
    const BookRecord fresh;
    QCOMPARE(b.id, fresh.id);
    QCOMPARE(b.tiaoma, fresh.tiaoma);
    QCOMPARE(b.pym, fresh.pym);
    QCOMPARE(b.flid, fresh.flid);
    QCOMPARE(b.pubid, fresh.pubid);
    QCOMPARE(b.guanJianCi, fresh.guanJianCi);
    QCOMPARE(b.num, fresh.num);
    QCOMPARE(b.shujiaid, fresh.shujiaid);
    QCOMPARE(b.remark, fresh.remark);
    QCOMPARE(b.picFile, fresh.picFile);
}
} // namespace

void TestLookupReplies::firstStoreHitFields()
{
    // The first hit has every member read from this store plus an unknown nested one, which must
    // be passed over. The second has just a name and an ISBN.
    const QByteArray body = R"({"dataCount":2,"pageCount":1,"books":[
        {"name":"<span class='word-red'>三体</span>：地球往事","authorName":"刘慈欣","pressName":"重庆出版社",
         "publishedDate":"2008年01月","desc":"文化大革命&lt;br&gt;如火如荼&hellip;","isbn":"9787536692930",
         "price":23.5,"imgUrl":"g/12/ab.jpg","extra":{"x":[1,2]}},
        {"name":"无价之书","isbn":"9787000000001"}]})";
    const auto hits = ReadFirstStore(body, QStringLiteral("http://127.0.0.1:9/"));
    QVERIFY(hits);
    QCOMPARE(hits->size(), 2);

    const BookRecord& b = hits->at(0);
    QCOMPARE(b.name, QStringLiteral("三体：地球往事"));
    QCOMPARE(b.zuozhe, QStringLiteral("刘慈欣"));
    QCOMPARE(b.pubname, QStringLiteral("重庆出版社"));
    // Dates are handed on as the store wrote them; no common format is imposed here.
    QCOMPARE(b.chbanriqi, QStringLiteral("2008年01月"));
    // The escaped line break and the ellipsis entity are dropped, not turned into characters.
    QCOMPARE(b.jianjie, QStringLiteral("文化大革命如火如荼"));
    QCOMPARE(b.isbn, QStringLiteral("9787536692930"));
    QCOMPARE(b.dingjia, Money::FromStored(23.5));
    // a trailing slash of the setting does not double the separator
    QCOMPARE(b.picUrl, QStringLiteral("http://127.0.0.1:9/s/g/12/ab.jpg"));
    VerifyOnlyHitFields(b);

    // missing members: empty texts, no price, no picture address
    const BookRecord& bare = hits->at(1);
    // A title without mark-up comes through unchanged, and the absent members do not cost the hit.
    QCOMPARE(bare.name, QStringLiteral("无价之书"));
    QCOMPARE(bare.zuozhe, QString());
    QCOMPARE(bare.jianjie, QString());
    QCOMPARE(bare.dingjia, Money::FromStored(0.0));
    QCOMPARE(bare.picUrl, QString());
    VerifyOnlyHitFields(bare);

    // without a picture service there is no address to fetch
    const auto noService = ReadFirstStore(body, QString());
    // The same body with an empty base: the hits are still accepted, and the picture address stays
    // empty instead of becoming a bare relative path.
    QVERIFY(noService);
    QCOMPARE(noService->at(0).picUrl, QString());
}

void TestLookupReplies::secondStoreHitFields()
{
    // This store nests its list under "data", sends the price as text and gives picture addresses
    // in full, so its reader needs no base address.
    const QByteArray body = R"({"status":0,"data":{"total":2,"itemList":[
        {"itemname":"活着","author":"余华","press":"作家出版社","pubdate":"2012/08","isbn":"9787506365437",
         "price":" 20.00 ","smallimgurl":"http://127.0.0.1:9/pic/1.jpg","desc":"not read from this store"},
        {"itemname":"无价","price":"   "}]}})";
    const auto hits = ReadSecondStore(body);
    QVERIFY(hits);
    QCOMPARE(hits->size(), 2);

    const BookRecord& b = hits->at(0);
    QCOMPARE(b.name, QStringLiteral("活着"));
    QCOMPARE(b.zuozhe, QStringLiteral("余华"));
    QCOMPARE(b.pubname, QStringLiteral("作家出版社"));
    QCOMPARE(b.chbanriqi, QStringLiteral("2012/08"));
    QCOMPARE(b.isbn, QStringLiteral("9787506365437"));
    // The blanks around " 20.00 " are ignored.
    QCOMPARE(b.dingjia, Money::FromStored(20.0));
    QCOMPARE(b.picUrl, QStringLiteral("http://127.0.0.1:9/pic/1.jpg"));
    // The reply does contain a "desc", but it is not taken from this store.
    QCOMPARE(b.jianjie, QString());
    VerifyOnlyHitFields(b);

    // A price of blanks alone reads as zero, and the missing picture member as an empty address.
    QCOMPARE(hits->at(1).dingjia, Money::FromStored(0.0));
    QCOMPARE(hits->at(1).picUrl, QString());
}

// Each row names the store, the reply and the number of hits expected. The two stores differ for
// an empty result: a zero dataCount is refused, an empty itemList is accepted.
void TestLookupReplies::acceptance_data()
{
    QTest::addColumn<int>("store");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("hits");  // -1: not accepted

    QTest::newRow("first: not JSON") << 0 << QByteArray("<html>busy</html>") << -1;
    QTest::newRow("first: empty body") << 0 << QByteArray() << -1;
    // The one hit is complete, but the closing brackets are missing; nothing is salvaged from half
    // a document.
    QTest::newRow("first: cut off") << 0 << QByteArray(R"({"dataCount":1,"books":[{"name":"x"})") << -1;
    // The count decides before the list is looked at, so the book present here is not returned.
    QTest::newRow("first: dataCount 0") << 0 << QByteArray(R"({"dataCount":0,"books":[{"name":"x"}]})") << -1;
    QTest::newRow("first: dataCount missing") << 0 << QByteArray(R"({"books":[{"name":"x"}]})") << -1;
    // A count must be a JSON number; "3" in quotes is treated like a missing one.
    QTest::newRow("first: dataCount as text") << 0 << QByteArray(R"({"dataCount":"3","books":[{"name":"x"}]})") << -1;
    QTest::newRow("first: books missing") << 0 << QByteArray(R"({"dataCount":3})") << -1;
    QTest::newRow("first: top level array") << 0 << QByteArray(R"([{"dataCount":3,"books":[]}])") << -1;
    // A list of the wrong type is accepted with no hits, whereas a missing list two rows up is
    // refused.
    QTest::newRow("first: books not an array") << 0 << QByteArray(R"({"dataCount":1,"books":{"name":"x"}})") << 0;
    QTest::newRow("first: non-objects skipped")
        << 0 << QByteArray(R"({"dataCount":4,"books":[3,"x",null,[],{"name":"ok"}]})") << 1;
    // Two million open brackets have to end in a refusal, not in a stack exhausted by recursion.
    QTest::newRow("first: hostile nesting") << 0 << QByteArray(2'000'000, '[') << -1;

    QTest::newRow("second: not JSON") << 1 << QByteArray("nothing") << -1;
    // The list is looked for inside "data" only, not at the top level.
    QTest::newRow("second: data missing") << 1 << QByteArray(R"({"itemList":[{"itemname":"x"}]})") << -1;
    QTest::newRow("second: itemList missing") << 1 << QByteArray(R"({"data":{"items":[]}})") << -1;
    QTest::newRow("second: data not an object") << 1 << QByteArray(R"({"data":[{"itemList":[]}]})") << -1;
    // As with the first store, the member exists but is no array: accepted, with nothing in it.
    QTest::newRow("second: itemList not an array") << 1 << QByteArray(R"({"data":{"itemList":"x"}})") << 0;
    QTest::newRow("second: empty list") << 1 << QByteArray(R"({"data":{"itemList":[]}})") << 0;
    QTest::newRow("second: non-objects skipped")
        << 1 << QByteArray(R"({"data":{"itemList":[1,{"itemname":"a"},{"itemname":"b"}]}})") << 2;
}

void TestLookupReplies::acceptance()
{
    QFETCH(int, store);
    QFETCH(QByteArray, body);
    QFETCH(int, hits);
    const auto read = store == 0 ? ReadFirstStore(body, QStringLiteral("http://p")) : ReadSecondStore(body);
    // -1 expects no value at all; 0 and above expect a list of that size, which is read only if
    // there is one.
    QCOMPARE(read.has_value(), hits >= 0);
    if (read)
        QCOMPARE(read->size(), hits);
}

void TestLookupReplies::membersOfTheWrongTypeReadAsEmpty()
{
    // Each member carries a type the reader does not expect, such as an ISBN as a number.
    // dataCount 1.0 is still a number and lets the reply through.
    const auto first = ReadFirstStore(
        R"({"dataCount":1.0,"books":[{"name":5,"authorName":["a"],"pressName":{"n":"p"},"publishedDate":true,
            "desc":null,"isbn":9787000000001,"price":"12.5","imgUrl":7}]})",
        QStringLiteral("http://p"));
    QVERIFY(first);
    // The hit is kept although none of its fields could be read.
    QCOMPARE(first->size(), 1);
    const BookRecord& a = first->at(0);
    QVERIFY(a.name.isEmpty() && a.zuozhe.isEmpty() && a.pubname.isEmpty() && a.chbanriqi.isEmpty());
    QVERIFY(a.jianjie.isEmpty() && a.isbn.isEmpty() && a.picUrl.isEmpty());
    QCOMPARE(a.dingjia, Money::FromStored(0.0));  // the first store's price is a number, not a text

    // The same for the second store, again with one wrong type per member.
    const auto second = ReadSecondStore(
        R"({"data":{"itemList":[{"itemname":1,"author":[],"press":false,"pubdate":{},"isbn":null,
            "price":12.5,"smallimgurl":3}]}})");
    QVERIFY(second);
    QCOMPARE(second->size(), 1);
    const BookRecord& b = second->at(0);
    QVERIFY(b.name.isEmpty() && b.zuozhe.isEmpty() && b.pubname.isEmpty() && b.chbanriqi.isEmpty());
    QVERIFY(b.isbn.isEmpty() && b.picUrl.isEmpty());
    QCOMPARE(b.dingjia, Money::FromStored(0.0));  // the second store's price is a text
}

void TestLookupReplies::titleMarkup_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral("平凡的世界") << QStringLiteral("平凡的世界");
    QTest::newRow("every mark")
        << QStringLiteral("<span class='word-red'>平凡</span>的<span class='word-red'>世界</span>")
        << QStringLiteral("平凡的世界");
    // Only the exact opening tag with single quotes is removed, but "</span>" goes wherever it
    // stands. The double-quoted tag therefore stays and loses its closing half.
    QTest::newRow("other mark-up stays")
        << QStringLiteral("<b>粗</b><span class=\"word-red\">引号</span>")
        << QStringLiteral("<b>粗</b><span class=\"word-red\">引号");
}

void TestLookupReplies::titleMarkup()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(StripTitleMarkup(title), expected);
}

void TestLookupReplies::summaryCleanUp_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("expected");
    // The marker is an escaped empty span, and it goes as a whole; removing its "&lt;" first would
    // leave its remains in the text.
    QTest::newRow("content marker")
        << QStringLiteral("&lt;span id=&quot;content-all&quot;&gt;&lt;/span&gt;简介") << QStringLiteral("简介");
    QTest::newRow("line breaks") << QStringLiteral("一&lt;br&gt;二&lt;br /&gt;三") << QStringLiteral("一二三");
    // Entities are removed in both forms, plain like "&middot;" and escaped twice like
    // "&amp;nbsp;", and no character takes their place.
    QTest::newRow("entities")
        << QStringLiteral("&ldquo;书&rdquo;&amp;nbsp;甲&middot;乙&amp;middot;丙&mdash;丁&hellip;")
        << QStringLiteral("书甲乙丙丁");
    QTest::newRow("other entities stay") << QStringLiteral("A&amp;B &quot;C&quot; <i>") << QStringLiteral("A&amp;B &quot;C&quot; <i>");
    // in order: "&lt;" goes before "br /", and "&gt;" last, each once
    QTest::newRow("lt before br") << QStringLiteral("xbr&lt; /y") << QStringLiteral("xy");
    // Removing "&gt;" from "&&gt;lt;" joins the rest into "&lt;". That stays, because the pass for
    // "&lt;" is already over.
    QTest::newRow("gt last") << QStringLiteral("&&gt;lt;") << QStringLiteral("&lt;");
}

void TestLookupReplies::summaryCleanUp()
{
    QFETCH(QString, summary);
    QFETCH(QString, expected);
    // Order matters here: "xbr&lt; /y" first becomes "xbr /y", which then contains the "br /" that
    // the next pass removes, leaving "xy".
    QCOMPARE(CleanSummary(summary), expected);
}

// The accepted range runs from 0 to 999999.99. Outside it the price becomes zero, not the nearest
// limit.
void TestLookupReplies::storePriceOutsideTheFieldIsDropped_data()
{
    QTest::addColumn<QByteArray>("price");  // as the first store sends it, a number
    QTest::addColumn<qint64>("cents");
    QTest::newRow("ordinary") << QByteArray("39.8") << qint64(3980);
    QTest::newRow("free") << QByteArray("0") << qint64(0);
    // The last accepted value, 99999999 cents; the next row, 1000000, is just past it.
    QTest::newRow("highest") << QByteArray("999999.99") << qint64(99999999);
    QTest::newRow("above the field") << QByteArray("1000000") << qint64(0);
    QTest::newRow("negative") << QByteArray("-0.01") << qint64(0);
    // 1e300 and its negative do not fit into a qint64 of cents, so the range has to be tested
    // before any conversion.
    QTest::newRow("huge negative") << QByteArray("-1e300") << qint64(0);
    QTest::newRow("huge") << QByteArray("1e300") << qint64(0);
}

void TestLookupReplies::storePriceOutsideTheFieldIsDropped()
{
    QFETCH(QByteArray, price);
    QFETCH(qint64, cents);
    // The bytes are spliced in without quotes, so the first store sees a JSON number.
    const auto first = ReadFirstStore(R"({"dataCount":1,"books":[{"name":"书","price":)" + price + "}]}", QString());
    QVERIFY(first && first->size() == 1);
    QCOMPARE(first->at(0).dingjia, Money::FromCents(cents));
    QCOMPARE(first->at(0).name, QStringLiteral("书"));  // the rest of the hit stays
    // The same digits in quotes for the second store: the raw string ends with the opening quote,
    // and the escaped one after the price closes it. "1e300" thus also has to be understood, or
    // refused, as text.
    const auto second = ReadSecondStore(R"({"data":{"itemList":[{"itemname":"书","price":")" + price + "\"}]}}");
    QVERIFY(second && second->size() == 1);
    QCOMPARE(second->at(0).dingjia, Money::FromCents(cents));
}

void TestLookupReplies::priceText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("price");
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("blanks") << QStringLiteral(" \t ") << 0.0;
    QTest::newRow("decimal") << QStringLiteral("39.80") << 39.8;
    QTest::newRow("padded") << QStringLiteral("  12 ") << 12.0;
    // The number at the front counts and the unit behind it is ignored.
    QTest::newRow("unit after") << QStringLiteral("28.5元") << 28.5;
    // With no number to read the result is zero, the same as for an empty text, so the two cannot
    // be told apart afterwards.
    QTest::newRow("not a number") << QStringLiteral("面议") << 0.0;
}

void TestLookupReplies::priceText()
{
    QFETCH(QString, text);
    QFETCH(double, price);
    // Both sides are Money, so 39.80 and 39.8 are compared as amounts and not as texts or doubles.
    QCOMPARE(PriceText(text), Money::FromStored(price));
}

// Every byte of the UTF-8 form is written as "%" and two lower-case hex digits, letters and digits
// included: "a" is 0x61 and gives "%61".
void TestLookupReplies::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("letter") << QStringLiteral("a") << QStringLiteral("%61");
    QTest::newRow("digits and upper case") << QStringLiteral("9A") << QStringLiteral("%39%41");
    // Values below 16 need the leading zero: a newline is 10 and must give "%0a", not "%a".
    QTest::newRow("below 16") << QStringLiteral("\n\x01") << QStringLiteral("%0a%01");
    QTest::newRow("reserved") << QStringLiteral("a b&+%") << QStringLiteral("%61%20%62%26%2b%25");
    QTest::newRow("chinese") << QStringLiteral("中") << QStringLiteral("%e4%b8%ad");
    // U+00FF would be the single byte ff in Latin-1; "%c3%bf" shows that UTF-8 is used.
    QTest::newRow("two-byte") << QStringLiteral("ÿ") << QStringLiteral("%c3%bf");
    QTest::newRow("empty") << QString() << QString();
}

void TestLookupReplies::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(UrlEncode(text), encoded);
}

QTEST_GUILESS_MAIN(TestLookupReplies)
#include "tst_lookupreplies.moc"
