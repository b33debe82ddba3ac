#pragma once
#include "BookStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Reading the two online bookstores' JSON search replies into hits. A reply
// that does not pass a store's acceptance test gives nothing; members of an
// unexpected type read as empty, and array elements that are not objects give
// no hit. Hits carry only title, author, publisher, publication date,
// summary, ISBN, price and picture address.
namespace LookupReplies {

// First store: accepted when it parses, "dataCount" is a number above 0 and
// "books" is there. `pictureBase` is the picture service's address; a hit's
// picture address is pictureBase + "/s/" + "imgUrl" (empty without either).
std::optional<QList<BookRecord>> ReadFirstStore(const QByteArray& body, const QString& pictureBase);
// Second store: accepted when it parses and has "data" holding "itemList".
std::optional<QList<BookRecord>> ReadSecondStore(const QByteArray& body);

// The first store marks the matched words in titles.
QString StripTitleMarkup(QString title);
// The first store's summaries carry escaped mark-up; these pieces go, in order.
QString CleanSummary(QString summary);
// A price text of the second store: its decimal value, 0 when blank.
Money PriceText(const QString& text);

// Every byte of the UTF-8 form as "%" and two lowercase hex digits.
QString UrlEncode(const QString& text);

} // namespace LookupReplies
