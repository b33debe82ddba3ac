/*
 * Builds a database in the shape an older version had. Build() gathers one ordered list of SQL
 * statements, tables first, then views, then rows, and runs it in a single transaction. Tables()
 * and Views() draw on the current schema, on upgrade step statements with the temporary table name
 * swapped for the real one, and on text written out here. The version limits in the row part
 * repeat those in Tables(), so the two must change together.
 */
#include "OldFiles.h"

#include "db/DBLocal.h"
#include "db/Schema.h"
#include "db/Upgrade.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString Sql(const char* text) { return QString::fromUtf8(text); }

// The statement of the step from `from` at `index`, for tables and views
// whose old shape is the one a later step replaces.
QString StepSql(int from, int index) { return Sql(Upgrade::Step(from)[static_cast<size_t>(index)].sql); }

// Takes the word right after TABLE, with or without a bracket: "CREATE TABLE [USERS](" gives
// "USERS".
QString TableName(const QString& createStatement)
{
    static const QRegularExpression name(QStringLiteral("TABLE\\s+\\[?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(createStatement).captured(1);
}

QStringList Tables(int version)
{
    QStringList out;
    // Tables no step changes had their current shape from the start.
    for (const char* statement : Schema::Tables()) {
        const QString sql = Sql(statement);
        // Lower-cased because the names compared below are, whatever spelling the schema uses.
        const QString name = TableName(sql).toLower();
        // These two tables exist from version 6 on, sysparm from version 8 on; older files must
        // lack them.
        if (name == u"bkasync" || name == u"coupons")
            if (version >= 6)
                out << sql;
        if (name == u"sysparm" && version >= 8)
            out << sql;
        // Everything not named here is taken over as it is. The tables named are either handled
        // just above or added below in the shape of the version asked for.
        if (!QStringList{"bookinfo", "bookcls", "membertype", "member", "bkasync", "coupons", "sysparm"}.contains(name))
            out << sql;
    }

    // member: no card column up to 2; a numeric one up to 5; then each rebuild's shape
    QString member;
    if (version <= 5) {
        // StepSql(n, i) belongs to the step from n to n+1, so its shape holds from version n+1 on.
        // Versions 3 to 5 therefore start from step 2, and versions 1 and 2 from the same text
        // without the card column.
        member = StepSql(2, 0).replace(QStringLiteral("[Temp_980354520]"), QStringLiteral("[member]"));
        // The text must match the step's SQL to the letter, tabs included: remove() and replace()
        // silently leave the string alone when nothing matches.
        if (version <= 2)
            member.remove(QStringLiteral("\t\t,[mem_cId] varchar(30)"));
        else
            member.replace(QStringLiteral("[mem_cId] varchar(30)"), QStringLiteral("[mem_cId] INTEGER"));
    } else if (version <= 9) {
        // Versions 6 to 9 have the table that step 5 → 6 builds.
        member = StepSql(5, 0).replace(QStringLiteral("[Temp_980354520]"), QStringLiteral("[member]"));
    } else {
        // Version 10 has the table from step 9 → 10. The MAIN. prefix is part of the text
        // replaced, so the new name stands alone.
        member = StepSql(9, 4).replace(QStringLiteral("MAIN.[Temp_672322004]"), QStringLiteral("[member]"));
    }
    out << member;

    // Versions 1 to 6 use the text written out here, 7 to 10 the table that step 6 → 7 builds.
    if (version <= 6)
        out << QStringLiteral(
            "CREATE TABLE membertype (mem_type_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,mem_type_mc VARCHAR(50),"
            "mem_type_iyxsj SMALLINT,mem_type_yajin SMALLINT,mem_type_huifei SMALLINT,mem_type_xianzhi INTEGER,"
            "mem_type_sfmoshi SMALLINT,mem_type_feiyong FLOAT,mem_type_totalCount SMALLINT,mem_type_cqjs float,"
            "mem_type_slxzmoshi SMALLINT ,mem_type_ikjsl SMALLINT,mem_type_xjcs SMALLINT ,mem_type_cssj SMALLINT ,"
            "mem_type_fjbs float);");
    else
        out << StepSql(6, 0).replace(QStringLiteral("[Temp_980354524]"), QStringLiteral("[membertype]"));

    // Only version 10 takes its shape from a step. SQLite looks for INT inside a type name, so the
    // SMAILLINT columns get integer affinity just as the SMALLINT ones do.
    if (version <= 9)
        out << QStringLiteral(
            "CREATE TABLE bookInfo(book_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,book_tm   VARCHAR(50)  , "
            "book_mc   VARCHAR(150), book_pym  VARCHAR(50), book_fl   VARCHAR(150), book_gclxid  SMALLINT DEFAULT 0, "
            "book_zz VARCHAR(50), book_dj SMALLINT, book_cbs SMALLINT DEFAULT 0, book_dcbrq TIMESTAMP, book_ztc   "
            "VARCHAR(150), book_isbn  VARCHAR(30), book_cbm   VARCHAR(50), book_cbbc   SMALLINT  DEFAULT -1, "
            "book_gjissn  VARCHAR(30), book_gncn  VARCHAR(30), book_cbzq  SMALLINT  DEFAULT -1, book_zbdw   "
            "VARCHAR(50), book_skyyID   SMAILLINT  DEFAULT 0, book_ztxtID   SMAILLINT  DEFAULT -1, book_skfj   "
            "SMAILLINT  DEFAULT -1, book_ddjrq TIMESTAMP  NOT NULL DEFAULT (datetime('now','localtime')), book_izcs   "
            "SMAILLINT DEFAULT 1, book_ijcs   SMAILLINT DEFAULT 0, book_iscs   SMAILLINT DEFAULT 0, book_szss "
            "VARCHAR(50) DEFAULT -1, book_szsj VARCHAR(50) DEFAULT -1, book_ijccs SMAILLINT DEFAULT 0,book_mnrjj "
            "VARCHAR(255),book_mbz  VARCHAR(150),book_lrczyid SMALLINT);");
    else
        out << StepSql(9, 0).replace(QStringLiteral("tmp_bookInfo"), QStringLiteral("bookInfo"));

    // The same for every version built here; codes and parent codes are text.
    out << QStringLiteral("CREATE TABLE bookCls( bookCls_id VARCHAR(50), bookCls_mc VARCHAR(150), bookCls_fl VARCHAR(50), "
                          "bookCls_sfbz SMALLINT , bookCls_cqsfbz  SMALLINT );");
    return out;
}

QStringList Views(int version)
{
    QStringList out;
    // bookView and fullMemView: no step touches them
    for (const char* statement : Schema::Views()) {
        const QString sql = Sql(statement);
        // The search is case-sensitive, so a statement that only names BookBrowView does not match
        // "bookView".
        if (sql.contains(QStringLiteral("bookView")) || sql.contains(QStringLiteral("fullMemView")))
            out << sql;
    }
    // Up to version 3 both views are written out; from version 4 on they come from the upgrade
    // steps.
    if (version <= 3) {
        out << QStringLiteral("Create  View liushuiview As select member.mem_xm,member.mem_srm,liushui.*,users.name as oper  "
                              "from liushui left join member on liushui.mem_id=member.mem_id left join users on "
                              "liushui.Oper_id=users.USR_ID");
        out << QStringLiteral("Create  View BookBrowView As select bookbrow.* ,member.mem_xm,bookInfo.book_tm,bookInfo.book_mc "
                              "from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id left join bookInfo "
                              "on bookbrow.bookbor_tsid=bookInfo.book_id;");
    } else {
        out << StepSql(3, 3);
        // This view was replaced several times, and the last step up to the version asked for
        // decides: version 4 takes step 3, versions 5 and 6 step 4, versions 7 and 8 step 6,
        // versions 9 and 10 step 8.
        out << (version == 4 ? StepSql(3, 2) : version <= 6 ? StepSql(4, 1) : version <= 8 ? StepSql(6, 5) : StepSql(8, 1));
    }
    return out;
}

} // namespace

// Expects a version from 1 to 10. Ids run from 1 to each count, so 1+i%n finds an existing row as
// long as n is above 0; SQLite yields NULL for a modulo by zero.
QString OldFiles::Build(const QString& path, int version, const Rows& rows)
{
    QFile::remove(path);
    CDBLocal db;
    db.SetConnection(path);
    if (db.CreateFile() != 0)
        return db.LastError();
    // Covers the script and the permission rows up to Commit(). Declared after `db`, so on an
    // early return it is destroyed while the connection still exists.
    DbTransaction tx(db);
    QStringList script = Tables(version) + Views(version);
    // Yields i = 1 to the count, so a count of 3 gives 1, 2, 3. The WHERE on the first SELECT is
    // what makes a count of 0 give no rows instead of one.
    const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 WHERE %1>0 UNION ALL SELECT i+1 FROM n WHERE i<%1) ");

    // Must run before the books, which pick their category by rowid: '-' gets 1, 'A' 2, and so on
    // to 'B0' with 7. The third value is the parent's code, so '3' hangs under '2'. The number of
    // rows has to equal kCategories.
    script << QStringLiteral(
        "Insert  Into [bookCls] Values('-','所有分类',NULL,NULL,NULL),('A','-马克思主义','-',NULL,NULL),"
        "('B','-哲学','-',0,1),('2','-本馆自编','-',NULL,NULL),('A1','-马克思著作','A',NULL,NULL),"
        "('3','-绘本','2',1,0),('B0','-哲学理论','B',NULL,NULL);");
    // The columns are named, so one statement fits both shapes of the table whatever their column
    // order. Type 2, for example, gets 200 for mem_type_yajin and 3.0 for mem_type_feiyong.
    script << series.arg(rows.memberTypes) + QStringLiteral(
        "INSERT INTO membertype(mem_type_id,mem_type_mc,mem_type_iyxsj,mem_type_yajin,mem_type_huifei,mem_type_xianzhi,"
        "mem_type_sfmoshi,mem_type_feiyong,mem_type_totalCount,mem_type_cqjs,mem_type_slxzmoshi,mem_type_ikjsl,"
        "mem_type_xjcs,mem_type_cssj,mem_type_fjbs) SELECT i,'类型'||i,365,100*i,20,5+i,i%2,1.5*i,10,0.5,0,3,1,7,2.25 FROM n;");

    // Pieces spliced into the member statement, empty where the version lacks the columns. Each
    // column piece needs its value piece. The card pieces end in a comma because they stand inside
    // the list; the later ones begin with one because they close it.
    QString cardColumn, card, laterColumns, later;
    if (version >= 3) {
        cardColumn = QStringLiteral("mem_cId,");
        // Numbers and texts alternate. With textFirstCard member 1 gets 'K-00001' and member 2
        // gets 1002; otherwise member 1 gets 1001 and member 2 'K-00002'. An INTEGER column keeps
        // the 'K-' values as text, since they cannot be converted.
        card = rows.textFirstCard
                   ? QStringLiteral("CASE WHEN i%2=0 THEN 1000+i ELSE 'K-'||printf('%05d',i) END,")
                   : QStringLiteral("CASE WHEN i%2=1 THEN 1000+i ELSE 'K-'||printf('%05d',i) END,");
    }
    if (version >= 6) {
        laterColumns = QStringLiteral(",mem_asy,mem_operDate");
        // The brackets are needed because || binds tighter than + and % in SQLite. Member 1 gets
        // '2020-01-02'; the remainder keeps the day at one digit, 1 to 9.
        later = QStringLiteral(",1,'2020-01-0'||(1+i%9)");
    }
    // no QString::arg here: the statement is full of '%'
    script << series.arg(rows.members) + QStringLiteral("INSERT INTO member(mem_id,") + cardColumn +
                  QStringLiteral("mem_xm,mem_srm,mem_birth,mem_xb,mem_sfzh,mem_lxdh,mem_dzyj,mem_type_id,mem_zcrq,"
                                 "mem_dgqsj,mem_jycs,mem_zhuangtai,mem_zhye,mem_zsye,mem_yaJin,mem_huifei,mem_leftTimes,"
                                 "mem_czy,mem_mbz,mem_mm") +
                  laterColumns + QStringLiteral(") SELECT i,") + card +
                  QStringLiteral("'会员'||i,'hy'||i,'1990-01-'||printf('%02d',1+i%28),CASE i%2 WHEN 0 THEN '男' ELSE '女' END,"
                                 "CASE WHEN i%3=0 THEN NULL ELSE '1101'||i END,'1380000'||i,'m'||i||'@x.cn',1+i%") +
                  QString::number(rows.memberTypes) +
                  QStringLiteral(",'2019-03-01 10:00:00','2027-03-01 10:00:00',i%7,"
                                 "CASE i%4 WHEN 0 THEN 3 WHEN 1 THEN 0 WHEN 2 THEN 9 ELSE 1 END,i*10.25,i*0.5,100,20,"
                                 "i%5,1,'O''Brien 备注'||i,NULL") +
                  later + QStringLiteral(" FROM n;");

    // Every fifth book has no category. The others use rowid 2+i%6, which is 2 to 7 and so skips
    // the root: book 1 gets 'B', book 4 gets '3'. The titles contain single quotes, and book_cbs
    // alternates between the two publishers inserted below.
    script << series.arg(rows.books) + QStringLiteral(
        "INSERT INTO bookInfo(book_id,book_tm,book_mc,book_pym,book_fl,book_gclxid,book_zz,book_dj,book_cbs,book_dcbrq,"
        "book_ztc,book_isbn,book_cbm,book_cbbc,book_gjissn,book_gncn,book_cbzq,book_zbdw,book_skyyID,book_ztxtID,"
        "book_skfj,book_ddjrq,book_izcs,book_ijcs,book_iscs,book_szss,book_szsj,book_ijccs,book_mnrjj,book_mbz,"
        "book_lrczyid) SELECT i,printf('%08d',i),'书名'||i||' ''引号''','sm'||i,"
        "CASE WHEN i%5=0 THEN NULL ELSE (SELECT bookCls_id FROM bookCls WHERE rowid=2+i%6) END,1,'作者'||i,20+i%30,"
        "1+i%2,'2018-05-01','主题',printf('97870000%05d',i),'北京',1,NULL,NULL,-1,NULL,1,2,-1,'2020-06-01 09:00:00',3,"
        "i%3,0,-1,3,i%11,'简介'||i,NULL,1 FROM n;");
    // No column names, so the values must follow the table's column order. With 7 members and 9
    // books, loan 7 belongs to member 1 and book 8. Both CASE expressions test i%3, so every third
    // loan has NULL in the sixth value together with 0 in the eighth.
    script << series.arg(rows.loans) + QStringLiteral(
        "INSERT INTO bookBrow SELECT i,1+i%{members},1+i%{books},'2024-01-'||printf('%02d',1+i%28)||' 10:00:00',"
        "'2024-02-'||printf('%02d',1+i%28)||' 10:00:00',CASE WHEN i%3=0 THEN NULL ELSE '2024-01-30 16:00:00' END,"
        "i%2,CASE WHEN i%3=0 THEN 0 ELSE 1 END,1,NULL,1,2,NULL FROM n;")
                  .replace(QStringLiteral("{members}"), QString::number(rows.members))
                  .replace(QStringLiteral("{books}"), QString::number(rows.books));
    // Here the book id comes before the member id, the other way round from the loans.
    script << series.arg(rows.sales) + QStringLiteral(
        "INSERT INTO BookSale SELECT i,1+i%{books},1+i%{members},19.9+i,0,'2024-03-0'||(1+i%9)||' 11:00:00',1,0,NULL,0,'售'||i FROM n;")
                  .replace(QStringLiteral("{members}"), QString::number(rows.members))
                  .replace(QStringLiteral("{books}"), QString::number(rows.books));
    // The third value cycles through 0 to 5 and the fourth grows with i: entry 2 has 2 and 21.0.
    script << series.arg(rows.ledger) + QStringLiteral(
        "INSERT INTO liushui SELECT i,1+i%{members},i%6,10.5*i,-3.25,0,NULL,0,NULL,'2024-02-02 12:00:00',1,'流水'||i FROM n;")
                  .replace(QStringLiteral("{members}"), QString::number(rows.members));
    script << QStringLiteral("INSERT INTO YaJin VALUES(1,1,100,0,0,'2024-01-01 09:00:00',NULL,1,0,'押金'),"
                             "(2,2,50,50,1,'2024-01-02 09:00:00','2024-03-01 09:00:00',1,1,NULL);");
    script << QStringLiteral("Insert INTO [USERS]([NAME],[PWD],[role_id],[locked]) VALUES('admin','480273',1,'0');");
    // ROLE_ID 1 is the role_id given to the user above. The value has its low 32 bits set, which
    // includes every POW_VALUE written below.
    script << QStringLiteral("Insert INTO [ROLES]([ROLE_ID],[UROLE],[P_VALUE]) VALUES(1,'超级用户',4294967295);");
    script << QStringLiteral("INSERT INTO USRLOG VALUES(1,1,0,'2024-01-01 08:00:00');");
    script << QStringLiteral("INSERT INTO publisher VALUES(1,'北京大学出版社','bjdxcbs','','北京'),(2,'清华大学出版社','qhdxcbs','','北京');");
    // The third value points to the row before, giving a chain three levels deep.
    script << QStringLiteral("INSERT INTO shuJia VALUES(1,'所有书架',NULL,''),(2,'儿童文学专区',1,''),(3,'001',2,'');");
    script << QStringLiteral("INSERT INTO variants VALUES(1,'图书',0),(1,'中文',2),(2,'英文',2);");
    if (version >= 2)
        script << QStringLiteral("INSERT INTO DBINFO(ID,VER) VALUES(1,%1);").arg(version);
    // Same limit as in Tables(): without the tables these inserts would fail and Build() would
    // return an error.
    if (version >= 6) {
        script << QStringLiteral("INSERT INTO BkAsync(as_state) VALUES(0),(1);");
        script << QStringLiteral("INSERT INTO coupons(co_strSN,co_uType,co_uValue,co_strValDate,co_uPubUsrId) "
                                 "VALUES('SN-001',0,50,'2027-01-01',1);");
    }
    if (version >= 8)
        script << QStringLiteral("INSERT INTO sysParm VALUES(2,'星光绘本馆');");
    // Runs in list order and stops at the first failure; the start of the failing statement is
    // added to the reason.
    for (const QString& sql : script)
        if (db.Execute(sql) != 0)
            return db.LastError() + QStringLiteral(" in: ") + sql.left(120);

    // the early permission list; step 1 → 2 adds the 19th, step 5 → 6 rewrites it
    const int permissions = version >= 6 ? 21 : version >= 2 ? 19 : 18;
    // Each permission gets one bit: the first 1, the 19th 262144, the 21st 1048576.
    // Schema::PermissionNames() must hold at least as many names as are written here.
    for (int i = 0; i < permissions; ++i)
        if (db.Execute(QStringLiteral("INSERT INTO [POW]([DESCRIB],[POW_VALUE]) VALUES(?,?);"),
                       {QString::fromUtf8(Schema::PermissionNames()[static_cast<size_t>(i)]), qint64(1) << i}) != 0)
            return db.LastError();
    if (tx.Commit() != 0)
        return db.LastError();
    return QString();
}
