#pragma once
#include "common/Money.h"
#include "db/DbStatus.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <vector>

class CDBLocal;

// One row of bookView, field by field in the view's column order (0 … 41).
struct BookRecord {
    int id = 0;              // 0  id
    QString tiaoma;          // 1  barcode ("自编条码")
    QString name;            // 2  title
    QString pym;             // 3  pinyin initials of the title
    QString flid;            // 4  category id, as text
    QString fenlei;          // 5  category name
    int gclxId = 0;          // 6  collection type (list 0)
    QString guancang;        // 7
    QString zuozhe;          // 8  author
    Money dingjia;           // 9  price
    int pubid = 0;           // 10 publisher id
    QString pubname;         // 11
    QString chbanriqi;       // 12 publication date
    QString guanJianCi;      // 13 keywords
    QString isbn;            // 14
    QString cbm;             // 15 series name
    int banCiId = 0;         // 16 edition (list 5)
    QString banCi;           // 17
    QString issn;            // 18
    QString gncn;            // 19
    int cbzqId = 0;          // 20 publication period (list 1)
    QString zhouqiName;      // 21
    QString zbdw;            // 22 sponsoring body
    int yyId = 0;            // 23 language (list 2)
    QString yuyan;           // 24
    int ztxtId = 0;          // 25 carrier form (list 4)
    QString zaiTi;           // 26
    int fujianid = 0;        // 27 attachment (list 3)
    QString fujian;          // 28
    QString dengji;          // 29 registration date
    int num = 1;             // 30 copies
    int borwnum = 0;         // 31 copies out on loan
    int selnum = 0;          // 32 copies sold
    int shujiaid = 0;        // 33 shelf id
    QString shuja;           // 34 shelf name
    int browTimes = 0;       // 35 times lent, all time
    QString jianjie;         // 36 summary
    QString remark;          // 37
    int operid = 0;          // 38 operator who entered or last saved it
    QString opername;        // 39
    QString readAge1;        // 40 suitable reading age
    int readAge2 = 0;        // 41 not used by the program

    // Only for hits of the online lookup; never stored.
    QString picUrl;   // the picture's address
    QString picFile;  // the downloaded picture, once there is one
};

// Books: loads over bookView, single-book lookups and the writes of bookInfo.
// Loads append to the caller's list; on failure they append nothing.
class BookStore {
public:
    explicit BookStore(CDBLocal& db) : m_db(db) {}

    // The barcode an id gets when none is typed: "%08d".
    static QString AutoBarcode(int id);

    // Any SELECT over bookView; the basis of the loads below.
    DbStatus LoadBookList(QList<BookRecord>& out, const QString& sql, const QVariantList& values = {});
    DbStatus LoadLatestBooks(QList<BookRecord>& out, int limit);
    DbStatus LoadBooksAddedWithin(QList<BookRecord>& out, int days);
    DbStatus LoadTopBorrowedBooks(QList<BookRecord>& out, int days, int limit);
    // Substring match over barcode, pinyin, title, category, author,
    // publisher, ISBN and registration date.
    DbStatus SearchBooks(QList<BookRecord>& out, const QString& keyword);
    DbStatus CountBooks(const QString& keyword, int& count);
    // Without keyword newest first; with one, the matches in table order.
    DbStatus LoadBookPage(QList<BookRecord>& out, const QString& keyword, int offset, int limit);
    DbStatus LoadNeverBorrowedBooks(QList<BookRecord>& out);
    DbStatus LoadLowStockBooks(QList<BookRecord>& out, int threshold);  // num - selnum <= threshold

    // Fills the record when the row exists; leaves it as it was otherwise.
    DbStatus FindBookById(BookRecord& book);
    DbStatus FindBookByBarcode(BookRecord& book);
    // The newest book with this ISBN, all but the id copied. `found` is false
    // when there is none or its title is the "enter by hand" placeholder.
    DbStatus FindBookByIsbn(BookRecord& book, bool& found);
    // The last id handed out (0 on a file that never held a book).
    DbStatus GetLastBookId(int& id);

    // kExists when the barcode is taken (or the record is a stored one):
    // nothing is written. Otherwise sets id, registration date and (when
    // empty) the barcode, and stores the whole record in one step.
    DbStatus InsertBook(BookRecord& book);
    // Every field the record holds.
    DbStatus UpdateBook(const BookRecord& book);
    // Every field but the copies out, copies sold and times lent, which only
    // loans, sales and returns change: a record loaded before one of those
    // is settled does not undo it.
    DbStatus UpdateBookDetails(const BookRecord& book);
    // One book, or (nullptr) every book. Refused, deleting nothing, while a
    // copy of a book concerned is out on loan (lent or renewed); the reason
    // names the first such book. What goes is logged once it is committed:
    // a row per book, or one for clearing them all.
    DbStatus DeleteBook(const BookRecord* book = nullptr);
    DbStatus DeleteBooks(const QList<int>& ids);

private:
    DbStatus WriteBook(const BookRecord& b, bool counters);
    // The books the keyword search finds; a failure in `failure`'s words.
    DbStatus Matches(const QString& keyword, const char* failure, const std::vector<int>*& ids);

    CDBLocal& m_db;
};
