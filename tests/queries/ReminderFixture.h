#pragma once
#include "common/Clock.h"
#include "db/DBLocal.h"

#include <QDateTime>
#include <QTest>

// What the reminder tests look at, on 10 May 2024 at 10:00 (see Pin):
// members 1 expired yesterday, 2 ends today (born on 10 May), 3 (no card)
// ends in June and has his birthday in two days, 4 and 5 are count cards
// with 2 and 0 loans left, 6 is cancelled (expired, out of loans, born on
// 10 May), 7 a count card with 3 left. Books: 卖完 (none unsold), 借出未卖
// (both copies out), 剩一本 (no barcode, one unsold), 很多. Loans: 1 due
// yesterday (renewed), 2 due today, 3 due in two days, 4 returned.
namespace ReminderFixture {

inline QDateTime Now() { return QDateTime(QDate(2024, 5, 10), QTime(10, 0, 0)); }
inline void Pin() { Clock::SetNow(Now()); }

inline void Seed(CDBLocal& db)
{
    const char* const statements[] = {
        "insert into membertype(mem_type_id,mem_type_mc,mem_type_iyxsj,mem_type_sfmoshi,mem_type_totalCount) values"
        "(1,'包月',12,0,0),(2,'次卡',12,1,10)",
        "insert into member(mem_id,mem_cId,mem_xm,mem_lxdh,mem_xb,mem_birth,mem_sfzh,mem_dzyj,mem_type_id,mem_zcrq,"
        "mem_dgqsj,mem_zhuangtai,mem_leftTimes) values"
        "(1,'M001','过期','131','男','1990-01-15','110101199001150011','qq1',1,'2023-05-09','2024-05-09',0,0),"
        "(2,'M002','今天到期','132','女','1985-05-10','','',1,'2023-05-10','2024-05-10',0,0),"
        "(3,'','下月到期','133','男','2000-05-12','','wx3',1,'2023-06-05','2024-06-05',0,0),"
        "(4,'M004','次卡两次','134','女','1970-08-01','','',2,'2024-01-01','2099-01-01',0,2),"
        "(5,'M005','次卡用完','135','男','1970-08-02','','',2,'2024-01-01','2099-01-01',0,0),"
        "(6,'M006','已注销','136','女','1985-05-10','','',2,'2019-01-01','2020-01-01',9,0),"
        "(7,'M007','次卡三次','137','男','1970-08-03','','',2,'2024-01-01','2099-01-01',0,3)",
        "insert into bookInfo(book_id,book_tm,book_mc,book_izcs,book_ijcs,book_iscs,book_dj,book_zz,book_isbn,"
        "book_ddjrq) values"
        "(1,'B001','卖完',3,0,3,25,'甲','9787000000001','2024-01-01'),"
        "(2,'B002','借出未卖',2,2,0,30,'乙','9787000000002','2024-01-02'),"
        "(3,NULL,'剩一本',3,0,2,19.9,'丙','9787000000003','2024-01-03'),"
        "(4,'B004','很多',5,1,0,10,'丁','9787000000004','2024-01-04')",
        "insert into bookBrow(bookbor_lsh,bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_dyhrq,bookbor_ixjcs,"
        "bookbor_bookstau) values"
        "(1,1,2,'2024-04-01 09:00:00','2024-05-09',1,3),"
        "(2,2,2,'2024-04-20 09:00:00','2024-05-10',0,2),"
        "(3,3,4,'2024-04-22 09:00:00','2024-05-12',0,2),"
        "(4,1,4,'2024-04-01 09:00:00','2024-05-01',0,1)",
    };
    for (const char* sql : statements)
        QCOMPARE(db.Execute(QString::fromUtf8(sql)), 0);
}

} // namespace ReminderFixture
