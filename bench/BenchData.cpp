/*
 * Builds repeatable library databases for the benchmarks and keeps them in a cache folder. A
 * catalogue file is made first, from an empty seeded database; the members file starts as a copy
 * of it and gains types, members and loans. Each fill creates one random generator from its seed
 * and passes it by reference to the word, number and record helpers, so adding, removing or moving
 * a single draw changes everything generated after it. Each fill also writes in one transaction,
 * and the cached functions build under a temporary name that is renamed only on success.
 */
#include "BenchData.h"

#include "app/Startup.h"
#include "catalogue/BookStore.h"
#include "catalogue/ReferenceStore.h"
#include "circulation/CirculationRecords.h"
#include "common/Clock.h"
#include "common/PinyinInitials.h"
#include "common/TextRules.h"
#include "db/DBLocal.h"
#include "membership/MemTypeStore.h"
#include "circulation/CartEntry.h"
#include "session/Config.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace BenchData {

// Raise when the generated data changes, so an old cached file is not taken.
constexpr int kGeneratorVersion = 1;

std::uint64_t Rng::Next()
{
    // The increment is odd, so the state passes through all 64-bit values before it repeats. The
    // arithmetic is unsigned, where overflow wraps by definition.
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// A range of zero or less gives 0 without a draw, so the sequence doesn't advance in that case.
// The remainder favours low values very slightly, which is negligible for ranges this small
// against 64 bits.
int Rng::Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
// Both ends are included: Between(1, 12) is 1 + Below(12). If hi lies below lo the result is lo.
int Rng::Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
// Below(100) gives 0 to 99, so 0 percent is never true and 100 percent always is; either way one
// number is used up.
bool Rng::Chance(int percent) { return Below(100) < percent; }

int Rng::Skewed(int n)
{
    // The top 53 bits fit a double exactly, which gives an even value from 0 up to but not
    // including 1.
    const double u = static_cast<double>(Next() >> 11) / static_cast<double>(1ULL << 53);
    // Squaring pulls values towards zero. With n = 80, u = 0.5 gives index 20, so half of the
    // draws land in the first quarter of the range.
    const int i = static_cast<int>(u * u * n);
    // Keeps the index inside the range should the product round up to n. The caller must pass n of
    // at least 1, since 0 would give -1.
    return i < n ? i : n - 1;
}

// The string must not be empty, because Below(0) still asks for position 0. It takes one UTF-16
// unit, so the string may only hold characters that fit in one.
QChar Rng::PickChar(const QString& from) { return from.at(Below(static_cast<int>(from.size()))); }
// Returns a reference into the list, so the list has to outlive the use of the result; an empty
// list isn't allowed.
const QString& Rng::Pick(const QStringList& from) { return from.at(Below(static_cast<int>(from.size()))); }

namespace {

// Entries can't contain a space themselves. Empty parts are dropped, so the blank that ends each
// literal line below adds no empty word.
QStringList Words(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

// One hundred nouns: each is the main word of about 1% of the titles. The
// keyword 灯塔 is part of no other word, name, publisher or category label.
const QStringList& Nouns()
{
    static const QStringList nouns = Words(
        "森林 海洋 星空 城市 河流 山谷 花园 王国 小镇 岛屿 机器人 恐龙 宇宙 地球 月亮 太阳 彩虹 雪花 "
        "春天 夏天 秋天 冬天 童年 少年 青春 故乡 时光 梦想 旅行 冒险 魔法 火车 飞船 海盗 骑士 公主 "
        "狐狸 兔子 熊猫 老虎 大象 小猫 小狗 鲸鱼 蝴蝶 蜜蜂 蚂蚁 树叶 种子 草原 沙漠 冰川 火山 灯塔 "
        "图书馆 博物馆 校园 教室 数学 物理 化学 诗词 地图 音乐 绘画 诗歌 思想 市场 企业 心灵 编程 "
        "算法 数据 网络 智能 文明 战争 和平 帝国 丝路 长城 黄河 长江 古都 江南 西游 三国 唐诗 宋词 "
        "红楼 水墨 茶道 美食 家庭 父亲 母亲 朋友 老师 英雄");
    return nouns;
}

const QStringList& Adjectives()
{
    static const QStringList adjectives = Words(
        "神奇的 美丽的 勇敢的 消失的 遥远的 寂静的 快乐的 小小的 失落的 温暖的 孤独的 看不见的 会飞的 "
        "古老的 最后的 第一个 蓝色的 秘密的 奇妙的 伟大的");
    return adjectives;
}

const QStringList& Suffixes()
{
    static const QStringList suffixes = Words(
        "的秘密 的故事 简史 入门 精讲 十讲 之旅 大百科 图鉴 探秘 手册 笔记 漫游记 奇遇记 传说 三部曲 "
        "全书 概论 导论 实践 之谜 日记");
    return suffixes;
}

const QStringList& Editions()
{
    static const QStringList editions = Words("（第2版） （第3版） （修订版） （全3册） （插图本） （典藏版）");
    return editions;
}

} // namespace

// Has to stay spelled exactly as its entry in Nouns(), or searches for it would find no title.
QString OnePercentKeyword() { return QStringLiteral("灯塔"); }

QString ChineseName(Rng& rng)
{
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    static const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚桂华建国玉红文斌志宇浩然子涵欣怡晨阳梓萱思远嘉雨婷佳琪俊峰海燕春梅");
    QString name(rng.PickChar(surnames));
    name += rng.PickChar(given);
    // Seven names in ten get a second given character, making three in all. It is drawn
    // independently, so it can repeat the first one.
    if (rng.Chance(70))
        name += rng.PickChar(given);
    return name;
}

QString PersonName(Rng& rng)
{
    static const QStringList foreign = Words(
        "约翰·史密斯 玛丽·布朗 大卫·米勒 艾米莉·怀特 托马斯·克拉克 安娜·李 彼得·霍尔 苏珊·艾伦 "
        "迈克尔·杨 劳拉·金 村上春树 东野圭吾 宫崎骏 安徒生 列夫·托尔斯泰");
    static const QStringList countries = Words("[美] [英] [法] [日] [德] [俄] [丹麦]");
    // About 12% are foreign. The country is drawn apart from the name, so the pair need not fit
    // together.
    if (rng.Chance(12))
        return rng.Pick(countries) + u' ' + rng.Pick(foreign);
    QString name = ChineseName(rng);
    // Applies to the Chinese names only: 8% of the remaining 88%, or about 7% of all results.
    if (rng.Chance(8))
        name += QStringLiteral(" 主编");
    return name;
}

QString BookTitle(Rng& rng)
{
    const QStringList& nouns = Nouns();
    const QString noun = rng.Pick(nouns);
    QString title;
    // Eight equally likely forms; Below(8) ends at 7, which the default branch takes. With the
    // noun 森林, case 3 gives 走进森林 and case 4 could give 森林与海洋.
    switch (rng.Below(8)) {
    case 0: title = rng.Pick(Adjectives()) + noun; break;
    case 1: title = noun + rng.Pick(Suffixes()); break;
    case 2: title = rng.Pick(Adjectives()) + noun + rng.Pick(Suffixes()); break;
    case 3: title = QStringLiteral("走进") + noun; break;
    // This form and the default one draw a second noun, so a given noun appears in slightly more
    // titles than its share of the list. The same noun may come up twice.
    case 4: title = noun + QStringLiteral("与") + rng.Pick(nouns); break;
    case 5: title = QStringLiteral("我的") + noun + rng.Pick(Suffixes()); break;
    case 6: title = QStringLiteral("给孩子的") + noun + rng.Pick(Suffixes()); break;
    default: title = noun + QStringLiteral("：") + rng.Pick(Adjectives()) + rng.Pick(nouns); break;
    }
    if (rng.Chance(15))
        title += rng.Pick(Editions());
    return title;
}

QStringList PublisherNames()
{
    QStringList names = Words(
        "人民文学出版社 中华书局 商务印书馆 作家出版社 机械工业出版社 电子工业出版社 中信出版社 译林出版社 "
        "接力出版社 新星出版社 三联书店 科学出版社 人民邮电出版社 高等教育出版社 外语教学与研究出版社 "
        "中国少年儿童出版社 二十一世纪出版社 明天出版社 新蕾出版社 天天出版社");
    const QStringList places = Words(
        "北京 上海 江苏 浙江 湖南 四川 广东 山东 河南 湖北 安徽 福建 江西 辽宁 吉林 黑龙江 陕西 云南 贵州 "
        "广西 天津 重庆 河北 山西 甘肃 海南");
    const QStringList kinds = Words("人民 教育 少年儿童 科学技术 文艺 美术");
    // Crosses each place with each kind, for example 北京 and 文艺 to 北京文艺出版社. No randomness is used
    // here; AddReference shuffles the result.
    for (const QString& place : places)
        for (const QString& kind : kinds)
            names.append(place + kind + QStringLiteral("出版社"));
    return names;
}

QString Isbn13(Rng& rng)
{
    QString digits = QStringLiteral("9787");
    while (digits.size() < 12)
        digits += QChar(u'0' + rng.Below(10));
    int sum = 0;
    // Digits weigh 1 and 3 in turn from the left. For 978700000000 the sum is 9 + 21 + 8 + 21 =
    // 59, so the check digit is 1.
    for (int i = 0; i < 12; ++i)
        sum += (digits.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    digits += QChar(u'0' + (10 - sum % 10) % 10);
    return digits;
}

DbStatus CreateDatabase(CDBLocal& db, const QString& path)
{
    // Start from nothing, so rows of an earlier or interrupted build can't mix with the new ones.
    // A missing file is normal here, hence the ignored result.
    QFile::remove(path);
    // The settings path lies in the same folder as the database, which for cached files is the
    // cache folder.
    const CfgIni cfg(QFileInfo(path).absolutePath() + QStringLiteral("/cfg.ini"));
    return Startup::PrepareDatabase(db, path, cfg);
}

namespace {

// Ids that MakeBook picks from. Repeats in categories act as weights, and the order of publishers
// is their popularity, because they are picked with Skewed().
struct Reference {
    QList<int> categories;  // the classes books are filed under
    QList<int> shelves;
    QList<int> publishers;
};

// Third-level categories under the seed's second level, and shelf zones.
DbStatus AddReference(CDBLocal& db, Rng& rng, Reference& ref, CatalogueInfo& info)
{
    ReferenceStore store(db);
    struct Branch { const char* parent; const char* children; };
    // Parents are found by their full name, so these strings must match the seed's category names
    // exactly.
    const Branch branches[] = {
        {"I2-中国文学", "I20-文学评论 I22-诗歌 I24-小说 I26-散文 I28-儿童文学 I29-民间文学"},
        {"I3-各国文学", "I31-亚洲文学 I51-欧洲文学 I71-美洲文学"},
        {"J2-绘画", "J21-绘画技法 J22-中国画 J23-油画 J28-儿童画"},
        {"K2-中国史", "K20-通史 K22-古代史 K25-近代史 K27-现代史"},
        {"O1-数学", "O11-初等数学 O13-高等数学 O15-代数"},
        {"TP-自动化技术、计算机技术", "TP3-计算技术 TP31-软件 TP39-应用"},
        {"G4-教育", "G61-学前教育 G62-初等教育 G63-中等教育 G64-高等教育"},
        {"H3-常用外国语", "H31-英语 H36-日语"},
    };
    for (const Branch& b : branches) {
        QString parent;
        if (const DbStatus st = store.LookupBookClsId(QString::fromUtf8(b.parent), parent); !st)
            return st;
        // A lookup can succeed and still find nothing. Stopping here keeps the new classes from
        // being attached to parent 0.
        if (parent.isEmpty())
            return DbStatus::Failure(QStringLiteral("no category ") + QString::fromUtf8(b.parent));
        for (const QString& name : Words(b.children)) {
            BookCls cls;
            cls.name = name;
            cls.parentId = parent.toInt();
            if (const DbStatus st = store.AddBookCls(cls); !st)
                return st;
            // the new leaves hold most of a lending library's books
            ref.categories.append(cls.id);
            // The second entry doubles the chance of this class. The pass over all classes below
            // adds it once more when its parent id is above 1, giving it three entries against one
            // for a seeded class.
            ref.categories.append(cls.id);
            ++info.categories;
        }
    }
    QList<BookCls> all;
    if (const DbStatus st = store.LoadBookClsList(all); !st)
        return st;
    // Leaves out the classes with a parent id of 1 or less, so no book is filed directly under the
    // top of the tree.
    for (const BookCls& cls : all)
        if (cls.parentId > 1)
            ref.categories.append(cls.id);

    // Each of the seven zones adds one area and eight shelves, 63 entries in info.shelves. Only
    // the 56 shelves go into ref.shelves, so books are never placed on an area itself.
    const QStringList zones = Words("文学 社科 科技 绘本 期刊 教辅 外文");
    for (const QString& zone : zones) {
        ShuJia area;
        area.name = zone + QStringLiteral("区");
        area.parentId = 1;
        area.desc = zone + QStringLiteral("图书");
        if (const DbStatus st = store.AddShuJia(area); !st)
            return st;
        ++info.shelves;
        for (int i = 1; i <= 8; ++i) {
            ShuJia shelf;
            // The number is padded to two digits, for example 文学01 to 文学08, which makes sorting by
            // name follow the number.
            shelf.name = zone + QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
            shelf.parentId = area.id;
            if (const DbStatus st = store.AddShuJia(shelf); !st)
                return st;
            ref.shelves.append(shelf.id);
            ++info.shelves;
        }
    }
    ref.shelves << 3 << 4 << 5;  // the seed's own shelves

    QStringList names = PublisherNames();
    // the order decides which publishers are the popular ones
    for (int i = static_cast<int>(names.size()) - 1; i > 0; --i)
        names.swapItemsAt(i, rng.Below(i + 1));
    // Prepended after the shuffle, so these two hold places 1 and 0 whatever the seed. With 178
    // names, Skewed() picks index 0 in about 7.5% of draws, the square root of 1/178.
    names.prepend(QStringLiteral("清华大学出版社"));
    names.prepend(QStringLiteral("北京大学出版社"));
    for (const QString& name : names) {
        Publisher pub;
        pub.name = name;
        // Takes the first two characters as they are: 北京大学出版社 gives 北京, while a name that doesn't
        // start with a place simply gives its first two characters.
        pub.city = name.left(2);
        // The name may already exist in the seed; its id is used then. info.publishers therefore
        // counts the names in use, not the rows added.
        if (const DbStatus st = store.FindOrAddPublisher(pub); !st)
            return st;
        ref.publishers.append(pub.id);
    }
    info.publishers = static_cast<int>(ref.publishers.size());
    return DbStatus::Success();
}

BookRecord MakeBook(Rng& rng, const Reference& ref, int registrationYear)
{
    static const QStringList ages = Words("0-3岁 3-6岁 6-9岁 7-10岁 9-12岁 12岁以上");
    static const QStringList keywords = Words("经典 畅销 获奖 名著 科普 绘本 儿童 青少年 成长 教材");
    BookRecord b;
    b.name = BookTitle(rng);
    // Derived from the title, so it has to follow the final value of name.
    b.pym = PinyinInitials(b.name);
    b.flid = QString::number(ref.categories.at(rng.Below(static_cast<int>(ref.categories.size()))));
    // One draw splits the books 90, 8 and 2 percent among the kinds 1, 2 and 3. Kind 2 alone gets
    // the extra numbers filled in further down.
    const int kind = rng.Below(100);
    b.gclxId = kind < 90 ? 1 : kind < 98 ? 2 : 3;
    b.zuozhe = PersonName(rng);
    // Prices run from 9.80 to 168.00 in steps of 0.10: 98 * 10 is 980 cents.
    b.dingjia = Money::FromCents(rng.Between(98, 1680) * 10);
    b.pubid = ref.publishers.at(rng.Skewed(static_cast<int>(ref.publishers.size())));
    // The year ends before the year of registration, so no book is registered before it was
    // published. The month is padded, as in 2019-03.
    b.chbanriqi = QStringLiteral("%1-%2").arg(rng.Between(1990, registrationYear - 1)).arg(rng.Between(1, 12), 2, 10, QChar(u'0'));
    if (rng.Chance(40))
        b.guanJianCi = rng.Pick(keywords);
    b.isbn = Isbn13(rng);
    if (rng.Chance(10))
        b.cbm = rng.Pick(Nouns()) + QStringLiteral("丛书");
    b.banCiId = rng.Chance(70) ? 1 : rng.Between(2, 3);
    if (b.gclxId == 2) {
        b.issn = QStringLiteral("%1-%2").arg(rng.Between(1000, 9999)).arg(rng.Between(1000, 9999));
        b.gncn = QStringLiteral("%1-%2").arg(rng.Between(11, 65)).arg(rng.Between(1000, 9999));
        b.cbzqId = rng.Between(1, 2);
    } else {
        b.cbzqId = -1;
    }
    b.yyId = rng.Chance(95) ? 1 : 2;
    b.ztxtId = rng.Between(2, 4);
    b.fujianid = rng.Chance(5) ? 1 : -1;
    b.num = rng.Chance(60) ? 1 : rng.Between(2, 5);
    // The three counts depend on each other in this order: selnum and borwnum together never
    // exceed num. With num = 3 and selnum = 2, borwnum can be 0 or 1.
    b.selnum = rng.Chance(5) ? rng.Between(0, b.num) : 0;
    b.borwnum = rng.Chance(15) ? rng.Between(0, b.num - b.selnum) : 0;
    b.shujiaid = ref.shelves.at(rng.Below(static_cast<int>(ref.shelves.size())));
    // About a third stay at zero; the others get 0 to 79, mostly low, so a few titles stand out.
    b.browTimes = rng.Chance(30) ? 0 : rng.Skewed(80);
    if (rng.Chance(30))
        b.jianjie = QStringLiteral("本书讲述了") + rng.Pick(Nouns()) + QStringLiteral("的故事，适合全家阅读。");
    b.operid = 1;
    if (rng.Chance(40))
        b.readAge1 = rng.Pick(ages);
    return b;
}

} // namespace

DbStatus FillCatalogue(CDBLocal& db, const CatalogueOptions& options, CatalogueInfo* info)
{
    CatalogueInfo local;
    // Results go to a local when the caller wants none. The category and shelf counters are
    // incremented, not set, so the caller should pass a fresh object.
    CatalogueInfo& out = info ? *info : local;
    QElapsedTimer timer;
    timer.start();
    Rng rng(options.seed);
    DbTransaction tx(db);
    if (!tx.Ok())
        return db.StatusOf(tx.Status());
    Reference ref;
    if (const DbStatus st = AddReference(db, rng, ref, out); !st)
        return st;

    // Registration dates run from six years back to today, in id order.
    const QDateTime first(QDate(2020, 6, 1), QTime(9, 0, 0));
    const qint64 span = first.secsTo(QDateTime(QDate(2026, 6, 1), QTime(9, 0, 0)));
    BookStore books(db);
    for (int i = 0; i < options.titles; ++i) {
        // Pins the process clock so that book i belongs to its own moment, and MakeBook gets the
        // matching year. With four titles the steps lie at 0, 1/4, 1/2 and 3/4 of the span. The
        // product is 64-bit, far above what 200000 titles need.
        Clock::SetNow(first.addSecs(span * i / qMax(1, options.titles)));
        BookRecord b = MakeBook(rng, ref, Clock::Now().date().year());
        if (const DbStatus st = books.InsertBook(b); !st) {
            // The clock is shared by the whole process, so it must be released on this path too,
            // or later code would keep running at the pinned time.
            Clock::Reset();
            return st;
        }
    }
    Clock::Reset();
    if (const int rc = tx.Commit(); rc != 0)
        return db.StatusOf(rc);
    out.titles = options.titles;
    out.seconds = timer.elapsed() / 1000.0;
    return DbStatus::Success();
}

QString CacheFolder()
{
    QString folder = qEnvironmentVariable("QUILLORY_BENCH_CACHE");
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/quillory-bench");
    // Does nothing when the folder exists. A failure isn't reported here; it shows when the
    // database file can't be created.
    QDir().mkpath(folder);
    return folder;
}

QString CachedCatalogue(const CatalogueOptions& options, CatalogueInfo* info)
{
    CatalogueInfo local;
    CatalogueInfo& out = info ? *info : local;
    const QString path = CacheFolder()
        + QStringLiteral("/catalogue-g%1-n%2-s%3.mdb").arg(kGeneratorVersion).arg(options.titles).arg(options.seed);
    out.path = path;
    // Only the path, the flag and the title count are known for a cached file; the other figures
    // in info keep their defaults.
    if (QFileInfo::exists(path)) {
        out.fromCache = true;
        out.titles = options.titles;
        return path;
    }
    // Built under another name: an interrupted run leaves no half file behind.
    const QString part = path + QStringLiteral(".part");
    {
        // The block ends the database object's life before the rename below.
        CDBLocal db;
        DbStatus st = CreateDatabase(db, part);
        if (st)
            st = FillCatalogue(db, options, &out);
        // Closed on success and on failure, because Windows doesn't rename or remove a file that
        // is still open.
        db.Close();
        if (!st) {
            std::fprintf(stderr, "bench data: %s\n", qPrintable(st.reason));
            QFile::remove(part);
            return QString();
        }
    }
    // QFile::rename doesn't overwrite. If the target has appeared meanwhile, this build is dropped
    // and the caller gets an empty path.
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return QString();
    }
    return path;
}

// ---- members and loans ----

namespace {

// Raise when the generated members or loans change.
constexpr int kMemberGeneratorVersion = 1;

// Has to equal the first registration moment in FillCatalogue, since the loans work out from it
// which books existed at a given time.
const QDateTime& DataStart()
{
    static const QDateTime start(QDate(2020, 6, 1), QTime(9, 0, 0));
    return start;
}

// Deposit and fee are whole yuan. The weights in kTypes must add up to 100, as the selection in
// FillMembers subtracts them until the draw fits, and months must not be zero because it divides
// there.
struct TypePlan {
    const char* name;
    int months;
    int deposit;
    int fee;
    int mode;
    int totalCount;
    int bookLimit;
    int loanDays;
    float discount;
    int weight;  // percent of the members on it
};

// What a small hall sells: monthly tariffs of several lengths and count cards.
const TypePlan kTypes[] = {
    {"月卡", 1, 100, 30, MemTypeInfo::kMonthly, 0, 3, 30, 0.0f, 25},
    {"季卡", 3, 100, 80, MemTypeInfo::kMonthly, 0, 4, 30, 0.0f, 15},
    {"半年卡", 6, 100, 150, MemTypeInfo::kMonthly, 0, 5, 30, 0.95f, 10},
    {"年卡", 12, 200, 280, MemTypeInfo::kMonthly, 0, 6, 45, 0.9f, 25},
    {"十次卡", 12, 50, 50, MemTypeInfo::kCountCard, 10, 2, 21, 0.0f, 15},
    {"三十次卡", 12, 50, 120, MemTypeInfo::kCountCard, 30, 3, 21, 0.0f, 10},
};

// Text, not a number, so that leading zeros survive.
QString Digits(Rng& rng, int count)
{
    QString d;
    d.reserve(count);
    for (int i = 0; i < count; ++i)
        d += QChar(u'0' + rng.Below(10));
    return d;
}

// An identity card number with its check character, for a birth date.
QString IdCardNumber(Rng& rng, const QDate& birth)
{
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    // Six digits of region, eight of birth date and three more make the 17 that the check
    // character covers.
    QString id = QString::number(rng.Between(110101, 659004)) + birth.toString(QStringLiteral("yyyyMMdd"))
        + Digits(rng, 3);
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (id.at(i).unicode() - u'0') * weights[i];
    // The remainder, 0 to 10, indexes the check table: a sum of 46 leaves 2, which gives X.
    id += QLatin1Char(checks[sum % 11]);
    return id;
}

QString PhoneNumber(Rng& rng)
{
    static const QString second = QStringLiteral("35789");
    return QStringLiteral("1") + rng.PickChar(second) + Digits(rng, 9);
}

QString SecondContact(Rng& rng)
{
    const int kind = rng.Below(100);
    // Three in ten get a number of six to ten digits, two in ten a wx_ name, and half nothing. The
    // first six digits come from Between so that the number doesn't start with zero.
    if (kind < 30)
        return QString::number(rng.Between(100000, 999999)) + Digits(rng, rng.Below(5));
    if (kind < 50) {
        static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
        QString id = QStringLiteral("wx_");
        for (int i = rng.Between(5, 10); i > 0; --i)
            id += rng.PickChar(letters);
        return id;
    }
    return QString();
}

QString MemberRemark(Rng& rng, const QString& name)
{
    static const QStringList schools = Words("实验小学 第一小学 第二中学 外国语学校 育才小学 阳光幼儿园");
    switch (rng.Below(4)) {
    case 0: return QStringLiteral("家长：") + ChineseName(rng) + QStringLiteral("，电话同上");
    case 1: return rng.Pick(schools) + QStringLiteral("%1年级").arg(rng.Between(1, 6));
    case 2: return name + QStringLiteral("喜欢") + rng.Pick(Nouns()) + QStringLiteral("类的书");
    default: return QStringLiteral("老会员，续费时送书签");
    }
}

// Times lie between 09:00:00 and 20:59:59. On the last day that can be later than MemberDataNow(),
// which is why loan and return times are cut back afterwards.
QDateTime At(const QDate& day, Rng& rng)
{
    return QDateTime(day, QTime(rng.Between(9, 20), rng.Below(60), rng.Below(60)));
}

// One member as planned in memory, before it has a row. The type index is valid for kTypes and for
// the stored types alike, since both have the same order.
struct PlannedMember {
    QDate reg;
    QDate expiry;
    int status = MemberStatus::kNormal;
    int type = 0;  // index into kTypes
    int loanDays = 30;
    int loans = 0;
    int id = 0;  // mem_id once stored
};

// Refers to the member by position in the plan because mem_id doesn't exist until the insert; book
// is already a real book_id.
struct PlannedLoan {
    QDateTime borrowed;
    int member = 0;  // index
    int book = 0;
};

} // namespace

QDateTime MemberDataNow() { return QDateTime(QDate(2026, 6, 1), QTime(18, 0, 0)); }

// Plans first and writes afterwards: a member's row holds the number of loans, so the loans must
// be laid out before it, while a loan's row needs the mem_id that only the member's insert yields.
DbStatus FillMembers(CDBLocal& db, const MemberOptions& options, MemberDataInfo* info)
{
    MemberDataInfo local;
    MemberDataInfo& out = info ? *info : local;
    QElapsedTimer timer;
    timer.start();
    Rng rng(options.seed);
    const QDateTime now = MemberDataNow();
    const QDate today = now.date();

    int books = 0;
    // An aggregate over an empty table still returns one row, holding NULL, so the value is tested
    // below as well as the row count. The maximum serves as the number of books, which relies on
    // ids running from 1 without gaps.
    if (const auto r = db.Query(QStringLiteral("select max(book_id) from bookInfo;")); r && r->Rows() > 0)
        books = r->Row(1)->Int(0);
    if (books < 1)
        return DbStatus::Failure(QStringLiteral("no books to lend"));

    DbTransaction tx(db);
    if (!tx.Ok())
        return db.StatusOf(tx.Status());

    QList<MemTypeInfo> types;
    MemTypeStore typeStore(db);
    for (const TypePlan& p : kTypes) {
        MemTypeInfo t;
        t.name = QString::fromUtf8(p.name);
        t.validMonths = p.months;
        t.deposit = Money::FromYuan(p.deposit);
        t.fee = Money::FromYuan(p.fee);
        t.feeMode = p.mode;
        t.totalCount = p.totalCount;
        t.overdueFee = Rate::FromText(QStringLiteral("0.5"));
        t.bookLimit = p.bookLimit;
        t.renewals = 1;
        t.loanDays = p.loanDays;
        t.fineMultiplier = Rate::FromMicros(Rate::kScale);
        t.discount = Rate::FromStored(p.discount);
        t.holiday = p.mode == MemTypeInfo::kMonthly ? 1 : 0;
        if (const DbStatus st = typeStore.AddMemType(t); !st)
            return st;
        types.append(t);
    }
    out.types = static_cast<int>(types.size());

    // Who registers when, on what, and how long he stays.
    const int n = options.members;
    const qint64 spanDays = DataStart().date().daysTo(today);
    std::vector<PlannedMember> plan(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        PlannedMember& m = plan[static_cast<size_t>(i)];
        // Dates rise with i, so ids follow registration. Of 20000 members over 2191 days, number
        // 10000 falls on day 1095, which is 2023-06-01.
        m.reg = DataStart().date().addDays(spanDays * i / qMax(1, n));
        int pick = rng.Below(100);
        // Walks the weights: a draw of 45 loses 25, then 15, and the remaining 5 is below 10, so
        // the type is 半年卡.
        while (pick >= kTypes[m.type].weight) {
            pick -= kTypes[m.type].weight;
            ++m.type;
        }
        const TypePlan& t = kTypes[m.type];
        m.loanDays = t.loanDays;
        // Months are counted as 30 days. Someone 100 days in on 季卡 has 3 months, so 3 / 3 + 1 = 2
        // periods, and the expiry lies six months after registration.
        const int monthsSince = static_cast<int>(m.reg.daysTo(today) / 30);
        const int periodsToNow = monthsSince / t.months + 1;
        // about a third let it run out at some point; the rest keep renewing
        const int periods = rng.Chance(35) ? rng.Between(1, periodsToNow) : periodsToNow;
        m.expiry = m.reg.addMonths(periods * t.months);
        // In thousandths: 60 cancelled, 15 lost, 25 stopped and the other 900 normal.
        const int s = rng.Below(1000);
        m.status = s < 60 ? MemberStatus::kCancelled : s < 75 ? MemberStatus::kLost
            : s < 100 ? MemberStatus::kStopped : MemberStatus::kNormal;
    }

    // Loans: a few keen readers borrow a lot, most now and then.
    std::vector<int> readers(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        readers[static_cast<size_t>(i)] = i;
    // Shuffled because Skewed() favours the front of the list; without this the keen readers would
    // all be the earliest members.
    for (int i = n - 1; i > 0; --i)
        std::swap(readers[static_cast<size_t>(i)], readers[static_cast<size_t>(rng.Below(i + 1))]);
    std::vector<PlannedLoan> loans;
    loans.reserve(static_cast<size_t>(options.loans));
    const qint64 bookSpan = DataStart().secsTo(now);
    for (int i = 0; i < options.loans; ++i) {
        PlannedLoan l;
        l.member = readers[static_cast<size_t>(rng.Skewed(n))];
        PlannedMember& m = plan[static_cast<size_t>(l.member)];
        // Nobody borrows after the membership has run out or after the data's last day. The + 1
        // below makes that last day possible too.
        const QDate last = qMin(m.expiry, today);
        const qint64 days = qMax<qint64>(0, m.reg.daysTo(last));
        l.borrowed = At(m.reg.addDays(rng.Below(static_cast<int>(days) + 1)), rng);
        // A loan late on the last day would lie in the future, so it is moved to between one and
        // sixty minutes before now.
        if (l.borrowed > now)
            l.borrowed = now.addSecs(-rng.Between(60, 3600));
        // only books already on the shelf at that time
        const qint64 shelved = qMax<qint64>(1, books * DataStart().secsTo(l.borrowed) / qMax<qint64>(1, bookSpan));
        // The catalogue was registered at an even pace, so ids up to the elapsed share existed:
        // halfway through, 200000 books give ids 1 to 100000.
        l.book = 1 + rng.Below(static_cast<int>(qMin<qint64>(shelved, books)));
        ++m.loans;
        loans.push_back(l);
    }
    // Puts the loan rows in time order. Stable, so loans of the same second keep their planned
    // order with any library.
    std::stable_sort(loans.begin(), loans.end(),
                     [](const PlannedLoan& a, const PlannedLoan& b) { return a.borrowed < b.borrowed; });

    const QString insertMember = QStringLiteral(
        "INSERT INTO member(mem_cId,mem_xm,mem_srm,mem_birth,mem_xb,mem_sfzh,mem_lxdh,mem_dzyj,mem_type_id,mem_zcrq,"
        "mem_dgqsj,mem_jycs,mem_zhuangtai,mem_zhye,mem_zsye,mem_yaJin,mem_huifei,mem_leftTimes,mem_czy,mem_mbz,mem_mm,"
        "mem_asy,mem_operDate) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);");
    for (int i = 0; i < n; ++i) {
        PlannedMember& m = plan[static_cast<size_t>(i)];
        const TypePlan& t = kTypes[m.type];
        const QString name = ChineseName(rng);
        // half of them are children, the rest their parents and other adults
        const bool child = rng.Chance(50);
        // The age is counted at registration: children are 3 to 14 and adults 22 to 65, plus up to
        // 364 days.
        const QDate birth = m.reg.addYears(child ? -rng.Between(3, 14) : -rng.Between(22, 65))
                                .addDays(-rng.Below(365));
        const int sexPick = rng.Below(100);
        const QString sex = sexPick < 48 ? QStringLiteral("男") : sexPick < 97 ? QStringLiteral("女") : QString();
        const QString idCard = rng.Chance(40) ? IdCardNumber(rng, birth) : QString();
        const double balance = rng.Chance(40) ? rng.Between(0, 50000) / 100.0 : 0.0;
        const int leftTimes = t.mode == MemTypeInfo::kCountCard ? rng.Between(0, t.totalCount) : 0;
        const QString remark = rng.Chance(10) ? MemberRemark(rng, name) : QString();
        const QString password = rng.Chance(15) ? Digits(rng, 6) : QString();
        QVariant operDate;  // never edited: no update time
        // Stopped and lost members always have an edit time, because that status was set after
        // registration; for the others it is one in four.
        if (m.status == MemberStatus::kStopped || m.status == MemberStatus::kLost || rng.Chance(25)) {
            const qint64 d = qMax<qint64>(0, m.reg.daysTo(qMin(m.expiry, today)));
            operDate = TimeText(At(m.reg.addDays(rng.Below(static_cast<int>(d) + 1)), rng));
        }
        // Values are bound by position and must follow the column list. The card number is the
        // index plus one in eight digits, so the 42nd member has 00000042. A braced list is
        // evaluated left to right, which fixes the order of its random draws.
        const int rc = db.Execute(
            insertMember,
            {QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')), name, PinyinInitials(name), DateText(birth),
             sex, idCard, PhoneNumber(rng), SecondContact(rng), types.at(m.type).id, DateText(m.reg),
             DateText(m.expiry), m.loans, m.status, balance, 0.0, t.deposit, t.fee, leftTimes, 1, remark, password, 0,
             operDate});
        if (rc != 0)
            return db.StatusOf(rc);
        // Read before anything else is inserted, as the next insert would replace it.
        m.id = static_cast<int>(db.LastInsertId());
    }
    out.members = n;

    const QString insertLoan = QStringLiteral(
        "INSERT INTO bookBrow(bookbor_dzid,bookbor_tsid,bookbor_djcrq,bookbor_dyhrq,bookbor_dhsrq,bookbor_ixjcs,"
        "bookbor_jcczy,bookbor_xjczy,bookbor_ghczy,bookbor_bookstau) VALUES(?,?,?,?,?,?,?,?,?,?);");
    for (const PlannedLoan& l : loans) {
        const PlannedMember& m = plan[static_cast<size_t>(l.member)];
        QDate due = l.borrowed.date().addDays(m.loanDays);
        // Only members in normal standing can have a book out: 70% of loans younger than 45 days,
        // and 1% of older ones.
        const qint64 age = l.borrowed.daysTo(now);
        // the last weeks' loans are partly still out; now and then an old one was never brought back
        const bool open = m.status == MemberStatus::kNormal && (age < 45 ? rng.Chance(70) : rng.Chance(1));
        int renewals = 0;
        QString renewRecord = QStringLiteral("-");
        // The renewal is stamped zero to four days before the old due date, so the record is
        // written before due moves on by another loan period.
        if (rng.Chance(open ? 20 : 8)) {
            renewals = 1;
            renewRecord += QStringLiteral(" admin %1;").arg(TimeText(At(due.addDays(-rng.Below(5)), rng)));
            due = due.addDays(m.loanDays);
        }
        QVariant returned;
        int status = open ? (renewals ? LoanStatus::kRenewed : LoanStatus::kOnLoan) : LoanStatus::kReturned;
        if (!open) {
            // Returns come from one day after borrowing to ten days late. A 30-day loan renewed
            // once is due after 60 days and comes back within 70.
            QDateTime back = At(l.borrowed.date().addDays(rng.Between(1, (renewals + 1) * m.loanDays + 10)), rng);
            if (back > now)
                back = now;
            returned = TimeText(back);
        }
        const int rc = db.Execute(insertLoan, {m.id, l.book, TimeText(l.borrowed), DateText(due),
                                               returned, renewals, 1, renewRecord, open ? 0 : 1, status});
        if (rc != 0)
            return db.StatusOf(rc);
    }
    out.loans = static_cast<int>(loans.size());
    if (const int rc = tx.Commit(); rc != 0)
        return db.StatusOf(rc);
    out.seconds = timer.elapsed() / 1000.0;
    return DbStatus::Success();
}

QString CachedMembers(const MemberOptions& options, MemberDataInfo* info)
{
    MemberDataInfo local;
    MemberDataInfo& out = info ? *info : local;
    // Both generator versions are part of the name, because the file starts as a copy of the
    // catalogue and is stale when either changes.
    const QString path = CacheFolder()
        + QStringLiteral("/members-g%1-c%2-n%3-m%4-l%5-s%6.mdb")
              .arg(kMemberGeneratorVersion)
              .arg(kGeneratorVersion)
              .arg(options.catalogue.titles)
              .arg(options.members)
              .arg(options.loans)
              .arg(options.seed);
    out.path = path;
    if (QFileInfo::exists(path)) {
        out.fromCache = true;
        // Nothing is read from the file: these counts follow from the options and the tariff
        // table, and seconds stays at zero.
        out.types = static_cast<int>(std::size(kTypes));
        out.members = options.members;
        out.loans = options.loans;
        return path;
    }
    const QString catalogue = CachedCatalogue(options.catalogue);
    if (catalogue.isEmpty())
        return QString();
    const QString part = path + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a leftover from an interrupted run would block the
    // copy. The copy also leaves the shared catalogue untouched.
    QFile::remove(part);
    if (!QFile::copy(catalogue, part))
        return QString();
    {
        CDBLocal db;
        db.SetConnection(part);
        DbStatus st = db.Open() == 0 ? DbStatus::Success() : DbStatus::Failure(db.LastError());
        if (st)
            st = FillMembers(db, options, &out);
        // As for the catalogue, the connection has to be closed before the file is removed or
        // renamed.
        db.Close();
        if (!st) {
            std::fprintf(stderr, "bench data: %s\n", qPrintable(st.reason));
            QFile::remove(part);
            return QString();
        }
    }
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        return QString();
    }
    return path;
}

} // namespace BenchData
