/*
 * Reads the JSON search replies of two bookstores into book records. Each reader parses the body,
 * tests the members its store must send, and hands the array to Hits with a lambda that fills one
 * record. Member and Text absorb absent or wrongly typed members, so an odd item loses a field
 * rather than spoiling the reply. No value means the reply was not accepted; an empty list means
 * it was accepted but held no usable item.
 */
#include "LookupReplies.h"

#include "common/TextRules.h"

#include <rapidjson/document.h>

namespace LookupReplies {
namespace {

using Value = rapidjson::Value;

// What the price field can hold; a store's price beyond it is a wrong reply
// and is left out rather than stored.
constexpr Money kHighestPrice = Money::FromCents(99999999);

// The object test comes first because RapidJSON's FindMember requires an object. The returned
// pointer leads into the parsed document and is valid only as long as that lives.
const Value* Member(const Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Missing members and members of another type read as empty text.
QString Text(const Value& object, const char* name)
{
    const Value* v = Member(object, name);
    if (!v || !v->IsString())
        return {};
    // The length is passed because a JSON string may contain an escaped zero character, where a
    // plain C string read would stop.
    return QString::fromUtf8(v->GetString(), static_cast<qsizetype>(v->GetStringLength()));
}

bool Parse(rapidjson::Document& doc, const QByteArray& body)
{
    // QByteArray keeps a terminating zero; a body with an embedded zero is
    // read up to it, as a C string would be. Iterative, so that deep nesting
    // in a hostile reply cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(body.constData());
    return !doc.HasParseError();
}

// A value that is not an array gives an empty list, not a refusal: "books": 5 in an otherwise
// accepted reply means no hits.
template <typename MakeHit>
QList<BookRecord> Hits(const Value* array, MakeHit make)
{
    QList<BookRecord> hits;
    if (!array || !array->IsArray())
        return hits;
    for (rapidjson::SizeType i = 0; i < array->Size(); ++i)
        if (const Value& item = (*array)[i]; item.IsObject())
            hits.append(make(item));
    return hits;
}

QString TrimmedBase(QString base)
{
    base = base.trimmed();
    // Removes every trailing slash, so "host//" becomes "host" and adding "/s/" does not double
    // it. A base of slashes alone ends up empty and counts as no picture service.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

} // namespace

std::optional<QList<BookRecord>> ReadFirstStore(const QByteArray& body, const QString& pictureBase)
{
    rapidjson::Document doc;
    if (!Parse(doc, body))
        return std::nullopt;
    const Value* count = Member(doc, "dataCount");
    // A count sent as text, such as "3", is refused; any JSON number above 0 passes.
    if (!count || !count->IsNumber() || count->GetDouble() <= 0)
        return std::nullopt;
    const Value* books = Member(doc, "books");
    if (!books)
        return std::nullopt;

    const QString base = TrimmedBase(pictureBase);
    // Hits runs the lambda before returning, so capturing by reference is enough. The records copy
    // their texts and outlive the document.
    return Hits(books, [&](const Value& item) {
        BookRecord b;
        b.name = StripTitleMarkup(Text(item, "name"));
        b.zuozhe = Text(item, "authorName");
        b.pubname = Text(item, "pressName");
        b.chbanriqi = Text(item, "publishedDate");
        b.jianjie = CleanSummary(Text(item, "desc"));
        b.isbn = Text(item, "isbn");
        // A price that is not a number, is negative or exceeds the limit is skipped, and the hit
        // is kept with its default price.
        if (const Value* price = Member(item, "price"); price && price->IsNumber())
            if (const double yuan = price->GetDouble(); yuan >= 0 && yuan <= kHighestPrice.Stored())
                b.dingjia = Money::FromStored(yuan);
        // without a picture name or a picture service there is nothing to fetch
        if (const QString img = Text(item, "imgUrl"); !img.isEmpty() && !base.isEmpty())
            b.picUrl = base + QStringLiteral("/s/") + img;
        return b;
    });
}

std::optional<QList<BookRecord>> ReadSecondStore(const QByteArray& body)
{
    rapidjson::Document doc;
    if (!Parse(doc, body))
        return std::nullopt;
    const Value* data = Member(doc, "data");
    const Value* items = data ? Member(*data, "itemList") : nullptr;
    if (!items)
        return std::nullopt;

    return Hits(items, [](const Value& item) {
        BookRecord b;
        b.name = Text(item, "itemname");
        b.zuozhe = Text(item, "author");
        b.pubname = Text(item, "press");
        b.chbanriqi = Text(item, "pubdate");
        b.isbn = Text(item, "isbn");
        // This store sends the price as text. The limit of 99999999 cents is 999999.99, so
        // "1000000" leaves the default price.
        if (const Money price = PriceText(Text(item, "price")); price >= Money() && price <= kHighestPrice)
            b.dingjia = price;
        b.picUrl = Text(item, "smallimgurl");
        return b;
    });
}

QString StripTitleMarkup(QString title)
{
    title.remove(QStringLiteral("<span class='word-red'>"));
    title.remove(QStringLiteral("</span>"));
    return title;
}

QString CleanSummary(QString summary)
{
    // The order matters: the longer pieces contain the escaped angle brackets, so removing those
    // first would leave "br" or the span text behind. An escaped "br /" tag goes in three steps:
    // its opening bracket, then "br /", then its closing bracket.
    static const char* const pieces[] = {
        "&lt;span id=&quot;content-all&quot;&gt;&lt;/span&gt;",
        "&lt;br&gt;",
        "&amp;nbsp;",
        "&rdquo;",
        "&ldquo;",
        "&middot;",
        "&hellip;",
        "&lt;",
        "&mdash;",
        "&amp;middot;",
        "br /",
        "&gt;",
    };
    for (const char* piece : pieces)
        summary.remove(QLatin1StringView(piece));
    return summary;
}

Money PriceText(const QString& text) { return Money::FromText(text.trimmed()); }

// Letters and digits are encoded too: "A1" becomes "%41%31", and 书 becomes "%e4%b9%a6". Each byte
// takes exactly three characters, which is what the reserve allows for.
QString UrlEncode(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xe4 would be negative and its shifted value would
        // index before the table.
        const auto b = static_cast<unsigned char>(c);
        out += u'%';
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 0x0f]);
    }
    return out;
}

} // namespace LookupReplies
