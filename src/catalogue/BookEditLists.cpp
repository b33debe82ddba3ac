/*
 * Loads the book editor's pick lists on a worker thread and hands each over by signal as soon as
 * it is read. Run opens a connection of its own, goes through the lists in a fixed order and
 * checks for cancellation before each one.
 */
#include "BookEditLists.h"

#include "db/DBLocal.h"

BookEditListLoader::BookEditListLoader(QString databasePath, QObject* parent)
    : QObject(parent), m_path(std::move(databasePath))
{
    // Needed for the signal's argument to be queued from the worker to a receiver in another
    // thread.
    qRegisterMetaType<BookEditList>();
}

void BookEditListLoader::Run()
{
    // a connection of this thread's own, kept open for the whole load
    CDBLocal db;
    db.SetPath(m_path);
    if (db.Open() == 0) {
        ReferenceStore store(db);
        // one list, delivered whole when it loads; false once cancelled
        const auto deliver = [this](BookEditList::Kind kind, const auto& load) {
            // Only cancellation returns false; a list that fails to load still returns true, so
            // the next is tried.
            if (m_cancelled)
                return false;
            BookEditList part;
            part.kind = kind;
            if (load(part))
                emit loaded(part);
            return true;
        };
        for (int list : kListOrder)
            if (!deliver(BookEditList::Variants, [&](BookEditList& p) {
                    p.list = list;
                    return bool(store.LoadVariantList(list, p.variants));
                }))
                return;
        // The || chain stops at the first false, so a cancelled load starts no further list.
        if (!deliver(BookEditList::Publishers, [&](BookEditList& p) { return bool(store.LoadPublisherList(p.publishers)); }) ||
            !deliver(BookEditList::Categories, [&](BookEditList& p) { return bool(store.LoadBookClsList(p.categories)); }) ||
            !deliver(BookEditList::Shelves, [&](BookEditList& p) { return bool(store.LoadShuJiaList(p.shelves)); }))
            return;
        db.Close();
    }
    // A default BookEditList has kind Done. It is sent even when the database could not be opened,
    // so the receiver still learns that loading has ended.
    if (!m_cancelled)
        emit loaded(BookEditList{});
}
