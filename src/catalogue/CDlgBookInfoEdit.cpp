/*
 * Adds, modifies or shows one book, with its cover picture, a camera and an online search. The
 * constructor builds the widgets, fills them from the record and shortly after starts a thread
 * that loads the pick lists; each list is posted back to the window and the book's entries are
 * selected again. Saving collects the fields, checks them, resolves the publisher, writes the book
 * and then moves the cover to its final name. Search hits are kept in m_results, and applying one
 * merges it into the fields. Outside Add mode m_book points at the caller's record, which must
 * outlive the window.
 */
#include "CDlgBookInfoEdit.h"
#include "BookLookup.h"
#include "CDlgBaseParam.h"
#include "RefScreenSupport.h"

#include "common/ThreadHandoff.h"
#include "platform/CameraCapture.h"
#include "platform/Prompt.h"
#include "session/AppState.h"
#include "widgets/CComboBoxTree.h"
#include "widgets/CCstmComboBox.h"
#include "widgets/CFilterBarGridCtrl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr QSize kCoverSize(140, 190);
constexpr int kNarrowFieldWidth = 260;  // summary and remark while the camera shows

// The cover: the picture stretched over the whole area; a click loads one.
class CoverArea : public QAbstractButton {
public:
    explicit CoverArea(QWidget* parent) : QAbstractButton(parent)
    {
        setText(QStringLiteral("封面"));
        setFixedSize(kCoverSize);
        setCursor(Qt::PointingHandCursor);
    }
    void SetPicture(const QImage& picture)
    {
        m_picture = picture;
        // Only queues a repaint; paintEvent() shows the caption again if the new picture is null.
        update();
    }
    bool HasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // A one-pixel pen draws drawRect() one pixel wider and higher than the rectangle. For a
        // 140 by 190 area, 139 by 189 keeps the right and bottom edges visible.
        const QRect r = rect().adjusted(0, 0, -1, -1);
        if (m_picture.isNull()) {
            p.fillRect(r, palette().base());
            p.drawText(r, Qt::AlignCenter, text());
        } else {
            p.drawImage(r, m_picture);
        }
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r);
    }

private:
    QImage m_picture;
};

QLineEdit* Field(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// A label tied to its field, so the field is announced by the label's text.
QLabel* Label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

CDlgBookInfoEdit::CDlgBookInfoEdit(QWidget* parent) : CDlgBookInfoEdit(nullptr, Mode::Add, parent) {}

CDlgBookInfoEdit::CDlgBookInfoEdit(BookRecord* book, Mode mode, QWidget* parent)
    : QDialog(parent), m_mode(book ? mode : Mode::Add), m_book(book)
{
    // Together with the initialiser this keeps one rule: m_book is null exactly in Add mode. Other
    // methods dereference it after testing the mode alone.
    if (m_mode == Mode::Add)
        m_book = nullptr;
    setObjectName(QStringLiteral("CDlgBookInfoEdit"));
    setWindowTitle(BookEditRules::Title(RuleMode()));
    RefScreen::PaintBackground(this);
    m_pictureFolder = BookEditRules::PictureFolder(App::ProgramFolder());
    m_tempFolder = BookEditRules::TempFolder(App::ProgramFolder());
    QDir().mkpath(m_tempFolder);
    m_camera = new CameraCapture(this);
    Build();
    Open();
    // Lets the window open before the loading starts. With this window as context, the call is
    // dropped if the window is gone by then.
    QTimer::singleShot(80, this, &CDlgBookInfoEdit::StartListLoad);
}

CDlgBookInfoEdit::~CDlgBookInfoEdit()
{
    // The thread has to be joined before the members go: destroying a joinable std::thread ends
    // the program.
    StopListLoad();
    m_camera->Close();
}

BookEditRules::Mode CDlgBookInfoEdit::RuleMode() const
{
    switch (m_mode) {
    case Mode::Add:
        return BookEditRules::Mode::Add;
    case Mode::Modify:
        return BookEditRules::Mode::Modify;
    case Mode::View:
        break;
    }
    return BookEditRules::Mode::View;
}

void CDlgBookInfoEdit::Build()
{
    // --- 主要参数 ---------------------------------------------------------
    auto* main = new QGroupBox(QStringLiteral("主要参数:"), this);
    main->setObjectName(QStringLiteral("groupMain"));
    m_barcode = Field("barcode", main);
    m_auto = new QCheckBox(QStringLiteral("自动"), main);
    m_auto->setObjectName(QStringLiteral("autoBarcode"));
    m_isbn = Field("isbn", main);
    m_series = Field("series", main);
    m_title = Field("title", main);
    m_author = Field("author", main);
    m_pubDate = Field("pubDate", main);
    m_keywords = Field("keywords", main);
    m_price = new QDoubleSpinBox(main);
    m_price->setObjectName(QStringLiteral("price"));
    m_price->setRange(0, 999999.99);
    m_price->setDecimals(2);
    m_category = new CCstmComboBox(main);
    m_category->setObjectName(QStringLiteral("category"));
    m_publisher = new QComboBox(main);
    m_publisher->setObjectName(QStringLiteral("publisher"));
    m_publisher->setEditable(true);
    // Pressing Enter on a typed name must not add it to the list, where it would have no publisher
    // id.
    m_publisher->setInsertPolicy(QComboBox::NoInsert);
    auto* addPublisher = RefScreen::Button(QStringLiteral("+"), "btnAddPublisher", main);
    addPublisher->setAccessibleName(QStringLiteral("添加出版社"));
    addPublisher->setFixedWidth(28);
    m_readAge = Field("readAge", main);
    m_shelf = new CComboBoxTree(main);
    m_shelf->setObjectName(QStringLiteral("shelf"));
    m_summary = new QPlainTextEdit(main);
    m_summary->setObjectName(QStringLiteral("summary"));
    // Mouse events in a scroll area go to its viewport, not to the edit widget itself.
    m_summary->viewport()->installEventFilter(this);
    auto* cover = new CoverArea(main);
    cover->setObjectName(QStringLiteral("cover"));
    m_cover = cover;
    m_cameraOn = RefScreen::Button(QStringLiteral("开"), "btnCamera", main);
    m_cameraSet = RefScreen::Button(QStringLiteral("设"), "btnCameraFormat", main);
    m_cameraGrab = RefScreen::Button(QStringLiteral("抓"), "btnCameraGrab", main);

    auto* barcodeRow = new QHBoxLayout;
    barcodeRow->addWidget(m_barcode, 1);
    barcodeRow->addWidget(m_auto);
    auto* publisherRow = new QHBoxLayout;
    publisherRow->addWidget(m_publisher, 1);
    publisherRow->addWidget(addPublisher);
    auto* cameraRow = new QHBoxLayout;
    for (QPushButton* b : {m_cameraOn, m_cameraSet, m_cameraGrab}) {
        b->setFixedWidth(40);
        cameraRow->addWidget(b);
    }

    m_mainGrid = new QGridLayout(main);
    QGridLayout* g = m_mainGrid;
    int row = 0;
    // Puts a label in column c and its field in c + 1. If the field sits in a row with other
    // widgets, that layout is placed instead, while the label still belongs to the field.
    const auto pair = [&](int r, int c, const QString& label, QWidget* field, QLayout* place = nullptr) {
        g->addWidget(Label(label, field, main), r, c);
        if (place)
            g->addLayout(place, r, c + 1);
        else
            g->addWidget(field, r, c + 1);
    };
    pair(row, 0, QStringLiteral("自编条码:"), m_barcode, barcodeRow);
    pair(row++, 2, QStringLiteral("ISBN:"), m_isbn);
    pair(row, 0, QStringLiteral("丛编名:"), m_series);
    pair(row++, 2, QStringLiteral("图书名称:"), m_title);
    pair(row, 0, QStringLiteral("作者:"), m_author);
    pair(row++, 2, QStringLiteral("出版日期:"), m_pubDate);
    pair(row, 0, QStringLiteral("关键词:"), m_keywords);
    pair(row++, 2, QStringLiteral("定价:"), m_price);
    pair(row, 0, QStringLiteral("分类:"), m_category);
    pair(row++, 2, QStringLiteral("出版社:"), m_publisher, publisherRow);
    pair(row, 0, QStringLiteral("适读年龄:"), m_readAge);
    pair(row++, 2, QStringLiteral("书架:"), m_shelf);
    g->addWidget(Label(QStringLiteral("简介:"), m_summary, main), row, 0, Qt::AlignTop);
    g->addWidget(m_summary, row++, 1, 1, 3);
    // column 4 holds the camera's picture while it shows, column 5 the cover
    g->addWidget(m_cover, 0, 5, row - 1, 1, Qt::AlignTop);
    // The fields take rows 0 to 5 and the summary row 6, so row is 7 here. The cover spans the
    // first 6 rows and the camera buttons stand beside the summary.
    g->addLayout(cameraRow, row - 1, 5, Qt::AlignTop);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // --- 扩展参数 ---------------------------------------------------------
    auto* ext = new QGroupBox(QStringLiteral("扩展参数:"), this);
    ext->setObjectName(QStringLiteral("groupExtended"));
    // The position is the list number used by m_lists, FillVariant() and the id arrays in
    // SelectBookEntries() and TakeFields(). The order must match in all of them, or ids land in
    // the wrong field.
    static const char* const kListNames[ReferenceStore::kListCount] = {"collectionType", "period",  "language",
                                                                       "attachment",     "carrier", "edition"};
    for (int i = 0; i < ReferenceStore::kListCount; ++i) {
        m_lists[i] = new QComboBox(ext);
        m_lists[i]->setObjectName(QString::fromLatin1(kListNames[i]));
    }
    m_cn = Field("cn", ext);
    m_issn = Field("issn", ext);
    m_sponsor = Field("sponsor", ext);
    m_remark = Field("remark", ext);
    auto* eg = new QGridLayout(ext);
    const auto extPair = [&](int r, int c, const QString& label, QWidget* field) {
        eg->addWidget(Label(label, field, ext), r, c);
        eg->addWidget(field, r, c + 1);
    };
    extPair(0, 0, QStringLiteral("书刊语言:"), m_lists[2]);
    extPair(0, 2, QStringLiteral("国内CN:"), m_cn);
    extPair(0, 4, QStringLiteral("出版版次:"), m_lists[5]);
    extPair(1, 0, QStringLiteral("馆藏类型:"), m_lists[0]);
    extPair(1, 2, QStringLiteral("附件:"), m_lists[3]);
    extPair(1, 4, QStringLiteral("载体形态:"), m_lists[4]);
    extPair(2, 0, QStringLiteral("国际ISSN:"), m_issn);
    extPair(2, 2, QStringLiteral("主办单位:"), m_sponsor);
    extPair(2, 4, QStringLiteral("出版周期:"), m_lists[1]);
    eg->addWidget(Label(QStringLiteral("备注:"), m_remark, ext), 3, 0);
    eg->addWidget(m_remark, 3, 1, 1, 5);
    for (int c : {1, 3, 5})
        eg->setColumnStretch(c, 1);

    // --- search, save -------------------------------------------------------
    auto* act = new QGroupBox(QStringLiteral("扫描ISBN条码，或输入书名、回车，自动搜索图书信息"), this);
    act->setObjectName(QStringLiteral("groupSearch"));
    m_searchText = Field("searchText", act);
    m_searchText->setPlaceholderText(QStringLiteral("ISBN 书名"));
    m_search = RefScreen::Button(QStringLiteral("搜索参数"), "btnSearch", act);
    // As default button it is pressed by Enter in a line edit, so a title typed there and
    // confirmed starts the search.
    m_search->setDefault(true);
    m_save = RefScreen::Button(QStringLiteral("保存"), "btnSave", act);
    m_cancel = RefScreen::Button(QStringLiteral("取消"), "btnCancel", act);
    m_closeAfterSave = new QCheckBox(QStringLiteral("保存后关闭"), act);
    m_closeAfterSave->setObjectName(QStringLiteral("closeAfterSave"));
    m_closeAfterSave->setChecked(true);
    m_onlyEmpty = new QCheckBox(QStringLiteral("仅替换空参数"), act);
    m_onlyEmpty->setObjectName(QStringLiteral("onlyEmpty"));
    m_copies = new QSpinBox(act);
    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 1000);
    auto* ag = new QGridLayout(act);
    ag->addWidget(Label(QStringLiteral("ISBN或书名:"), m_searchText, act), 0, 0);
    ag->addWidget(m_searchText, 0, 1, 1, 3);
    ag->addWidget(m_search, 0, 4);
    ag->addWidget(m_save, 0, 5);
    ag->addWidget(m_cancel, 0, 6);
    ag->addWidget(m_closeAfterSave, 1, 1);
    ag->addWidget(m_onlyEmpty, 1, 2);
    auto* copiesLabel = Label(QStringLiteral("总册数:"), m_copies, act);
    ag->addWidget(copiesLabel, 1, 3, Qt::AlignRight);
    ag->addWidget(m_copies, 1, 4);
    ag->setColumnStretch(1, 1);
    ag->setColumnStretch(2, 1);

    // --- results of the online lookup ---------------------------------------
    m_grid = new CFilterBarGridCtrl(this);
    m_grid->setObjectName(QStringLiteral("results"));
    m_grid->setAccessibleName(QStringLiteral("搜索结果"));
    m_grid->ApplyListDefaults(true);
    // The column order must match the cells that OnHit() passes for each row.
    m_grid->InsertColumn(-1, QStringLiteral("序号"), 20);
    m_grid->InsertColumn(-1, QStringLiteral("ISBN"), 60);
    m_grid->InsertColumn(-1, QStringLiteral("图书名称"), 100);
    m_grid->InsertColumn(-1, QStringLiteral("作者"), 60);
    m_grid->InsertColumn(-1, QStringLiteral("定价"), 40);
    m_grid->InsertColumn(-1, QStringLiteral("出版社"), 60);
    m_grid->InsertColumn(-1, QStringLiteral("简介"), 150);
    m_grid->setMinimumHeight(60);  // the editor still fits a 720-line screen

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(main);
    layout->addWidget(ext);
    layout->addWidget(act);
    layout->addWidget(m_grid, 1);
    resize(860, 760);

    // the trees exist from the start; the lists fill them later
    m_category->CreatePopup();
    m_category->listWidth = 300;
    m_shelf->CreateTree(m_shelf->width(), 500);

    connect(m_shelf, &CComboBoxTree::shelfChosen, this, [this](void* record) {
        // The pointer is the one FillShelves() attached to the item, an element of m_shelves.
        // TakeFields() later reads the shelf from chosenRecord, so text and pointer are set
        // together.
        const auto* shelf = static_cast<const ShuJia*>(record);
        m_shelf->SetText(shelf ? shelf->name : QString());
        m_shelf->chosenRecord = record;
    });
    connect(addPublisher, &QPushButton::clicked, this, [this] {
        CDlgBaseParam dlg(2, this);  // the publisher page
        dlg.exec();
    });
    connect(cover, &QAbstractButton::clicked, this, &CDlgBookInfoEdit::LoadCover);
    connect(m_cameraOn, &QPushButton::clicked, this, &CDlgBookInfoEdit::ToggleCamera);
    connect(m_cameraSet, &QPushButton::clicked, this, &CDlgBookInfoEdit::CameraSettings);
    connect(m_cameraGrab, &QPushButton::clicked, this, &CDlgBookInfoEdit::GrabFrame);
    connect(m_search, &QPushButton::clicked, this, &CDlgBookInfoEdit::OnSearch);
    connect(m_save, &QPushButton::clicked, this, &CDlgBookInfoEdit::OnSave);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &CFilterBarGridCtrl::GridLeftButtonUp, this, [this](int, int row) { OnResultChosen(row); });
    connect(m_grid, &CFilterBarGridCtrl::GridEnterPressed, this, [this](int, int row) { OnResultChosen(row); });
}

bool CDlgBookInfoEdit::eventFilter(QObject* watched, QEvent* event)
{
    // a double click into the summary empties it
    if (watched == m_summary->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        m_summary->clear();
        // Stops the event here, so the edit widget does not also select a word.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgBookInfoEdit::Open()
{
    m_save->setEnabled(m_mode != Mode::View);
    m_cameraSet->setEnabled(false);
    m_cameraGrab->setEnabled(false);
    m_onlyEmpty->setChecked(App::Cfg().Int(Cfg::EditChkBlank) != 0);
    if (m_mode == Mode::Add) {
        m_auto->setChecked(App::Cfg().Text(Cfg::SysAutoBookId) == QLatin1String("1"));
        // Connected after the initial setChecked(), which would otherwise write the setting back
        // and fetch a barcode before the call at the end does.
        connect(m_auto, &QCheckBox::toggled, this, &CDlgBookInfoEdit::OnAutoToggled);
    } else {
        m_auto->hide();
        // Works on the caller's record and comes before FillFields(), so the fields show its
        // result.
        BookEditRules::BarcodeAsIsbn(*m_book);
        m_coverFile = BookEditRules::CoverFile(m_pictureFolder, m_book->tiaoma);
        FillFields(*m_book);
        ShowCover(m_coverFile);
    }
    PrepareBarcode();
}

void CDlgBookInfoEdit::FillFields(const BookRecord& b)
{
    m_barcode->setText(b.tiaoma);
    m_isbn->setText(b.isbn);
    m_series->setText(b.cbm);
    m_title->setText(b.name);
    m_author->setText(b.zuozhe);
    m_pubDate->setText(b.chbanriqi);
    m_keywords->setText(b.guanJianCi);
    m_price->setValue(b.dingjia.Stored());
    m_readAge->setText(b.readAge1);
    m_summary->setPlainText(b.jianjie);
    m_cn->setText(b.gncn);
    m_issn->setText(b.issn);
    m_sponsor->setText(b.zbdw);
    m_remark->setText(b.remark);
    m_copies->setValue(b.num);
    m_searchText->setText(b.isbn);
    SetPublisherText(b.pubname);
    m_category->SetText(b.fenlei);
    m_shelf->SetText(b.shuja);
    // Category and shelf first show the names stored with the book. Where their trees already hold
    // the ids, this replaces them with the listed names and sets the chosen records.
    SelectBookEntries();
}

void CDlgBookInfoEdit::PrepareBarcode()
{
    if (m_mode != Mode::Add)
        return;
    // With the automatic number on, the field is locked and its text replaced. With it off, the
    // field is opened and what it contains stays.
    m_barcode->setEnabled(!m_auto->isChecked());
    if (!m_auto->isChecked())
        return;
    int lastId = 0;
    const DbStatus st = BookStore(App::Db()).GetLastBookId(lastId);
    const BookEditRules::NextBarcode next = BookEditRules::AutoBarcode(st, lastId);
    Prompt::Show(next.failure);
    m_barcode->setText(next.text);
}

void CDlgBookInfoEdit::OnAutoToggled(bool checked)
{
    // Open() treats exactly "1" as on, so an absent or different value means off.
    App::Cfg().Write(Cfg::SysAutoBookId, checked ? QStringLiteral("1") : QStringLiteral("0"));
    PrepareBarcode();
}

// --- pick lists ---------------------------------------------------------------

void CDlgBookInfoEdit::StartListLoad()
{
    m_loader = std::make_unique<BookEditListLoader>(App::DatabasePath());
    // emitted in the loader's thread: the list is copied there and posted to
    // this window; what is still on its way goes with the window
    connect(
        m_loader.get(), &BookEditListLoader::loaded, m_loader.get(),
        [this](const BookEditList& list) { ThreadHandoff::Post(this, [this, list] { OnListLoaded(list); }); },
        Qt::DirectConnection);
    BookEditListLoader* loader = m_loader.get();
    // The thread uses a raw pointer, so m_loader must stay alive until StopListLoad() has joined
    // it.
    m_loaderThread = std::thread([loader] { loader->Run(); });
}

void CDlgBookInfoEdit::StopListLoad()
{
    // Covers a window closed before the timer fired, when no thread was started, and a second
    // call.
    if (!m_loaderThread.joinable())
        return;
    // the loads are short: wait, so no result outlives the window
    m_loader->Cancel();
    // The order matters: Cancel() asks the loader to stop, join() waits until Run() has returned,
    // and only then may the loader be deleted.
    m_loaderThread.join();
    m_loader.reset();
}

void CDlgBookInfoEdit::OnListLoaded(const BookEditList& list)
{
    switch (list.kind) {
    case BookEditList::Variants:
        FillVariant(list.list, list.variants);
        break;
    case BookEditList::Publishers:
        m_publishers = list.publishers;
        FillPublishers();
        break;
    case BookEditList::Categories:
        m_categories = list.categories;
        FillCategories();
        break;
    case BookEditList::Shelves:
        m_shelves = list.shelves;
        FillShelves();
        break;
    case BookEditList::Done:
        m_listsDone = true;
        // Fetches the number again, as other books may have been stored since the window opened.
        PrepareBarcode();
        if (m_mode != Mode::Add)
            FillFields(*m_book);
        break;
    }
}

void CDlgBookInfoEdit::FillVariant(int list, const QList<Variant>& entries)
{
    if (list < 0 || list >= ReferenceStore::kListCount)
        return;
    m_variants[list] = entries;
    QComboBox* box = m_lists[list];
    box->clear();
    for (const Variant& v : entries)
        box->addItem(v.name, v.id);
    // A combo box selects its first item when filled from empty. Without this line a new book
    // would be saved with an entry nobody picked.
    box->setCurrentIndex(-1);
    if (m_mode != Mode::Add)
        SelectBookEntries();
}

void CDlgBookInfoEdit::FillPublishers()
{
    // Clearing the box also clears its text, so a name typed while the list was loading is kept
    // and put back for a new book.
    const QString typed = m_publisher->currentText();
    m_publisher->clear();
    for (const Publisher& p : std::as_const(m_publishers))
        m_publisher->addItem(p.name, p.id);
    m_publisher->model()->sort(0);
    // Must follow filling and sorting, because the first item added becomes the current one.
    SetPublisherText(m_mode != Mode::Add ? m_book->pubname : typed);
}

void CDlgBookInfoEdit::FillCategories()
{
    QTreeWidget* tree = m_category->Tree();
    tree->clear();
    for (BookCls& cls : m_categories) {
        // The parent is looked up among the items added so far, so a parent has to come before its
        // children in m_categories.
        QTreeWidgetItem* parent = CCstmComboBox::FindTreeItemById(tree->topLevelItem(0), cls.parentId);
        QTreeWidgetItem* item = m_category->AddTreeItem(parent, cls.name);
        // The item keeps the address of the element in m_categories. Changing that list without
        // filling the tree again would leave the items with dangling pointers.
        SetItemRecord(item, &cls, cls.id);
    }
    if (QTreeWidgetItem* root = tree->topLevelItem(0))
        root->setExpanded(true);
    if (m_mode != Mode::Add)
        SelectBookEntries();
}

void CDlgBookInfoEdit::FillShelves()
{
    QTreeWidget* tree = m_shelf->Tree();
    tree->clear();
    for (ShuJia& shelf : m_shelves) {
        QTreeWidgetItem* parent = nullptr;
        // Parent 0 means a top-level shelf. Any other parent must already be in the tree: if shelf
        // 3 is missing, shelf 7 below it is skipped, and so is shelf 9 below 7.
        if (shelf.parentId != 0) {
            parent = CComboBoxTree::FindTreeItemById(tree->topLevelItem(0), shelf.parentId);
            if (!parent)
                continue;  // its parent is not in the tree
        }
        QTreeWidgetItem* item = m_shelf->AddTreeItem(parent, shelf.name);
        SetItemRecord(item, &shelf, shelf.id);
    }
    if (QTreeWidgetItem* root = tree->topLevelItem(0))
        root->setExpanded(true);
    if (m_mode != Mode::Add)
        SelectBookEntries();
}

void CDlgBookInfoEdit::SelectBookEntries()
{
    if (m_mode == Mode::Add)
        return;
    const BookRecord& b = *m_book;
    const int ids[ReferenceStore::kListCount] = {b.gclxId, b.cbzqId, b.yyId, b.fujianid, b.ztxtId, b.banCiId};
    for (int i = 0; i < ReferenceStore::kListCount; ++i) {
        // Runs after each list arrives, so boxes still empty are passed over. An id not found
        // gives -1, which clears the selection.
        if (m_lists[i]->count() > 0)
            m_lists[i]->setCurrentIndex(m_lists[i]->findData(ids[i]));
    }
    bool isNumber = false;
    // The category id is stored as text. If it is empty or not a number, the tree is not searched
    // and the name shown stays.
    const int clsId = b.flid.toInt(&isNumber);
    if (QTreeWidget* tree = m_category->Tree(); tree && isNumber) {
        if (QTreeWidgetItem* item = CCstmComboBox::FindTreeItemById(tree->topLevelItem(0), clsId)) {
            // The text alone is not enough: TakeFields() reads the id from the chosen record and
            // would save no category without it.
            m_category->chosenRecord = ItemRecord(item);
            m_category->SetText(static_cast<const BookCls*>(m_category->chosenRecord)->name);
        }
    }
    if (QTreeWidget* tree = m_shelf->Tree()) {
        if (QTreeWidgetItem* item = CComboBoxTree::FindTreeItemById(tree->topLevelItem(0), b.shujiaid)) {
            m_shelf->chosenRecord = ItemRecord(item);
            m_shelf->SetText(static_cast<const ShuJia*>(m_shelf->chosenRecord)->name);
        }
    }
}

// --- saving -------------------------------------------------------------------

void CDlgBookInfoEdit::SetPublisherText(const QString& name)
{
    // The two flags ask for the whole name with matching case. With "ABC" listed, "abc" gives -1
    // and is kept as free text.
    const int index = name.isEmpty() ? -1 : m_publisher->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    // Comes before setEditText(), because changing the index also changes the text.
    m_publisher->setCurrentIndex(index);
    if (index < 0)
        m_publisher->setEditText(name);
}

bool CDlgBookInfoEdit::PublisherChosen(int& id, QString& name) const
{
    // Looks up the text instead of using currentIndex(), which still names the last picked entry
    // after the user has typed something else.
    const int index =
        m_publisher->findText(m_publisher->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0 || m_publisher->currentText().isEmpty())
        return false;
    id = m_publisher->itemData(index).toInt();
    name = m_publisher->itemText(index);
    return true;
}

BookRecord CDlgBookInfoEdit::TakeFields() const
{
    // Outside Add mode it starts from the existing record, so values without a field here, such as
    // the counters, are carried over. The publisher is not taken here; OnSave() resolves it.
    BookRecord b = m_mode == Mode::Add ? BookRecord{} : *m_book;
    b.tiaoma = m_barcode->text().trimmed();
    b.isbn = m_isbn->text();
    b.cbm = m_series->text();
    b.name = m_title->text().trimmed();
    b.zuozhe = m_author->text().trimmed();
    b.chbanriqi = m_pubDate->text();
    b.guanJianCi = m_keywords->text();
    b.dingjia = Money::FromStored(m_price->value());
    b.readAge1 = m_readAge->text();
    b.jianjie = m_summary->toPlainText();
    b.gncn = m_cn->text();
    b.issn = m_issn->text();
    b.zbdw = m_sponsor->text();
    b.remark = m_remark->text();
    b.num = m_copies->value();
    // Without a chosen record the id becomes empty text for a category and 0 for a shelf, and the
    // name is empty too.
    const auto* cls = m_category->Chosen<BookCls>();
    b.flid = cls ? QString::number(cls->id) : QString();
    b.fenlei = cls ? cls->name : QString();
    const auto* shelf = m_shelf->Chosen<ShuJia>();
    b.shujiaid = shelf ? shelf->id : 0;
    b.shuja = shelf ? shelf->name : QString();
    // Both arrays follow the list numbers, so one loop writes id and name of a list. No selection
    // gives 0 and an empty name.
    int* ids[ReferenceStore::kListCount] = {&b.gclxId, &b.cbzqId, &b.yyId, &b.fujianid, &b.ztxtId, &b.banCiId};
    QString* names[ReferenceStore::kListCount] = {&b.guancang, &b.zhouqiName, &b.yuyan, &b.fujian, &b.zaiTi, &b.banCi};
    for (int i = 0; i < ReferenceStore::kListCount; ++i) {
        const int index = m_lists[i]->currentIndex();
        *ids[i] = index >= 0 ? m_lists[i]->itemData(index).toInt() : 0;
        *names[i] = index >= 0 ? m_lists[i]->itemText(index) : QString();
    }
    if (m_mode == Mode::Add) {
        b.id = 0;
        b.borwnum = b.selnum = b.browTimes = 0;
    }
    return b;
}

// Runs the checks first, then the writes. A refusal returns with the fields as typed; the cover is
// moved and the form cleared only after the book has been stored.
void CDlgBookInfoEdit::OnSave()
{
    if (m_mode == Mode::View)
        return;
    BookRecord b = TakeFields();
    const BookEditRules::IsbnResult isbn = BookEditRules::CheckIsbn(b.isbn, m_searchText->text());
    if (!isbn.refusal.Empty()) {
        Prompt::Show(isbn.refusal);
        return;
    }
    b.isbn = isbn.isbn;
    m_isbn->setText(b.isbn);

    int pubId = 0;
    QString pubName;
    const bool pubChosen = PublisherChosen(pubId, pubName);
    BookEntryFacts facts;
    facts.barcode = b.tiaoma;
    facts.title = b.name;
    facts.author = b.zuozhe;
    facts.price = b.dingjia;
    facts.shelfChosen = m_shelf->chosenRecord != nullptr;
    facts.categoryChosen = m_category->chosenRecord != nullptr;
    // A typed name counts as given even if it is not in the list; it is looked up or added further
    // down.
    facts.publisherGiven = pubChosen || !m_publisher->currentText().trimmed().isEmpty();
    if (const Notice refusal = BookEditRules::CheckEntry(facts, BookEditSwitches::FromConfig(App::Cfg()));
        !refusal.Empty()) {
        Prompt::Show(refusal);
        return;
    }

    const BookEditRules::PublisherChoice pub =
        BookEditRules::ChoosePublisher(pubChosen, pubId, pubName, m_publisher->currentText());
    b.pubid = pub.id;
    b.pubname = pub.name;
    // Can write to the database, so it waits until CheckEntry() has passed. A refused book
    // therefore adds no publisher.
    if (pub.lookUp) {
        Publisher p;
        p.name = pub.name;
        // a publisher that cannot be stored is not dropped silently: nothing is saved
        if (const DbStatus st = ReferenceStore(App::Db()).FindOrAddPublisher(p); !st) {
            Prompt::Show(BookEditRules::UpdateFailure(st));
            return;
        }
        b.pubid = p.id;
    }
    BookEditRules::Stamp(b, App::Operator().id);

    if (m_mode == Mode::Add) {
        const DbStatus st = BookEditRules::InsertNew(App::Db(), b);
        if (!st) {
            Prompt::Show(BookEditRules::InsertFailure(st, b.tiaoma));
            // A failed write closes the window as rejected if the box is ticked; otherwise it
            // stays open with the entry.
            if (m_closeAfterSave->isChecked())
                reject();
            return;
        }
        emit bookAdded();
    } else {
        // the loan and sale counters are left to loans, sales and returns
        const DbStatus st = BookStore(App::Db()).UpdateBookDetails(b);
        if (!st) {
            Prompt::Show(BookEditRules::UpdateFailure(st));
            if (m_closeAfterSave->isChecked())
                reject();
            return;
        }
        *m_book = b;
        // Sent after the caller's record has taken the new values, so a directly connected slot
        // reads those.
        emit bookChanged();
    }

    // The final name comes from the barcode just saved, so a changed barcode also renames the
    // cover.
    MoveCoverTo(BookEditRules::CoverFile(m_pictureFolder, b.tiaoma));
    ClearForNext();
    if (m_closeAfterSave->isChecked())
        accept();
}

void CDlgBookInfoEdit::MoveCoverTo(const QString& finalCover)
{
    // Skips the move if there is no picture or it already has its final name. QFile::copy() does
    // not overwrite, hence the removal first, and the source is deleted only after a successful
    // copy.
    if (!m_coverFile.isEmpty() && m_coverFile != finalCover && QFile::exists(m_coverFile)) {
        QFile::remove(finalCover);
        if (QFile::copy(m_coverFile, finalCover))
            QFile::remove(m_coverFile);
    }
    // the next entry starts without a cover
    m_coverFile = m_mode == Mode::Add ? QString() : finalCover;
    ShowCover(m_coverFile);
}

// Empties what differs from book to book. Series, date, reading age, category, shelf, the pick
// lists, CN, sponsor, remark and number of copies stay for the next entry.
void CDlgBookInfoEdit::ClearForNext()
{
    m_title->clear();
    m_price->setValue(0);
    m_issn->clear();
    m_keywords->clear();
    m_summary->clear();
    m_author->clear();
    m_isbn->clear();
    m_searchText->clear();
    m_publisher->setCurrentIndex(-1);
    m_publisher->clearEditText();
    // Comes after the save, so the last id read here can include the book just stored.
    PrepareBarcode();
    m_searchText->setFocus();
}

// --- cover --------------------------------------------------------------------

QString CDlgBookInfoEdit::CoverTarget() const
{
    // A new book's barcode is not settled until it is saved, so its picture waits under a
    // temporary name. An existing book uses the name made from its stored barcode.
    return m_mode == Mode::Add ? BookEditRules::TempCover(m_pictureFolder)
                               : BookEditRules::CoverFile(m_pictureFolder, m_book->tiaoma);
}

void CDlgBookInfoEdit::LoadCover()
{
    QFileDialog chooser(this, QStringLiteral("加载封面图片"), QString(), BookEditRules::CoverFileFilter());
    chooser.setObjectName(QStringLiteral("coverChooser"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setDefaultSuffix(QStringLiteral("Jpg"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    LoadCoverFrom(chooser.selectedFiles().first());
}

void CDlgBookInfoEdit::LoadCoverFrom(const QString& file)
{
    const QString target = CoverTarget();
    // If the user picks the file that is already the target, removing it would destroy the only
    // copy. Full paths are compared, so a relative spelling of the same path is recognised.
    if (QFileInfo(file).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        QFile::remove(target);
        QFile::copy(file, target);
    }
    m_coverFile = target;
    ShowCover(m_coverFile);
}

void CDlgBookInfoEdit::ShowCover(const QString& file)
{
    // An empty path, a missing file or one that cannot be decoded gives a null image, and the area
    // shows its caption. The cast holds because Build() puts a CoverArea there.
    static_cast<CoverArea*>(m_cover)->SetPicture(QFile::exists(file) ? QImage(file) : QImage());
}

// --- camera -------------------------------------------------------------------

void CDlgBookInfoEdit::ToggleCamera()
{
    if (m_camera->IsOpen()) {
        m_camera->Close();
        SetCameraOpen(false);
        return;
    }
    if (!m_camera->Open(m_cover->parentWidget())) {
        Prompt::Show(BookEditRules::NoCamera());
        return;
    }
    QWidget* preview = m_camera->Preview();
    preview->setFixedSize(kCoverSize);
    // The grid has 7 rows, so the preview spans rows 0 to 5 in the free column, next to the cover.
    m_mainGrid->addWidget(preview, 0, 4, m_mainGrid->rowCount() - 1, 1, Qt::AlignTop);
    preview->show();
    SetCameraOpen(true);
}

void CDlgBookInfoEdit::SetCameraOpen(bool open)
{
    m_cameraOn->setText(open ? QStringLiteral("关") : QStringLiteral("开"));
    m_cameraSet->setEnabled(open);
    m_cameraGrab->setEnabled(open);
    // the picture takes room from the two wide fields
    const int narrow = open ? kNarrowFieldWidth : QWIDGETSIZE_MAX;
    // QWIDGETSIZE_MAX is Qt's default maximum, so closing the camera lifts the limit of 260 again.
    m_summary->setMaximumWidth(narrow);
    m_remark->setMaximumWidth(narrow);
}

void CDlgBookInfoEdit::CameraSettings()
{
    if (m_camera->IsOpen())
        m_camera->ChooseFormat(this);
}

void CDlgBookInfoEdit::GrabFrame()
{
    // If there is no frame or the file cannot be written, the cover shown before stays.
    const QImage frame = m_camera->Grab();
    if (frame.isNull())
        return;
    const QString target = CoverTarget();
    // the cover area's picture: the frame stretched to its size
    if (!frame.scaled(kCoverSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(target, "JPG"))
        return;
    m_coverFile = target;
    ShowCover(m_coverFile);
}

// --- online lookup ------------------------------------------------------------

void CDlgBookInfoEdit::OnSearch()
{
    // old downloads go before new ones arrive
    QDir tmp(m_tempFolder);
    for (const QFileInfo& f : tmp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // On Windows a read-only file cannot be deleted, so write permission is given first.
        QFile::setPermissions(f.absoluteFilePath(), f.permissions() | QFileDevice::WriteOwner);
        QFile::remove(f.absoluteFilePath());
    }
    // The rows point at the records in m_results, so they go first.
    m_grid->RemoveAll();
    m_results.clear();

    // Created once and reused. Connecting again for each search would deliver every hit several
    // times.
    if (!m_lookup) {
        m_lookup = new BookLookup(this);
        connect(m_lookup, &BookLookup::hit, this, &CDlgBookInfoEdit::OnHit);
        connect(m_lookup, &BookLookup::storeFinished, this, &CDlgBookInfoEdit::OnStoreFinished);
    }
    // Resets the count before the lookup starts, so an early hit is counted for this search.
    m_progress.Start();
    SetSearching(true);
    m_lookup->Start(m_searchText->text(), m_tempFolder);
}

void CDlgBookInfoEdit::SetSearching(bool searching)
{
    m_search->setText(searching ? QStringLiteral("正在搜索…") : QStringLiteral("搜索"));
    m_search->setEnabled(!searching);
    // The end of a search must not enable saving in a window that only shows the book.
    m_save->setEnabled(!searching && m_mode != Mode::View);
    m_cancel->setEnabled(!searching);
}

void CDlgBookInfoEdit::OnHit(const BookRecord& hit)
{
    // The copy outlives the signal, and its address stays the same as m_results grows, so the row
    // can keep a pointer to it. The first cell is the size after adding: 1, 2, 3.
    m_results.push_back(std::make_unique<BookRecord>(hit));
    BookRecord* rec = m_results.back().get();
    m_grid->AddRow({QString::number(m_results.size()), rec->isbn, rec->name, rec->zuozhe,
                    rec->dingjia.Text(), rec->pubname, rec->jianjie},
                   rec);
    m_grid->AdjustLayout();
    // Hit() decides whether this result fills the fields without waiting for a click.
    if (m_progress.Hit())
        ApplyHit(*rec);
}

void CDlgBookInfoEdit::OnStoreFinished(int)
{
    // Has to come before Busy(), which depends on this store having been counted. The buttons are
    // released before the message appears.
    const bool nothing = m_progress.StoreEnded();
    if (!m_progress.Busy())
        SetSearching(false);
    if (nothing)
        Prompt::Show(BookEditRules::NothingFound());
}

void CDlgBookInfoEdit::OnResultChosen(int row)
{
    if (row < 0)
        return;
    if (auto* rec = m_grid->Record<BookRecord>(row))
        ApplyHit(*rec);
}

void CDlgBookInfoEdit::ApplyHit(BookRecord& hit)
{
    // Fetches the picture when the hit is first applied and remembers the file in the kept record,
    // so choosing the row again does not download it twice. After a failure the name stays empty
    // and the next choice tries again.
    if (!hit.picUrl.isEmpty() && hit.picFile.isEmpty()) {
        const QString file = BookLookup::TempPictureName(m_tempFolder);
        if (BookLookup::DownloadPicture(hit.picUrl, file))
            hit.picFile = file;
    }
    // Carries the current field values into the rule, which merges the hit into them; all of them
    // are then written back. With only empty fields to be replaced, a typed title thus comes back
    // unchanged.
    BookRecord fields;
    fields.name = m_title->text();
    fields.zuozhe = m_author->text();
    fields.pubname = m_publisher->currentText();
    fields.jianjie = m_summary->toPlainText();
    fields.guanJianCi = m_keywords->text();
    fields.chbanriqi = m_pubDate->text();
    fields.isbn = m_isbn->text();
    fields.dingjia = Money::FromStored(m_price->value());
    BookEditRules::ApplyHit(fields, hit, BookEditRules::OnlyEmptyFields(m_onlyEmpty->isChecked(), RuleMode()));
    m_title->setText(fields.name);
    m_author->setText(fields.zuozhe);
    SetPublisherText(fields.pubname);
    m_summary->setPlainText(fields.jianjie);
    m_keywords->setText(fields.guanJianCi);
    m_pubDate->setText(fields.chbanriqi);
    m_isbn->setText(fields.isbn);
    m_price->setValue(fields.dingjia.Stored());
    // picFile starts empty, so it has a value only if the rule took the hit's picture. The file
    // stays in the temporary folder until a save copies it to its final name.
    if (!fields.picFile.isEmpty()) {
        m_coverFile = fields.picFile;
        ShowCover(m_coverFile);
    }
}
