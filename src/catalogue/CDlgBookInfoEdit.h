#pragma once
#include "BookStore.h"

#include <QDialog>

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
};
