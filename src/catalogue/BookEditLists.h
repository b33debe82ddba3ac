#pragma once
#include "ReferenceStore.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>

// One list the book editor's loader delivers: one of the six other lists,
// the publishers, the categories or the shelves; `Done` comes last.
struct BookEditList {
    enum Kind { Variants, Publishers, Categories, Shelves, Done };
    Kind kind = Done;
    int list = -1;  // for Variants: which of the six
    QList<Variant> variants;
    QList<Publisher> publishers;
    QList<BookCls> categories;
    QList<ShuJia> shelves;
};
Q_DECLARE_METATYPE(BookEditList)

// Loads the editor's pick lists on its own connection, in the order the
// drop-downs are filled: lists 1, 5, 4, 3, 2, 0, publishers, categories,
// shelves. Each list that loads is delivered whole; a list that fails is
// skipped. Run() is meant for a worker thread; `loaded` is emitted from it.
class BookEditListLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int kListOrder[ReferenceStore::kListCount] = {1, 5, 4, 3, 2, 0};

    explicit BookEditListLoader(QString databasePath, QObject* parent = nullptr);

    void Run();
    // Stops before the next list; nothing more is emitted.
    void Cancel() { m_cancelled = true; }

signals:
    void loaded(const BookEditList& list);

private:
    QString m_path;
    std::atomic_bool m_cancelled{false};
};
