#pragma once
#include "Notice.h"

#include <QList>

// What an operation of a rule came to, in one shape for every rule: whether
// it was done, what the operator is told (in order), and the record as it
// was stored. Checks, and deletions that have nothing to hand back, return a
// single Notice instead: empty when it passed.
struct NoRecord {};

template <typename Record = NoRecord>
struct Outcome {
    bool done = false;
    QList<Notice> notices;
    Record record{};

    static Outcome Done(Record record = Record{}, const Notice& notice = {})
    {
        Outcome out{true, {}, std::move(record)};
        out.Tell(notice);
        return out;
    }
    static Outcome NotDone(const Notice& notice, Record record = Record{})
    {
        Outcome out{false, {}, std::move(record)};
        out.Tell(notice);
        return out;
    }

    // An empty notice says nothing and is left out.
    void Tell(const Notice& notice)
    {
        if (!notice.Empty())
            notices.append(notice);
    }
    // The first thing to tell, or an empty notice.
    Notice Message() const { return notices.isEmpty() ? Notice{} : notices.first(); }
};
