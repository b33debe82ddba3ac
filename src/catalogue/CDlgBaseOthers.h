#pragma once
#include "ReferenceStore.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class CFilterBarGridCtrl;
class QListWidget;
class QPushButton;
class QStackedWidget;

// Page "其他信息": the six small lists, one grid each, of which the grid of
// the list chosen on the left is shown.
class CDlgBaseOthers : public QWidget {
    Q_OBJECT
public:
    explicit CDlgBaseOthers(QWidget* parent = nullptr);
    ~CDlgBaseOthers() override;

    QListWidget* Lists() const { return m_lists; }
    CFilterBarGridCtrl* Grid(int list) const { return m_grids[list]; }
    int CurrentList() const { return m_current; }
    void ChooseList(int list);
    void Add();
    void Modify();
    void Delete();

private:
    void Load(int list);
    void EnableRowButtons(bool enable);

    QListWidget* m_lists = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_delete = nullptr;
    std::array<CFilterBarGridCtrl*, ReferenceStore::kListCount> m_grids{};
    // the records behind each grid's rows, in the order of adding
    std::array<std::vector<std::unique_ptr<Variant>>, ReferenceStore::kListCount> m_records;
    int m_current = 0;
};
