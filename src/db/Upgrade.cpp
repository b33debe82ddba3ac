// The upgrade steps of SYS.mdb, word for word (tabs and odd spacing belong to
// the statements). Installations upgraded by earlier releases ran these
// exact texts; do not reformat them.
#include "Upgrade.h"

namespace {

using Upgrade::Statement;

// Adds one permission row. 262144 is 2^18, a single bit of the mask, and by the rule of
// Schema::PermissionNames bit 18 belongs to POW_ID 19. The statement does not set the id itself.
const Statement kStep1To2[] = {
    {"INSERT INTO [POW]([DESCRIB],[POW_VALUE]) VALUES('修改现有会员的类型',262144);",
     "升级权限列表失败"},
};

// Rebuilds member with a text mem_cId. SQLite cannot change a column's type in place, so the rows
// move to a temporary table that then takes the old name; the drop must come before the rename to
// free that name. Both column lists pair up by position and must stay in the same order. mem_id is
// copied explicitly because loans (bookbor_dzid) and liushui rows refer to it. mem_cId is in
// neither list, so copied rows hold NULL there.
const Statement kStep2To3[] = {
    {"Create  TABLE [Temp_980354520](\t\t[mem_id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL\t\t,[mem_cId] varchar(30)\t\t,[mem_xm] VARCHAR(30)\t\t,[mem_srm] VARCHAR(10)\t\t,[mem_birth] VARCHAR(30)\t\t,[mem_xb] VARCHAR(4)\t\t,[mem_sfzh] VARCHAR(30)\t\t,[mem_lxdh] VARCHAR(20)\t\t,[mem_dzyj] VARCHAR(30)\t\t,[mem_type_id] INTEGER\t\t,[mem_zcrq] TIMESTAMP\t\t,[mem_dgqsj] TIMESTAMP\t\t,[mem_jycs] INTEGER DEFAULT 0\t\t,[mem_zhuangtai] SMALLINT DEFAULT 0\t\t,[mem_zhye] float DEFAULT 0\t\t,[mem_zsye] float DEFAULT 0\t\t,[mem_yaJin] INTEGER DEFAULT 0\t\t,[mem_huifei] INTEGER DEFAULT 0\t\t,[mem_leftTimes] INTEGER DEFAULT 0\t\t,[mem_czy] INTEGER\t\t,[mem_mbz] VARCHAR(200)\t\t,[mem_mm] VARCHAR(20));",
     "创建临时表失败"},
    {"Insert Into [Temp_980354520] ([mem_id],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm]) \t\tSelect [mem_id],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm] From [member];",
     "导入数据失败"},
    {"Drop Table [member];",
     "删除旧表失败"},
    {"Alter Table [Temp_980354520] Rename To [member]",
     "删除旧表失败"},
};

// SQLite has no statement to alter a view, so both are dropped and created anew. The drops have no
// IF EXISTS: a file lacking either view fails the step. The left joins keep a loan whose member or
// book is gone, with NULL in the joined columns. The inner select bkinfo first gives each book its
// publisher and shelf names, then joins the loan by book_id. SQLite does not resolve a view's
// columns at creation, so a misspelt one would show up at the first query, not here.
const Statement kStep3To4[] = {
    {"DROP VIEW BookBrowView;",
     "删除旧视图失败"},
    {"DROP VIEW liushuiview;",
     "删除liushui旧视图失败"},
    {"Create  View BookBrowView As select bookbrow.* ,\tmember.mem_xm,member.mem_srm,member.mem_lxdh,bkinfo.book_tm,bkinfo.book_mc,\tbkinfo.book_pym,bkinfo.book_zz,\tbkinfo.publish_mc,\tbkinfo.shuJia_name from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id  left join (select bookInfo.book_id,\tbookInfo.book_tm,bookInfo.book_mc,bookInfo.book_pym,bookInfo.book_zz,publisher.publish_mc,shujia.shuJia_name from bookInfo left join publisher on publisher.publish_id=bookInfo.book_cbs\tleft join shujia on shujia.shuJia_id=bookInfo.book_szsj)bkinfo on bookbrow.bookbor_tsid=bkinfo.book_id;",
     "创建新图书视图失败"},
    {"Create  View liushuiview As select member.mem_cId,member.mem_xm,member.mem_srm,liushui.*,users.name as oper  from liushui left join member on liushui.mem_id=member.mem_id left join users on liushui.Oper_id=users.USR_ID",
     "创建新流水视图失败"},
};

// The same view as in the step before plus member.mem_cId, placed right after bookbrow.*. Every
// later column moves one place to the right, which matters to code reading the view by position.
const Statement kStep4To5[] = {
    {"DROP VIEW BookBrowView;",
     "删除旧视图失败"},
    {"Create  View BookBrowView As select bookbrow.* ,member.mem_cId,member.mem_xm,member.mem_srm,member.mem_lxdh,bkinfo.book_tm,bkinfo.book_mc,\tbkinfo.book_pym,bkinfo.book_zz,\tbkinfo.publish_mc,\tbkinfo.shuJia_name from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id  left join (select bookInfo.book_id,\tbookInfo.book_tm,bookInfo.book_mc,bookInfo.book_pym,bookInfo.book_zz,publisher.publish_mc,shujia.shuJia_name from bookInfo left join publisher on publisher.publish_id=bookInfo.book_cbs\tleft join shujia on shujia.shuJia_id=bookInfo.book_szsj)bkinfo on bookbrow.bookbor_tsid=bkinfo.book_id;",
     "创建新图书视图失败"},
};

// The copy also carries mem_cId over (as text, by the new column's type):
// the card numbers are what the repair is for, not something to lose.
const Statement kMemberCardRepair[] = {
    {"Create  TABLE [Temp_980354520](\t\t\t  [mem_id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL\t\t\t  ,[mem_cId] varchar(30)\t\t\t  ,[mem_xm] VARCHAR(30)\t\t\t  ,[mem_srm] VARCHAR(10)\t\t\t  ,[mem_birth] VARCHAR(30)\t\t\t  ,[mem_xb] VARCHAR(4)\t\t\t  ,[mem_sfzh] VARCHAR(30)\t\t\t  ,[mem_lxdh] VARCHAR(20)\t\t\t  ,[mem_dzyj] VARCHAR(30)\t\t\t  ,[mem_type_id] INTEGER\t\t\t  ,[mem_zcrq] TIMESTAMP\t\t\t  ,[mem_dgqsj] TIMESTAMP\t\t\t  ,[mem_jycs] INTEGER DEFAULT 0\t\t\t  ,[mem_zhuangtai] SMALLINT DEFAULT 0\t\t\t  ,[mem_zhye] float DEFAULT 0\t\t\t  ,[mem_zsye] float DEFAULT 0\t\t\t  ,[mem_yaJin] INTEGER DEFAULT 0\t\t\t  ,[mem_huifei] INTEGER DEFAULT 0\t\t\t  ,[mem_leftTimes] INTEGER DEFAULT 0\t\t\t  ,[mem_czy] INTEGER\t\t\t  ,[mem_mbz] VARCHAR(200)\t\t\t  ,[mem_mm] VARCHAR(20));",
     "创建临时表失败"},
    {"Insert Into [Temp_980354520] ([mem_id],[mem_cId],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm]) \t\t\t  Select [mem_id],[mem_cId],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm] From [member];",
     "导入数据失败"},
    {"Drop Table [member];",
     "删除旧表失败"},
    {"Alter Table [Temp_980354520] Rename To [member]",
     "删除旧表失败"},
};

// Rebuilds member again, this time carrying the card number over; mem_cid and mem_cId are one
// column, since SQLite ignores case in names. mem_asy and mem_operDate are left out of the copy,
// so existing members start with 0 and NULL. The last two tables are created only if absent, so a
// file that already has them keeps their rows. The UNIQUE on co_strSN makes the database refuse a
// second coupon with the same serial.
const Statement kStep5To6[] = {
    {"Create  TABLE [Temp_980354520](\t\t[mem_id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL\t\t,[mem_cId] varchar(30)\t\t,[mem_xm] VARCHAR(30)\t\t,[mem_srm] VARCHAR(10)\t\t,[mem_birth] VARCHAR(30)\t\t,[mem_xb] VARCHAR(4)\t\t,[mem_sfzh] VARCHAR(30)\t\t,[mem_lxdh] VARCHAR(20)\t\t,[mem_dzyj] VARCHAR(30)\t\t,[mem_type_id] INTEGER\t\t,[mem_zcrq] TIMESTAMP\t\t,[mem_dgqsj] TIMESTAMP\t\t,[mem_jycs] INTEGER DEFAULT 0\t\t,[mem_zhuangtai] SMALLINT DEFAULT 0\t\t,[mem_zhye] float DEFAULT 0\t\t,[mem_zsye] float DEFAULT 0\t\t,[mem_yaJin] INTEGER DEFAULT 0\t\t,[mem_huifei] INTEGER DEFAULT 0\t\t,[mem_leftTimes] INTEGER DEFAULT 0\t\t,[mem_czy] INTEGER\t\t,[mem_mbz] VARCHAR(200)\t\t,[mem_mm] VARCHAR(20)\t\t,[mem_asy]  INTEGER DEFAULT 0\t\t,[mem_operDate] VARCHAR(20));",
     "创建临时表失败"},
    {"Insert Into [Temp_980354520] ([mem_id],[mem_cid],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm]) \t\tSelect [mem_id],[mem_cid],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm] From [member];",
     "导入数据失败"},
    {"Drop Table [member];",
     "删除旧表失败"},
    {"Alter Table [Temp_980354520] Rename To [member]",
     "删除旧表失败"},
    {"Create Table If Not Exists bkAsync(as_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,as_state integer default 0);",
     nullptr},
    {"CREATE TABLE If Not Exists 'coupons' ( 'co_uId'  INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, 'co_strSN'  VARCHAR(50) NOT NULL, 'co_strChk'  VARCHAR(20), 'co_uType'  INTEGER NOT NULL DEFAULT 0, 'co_uValue'  INTEGER NOT NULL, 'co_strValDate'  VARCHAR(50) NOT NULL, 'co_uPubUsrId'  INTEGER NOT NULL, 'co_strPubUsrName'  VARCHAR(50), 'co_strPubDate'  VARCHAR(20), 'co_uCostMemId'  INTEGER DEFAULT 0, 'co_strCostMemName'  VARCHAR(50), 'co_strCostDate'  VARCHAR(20), 'co_strRemark'  VARCHAR(200) DEFAULT 0, UNIQUE ('co_strSN') );",
     "创建代金券表失败"},
};

// Existing member types get mem_type_fZheKou 0 and mem_type_uHoliday 1, the defaults of the two
// columns the copy does not name. The ids are copied, so the mem_type_id held by members still
// matches. The view gains book_dj, which has to appear in the inner select as well as the outer
// one, because the outer list sees no more of a book than bkinfo hands out.
const Statement kStep6To7[] = {
    {"Create  TABLE [Temp_980354524](mem_type_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL \t\t\t  ,mem_type_mc VARCHAR(50) \t\t\t  ,mem_type_iyxsj SMALLINT \t\t\t  ,mem_type_yajin SMALLINT \t\t\t  ,mem_type_huifei SMALLINT \t\t\t  ,mem_type_xianzhi INTEGER \t\t\t  ,mem_type_sfmoshi SMALLINT \t\t\t  ,mem_type_feiyong FLOAT \t\t\t  ,mem_type_totalCount SMALLINT \t\t\t  ,mem_type_cqjs float \t\t\t  ,mem_type_slxzmoshi SMALLINT \t\t\t  ,mem_type_ikjsl SMALLINT \t\t\t  ,mem_type_xjcs SMALLINT \t\t\t  ,mem_type_cssj SMALLINT \t\t\t  ,mem_type_fjbs float \t\t\t  ,mem_type_fZheKou float default 0 \t\t\t  ,mem_type_uHoliday SMALLINT default 1);",
     "创建临时表失败"},
    {"Insert Into [Temp_980354524] (mem_type_id,mem_type_mc,mem_type_iyxsj,mem_type_yajin,mem_type_huifei,mem_type_xianzhi,mem_type_sfmoshi,mem_type_feiyong,mem_type_totalCount,mem_type_cqjs,mem_type_slxzmoshi,mem_type_ikjsl,mem_type_xjcs,mem_type_cssj,mem_type_fjbs) \t\t\t  Select mem_type_id,mem_type_mc,mem_type_iyxsj,mem_type_yajin,mem_type_huifei,mem_type_xianzhi,mem_type_sfmoshi,mem_type_feiyong,mem_type_totalCount,mem_type_cqjs,mem_type_slxzmoshi,mem_type_ikjsl,mem_type_xjcs,mem_type_cssj,mem_type_fjbs From [membertype];",
     "导入数据失败"},
    {"Drop Table [membertype];",
     "删除旧表失败"},
    {"Alter Table [Temp_980354524] Rename To [membertype]",
     "删除旧表失败"},
    {"DROP VIEW BookBrowView;",
     "删除旧视图失败"},
    {"Create  View BookBrowView As select bookbrow.* ,member.mem_cId,member.mem_xm,member.mem_srm,member.mem_lxdh,bkinfo.book_tm,bkinfo.book_mc,bkinfo.book_dj,bkinfo.book_pym,bkinfo.book_zz,\tbkinfo.publish_mc,bkinfo.shuJia_name from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id  left join (select bookInfo.book_id,\tbookInfo.book_tm,bookInfo.book_mc,bookinfo.book_dj,bookInfo.book_pym,bookInfo.book_zz,publisher.publish_mc,shujia.shuJia_name from bookInfo left join publisher on publisher.publish_id=bookInfo.book_cbs\tleft join shujia on shujia.shuJia_id=bookInfo.book_szsj)bkinfo on bookbrow.bookbor_tsid=bkinfo.book_id;",
     "创建新图书视图失败"},
};

// Relies on step 5 to 6, which created bkAsync and mem_asy. The delete and the update have no
// WHERE: all sync records go and every member returns to 0. Deleting the rows does not reset the
// AUTOINCREMENT counter, so if the highest as_id was 40, the next one is 41.
const Statement kStep7To8[] = {
    {"Create  TABLE [sysParm](sysParmId INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL ,sysParmValue VARCHAR(50) );",
     "创建系统参数表失败"},
    {"delete from bkAsync;",
     "清空同步记录失败"},
    {"update member set mem_asy=0;",
     "更新同步记录失败"},
};

// Adds book_isbn to the view, again in both selects. In the inner one it has no table prefix,
// which works as long as neither publisher nor shujia has a column of that name; otherwise SQLite
// reports it as ambiguous.
const Statement kStep8To9[] = {
    {"DROP VIEW BookBrowView;",
     "删除旧视图失败"},
    {"Create  View BookBrowView As select bookbrow.* ,member.mem_cId,member.mem_xm,member.mem_srm,member.mem_lxdh,bkinfo.book_tm,bkinfo.book_isbn,bkinfo.book_mc,bkinfo.book_dj,bkinfo.book_pym,bkinfo.book_zz,\tbkinfo.publish_mc,\tbkinfo.shuJia_name from bookbrow left join member on bookbrow.bookbor_dzid=member.mem_id  left join (select bookInfo.book_id,bookInfo.book_tm,book_isbn,bookInfo.book_mc,bookInfo.book_pym,bookInfo.book_zz,bookInfo.book_dj,publisher.publish_mc,shujia.shuJia_name from bookInfo left join publisher on publisher.publish_id=bookInfo.book_cbs\tleft join shujia on shujia.shuJia_id=bookInfo.book_szsj)bkinfo on bookbrow.bookbor_tsid=bkinfo.book_id;",
     "创建新图书视图失败"},
};

// Rebuilds bookInfo, then member. Existing books get book_pubid 0, book_readage1 NULL and
// book_readage2 1, as the copy omits them. A NULL in the old book_ddjrq fails the copy: the
// default does not replace an explicit NULL. SMAILLINT still gives integer affinity, because
// SQLite looks for INT inside the type name, and 12.5 stays 12.5 in such a column. For member,
// mem_mbz is declared wider, though SQLite enforces no length, and mem_asy and mem_operDate are
// now copied. MAIN keeps the statements off a temporary or attached table of the same name.
const Statement kStep9To10[] = {
    {"CREATE TABLE tmp_bookInfo(book_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,book_pubid INTEGER DEFAULT 0  ,book_tm   VARCHAR(50)  , book_mc   VARCHAR(150), book_pym  VARCHAR(50), book_fl   VARCHAR(150), book_gclxid  SMALLINT DEFAULT 0, book_zz VARCHAR(50), book_dj SMALLINT, book_cbs SMALLINT DEFAULT 0, book_dcbrq TIMESTAMP, book_ztc   VARCHAR(150), book_isbn  VARCHAR(30), book_cbm   VARCHAR(50), book_cbbc   SMALLINT  DEFAULT -1, book_gjissn  VARCHAR(30), book_gncn  VARCHAR(30), book_cbzq  SMALLINT  DEFAULT -1, book_zbdw   VARCHAR(50), book_skyyID   SMAILLINT  DEFAULT 0, book_ztxtID   SMAILLINT  DEFAULT -1, book_skfj   SMAILLINT  DEFAULT -1, book_ddjrq TIMESTAMP  NOT NULL DEFAULT (datetime('now','localtime')), book_izcs   SMAILLINT DEFAULT 1, book_ijcs   SMAILLINT DEFAULT 0, book_iscs   SMAILLINT DEFAULT 0, book_szss VARCHAR(50) DEFAULT -1, book_szsj VARCHAR(50) DEFAULT -1, book_ijccs SMAILLINT DEFAULT 0,book_mnrjj VARCHAR(255),book_mbz  VARCHAR(150),book_lrczyid SMALLINT ,book_readage1 VARCHAR(50) , book_readage2 SMALLINT DEFAULT 1);",
     "创建临时表失败"},
    {"Insert Into [tmp_bookInfo] (book_id,\t\tbook_tm, book_mc, book_pym, book_fl, book_gclxid, book_zz, book_dj, book_cbs, book_dcbrq, book_ztc, book_isbn, book_cbm, book_cbbc, book_gjissn, book_gncn, book_cbzq, book_zbdw, book_skyyID, book_ztxtID, book_skfj, book_ddjrq,  book_izcs, book_ijcs, book_iscs, book_szss, book_szsj, book_ijccs, book_mnrjj, book_mbz, book_lrczyid) \t\t\t  Select book_id,\tbook_tm, book_mc, book_pym, book_fl, book_gclxid, book_zz, book_dj, book_cbs, book_dcbrq, book_ztc, book_isbn, book_cbm, book_cbbc, book_gjissn, book_gncn, book_cbzq, book_zbdw, book_skyyID, book_ztxtID, book_skfj, book_ddjrq,  book_izcs, book_ijcs, book_iscs, book_szss, book_szsj, book_ijccs, book_mnrjj, book_mbz, book_lrczyid From [bookinfo];",
     "导入数据失败"},
    {"Drop Table [bookInfo];",
     "删除旧表失败"},
    {"Alter Table [tmp_bookInfo] Rename To [bookInfo]",
     "删除旧表失败"},
    {"Create  TABLE MAIN.[Temp_672322004]([mem_id] INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL ,[mem_cId] varchar(30) ,[mem_xm] VARCHAR(30)\t,[mem_srm] VARCHAR(10) ,[mem_birth] VARCHAR(30)\t,[mem_xb] VARCHAR(4) ,[mem_sfzh] VARCHAR(30) ,[mem_lxdh] VARCHAR(20),[mem_dzyj] VARCHAR(30)\t,[mem_type_id] INTEGER ,[mem_zcrq] TIMESTAMP ,[mem_dgqsj] TIMESTAMP ,[mem_jycs] INTEGER DEFAULT 0 ,[mem_zhuangtai] SMALLINT DEFAULT 0\t,[mem_zhye] float DEFAULT 0\t,[mem_zsye] float DEFAULT 0\t,[mem_yaJin] INTEGER DEFAULT 0,[mem_huifei] INTEGER DEFAULT 0\t,[mem_leftTimes] INTEGER DEFAULT 0\t,[mem_czy] INTEGER\t,[mem_mbz] VARCHAR(5000)\t,[mem_mm] VARCHAR(20),[mem_asy] INTEGER DEFAULT 0,[mem_operDate] VARCHAR(20));",
     "创建临时表失败"},
    {"Insert Into MAIN.[Temp_672322004] ([mem_id],[mem_cId],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm],[mem_asy],[mem_operDate])\tSelect [mem_id],[mem_cId],[mem_xm],[mem_srm],[mem_birth],[mem_xb],[mem_sfzh],[mem_lxdh],[mem_dzyj],[mem_type_id],[mem_zcrq],[mem_dgqsj],[mem_jycs],[mem_zhuangtai],[mem_zhye],[mem_zsye],[mem_yaJin],[mem_huifei],[mem_leftTimes],[mem_czy],[mem_mbz],[mem_mm],[mem_asy],[mem_operDate] From MAIN.[member];",
     "导入会员数据失败："},
    {"Drop Table MAIN.[member];",
     "删除旧会员表失败："},
    {"Alter Table MAIN.[Temp_672322004] Rename To [member];",
     "修改会员表名失败："},
};

// The copy names no columns, so the old bookCls must have these five in this order. bookCls_id
// becomes the integer row id, which is why the categories are renumbered beforehand: a text '12'
// is taken as 12, but 'A1' stops the copy with a datatype mismatch, and so does a repeated id with
// a constraint error.
const Statement kCategoryRebuild[] = {
    {"CREATE TABLE tmp_bookCls( bookCls_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, bookCls_mc VARCHAR(150), bookCls_fl INTEGER, bookCls_sfbz SMALLINT , bookCls_cqsfbz  SMALLINT );",
     "创建临时表失败"},
    {"Insert Into [tmp_bookCls] Select * From [bookCls];",
     "导入数据失败"},
    {"Drop Table [bookCls];",
     "删除旧表失败"},
    {"Alter Table [tmp_bookCls] Rename To [bookCls]",
     "删除旧表失败"},
};
} // namespace

// Each call covers one version: a file at 7 needs Step(7), Step(8) and Step(9) in turn, then the
// separate work for 10. The spans point at constant arrays that live as long as the program, so
// the caller frees nothing.
std::span<const Statement> Upgrade::Step(int from)
{
    switch (from) {
    case 1: return kStep1To2;
    case 2: return kStep2To3;
    case 3: return kStep3To4;
    case 4: return kStep4To5;
    case 5: return kStep5To6;
    case 6: return kStep6To7;
    case 7: return kStep7To8;
    case 8: return kStep8To9;
    case 9: return kStep9To10;
    // Version 10 ends here too. An empty span therefore means there are no fixed statements, not
    // that the file is current.
    default: return {};
    }
}

// Must stay limited to files up to version 5: the rebuilt table has no mem_asy or mem_operDate, so
// from version 6 on it would lose them. A card stored as the integer 1001 comes out as the text
// '1001'. It uses the same temporary name as steps 2 and 5; the final rename frees that name for
// the next rebuild.
std::span<const Statement> Upgrade::MemberCardRepair() { return kMemberCardRepair; }
// Kept apart from Step because the renumbering has to happen before these statements run.
std::span<const Statement> Upgrade::CategoryRebuild() { return kCategoryRebuild; }
