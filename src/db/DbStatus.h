#pragma once
#include <QString>

// What a store operation hands back: its return code and, on failure, the
// reason to show. Codes agree across the stores:
//   0 success, -1 a failure (the reason says which), 1 "already exists",
//   2 the file is locked by another program (trying again may help).
// The engine's own codes stay inside the database object.
// [[nodiscard]]: a status nobody looks at is a failure nobody hears of.
struct [[nodiscard]] DbStatus {
    static constexpr int kOk = 0;
    static constexpr int kFailed = -1;
    static constexpr int kExists = 1;
    static constexpr int kInUse = 2;

    int code = kOk;
    QString reason;
    QString step;  // the step that failed, when the operation names it

    bool Ok() const { return code == kOk; }
    explicit operator bool() const { return Ok(); }

    static DbStatus Success() { return {}; }
    static DbStatus Failure(QString reason, int code = kFailed)
    {
        DbStatus s;
        s.code = code;
        s.reason = std::move(reason);
        return s;
    }
    static DbStatus Exists(QString reason = QString()) { return Failure(std::move(reason), kExists); }

    DbStatus WithStep(QString name) const
    {
        DbStatus s = *this;
        s.step = std::move(name);
        return s;
    }
};
