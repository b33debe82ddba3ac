/*
 * Turns spreadsheet rows, keyed by column title, into book and publisher records and stores them.
 * The two header checks look at the titles alone and return an empty notice when there is nothing
 * to tell. A book row first passes through RowToBook, which resolves names to ids, and is then
 * inserted by StoreBook. Each stored row yields a result text and its record, a failed one the
 * text and an empty QVariant.
 */
#include "CatalogueImports.h"

#include "common/Clock.h"

using namespace CatalogueImports;

namespace {

const QString kStored = QString::fromUtf8(SpreadsheetImport::kStored);
const QString kDuplicate = QString::fromUtf8(SpreadsheetImport::kDuplicate);
const QString kFailed = QString::fromUtf8(SpreadsheetImport::kFailed);

// Ties a column title to a list number and, through pointers to members, to the id and name it
// fills in a book, so that one loop in RowToBook serves every small list.
struct ListColumn {
    const char* title;
    int list;
    int BookRecord::*id;
    QString BookRecord::*name;
};

// The small lists by the column that names them.
const ListColumn kLists[] = {
    {"版次", 5, &BookRecord::banCiId, &BookRecord::banCi},
    {"出版周期", 1, &BookRecord::cbzqId, &BookRecord::zhouqiName},
    {"馆藏类型", 0, &BookRecord::gclxId, &BookRecord::guancang},
    {"语言", 2, &BookRecord::yyId, &BookRecord::yuyan},
    {"开本", 4, &BookRecord::ztxtId, &BookRecord::zaiTi},
    {"附件", 3, &BookRecord::fujianid, &BookRecord::fujian},
};

// An absent column reads as empty text, just like a blank cell, so optional columns need no check
// of their own.
QString Cell(const RowMap& row, const char* title) { return row.value(QString::fromUtf8(title)); }

} // namespace

Notice CatalogueImports::MissingBookColumns(const QStringList& titles)
{
    static const char* const kRequired[][2] = {
        {"图书名称", "找不到【图书名称】列（书名列必须命名为‘图书名称’）"},
        {"ISBN", "找不到【ISBN】列（书名列必须命名为‘ISBN’）"},
        {"作者", "找不到【作者】列（书名列必须命名为‘作者’）"},
        {"定价", "找不到【定价】列（书名列必须命名为‘定价’）"},
    };
    QString message;
    // The messages are joined without a separator: titles holding only ISBN and 定价 give the 图书名称
    // message followed directly by the 作者 one.
    for (const auto& column : kRequired)
        if (!titles.contains(QString::fromUtf8(column[0])))
            message += QString::fromUtf8(column[1]);
    if (message.isEmpty())
        return {};
    return Notice::Failure(message, QStringLiteral("数据格式错误"));
}

Notice CatalogueImports::BarcodeQuestion(const QStringList& titles)
{
    if (titles.contains(QStringLiteral("自编条码")))
        return {};
    return Notice::Question(
        QStringLiteral("如果图书有馆内自行编写的条码，请把excel表中的该列命名为‘自编条码’，如果没有请选【是】忽略本提示!\r\n是否忽略本提示？"),
                            QStringLiteral("没找到【自编条码】"));
}

BookRecord CatalogueImports::RowToBook(CDBLocal& db, const RowMap& row)
{
    ReferenceStore refs(db);
    BookRecord book;
    book.tiaoma = Cell(row, "自编条码");
    book.name = Cell(row, "图书名称");
    book.isbn = Cell(row, "ISBN");
    book.zuozhe = Cell(row, "作者");
    book.chbanriqi = Cell(row, "出版日期");
    book.guanJianCi = Cell(row, "关键词");
    if (const QString name = Cell(row, "书刊分类"); !name.isEmpty()) {
        QString id;
        // The id is set only when the lookup succeeds, but the name is kept either way. An unknown
        // category therefore leaves flid at its default while fenlei still carries the sheet's
        // text.
        if (refs.LookupBookClsId(name, id))
            book.flid = id;
        book.fenlei = name;
    }
    book.num = Cell(row, "总册数").toInt();
    // toInt gives 0 for blank and unreadable text as well as for "0", so each of these counts as
    // one copy, while "12" stays 12.
    if (book.num == 0)
        book.num = 1;
    book.browTimes = Cell(row, "借出").toInt();
    book.selnum = Cell(row, "卖出").toInt();
    if (const QString name = Cell(row, "出版社"); !name.isEmpty()) {
        int id = 0;
        if (refs.LookupPublisherId(name, id))
            book.pubid = id;
        book.pubname = name;
    }
    if (const QString name = Cell(row, "所在书架"); !name.isEmpty()) {
        int id = 0;
        if (refs.LookupShuJiaId(name, id))
            book.shujiaid = id;
        book.shuja = name;
    }
    book.dingjia = Money::FromText(Cell(row, "定价"));
    book.issn = Cell(row, "国际ISSN");
    book.gncn = Cell(row, "国内CN");
    book.zbdw = Cell(row, "主办单位");
    for (const ListColumn& list : kLists) {
        const QString name = Cell(row, list.title);
        if (name.isEmpty())
            continue;
        int id = 0;
        // As with publishers, an unknown name is added to its list here, so building a book can
        // write to the database even if the book itself is not stored afterwards.
        if (refs.LookupVariantId(list.list, name, id))
            book.*list.id = id;
        book.*list.name = name;
    }
    book.cbm = Cell(row, "丛编名");
    book.jianjie = Cell(row, "内容简介");
    book.remark = Cell(row, "备注");
    book.dengji = Cell(row, "录入日期");
    return book;
}

RowResult CatalogueImports::StoreBook(CDBLocal& db, const RowMap& row)
{
    BookRecord book = RowToBook(db, row);
    const DbStatus st = BookStore(db).InsertBook(book);
    if (st)
        return {kStored, QVariant::fromValue(book)};
    // Only a barcode already in use is reported as a duplicate; every other error is a plain
    // failure.
    return {st.code == DbStatus::kExists ? kDuplicate : kFailed, QVariant()};
}

RowResult CatalogueImports::StorePublisher(CDBLocal& db, const RowMap& row)
{
    Publisher pub;
    pub.name = Cell(row, "出版社名称");
    pub.isbnPrefix = Cell(row, "ISBN头");
    pub.city = Cell(row, "所在城市");
    if (!ReferenceStore(db).FindOrAddPublisher(pub))
        return {kFailed, QVariant()};
    return {kStored, QVariant::fromValue(pub)};
}
