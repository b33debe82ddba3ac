#include "Clock.h"
#include <QMutex>

namespace {
QMutex g_mutex;
bool g_fixed = false;
QDateTime g_now;
}

QDateTime Clock::Now()
{
    QMutexLocker lock(&g_mutex);
    return g_fixed ? g_now : QDateTime::currentDateTime();
}

void Clock::SetNow(const QDateTime& fixed)
{
    QMutexLocker lock(&g_mutex);
    g_fixed = true;
    g_now = fixed;
}

void Clock::Advance(qint64 seconds)
{
    QMutexLocker lock(&g_mutex);
    if (!g_fixed) {
        g_fixed = true;
        g_now = QDateTime::currentDateTime();
    }
    g_now = g_now.addSecs(seconds);
}

void Clock::Reset()
{
    QMutexLocker lock(&g_mutex);
    g_fixed = false;
}
