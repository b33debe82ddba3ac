#include "Clock.h"
#include <mutex>

namespace {
std::mutex g_mutex;
bool g_fixed = false;
QDateTime g_now;
}

QDateTime Clock::Now()
{
    std::lock_guard lock(g_mutex);
    if (g_fixed)
        return g_now;
    // The local time is worked out once a second: the conversion costs more
    // than a stored row, and nothing here counts below a second.
    static qint64 second = -1;
    static QDateTime local;
    if (const qint64 now = QDateTime::currentSecsSinceEpoch(); now != second) {
        local = QDateTime::currentDateTime();
        second = now;
    }
    return local;
}

void Clock::SetNow(const QDateTime& fixed)
{
    std::lock_guard lock(g_mutex);
    g_fixed = true;
    g_now = fixed;
}

void Clock::Advance(qint64 seconds)
{
    std::lock_guard lock(g_mutex);
    if (!g_fixed) {
        g_fixed = true;
        g_now = QDateTime::currentDateTime();
    }
    g_now = g_now.addSecs(seconds);
}

void Clock::Reset()
{
    std::lock_guard lock(g_mutex);
    g_fixed = false;
}
