#pragma once
#include "CartEntry.h"

#include "common/Outcome.h"

#include <QList>
#include <QStringList>

class CartState;
class CDBLocal;

// The returning counter's decisions apart from the page: which open loans it
// lists, and how a listed loan goes into a cart to be returned or renewed.
// Nothing is stored here; the settlement returns and renews.
class ReturnPageRules {
public:
    enum Mode { kReturn = 1, kRenew = 2 };

    explicit ReturnPageRules(CDBLocal& db) : m_db(db) {}

    // 会员卡号, 会员姓名, 自编条码, 图书名称, 作者, 出版社, 所在书架, 借书日期, 应还日期
    static QStringList LoanCells(const LoanInfo& loan);

    // The open loans of the scanned barcode and/or the member served, in the
    // store's order, without those the current cart holds as returns.
    // Nothing to do (false, no notice) without a barcode and a member.
    Outcome<QList<LoanInfo>> Load(const QString& barcode, int memberId, const CartState& carts);

    // Puts one loan into a cart, as a return or a renewal. A loan already in
    // a cart is refused; a loan of another member than the one served is
    // his: his cart becomes current first. The member and his type are read
    // again before a renewal is checked against the type's limit.
    Outcome<> Add(CartState& carts, const LoanInfo& loan, Mode mode);

    // "归还全部"/"续借全部": every listed loan, from the last to the first,
    // when all of them are the served member's. Returns the loans added;
    // a renewal at its limit stays (told once), the others go on.
    Outcome<QList<int>> AddAll(CartState& carts, const QList<LoanInfo>& loans, int memberServed, Mode mode);

    static Notice ChooseMember();  // "请选择会员"
    static Notice RenewalsUsedUp();  // "续借次数越限"
    static Notice AlreadyInCart();

private:
    // The loan's member, read again, as the current cart.
    Notice ServeHolder(CartState& carts, int memberId);

    CDBLocal& m_db;
};
