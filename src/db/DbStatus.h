#pragma once
#include <QString>

// What a store operation hands back: its return code and, on failure, the
// reason to show. Codes agree across the stores:
//   0 success, -1 a failure (the reason says which), 1 "already exists".
// The engine's own codes stay inside the database object.
struct DbStatus {
    static constexpr int kOk = 0;
    static constexpr int kFailed = -1;
    static constexpr int kExists = 1;

    int code = kOk;
    QString reason;

    bool Ok() const { return code == kOk; }
    explicit operator bool() const { return Ok(); }

    static DbStatus Success() { return {}; }
    static DbStatus Failure(QString reason, int code = kFailed) { return {code, std::move(reason)}; }
    static DbStatus Exists(QString reason = QString()) { return {kExists, std::move(reason)}; }
};
