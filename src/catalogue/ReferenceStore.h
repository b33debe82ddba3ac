#pragma once
#include "db/DbStatus.h"

#include <QList>
#include <QString>

class CDBLocal;

// A book category; 1 is the root "-所有分类". parentId 0: top level.
struct BookCls {
    int id = 0;
    QString name;
    int parentId = 0;
    double rent = 0;         // "租金:"
    double overdueRent = 0;  // "超期租金:"
};

// A shelf; 1 is the root shelf "所有书架". parentId 0: top level.
struct ShuJia {
    int id = 0;
    QString name;
    int parentId = 0;
    QString desc;
};

struct Publisher {
    int id = 0;
    QString name;
    QString pinyin;      // computed from the name, never typed
    QString isbnPrefix;  // "ISBN:" / "出版社代码"
    QString city;
};

// An entry of one of the six small lists; (id, listId) identifies it.
struct Variant {
    int id = 0;
    QString name;
    int listId = 0;
};

// Categories, shelves, publishers and the six other lists, with the
// name-to-id lookups the imports use. The lookups cache one map per kind on
// the database object; every write of a kind's table through this store
// keeps that map true (an add enters the new name, a change or delete drops
// the map so the next lookup reloads it).
class ReferenceStore {
public:
    explicit ReferenceStore(CDBLocal& db) : m_db(db) {}

    static constexpr int kListCount = 6;
    // "馆藏类型", "出版周期", "书刊语言", "附件类型", "载体形态", "出版版次"
    static QString ListName(int list);

    // Replaces `out`. An empty table first gets its root, which is returned alone.
    DbStatus LoadBookClsList(QList<BookCls>& out);
    DbStatus AddBookCls(BookCls& cls);  // sets cls.id
    DbStatus UpdateBookCls(const BookCls& cls);
    // One category, or (nullptr) every category but the root.
    DbStatus DeleteBookCls(const BookCls* cls = nullptr);
    // Empty text for an unknown name; adds nothing.
    DbStatus LookupBookClsId(const QString& name, QString& id);

    DbStatus LoadShuJiaList(QList<ShuJia>& out);
    DbStatus AddShuJia(ShuJia& shelf);  // sets shelf.id
    DbStatus UpdateShuJia(const ShuJia& shelf);
    // One shelf, or (nullptr) every shelf above 1.
    DbStatus DeleteShuJia(const ShuJia* shelf = nullptr);
    // 0 for an unknown name; adds nothing.
    DbStatus LookupShuJiaId(const QString& name, int& id);

    DbStatus LoadPublisherList(QList<Publisher>& out);
    // Trims the name and computes the pinyin. A publisher of exactly that
    // name gives its id and nothing is stored; a new name is added. An empty
    // name stores nothing and gives id 0.
    DbStatus FindOrAddPublisher(Publisher& pub);
    DbStatus UpdatePublisher(const Publisher& pub);  // the pinyin as given
    DbStatus DeletePublisher(const Publisher& pub);
    // An unknown name is added (FindOrAddPublisher) once.
    DbStatus LookupPublisherId(const QString& name, int& id);

    DbStatus LoadVariantList(int list, QList<Variant>& out);
    DbStatus AddVariant(Variant& entry);  // numbered max + 1 within its list; sets entry.id
    DbStatus UpdateVariant(const Variant& entry);
    DbStatus DeleteVariant(const Variant& entry);
    // An unknown name is added to the list once.
    DbStatus LookupVariantId(int list, const QString& name, int& id);

private:
    CDBLocal& m_db;
};
