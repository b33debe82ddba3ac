/*
 * Holds the book editor's decisions as functions on plain values; InsertNew is the one that writes
 * to the database. Checks answer with a Notice, and an empty one lets the save go on. For an
 * online search, LookupProgress counts hits and ended stores, while ApplyHit merges a hit into the
 * record being edited.
 */
#include "BookEditRules.h"

#include "common/PinyinInitials.h"
#include "db/DBLocal.h"
#include "session/Config.h"

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Tests length and first character only, so blanks and dashes must be gone before the call:
// "978-7-02-000220-7" has 17 characters and fails, its 13 bare digits pass.
bool LooksLikeIsbn(const QString& text)
{
    return (text.size() == 10 || text.size() == 13) && text.startsWith(u'9');
}

} // namespace

BookEditSwitches BookEditSwitches::FromConfig(const CfgIni& cfg)
{
    // Only the exact text "1" turns a switch on; "true" or "01" leaves the field optional.
    const auto on = [&cfg](const CfgKey& key) { return cfg.Text(key) == QLatin1String("1"); };
    BookEditSwitches s;
    s.price = on(Cfg::EditPrice);
    s.author = on(Cfg::EditAuthor);
    s.shelf = on(Cfg::EditShelf);
    s.category = on(Cfg::EditCategory);
    s.press = on(Cfg::EditPress);
    return s;
}

QString BookEditRules::Title(Mode mode)
{
    switch (mode) {
    case Mode::Add:
        return Utf8("录入图书信息");
    case Mode::Modify:
        return Utf8("修改图书信息");
    case Mode::View:
        break;
    }
    return Utf8("查看图书信息");
}

BookEditRules::IsbnResult BookEditRules::CheckIsbn(const QString& typed, const QString& searchText)
{
    IsbnResult r;
    r.isbn = typed;
    r.isbn.remove(u' ');
    r.isbn.remove(u'-');
    // The search text is tested and taken as it stands, without the stripping above. It never
    // replaces a typed value, not even a malformed one, which is refused below.
    if (r.isbn.isEmpty() && LooksLikeIsbn(searchText))
        r.isbn = searchText;
    if (!LooksLikeIsbn(r.isbn))
        r.refusal = Notice::Refusal(Utf8("ISBN是以9开头(一般是978开头)的10位或者13位的条码\r\n其他形式的条码可以填在自编条码框里"),
                                    Utf8("ISBN条码格式错误："));
    return r;
}

// The first failed check returns, so the operator sees one message at a time. Barcode and title
// are required whatever the switches say.
Notice BookEditRules::CheckEntry(const BookEntryFacts& entry, const BookEditSwitches& switches)
{
    if (entry.barcode.trimmed().isEmpty())
        return Notice::Refusal(Utf8("亲，条形码不能不填啊——用它来检索图书，那老方便了"), Utf8("粗错了"));
    if (entry.title.trimmed().isEmpty())
        return Notice::Refusal(Utf8("亲，连书名都懒得填，你确定你不是来捣乱的^_^ ??"), Utf8("严肃点"));
    if (switches.price && entry.price <= Money())
        return Notice::Refusal(Utf8("亲，图书定价不能为0 哦，请耐心填写！"), Utf8("严肃点"));
    if (switches.author && entry.author.trimmed().isEmpty())
        return Notice::Refusal(Utf8("作者必须填写哦"), Utf8(Notice::kTitle));
    if (switches.shelf && !entry.shelfChosen)
        return Notice::Refusal(Utf8("为方便大家工作，请耐心【选择】书架信息哦"), Utf8(Notice::kTitle));
    if (switches.category && !entry.categoryChosen)
        return Notice::Refusal(Utf8("必须【选择】图书分类"), Utf8(Notice::kTitle));
    if (switches.press && !entry.publisherGiven)
        return Notice::Refusal(Utf8("必须【选择】/【填写】 出版社"), Utf8(Notice::kTitle));
    return {};
}

// A chosen entry wins over typed text. A typed name leaves id at 0 and sets lookUp, so the caller
// must resolve the id before storing the book; id 0 without lookUp means no publisher.
BookEditRules::PublisherChoice BookEditRules::ChoosePublisher(bool chosen, int chosenId, const QString& chosenName,
                                                              const QString& typed)
{
    PublisherChoice c;
    if (chosen) {
        c.id = chosenId;
        c.name = chosenName;
    } else if (!typed.trimmed().isEmpty()) {
        c.name = typed.trimmed();
        c.lookUp = true;
    }
    return c;
}

void BookEditRules::Stamp(BookRecord& book, int operatorId)
{
    // Computed from the title as it is now; a title changed after this call would keep the old
    // code.
    book.pym = PinyinInitials(book.name);
    book.operid = operatorId;
}

DbStatus BookEditRules::InsertNew(CDBLocal& db, BookRecord& book)
{
    DbTransaction tx(db);
    if (!tx.Ok())
        return db.StatusOf(tx.Status());
    const DbStatus st = BookStore(db).InsertBook(book);
    // The insert's own status is returned after the rollback, so the operator reads why the insert
    // failed.
    if (!st) {
        tx.Rollback();
        return st;
    }
    // A successful insert counts only once committed, so a failed commit replaces its status.
    if (const int rc = tx.Commit(); rc != 0)
        return db.StatusOf(rc);
    return st;
}

Notice BookEditRules::InsertFailure(const DbStatus& status, const QString& barcode)
{
    const QString title = Utf8("添加图书失败");
    // the store says nothing about a taken barcode: name it
    if (status.code == DbStatus::kExists)
        return Notice::Failure(Utf8("自编条码【%1】已经存在").arg(barcode), title);
    return Notice::Failure(status.reason, title);
}

Notice BookEditRules::UpdateFailure(const DbStatus& status) { return Notice::Failure(status.reason, QString()); }

BookEditRules::NextBarcode BookEditRules::AutoBarcode(const DbStatus& lastIdStatus, int lastId)
{
    NextBarcode n;
    if (!lastIdStatus) {
        n.text = BookStore::AutoBarcode(0);
        n.failure = Notice::Failure(lastIdStatus.reason, Utf8("获取id失败"));
    } else {
        // A last id of 41 gives "00000042". The failure branch passes 0 instead, so the text is
        // filled in both cases and `failure` tells them apart.
        n.text = BookStore::AutoBarcode(lastId + 1);
    }
    return n;
}

void BookEditRules::BarcodeAsIsbn(BookRecord& book)
{
    if (book.isbn.isEmpty() && book.tiaoma.startsWith(u'9'))
        book.isbn = book.tiaoma;
}

void BookEditRules::ApplyHit(BookRecord& fields, const BookRecord& hit, bool onlyEmpty)
{
    // Without onlyEmpty the hit's value is copied even when it is empty, which clears the field.
    // With it, a field holding just a blank counts as filled and stays.
    const auto take = [onlyEmpty](QString& field, const QString& value) {
        if (!onlyEmpty || field.isEmpty())
            field = value;
    };
    take(fields.name, hit.name);
    take(fields.zuozhe, hit.zuozhe);
    take(fields.pubname, hit.pubname);
    take(fields.jianjie, hit.jianjie);
    take(fields.guanJianCi, hit.guanJianCi);
    take(fields.chbanriqi, UnifyDate(hit.chbanriqi));
    take(fields.isbn, hit.isbn);
    if (!onlyEmpty || fields.dingjia <= Money())
        fields.dingjia = hit.dingjia;
    if (!hit.picFile.isEmpty())
        fields.picFile = hit.picFile;
}

QString BookEditRules::UnifyDate(QString date)
{
    // The two-character sequence must go first: replaced one by one, "2020\/5" would become
    // "2020--5" instead of "2020-5".
    date.replace(QLatin1String("\\/"), QLatin1String("-"));
    date.replace(u'\\', u'-');
    date.replace(u'/', u'-');
    date.replace(QChar(0x5E74), u'-');  // 年
    date.replace(QChar(0x6708), u'-');  // 月
    date.remove(QChar(0x65E5));         // 日
    return date;
}

Notice BookEditRules::NothingFound() { return Notice::Note(Utf8("没找到该图书，请手动录入")); }

bool BookEditRules::LookupProgress::Hit()
{
    ++m_hits;
    return m_hits == 1;
}

// BookLookup sends no end notice for a store whose hits are dropped, so with hits one end must be
// enough to clear m_busy. Without hits, the first end leaves the search busy and the second
// returns true.
bool BookEditRules::LookupProgress::StoreEnded()
{
    ++m_ended;
    // the buttons come back once there are results, or when both stores are done
    if (m_hits > 0 || m_ended >= 2)
        m_busy = false;
    return m_ended >= 2 && m_hits == 0;
}

// Nothing is inserted between the parts, so programFolder must already end with a separator.
QString BookEditRules::PictureFolder(const QString& programFolder) { return programFolder + QLatin1String("pic/"); }

QString BookEditRules::TempFolder(const QString& programFolder)
{
    return PictureFolder(programFolder) + QLatin1String("tmp/");
}

QString BookEditRules::TempCover(const QString& pictureFolder) { return pictureFolder + QLatin1String("TMP_PIC.JPG"); }

QString BookEditRules::CoverFile(const QString& pictureFolder, const QString& barcode)
{
    QString name = barcode;
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return pictureFolder + name + QLatin1String("A.jpg");
}

QString BookEditRules::CoverFileFilter()
{
    // file names are case-sensitive here: accept every usual spelling
    return QStringLiteral("JPG Files(*.Jpg *.jpg *.JPG *.jpeg *.JPEG)");
}

Notice BookEditRules::NoCamera() { return Notice::Note(Utf8("没有找到摄像头")); }
