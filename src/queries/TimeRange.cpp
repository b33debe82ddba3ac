/*
 * Builds the time ranges behind the range menu as text bounds. Recent counts back from a given
 * moment and leaves the end open, while Free spans whole days; CheckFree is a separate test, and
 * Free does not call it.
 */
#include "TimeRange.h"

namespace TimeRange {

namespace {

const char* const kTimeFormat = "yyyy-MM-dd HH:mm:ss";

int DaysOf(Choice choice)
{
    switch (choice) {
    case Choice::Week: return 7;
    case Choice::HalfMonth: return 15;
    case Choice::Month: return 30;
    case Choice::ThreeMonths: return 90;
    // Zero means "not a recent period"; Recent then answers with the unlimited range, even for
    // Free.
    default: return 0;
    }
}

} // namespace

QList<MenuItem> Menu()
{
    return {{QStringLiteral("最近一周"), Choice::Week},        {QStringLiteral("最近半月"), Choice::HalfMonth},
            {QStringLiteral("最近一月"), Choice::Month},       {QStringLiteral("最近仨月"), Choice::ThreeMonths},
            {QStringLiteral("自由选择"), Choice::Free},        {QStringLiteral("不做限制"), Choice::None}};
}

Range Recent(Choice choice, const QDateTime& now)
{
    const int days = DaysOf(choice);
    if (days == 0)
        return {QString(), QString(), QStringLiteral("不限时间"), Choice::None};
    QString text;
    // The button text is looked up in the menu, so the two cannot differ.
    for (const MenuItem& item : Menu())
        if (item.choice == choice)
            text = item.text;
    // Week at 2024-05-08 10:00:00 starts at 2024-05-01 10:00:00.
    return {now.addDays(-days).toString(QString::fromLatin1(kTimeFormat)), QString(), text, choice};
}

Range Free(const QDate& from, const QDate& to)
{
    Range r;
    r.from = from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    r.to = to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    r.buttonText = r.from.left(10) + QStringLiteral("到") + r.to.left(10);
    r.choice = Choice::Free;
    return r;
}

Notice CheckFree(const QDate& from, const QDate& to)
{
    if (from <= to)
        return {};
    return Notice::Refusal(QStringLiteral("开始时间晚于结束时间"), QStringLiteral("提示"));
}

} // namespace TimeRange
