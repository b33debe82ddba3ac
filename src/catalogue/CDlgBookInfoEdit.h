#pragma once
#include "BookEditLists.h"
#include "BookEditRules.h"
#include "BookStore.h"

#include <QDialog>
#include <QList>
#include <memory>
#include <thread>
#include <vector>

class BookLookup;
class CameraCapture;
class CCstmComboBox;
class CComboBoxTree;
class CFilterBarGridCtrl;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// One book entered ("录入图书信息"), changed ("修改图书信息") or looked at
// ("查看图书信息").
class CDlgBookInfoEdit : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify, View };

    // Add mode.
    explicit CDlgBookInfoEdit(QWidget* parent = nullptr);
    // Modify or view mode on the caller's record, which a successful save
    // updates in place.
    CDlgBookInfoEdit(BookRecord* book, Mode mode, QWidget* parent = nullptr);
    ~CDlgBookInfoEdit() override;

signals:
    void bookAdded();    // the list reloads its current page without keyword
    void bookChanged();  // the list redraws the edited row

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BookEditRules::Mode RuleMode() const;
    void Build();
    void Open();
    void FillFields(const BookRecord& book);
    void PrepareBarcode();
    void OnAutoToggled(bool checked);

    void StartListLoad();
    void OnListLoaded(const BookEditList& list);
    void FillVariant(int list, const QList<Variant>& entries);
    void FillPublishers();
    void FillCategories();
    void FillShelves();
    void SelectBookEntries();
    void StopListLoad();

    void OnSave();
    // The fields as a record: the caller's copy in modify mode, a new one in add mode.
    BookRecord TakeFields() const;
    void SetPublisherText(const QString& name);
    bool PublisherChosen(int& id, QString& name) const;
    void MoveCoverTo(const QString& finalCover);
    void ClearForNext();

    void LoadCover();
    void LoadCoverFrom(const QString& file);
    void ShowCover(const QString& file);
    QString CoverTarget() const;  // where a loaded or grabbed cover goes

    void ToggleCamera();
    void SetCameraOpen(bool open);
    void CameraSettings();
    void GrabFrame();

    void OnSearch();
    void OnHit(const BookRecord& hit);
    void OnStoreFinished(int store);
    void ApplyHit(BookRecord& hit);
    void OnResultChosen(int row);
    void SetSearching(bool searching);

    Mode m_mode;
    BookRecord* m_book = nullptr;  // the caller's, in modify and view mode
    QString m_pictureFolder;
    QString m_tempFolder;
    // The cover shown (may not exist yet). In add mode empty until this
    // dialog loads, grabs or downloads one: a temporary cover left on disk by
    // an entry that was cancelled is not the new book's.
    QString m_coverFile;
    bool m_listsDone = false;

    QList<Variant> m_variants[ReferenceStore::kListCount];
    QList<Publisher> m_publishers;
    QList<BookCls> m_categories;
    QList<ShuJia> m_shelves;
    std::unique_ptr<BookEditListLoader> m_loader;
    std::thread m_loaderThread;  // joined: its end is seen before the loader goes

    std::vector<std::unique_ptr<BookRecord>> m_results;
    BookLookup* m_lookup = nullptr;
    BookEditRules::LookupProgress m_progress;

    CameraCapture* m_camera = nullptr;

    QLineEdit* m_barcode = nullptr;
    QCheckBox* m_auto = nullptr;
    QLineEdit* m_isbn = nullptr;
    QLineEdit* m_series = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_pubDate = nullptr;
    QLineEdit* m_keywords = nullptr;
    QDoubleSpinBox* m_price = nullptr;
    CCstmComboBox* m_category = nullptr;
    QComboBox* m_publisher = nullptr;
    QLineEdit* m_readAge = nullptr;
    CComboBoxTree* m_shelf = nullptr;
    QPlainTextEdit* m_summary = nullptr;
    QComboBox* m_lists[ReferenceStore::kListCount] = {};
    QLineEdit* m_cn = nullptr;
    QLineEdit* m_issn = nullptr;
    QLineEdit* m_sponsor = nullptr;
    QLineEdit* m_remark = nullptr;
    QSpinBox* m_copies = nullptr;
    QAbstractButton* m_cover = nullptr;
    QGridLayout* m_mainGrid = nullptr;
    QPushButton* m_cameraOn = nullptr;
    QPushButton* m_cameraSet = nullptr;
    QPushButton* m_cameraGrab = nullptr;
    QLineEdit* m_searchText = nullptr;
    QPushButton* m_search = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QCheckBox* m_closeAfterSave = nullptr;
    QCheckBox* m_onlyEmpty = nullptr;
    CFilterBarGridCtrl* m_grid = nullptr;
};
