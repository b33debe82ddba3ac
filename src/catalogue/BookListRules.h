#pragma once
#include "BookStore.h"

#include "common/Notice.h"

#include <QList>
#include <QString>
#include <QStringList>

// The book list page's decisions: paging, refusals, questions, what a failed
// load or delete tells the operator, and the texts of a grid row.
class BookListRules {
public:
    // --- paging ----------------------------------------------------------
    static constexpr int kPageSizeWhenZero = 25;

    // Where a reload lands.
    struct Paging {
        int pageSize = 0;   // the size used and shown
        int pageCount = 0;  // total / size, rounded up
        int page = 0;       // current page, 0 for the first
        int offset = 0;
    };
    // `pageSize` as typed (0, or less, is used as 25); `page` the current
    // page. An offset at or beyond a total other than 0 goes back to the
    // first page.
    static Paging Page(int total, int pageSize, int page);
    // The page chooser's entries "第1页" … "第N页".
    static QStringList PageChoices(int pageCount);

    // --- refusals and questions ------------------------------------------
    static Notice CheckModify(bool anySelected);
    static Notice CheckDelete(bool anySelected);
    // One row: with its title; several: one question for all.
    static Notice ConfirmDelete(const QString& title);
    static Notice ConfirmDeleteSeveral();

    // --- outcomes (empty: nothing to say) ---------------------------------
    static Notice AfterLoad(const DbStatus& status);    // no title
    static Notice AfterDelete(const DbStatus& status);  // "删除失败"

    // --- the grid ----------------------------------------------------------
    struct Column {
        QString title;
        int width = 0;
    };
    static QList<Column> Columns();
    // The cells of one book, in the order of Columns().
    static QStringList RowTexts(const BookRecord& book);
    // The price as a number: its shortest decimal, no trailing zeros.
    static QString PriceText(Money price);
};
