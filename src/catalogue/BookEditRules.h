#pragma once
#include "BookStore.h"

#include "common/Notice.h"
#include "db/DbStatus.h"

#include <QString>

class CDBLocal;
class CfgIni;

// The five "bookedit" switches: what saving a book requires besides barcode,
// title and ISBN.
struct BookEditSwitches {
    bool price = false;
    bool author = false;
    bool shelf = false;
    bool category = false;
    bool press = false;

    static BookEditSwitches FromConfig(const CfgIni& cfg);
};

// What the editor holds when "保存" is pressed, as far as the checks need it.
struct BookEntryFacts {
    QString barcode;
    QString title;
    QString author;
    Money price;
    bool shelfChosen = false;
    bool categoryChosen = false;
    bool publisherGiven = false;  // chosen, or a name typed
};

// The book editor's decisions, without widgets.
class BookEditRules {
public:
    enum class Mode { Add, Modify, View };

    static QString Title(Mode mode);

    // --- saving -------------------------------------------------------
    struct IsbnResult {
        QString isbn;    // as it is stored when accepted
        Notice refusal;  // not empty: nothing is saved
    };
    // Blanks and dashes go; an empty ISBN takes a search text that looks like
    // one. 10 or 13 characters beginning with "9" are required.
    static IsbnResult CheckIsbn(const QString& typed, const QString& searchText);
    // Barcode and title (trimmed), then the switches in the order price,
    // author, shelf, category, publisher. Empty notice: the entry may be saved.
    static Notice CheckEntry(const BookEntryFacts& entry, const BookEditSwitches& switches);

    // Which publisher the book gets: a chosen entry as it is; otherwise a typed
    // name that the store looks up or adds; otherwise none.
    struct PublisherChoice {
        int id = 0;
        QString name;
        bool lookUp = false;  // `name` goes through FindOrAddPublisher
    };
    static PublisherChoice ChoosePublisher(bool chosen, int chosenId, const QString& chosenName, const QString& typed);

    // Pinyin code of the title and the operator who saves.
    static void Stamp(BookRecord& book, int operatorId);

    // InsertBook inside a transaction: committed when it succeeds, rolled
    // back otherwise.
    static DbStatus InsertNew(CDBLocal& db, BookRecord& book);
    static Notice InsertFailure(const DbStatus& status, const QString& barcode);
    static Notice UpdateFailure(const DbStatus& status);

    // --- automatic barcode --------------------------------------------
    struct NextBarcode {
        QString text;    // "%08d" of the last id + 1; 00000000 after a failure
        Notice failure;  // the store's reason, title "获取id失败"
    };
    static NextBarcode AutoBarcode(const DbStatus& lastIdStatus, int lastId);

    // A stored book without ISBN whose barcode begins with "9" opens with the
    // barcode as its ISBN.
    static void BarcodeAsIsbn(BookRecord& book);

    // --- online lookup ------------------------------------------------
    // Only the empty fields (and a price <= 0) are replaced under "仅替换空参数"
    // outside add mode.
    static bool OnlyEmptyFields(bool chkBlank, Mode mode) { return chkBlank && mode != Mode::Add; }
    // Copies a hit into the fields the editor shows (title, author, publisher
    // text, summary, keywords, publication date, ISBN, price). A local picture
    // of the hit becomes the cover (picFile) whatever `onlyEmpty` says.
    static void ApplyHit(BookRecord& fields, const BookRecord& hit, bool onlyEmpty);
    // "2020年5月" and "2020/5" both become "2020-5"; "日" is dropped.
    static QString UnifyDate(QString date);
    static Notice NothingFound();

    // The state of one search over both stores.
    class LookupProgress {
    public:
        void Start() { m_hits = 0; m_ended = 0; m_busy = true; }
        // True when this hit is the only one so far: it is applied at once.
        bool Hit();
        // A store ended: the search is over once there are hits or both stores
        // ended. True when the operator is to hear that nothing was found.
        bool StoreEnded();
        bool Busy() const { return m_busy; }
        int Hits() const { return m_hits; }

    private:
        int m_hits = 0;
        int m_ended = 0;
        bool m_busy = false;
    };

    // --- cover files --------------------------------------------------
    static QString PictureFolder(const QString& programFolder);  // ".../pic/"
    static QString TempFolder(const QString& programFolder);     // ".../pic/tmp/"
    static QString TempCover(const QString& pictureFolder);      // TMP_PIC.JPG
    // "<barcode>A.jpg" in the picture folder. Path separators in a barcode
    // become "_", so the file always stays in that folder.
    static QString CoverFile(const QString& pictureFolder, const QString& barcode);
    static QString CoverFileFilter();  // for the file chooser

    static Notice NoCamera();
};
