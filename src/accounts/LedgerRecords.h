#pragma once
#include "common/Money.h"

#include <QString>

// Ledger action (liushui.action) and the name the ledger shows for it.
namespace LedgerAction {
inline constexpr int kConsume = 0;
inline constexpr int kTopUp = 1;
inline constexpr int kDeposit = 2;
inline constexpr int kRefund = 3;  // the only one whose cash goes out
inline constexpr int kFee = 4;
inline QString Name(int action)
{
    switch (action) {
    case kConsume: return QString::fromUtf8("消费");
    case kTopUp: return QString::fromUtf8("充值");
    case kDeposit: return QString::fromUtf8("押金");
    case kRefund: return QString::fromUtf8("退款");
    case kFee: return QString::fromUtf8("会费");
    default: return QString();
    }
}
}

// One ledger row, a row of liushuiview.
struct LedgerEntry {
    int id = 0;            // ls_ID
    int memberId = -1;     // -1 for a non-member
    QString memCardNo;
    int action = LedgerAction::kConsume;
    Money cash;
    Money account;
    Money coupon;          // stored in whole yuan
    QString couponCode;    // not read back
    Money owed;
    QString owedReason;
    int operId = 0;
    QString memo;
    QString memName;
    QString memPym;
    QString operName;
    QString time;
};

