#include "BookEditLists.h"

#include "db/DBLocal.h"

BookEditListLoader::BookEditListLoader(QString databasePath, QObject* parent)
    : QObject(parent), m_path(std::move(databasePath))
{
    qRegisterMetaType<BookEditList>();
}

void BookEditListLoader::Run()
{
    // a connection of this thread's own, kept open for the whole load
    CDBLocal db;
    db.SetPath(m_path);
    const bool opened = db.Open() == 0;
    ReferenceStore store(db);
    if (opened) {
        for (int list : kListOrder) {
            if (m_cancelled)
                return;
            BookEditList part;
            part.kind = BookEditList::Variants;
            part.list = list;
            if (store.LoadVariantList(list, part.variants))
                emit loaded(part);
        }
        if (m_cancelled)
            return;
        BookEditList publishers;
        publishers.kind = BookEditList::Publishers;
        if (store.LoadPublisherList(publishers.publishers))
            emit loaded(publishers);
        if (m_cancelled)
            return;
        BookEditList categories;
        categories.kind = BookEditList::Categories;
        if (store.LoadBookClsList(categories.categories))
            emit loaded(categories);
        if (m_cancelled)
            return;
        BookEditList shelves;
        shelves.kind = BookEditList::Shelves;
        if (store.LoadShuJiaList(shelves.shelves))
            emit loaded(shelves);
        db.Close();
    }
    if (!m_cancelled)
        emit loaded(BookEditList{});
}
