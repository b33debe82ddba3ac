/*
 * Imports a sheet row by row on a database connection of its own and writes a result mark for each
 * row back into the file. Run reads the titles, turns each row into a title-to-text map, and hands
 * it to the caller's `store` inside a nested transaction, with many rows sharing one outer batch.
 * Records are counted and reported only after their batch commits. The marks are written last,
 * once the connection is closed.
 */
#include "SpreadsheetImport.h"

#include "db/DBLocal.h"

#include <QDir>
#include <QElapsedTimer>
#include <cmath>

using Workbook::Cell;

QStringList SpreadsheetImport::Titles(const Workbook::Sheet& sheet)
{
    QStringList titles;
    titles.reserve(sheet.columnCount);
    for (int c = 0; c < sheet.columnCount; ++c)
        titles << CellText(sheet.At(0, c), QString());
    return titles;
}

QString SpreadsheetImport::CellText(const Cell& cell, const QString& title)
{
    switch (cell.type) {
    case Cell::Type::Text: return cell.text;
    case Cell::Type::Number: {
        const double v = cell.number;
        if (title == u"定价")
            return QString::asprintf("%.2f", v);
        // Infinity and NaN have no whole-number form, and casting them to an integer would be
        // undefined.
        if (!std::isfinite(v))
            return QString();
        // whole numbers as the sheet shows them, all digits kept; a negative
        // one keeps its sign (it does not wrap round to a huge number)
        const double whole = std::trunc(v);
        // qint64 ends near 9.22e18, so the cast is made only below that; 12.9 gives "12" and
        // larger values are printed from the double.
        if (std::fabs(whole) < 9.0e18)
            return QString::number(static_cast<qint64>(whole));
        return QString::asprintf("%.0f", whole);
    }
    default: return QString();
    }
}

SpreadsheetImport::RowMap SpreadsheetImport::MapRow(const Workbook::Sheet& sheet, int row, const QStringList& titles)
{
    RowMap map;
    map.reserve(titles.size());
    for (int c = 0; c < titles.size(); ++c)
        map.insert(titles.at(c), CellText(sheet.At(row, c), titles.at(c)));
    return map;
}

SpreadsheetImport::Summary SpreadsheetImport::Run(const QString& path, const Workbook::Sheet& sheet,
                                                  const QString& databasePath, const StoreRow& store,
                                                  const std::atomic<bool>& stop, const Callbacks& callbacks)
{
    Summary out;
    const QStringList titles = Titles(sheet);
    QStringList marks;
    marks.reserve(sheet.rowCount);
    // The title takes index 0, so marks[r] belongs to sheet row r; the failure path below relies
    // on this.
    marks << QString::fromUtf8(kResultTitle);
    if (callbacks.progress)
        callbacks.progress(1);

    CDBLocal db;
    db.SetConnection(databasePath);
    if (db.Open() != 0) {
        out.databaseError = db.LastError().isEmpty() ? QStringLiteral("数据库打开失败！") : db.LastError();
    } else {
        // Rows go in batches: one commit per row would make a large sheet wait
        // on the disk for every row. A batch is short, so another connection
        // is never kept waiting long.
        constexpr int kBatchRows = 500;
        constexpr qint64 kBatchMs = 200;
        int row = 1;
        while (row < sheet.rowCount && !stop.load()) {
            DbTransaction batch(db);
            if (!batch.Ok()) {
                out.databaseError = db.LastError();
                break;
            }
            QElapsedTimer clock;
            clock.start();
            QList<QVariant> stored;
            const int first = row;
            // A batch ends after 500 rows, after 200 ms, at the last row or on a stop, whichever
            // comes first; the rows already done are still committed below.
            for (; row < sheet.rowCount && row - first < kBatchRows && clock.elapsed() < kBatchMs && !stop.load(); ++row) {
                RowResult result;
                {
                    // The inner scope ends this row's transaction before the next row begins or
                    // the batch commits.
                    DbTransaction own(db, DbTransaction::kOptional);
                    result = store(db, MapRow(sheet, row, titles));
                    // Only the kStored mark keeps the row's writes; any other mark, duplicates
                    // included, rolls them back.
                    if (result.mark == QString::fromUtf8(kStored)) {
                        // A failed commit also replaces the record with an invalid one, so the row
                        // is neither counted nor reported.
                        if (own.Commit() != 0)
                            result = {QString::fromUtf8(kFailed), QVariant()};
                    } else {
                        own.Rollback();
                    }
                }
                marks << result.mark;
                if (result.stored.isValid())
                    stored << result.stored;
            }
            if (batch.Commit() != 0) {
                // the batch is lost: its rows are not stored, whatever they said
                for (int r = first; r < row; ++r)
                    marks[r] = QString::fromUtf8(kFailed);
                out.databaseError = db.LastError();
                out.rows = row - 1;
                break;
            }
            // `row` already points past the last row done and the header is row 0: after rows 1 to
            // 500 it is 501, which gives 500.
            out.rows = row - 1;
            for (const QVariant& record : std::as_const(stored)) {
                ++out.stored;
                if (callbacks.stored)
                    callbacks.stored(record);
            }
            if (callbacks.progress)
                callbacks.progress(row);
        }
        // A stop raised after the last row does not count as stopped.
        out.stopped = stop.load() && row < sheet.rowCount;
        db.Close();
    }
    // the marks of the rows done, also after a stop
    out.writeBack = Workbook::AddColumn(path, sheet.columnCount, marks);
    return out;
}

void SpreadsheetImport::AfterImport(CDBLocal& db) { db.DropNameMaps(); }

QString SpreadsheetImport::FinalMessage(const Summary& summary)
{
    // A failed write-back replaces the whole message, since the user could not find the marks in
    // the file.
    if (!summary.writeBack.ok)
        return QStringLiteral("导入完成，但结果无法写回文件：%1").arg(summary.writeBack.error);
    QString text = QStringLiteral("导入完成，导入结果，请查看导入文件的最后一列");
    if (!summary.writeBack.keptOriginal.isEmpty())
        text += QStringLiteral("\r\n原文件已另存为：%1").arg(QDir::toNativeSeparators(summary.writeBack.keptOriginal));
    return text;
}
