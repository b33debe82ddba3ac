#pragma once
#include "BookStore.h"
#include "ReferenceStore.h"

#include "common/Notice.h"
#include "session/SpreadsheetImport.h"

#include <QMetaType>

// The catalogue's two spreadsheet imports: books and publishers. What each
// demands of the header row, and each row turned into a record and stored.
namespace CatalogueImports {

using SpreadsheetImport::RowMap;
using SpreadsheetImport::RowResult;

// Books: "图书名称", "ISBN", "作者" and "定价" must be there; one message
// names every one missing, in that order.
Notice MissingBookColumns(const QStringList& titles);
// Without "自编条码" the operator confirms that every book gets the
// automatic barcode of its id.
Notice BarcodeQuestion(const QStringList& titles);
// The row as a new book; the named lists are looked up (publishers and the
// small lists gain unknown names; categories and shelves do not).
BookRecord RowToBook(CDBLocal& db, const RowMap& row);
// "成功" with the stored book, "重复" for a barcode in use, else "失败".
RowResult StoreBook(CDBLocal& db, const RowMap& row);

// Publishers: "出版社名称", "ISBN头", "所在城市". A name already there is
// "成功" too, storing nothing new.
RowResult StorePublisher(CDBLocal& db, const RowMap& row);

} // namespace CatalogueImports

Q_DECLARE_METATYPE(BookRecord)
Q_DECLARE_METATYPE(Publisher)
