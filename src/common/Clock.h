#pragma once
#include <QDateTime>

// The one source of "now". Tests pin it so that expiry, lock-out and fee
// rules do not depend on the day they run.
namespace Clock {
QDateTime Now();
void SetNow(const QDateTime& fixed);   // pin the clock
void Advance(qint64 seconds);          // move a pinned clock forward
void Reset();                          // back to the system clock
}
