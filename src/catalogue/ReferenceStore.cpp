/*
 * Loads, adds, changes, deletes and looks up the catalogue's reference records in the tables
 * bookCls, shuJia, publisher and variants, and reports the outcome as a DbStatus. Lookups by name
 * go through name-to-id maps kept on the database object: EnsureMap fills one on first use,
 * Remember adds a freshly inserted row, and updates and deletes drop the map so that the next
 * lookup reads the table again. Publisher and variant lookups insert a name they do not find,
 * while category and shelf lookups leave the id empty or 0. Methods that read LastInsertId hold a
 * DbOpenScope, so that insert and id share one connection.
 */
#include "ReferenceStore.h"

#include "common/PinyinInitials.h"
#include "db/DBLocal.h"

namespace {

const char* const kListNames[ReferenceStore::kListCount] = {
    "馆藏类型", "出版周期", "书刊语言", "附件类型", "载体形态", "出版版次",
};

// Indexed by list number in the order of kListNames. The %s is left in place for StatusOf, which
// is given the text as it stands.
const char* const kVariantLoadFailed[ReferenceStore::kListCount] = {
    "馆藏类型获取失败,错误原因：\r\n%s", "出版周期获取失败,错误原因：\r\n%s", "语言获取失败,错误原因：\r\n%s",
    "附件获取失败,错误原因：\r\n%s",     "载体形态获取失败,错误原因：\r\n%s", "出版版次获取失败,错误原因：\r\n%s",
};

const char* const kOpenFailed = "数据库打开失败！";

// Map names on the database object, one per kind (and one per other list).
const QString kClsMap = QStringLiteral("bookCls");
const QString kShelfMap = QStringLiteral("shuJia");
const QString kPublisherMap = QStringLiteral("publisher");
// One map per list, because ids are numbered within a list and the same name may stand in two of
// them; list 3 uses "variants:3".
QString VariantMap(int list) { return QStringLiteral("variants:%1").arg(list); }

QString Wrap(const char* text) { return QString::fromUtf8(text); }

bool ValidList(int list) { return list >= 0 && list < ReferenceStore::kListCount; }

// A new row keeps a loaded map true without reloading the whole table.
void Remember(CDBLocal& db, const QString& kind, const QString& name, const QString& id)
{
    CDBLocal::NameMap& map = db.NameMapOf(kind);
    // Only a filled map is extended, since a lone name in an unfilled one says nothing about the
    // rest of the table. If the name is already there, its entry now gives the new id.
    if (map.loaded)
        map.ids.insert(name, id);
    else
        db.DropNameMap(kind);  // NameMapOf made an empty entry
}

// Fills a kind's map from its table once: the second column to the first.
bool EnsureMap(CDBLocal& db, const QString& kind, const QString& sql, const QVariantList& values = {})
{
    // A loaded map is used without a query, so a write to the table has to extend it or drop it.
    if (db.NameMapOf(kind).loaded)
        return true;
    const auto r = db.Query(sql, values);
    if (!r)
        return false;
    CDBLocal::NameMap& map = db.NameMapOf(kind);
    map.ids.clear();
    // Rows count from 1, columns from 0. Of two rows with the same name, the one read later wins.
    for (int i = 1; i <= r->Rows(); ++i)
        map.ids.insert(r->Cell(i, 1), r->Cell(i, 0));
    // Set only after the rows are in; a failed query returns earlier with the flag still false, so
    // the next lookup tries again.
    map.loaded = true;
    return true;
}

// Records the text as the object's last error and returns it in place of the scope's own status.
// The category, publisher and variant lookups use it; LookupShuJiaId returns the scope's status.
DbStatus OpenFailure(CDBLocal& db)
{
    db.SetLastError(Wrap(kOpenFailed));
    return DbStatus::Failure(Wrap(kOpenFailed));
}

} // namespace

QString ReferenceStore::ListName(int list)
{
    return ValidList(list) ? QString::fromUtf8(kListNames[list]) : QString();
}

// ---- categories ----------------------------------------------------------

DbStatus ReferenceStore::LoadBookClsList(QList<BookCls>& out)
{
    // Cleared before anything can fail, so after an error the caller holds an empty list and not
    // the previous rows.
    out.clear();
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    const auto r = m_db.Query(QStringLiteral("SELECT * from bookCls "));
    if (!r)
        return m_db.StatusOf(-1, Wrap("图书分类获取失败,错误原因：\r\n%s"));
    if (r->Rows() == 0) {
        // a category tree always has its root
        const int rc = m_db.Execute(QStringLiteral(
            "Insert  Into [bookCls] ([bookCls_id],[bookCls_mc],[bookCls_fl],[bookCls_sfbz],[bookCls_cqsfbz]) "
            "Values('1','-所有分类',NULL,NULL,NULL);"));
        if (rc != 0)
            return m_db.StatusOf(rc);
        // A map filled while the table was empty would lack the root.
        m_db.DropNameMap(kClsMap);
        // Repeats the inserted row by hand instead of reading it back. Parent 0 makes it a
        // top-level item in ReferenceRules::BuildTree, and the NULL fees become 0.
        out.append({1, QStringLiteral("-所有分类"), 0, 0, 0});
        return DbStatus::Success();
    }
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        // SELECT * is read by position, so the table's column order matters: id, name, parent,
        // rent, overdue rent.
        out.append({row->Int(0), row->Text(1), row->Int(2), row->Double(3), row->Double(4)});
    }
    return DbStatus::Success();
}

DbStatus ReferenceStore::AddBookCls(BookCls& cls)
{
    DbOpenScope scope(m_db);  // the new id is read from this same connection
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    int version = 0;
    // A version that cannot be read counts as none and leads to the second insert.
    const bool versioned = m_db.GetVersion(version) == 0 && version >= 1;
    const int rc = versioned
        ? m_db.Execute(QStringLiteral("INSERT INTO bookCls(bookCls_mc,bookCls_fl,bookCls_sfbz,bookCls_cqsfbz) VALUES(?,?,?,?);"),
                       {cls.name, cls.parentId, cls.rent, cls.overdueRent})
        // files without a version number name the id themselves
        : m_db.Execute(QStringLiteral("INSERT INTO bookCls(bookCls_id,bookCls_mc,bookCls_fl,bookCls_sfbz,bookCls_cqsfbz) VALUES(?,?,?,?,?);"),
                       {cls.id, cls.name, cls.parentId, cls.rent, cls.overdueRent});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // Reached only after a successful insert, so on failure cls is unchanged.
    cls.id = static_cast<int>(m_db.LastInsertId());
    Remember(m_db, kClsMap, cls.name, QString::number(cls.id));
    return DbStatus::Success();
}

DbStatus ReferenceStore::UpdateBookCls(const BookCls& cls)
{
    const int rc = m_db.Execute(QStringLiteral(
        "UPDATE bookCls SET bookCls_mc=?,bookCls_fl= ? ,bookCls_sfbz=?,bookCls_cqsfbz =? where bookCls_id= ?;"),
        {cls.name, cls.parentId, cls.rent, cls.overdueRent, cls.id});
    // Dropped rather than patched: after id 4 is renamed from A to B the map would still answer 4
    // for A, and the old name is not known here. Dropping it after a failed update as well costs
    // no more than a reload.
    m_db.DropNameMap(kClsMap);
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::DeleteBookCls(const BookCls* cls)
{
    // Null means clear the table except for the root, id 1, which CheckDeleteCategory also
    // protects.
    const int rc = cls ? m_db.Execute(QStringLiteral("Delete from bookCls where bookCls_id= ? ;"), {cls->id})
                       : m_db.Execute(QStringLiteral("Delete  from bookCls where bookCls_id<>1;"));
    m_db.DropNameMap(kClsMap);
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::LookupBookClsId(const QString& name, QString& id)
{
    id.clear();
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return OpenFailure(m_db);
    if (!EnsureMap(m_db, kClsMap, QStringLiteral("SELECT * from bookCls ")))
        return m_db.StatusOf(-1);
    // An unknown name gives an empty id together with Success, so the caller has to test the id
    // and not just the status.
    id = m_db.NameMapOf(kClsMap).ids.value(name);
    return DbStatus::Success();
}

// ---- shelves -------------------------------------------------------------

DbStatus ReferenceStore::LoadShuJiaList(QList<ShuJia>& out)
{
    out.clear();
    const auto r = m_db.Query(QStringLiteral("SELECT * from shuJia "));
    if (!r)
        return m_db.StatusOf(-1, Wrap("书架信息获取失败,错误原因：\r\n%s"));
    // An empty table gives an empty list and Success. No root is inserted as for categories, and
    // ReferenceRules::PlaceNewShelf allows for that.
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        out.append({row->Int(0), row->Text(1), row->Int(2), row->Text(3)});
    }
    return DbStatus::Success();
}

DbStatus ReferenceStore::AddShuJia(ShuJia& shelf)
{
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    const int rc = m_db.Execute(QStringLiteral("INSERT INTO shuJia(shuJia_name,shujia_p_id,shuJia_desc) VALUES(?,?,?);"),
                                {shelf.name, shelf.parentId, shelf.desc});
    if (rc != 0)
        return m_db.StatusOf(rc);
    // Relies on the scope opened above: the id belongs to the last insert on this connection.
    shelf.id = static_cast<int>(m_db.LastInsertId());
    Remember(m_db, kShelfMap, shelf.name, QString::number(shelf.id));
    return DbStatus::Success();
}

DbStatus ReferenceStore::UpdateShuJia(const ShuJia& shelf)
{
    const int rc = m_db.Execute(QStringLiteral("UPDATE shuJia SET shuJia_name=?,shuJia_p_id=?,shuJia_desc=? where shuJia_id=?;"),
                                {shelf.name, shelf.parentId, shelf.desc, shelf.id});
    m_db.DropNameMap(kShelfMap);
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::DeleteShuJia(const ShuJia* shelf)
{
    // Null clears the shelves with an id above 1, so shelf 1 stays.
    const int rc = shelf ? m_db.Execute(QStringLiteral("Delete from shuJia where shuJia_id=?;"), {shelf->id})
                         : m_db.Execute(QStringLiteral("Delete from shuJia where shuJia_id>1;"));
    m_db.DropNameMap(kShelfMap);
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::LookupShuJiaId(const QString& name, int& id)
{
    id = 0;
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    if (!EnsureMap(m_db, kShelfMap, QStringLiteral("SELECT * from shuJia ")))
        return m_db.StatusOf(-1);
    // A missing name yields an empty string, which toInt turns into 0; an id of 0 with Success
    // therefore means not found.
    id = m_db.NameMapOf(kShelfMap).ids.value(name).toInt();
    return DbStatus::Success();
}

// ---- publishers ----------------------------------------------------------

DbStatus ReferenceStore::LoadPublisherList(QList<Publisher>& out)
{
    out.clear();
    const auto r = m_db.Query(QStringLiteral("SELECT * from publisher "));
    if (!r)
        return m_db.StatusOf(-1, Wrap("出版社信息获取失败,错误原因：\r\n%s"));
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        // By position again: id, name, pinyin, ISBN prefix, city.
        out.append({row->Int(0), row->Text(1), row->Text(2), row->Text(3), row->Text(4)});
    }
    return DbStatus::Success();
}

// Rewrites pub on the way: the name is trimmed, the pinyin is recomputed from it, and the id is
// reset so that an old one cannot outlive a failure. A blank name ends with id 0 and Success, so
// callers have to check the id too.
DbStatus ReferenceStore::FindOrAddPublisher(Publisher& pub)
{
    pub.name = pub.name.trimmed();
    pub.pinyin = PinyinInitials(pub.name);
    pub.id = 0;
    if (pub.name.isEmpty())
        return DbStatus::Success();  // no name, no publisher
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return m_db.StatusOf(scope.Status());
    // the publisher of exactly this name, not every one whose name contains it
    const auto r = m_db.Query(QStringLiteral("select * from publisher where publish_mc = ?"), {pub.name});
    if (r && r->Rows() > 0) {
        // Only the id is taken over. The stored ISBN prefix and city are neither updated from pub
        // nor copied into it. If several rows share the name, the first one returned is used.
        pub.id = r->Row(1)->Int(0);
        return DbStatus::Success();
    }
    const int rc = m_db.Execute(QStringLiteral(
        "INSERT INTO publisher(publish_mc,publish_pym,publish_isbn,publish_city) VALUES(?,?,?,?);"),
        {pub.name, pub.pinyin, pub.isbnPrefix, pub.city});
    if (rc != 0)
        return m_db.StatusOf(rc);
    pub.id = static_cast<int>(m_db.LastInsertId());
    Remember(m_db, kPublisherMap, pub.name, QString::number(pub.id));
    return DbStatus::Success();
}

DbStatus ReferenceStore::UpdatePublisher(const Publisher& pub)
{
    // Writes the pinyin as passed; ReferenceRules::ModifiedPublisher is what brings it in line
    // with a new name.
    const int rc = m_db.Execute(QStringLiteral(
        "UPDATE publisher SET publish_mc=?,publish_pym=?,publish_isbn=?,publish_city=? where publish_id=?;"),
        {pub.name, pub.pinyin, pub.isbnPrefix, pub.city, pub.id});
    m_db.DropNameMap(kPublisherMap);
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::DeletePublisher(const Publisher& pub)
{
    const int rc = m_db.Execute(QStringLiteral("Delete from publisher where publish_id=?;"), {pub.id});
    m_db.DropNameMap(kPublisherMap);
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::LookupPublisherId(const QString& name, int& id)
{
    id = 0;
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return OpenFailure(m_db);
    if (!EnsureMap(m_db, kPublisherMap, QStringLiteral("SELECT * from publisher ")))
        return m_db.StatusOf(-1);
    const auto& ids = m_db.NameMapOf(kPublisherMap).ids;
    // The name is tried exactly as typed. If ABC is stored as 7 and the same name comes with a
    // trailing blank, the map misses, FindOrAddPublisher trims it and finds 7, and the untrimmed
    // form then joins ABC in the map.
    if (const auto it = ids.constFind(name); it != ids.constEnd()) {
        id = it->toInt();
        return DbStatus::Success();
    }
    Publisher pub;
    pub.name = name;
    // May insert a row, so this lookup can write to the table. It also opens a second DbOpenScope
    // inside the one held here.
    const DbStatus status = FindOrAddPublisher(pub);
    if (!status)
        return status;
    id = pub.id;
    // An id of 0 comes from a blank name and is not kept in the map.
    if (id != 0)
        Remember(m_db, kPublisherMap, name, QString::number(id));  // as typed, so the next lookup hits
    return status;
}

// ---- the other lists -----------------------------------------------------

DbStatus ReferenceStore::LoadVariantList(int list, QList<Variant>& out)
{
    out.clear();
    const auto r = m_db.Query(QStringLiteral("SELECT * from variants where var_cls_id=? ;"), {list});
    // The range test guards the array access; the list number itself goes into the query as given.
    if (!r)
        return m_db.StatusOf(-1, ValidList(list) ? Wrap(kVariantLoadFailed[list]) : QString());
    for (int i = 1; i <= r->Rows(); ++i) {
        const auto row = r->Row(i);
        out.append({row->Int(0), row->Text(1), row->Int(2)});
    }
    return DbStatus::Success();
}

DbStatus ReferenceStore::AddVariant(Variant& entry)
{
    // numbered after the highest of its list, even when lower numbers are free
    const auto r = m_db.Query(QStringLiteral("select max(var_id) from variants where  var_cls_id=?;"), {entry.listId});
    // With 7 as the highest number the new entry gets 8; a failed query or no row gives 1. The
    // number is set before the insert, so entry.id alone does not show that the row exists.
    entry.id = r && r->Rows() > 0 ? r->Row(1)->Int(0) + 1 : 1;
    const int rc = m_db.Execute(QStringLiteral("INSERT INTO variants(var_id,var_mc,var_cls_id) VALUES(?,?,?);"),
                                {entry.id, entry.name, entry.listId});
    if (rc != 0)
        return m_db.StatusOf(rc);
    Remember(m_db, VariantMap(entry.listId), entry.name, QString::number(entry.id));
    return DbStatus::Success();
}

DbStatus ReferenceStore::UpdateVariant(const Variant& entry)
{
    // Both conditions are needed, because the same var_id can occur in several lists.
    const int rc = m_db.Execute(QStringLiteral("UPDATE variants SET var_mc=? where var_id=? and var_cls_id=?;"),
                                {entry.name, entry.id, entry.listId});
    m_db.DropNameMap(VariantMap(entry.listId));
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::DeleteVariant(const Variant& entry)
{
    // Without var_cls_id the entries with this number in the other lists would be deleted too.
    const int rc = m_db.Execute(QStringLiteral("Delete from variants where var_id=? and var_cls_id=?;"),
                                {entry.id, entry.listId});
    m_db.DropNameMap(VariantMap(entry.listId));
    return m_db.StatusOf(rc);
}

DbStatus ReferenceStore::LookupVariantId(int list, const QString& name, int& id)
{
    id = 0;
    DbOpenScope scope(m_db);
    if (!scope.Ok())
        return OpenFailure(m_db);
    const QString kind = VariantMap(list);
    // an unreadable list goes on as if the name were new
    if (EnsureMap(m_db, kind, QStringLiteral("SELECT * from variants where var_cls_id=? ;"), {list})) {
        const auto& ids = m_db.NameMapOf(kind).ids;
        if (const auto it = ids.constFind(name); it != ids.constEnd()) {
            id = it->toInt();
            return DbStatus::Success();
        }
    }
    // The name is added as typed, without the trimming that publishers get. AddVariant also enters
    // it in the list's map if that is loaded, so the next lookup finds it there.
    Variant entry;
    entry.name = name;
    entry.listId = list;
    const DbStatus status = AddVariant(entry);
    // AddVariant numbers the entry even when its insert fails, so the id is taken over only on
    // success and otherwise stays 0.
    if (status)
        id = entry.id;
    return status;
}
