/*
 * Works out the book list's paging, its messages and its cell texts from plain values, without
 * keeping state. An empty Notice means the page may go on or has nothing to report. Columns and
 * RowTexts describe the same grid and are matched by position alone.
 */
#include "BookListRules.h"


namespace {

const char* const kWrongTitle = "粗错了";
const char* const kDeleteTitle = "删除后将不能恢复";
const char* const kDeleteFailedTitle = "删除失败";

QString U(const char* text) { return QString::fromUtf8(text); }

} // namespace

BookListRules::Paging BookListRules::Page(int total, int pageSize, int page)
{
    Paging p;
    p.pageSize = pageSize > 0 ? pageSize : kPageSizeWhenZero;
    // Adding pageSize - 1 rounds up: 51 books at 25 a page give 75 / 25 = 3 pages.
    p.pageCount = total > 0 ? (total + p.pageSize - 1) / p.pageSize : 0;
    p.page = qMax(0, page);
    p.offset = p.page * p.pageSize;
    // With 51 books at 25, page 2 starts at 50 and stays, while page 3 would start at 75 and falls
    // back to 0, as can happen after deletions. A total of 0 keeps the requested page.
    if (total != 0 && p.offset >= total) {
        p.page = 0;
        p.offset = 0;
    }
    return p;
}

// Labels count from 1 but Paging::page from 0, so an entry's index in the list is its page number.
// A count of 0 gives an empty list.
QStringList BookListRules::PageChoices(int pageCount)
{
    QStringList choices;
    choices.reserve(qMax(0, pageCount));
    for (int i = 1; i <= pageCount; ++i)
        choices.append(U("第%1页").arg(i));
    return choices;
}

Notice BookListRules::CheckModify(bool anySelected)
{
    if (anySelected)
        return {};
    return Notice::Refusal(U("亲，咱不激动哈，你得先让我知道要修理谁吧！！\r\n\r\n") + U("下次咱先选中要修改的行，好吧！\r\n\r\n")
                               + U("告诉你个小秘密，你也可以对准你要修改的行，猛地双击^_^"),
                           U(kWrongTitle));
}

Notice BookListRules::CheckDelete(bool anySelected)
{
    if (anySelected)
        return {};
    return Notice::Refusal(U("亲，咱不激动哈，你得先让我知道要干掉谁吧！！\r\n\r\n") + U("下次咱先选中要删除的行，好吧！\r\n\r\n"),
                           U(kWrongTitle));
}

Notice BookListRules::ConfirmDelete(const QString& title)
{
    // The inserted title is not scanned again, so a title containing "%s" or "%1" is shown
    // unchanged.
    return Notice::Note(U("确认要删除 '%s' 这本书么?").replace(QLatin1String("%s"), title), U(kDeleteTitle));
}

Notice BookListRules::ConfirmDeleteSeveral()
{
    return Notice::Note(U("你选择了多本图书，要删除所有选定的图书吗？"), U(kDeleteTitle));
}

Notice BookListRules::AfterLoad(const DbStatus& status)
{
    return status.Ok() ? Notice{} : Notice::Failure(status.reason, QString());
}

Notice BookListRules::AfterDelete(const DbStatus& status)
{
    return status.Ok() ? Notice{} : Notice::Failure(status.reason, U(kDeleteFailedTitle));
}

// A column added or moved here needs the same change in RowTexts, or texts land under the wrong
// heading.
QList<BookListRules::Column> BookListRules::Columns()
{
    return {{U("自编条码"), 80}, {U("图书名称"), 200}, {QStringLiteral("ISBN"), 100}, {U("作者"), 100},
            {U("出版社"), 100},  {U("定价"), 40},      {U("总册数"), 40},           {U("书刊分类"), 80},
            {U("所在书架"), 100}, {U("版次"), 60},     {U("出版日期"), 80},         {U("语言"), 60},
            {U("开本"), 60},     {U("录入日期"), 80}};
}

QString BookListRules::PriceText(Money price)
{
    // the shortest text of the amount: 19.9, 20, 19.95
    QString text = price.Text();
    // Zeros go before the point: "20.00" becomes "20." and then "20". This relies on the text
    // having decimals, since a bare "20" would lose its own zero.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QStringList BookListRules::RowTexts(const BookRecord& b)
{
    return {b.tiaoma, b.name,  b.isbn,      b.zuozhe, b.pubname, PriceText(b.dingjia), QString::number(b.num),
            b.fenlei, b.shuja, b.banCi,     b.chbanriqi, b.yuyan, b.zaiTi, b.dengji};
}
