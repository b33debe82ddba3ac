#pragma once
#include "DBLocal.h"

#include "common/TextRules.h"

#include <optional>

// How many rows the connection's last statement changed: a guarded update
// ("… where state=open") tells by it whether it found its row. Ask on the
// connection that ran the statement (inside its transaction or open scope).
inline std::optional<int> ChangedRows(CDBLocal& db)
{
    const auto r = db.Query(QStringLiteral("select changes();"));
    if (!r || r->Rows() < 1)
        return std::nullopt;
    return NumericTextInt(r->Cell(1, 0));
}
