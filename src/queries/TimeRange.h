#pragma once
#include "common/Notice.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

// The query pages' time ranges: the menu of recent periods, a free range of
// whole days, or none. Bounds are time texts; empty means unbounded.
namespace TimeRange {

enum class Choice { Week, HalfMonth, Month, ThreeMonths, Free, None };

struct Range {
    QString from;
    QString to;
    QString buttonText;  // what the range button shows afterwards
    Choice choice = Choice::None;
};

struct MenuItem {
    QString text;
    Choice choice;
};
// In menu order.
QList<MenuItem> Menu();

// A recent period (from = now minus its days, no end) or none ("不限时间").
Range Recent(Choice choice, const QDateTime& now);
// Whole days: from 00:00:00 of the first to 23:59:59 of the last.
Range Free(const QDate& from, const QDate& to);
// A free range must not end before it starts.
Notice CheckFree(const QDate& from, const QDate& to);

} // namespace TimeRange
