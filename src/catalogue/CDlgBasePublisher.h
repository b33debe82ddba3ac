#pragma once
#include "ReferenceStore.h"

#include <QWidget>

#include <memory>
#include <vector>

class CFilterBarGridCtrl;

// Page "出版单位": the publisher grid with "添加", "修改", "删除", "导入".
class CDlgBasePublisher : public QWidget {
    Q_OBJECT
public:
    explicit CDlgBasePublisher(QWidget* parent = nullptr);
    ~CDlgBasePublisher() override;

    CFilterBarGridCtrl* Grid() const { return m_grid; }
    void Add();
    void Modify();
    void Delete();
    void Import();  // "导入": each publisher stored is added as a row

private:
    void Load();
    void AddRow(const Publisher& pub);

    CFilterBarGridCtrl* m_grid = nullptr;
    // the records behind the rows; the grid only points at them
    std::vector<std::unique_ptr<Publisher>> m_records;
};
