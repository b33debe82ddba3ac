/*
 * Checks receipts at both ends: as rows that ReceiptStore saves and finds again, and as PDF files
 * whose extracted text, page count and page size are measured. The printing tests change a copy of
 * one sample receipt, or take it as it is, print it and search the text for what must or must not
 * be there. The last two tests go through ReceiptSettings and the program's configuration, where a
 * failure has to come back as an error text or a message box. Each test runs on a data folder of
 * its own and a clock held still.
 */
#include "PdfText.h"
#include "TestSupport.h"

#include "audit/AuditDb.h"
#include "audit/AuditLog.h"
#include "audit/ReceiptPrint.h"
#include "common/Clock.h"
#include "session/Config.h"

#include <QDir>
#include <QFile>
#include <QTest>

// A receipt as kept in audit.db and as printed: read back from the PDF
// with poppler's pdftotext, on each paper.
class TestReceipt : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_folder = std::make_unique<TestDataFolder>(false);
        // The same second as Full().time, so the stamp 20270103-093005 expected in
        // printedByTheSettings is the same whether it comes from the clock or from the receipt.
        Clock::SetNow(QDateTime(QDate(2027, 1, 3), QTime(9, 30, 5)));
    }
    void cleanup()
    {
        Clock::Reset();
        m_folder.reset();
    }

    void keptAndFoundAgain()
    {
        ReceiptStore store(AuditDb::PathIn(m_folder->Folder()));
        Receipt first = Full();
        QVERIFY(store.Save(first));
        // Save writes the new row's id into the object it is given; the lookups below rely on
        // first.id and loansOnly.id being set this way.
        QVERIFY(first.id > 0);
        Receipt loansOnly = Full();
        loansOnly.ledgerId = 0;
        // The last second of January 3 must still count to that day, while yesterday's receipt,
        // one second before its midnight, must not. Together they pin both ends of LoadDay's
        // range.
        loansOnly.time = QStringLiteral("2027-01-03 23:59:59");
        QVERIFY(store.Save(loansOnly));
        Receipt yesterday = Full();
        yesterday.ledgerId = 9;
        yesterday.time = QStringLiteral("2027-01-02 23:59:59");
        QVERIFY(store.Save(yesterday));

        Receipt back;
        QVERIFY(store.Load(first.id, back));
        QCOMPARE(back, first);  // every field, amounts to the cent
        QVERIFY(!store.Load(999, back));

        std::optional<Receipt> found;
        QVERIFY(store.FindByLedger(41, found));
        QVERIFY(found);
        QCOMPARE(found->id, first.id);
        // No match is not an error: the call succeeds and leaves the optional empty. found still
        // holds the first receipt here, so this also proves that an old result is cleared.
        QVERIFY(store.FindByLedger(42, found));
        QVERIFY(!found);
        QVERIFY(store.FindByLedger(0, found));  // 0 is no ledger row, not a row of its own
        QVERIFY(!found);

        QList<Receipt> day;
        QVERIFY(store.LoadDay(QDate(2027, 1, 3), day));
        QCOMPARE(day.size(), 2);
        // The day's list runs in the order of saving, which here is also the order of time.
        QCOMPARE(day[0].id, first.id);
        QCOMPARE(day[1].id, loansOnly.id);
    }

    void everyFieldIsPrinted_data()
    {
        QTest::addColumn<int>("paper");
        QTest::newRow("58mm") << int(ReceiptSettings::k58mm);
        QTest::newRow("80mm") << int(ReceiptSettings::k80mm);
        QTest::newRow("A4") << int(ReceiptSettings::kA4);
    }
    void everyFieldIsPrinted()
    {
        QFETCH(int, paper);
        const QString file = m_folder->File(QStringLiteral("r.pdf"));
        QString error;
        QVERIFY2(ReceiptPrint::ToPdf(Full(), ReceiptSettings::Paper(paper), file, error), qPrintable(error));
        QCOMPARE(PdfPages(file), 1);
        const QString text = PdfText(file);
        // Labels are searched together with their values, so a value printed beside the wrong
        // label fails. The message carries the whole extracted text, to show what was printed
        // instead.
        for (const char* expected :
             {"书香小馆", "地址：东城路8号", "电话：010-1234", "时间：2027-01-03 09:30:05", "操作员：小王",
              "会员卡号：A01", "会员姓名：张三", "借书 围城", "条码：978711", "应还日期：2027-02-02",
              "续借 边城", "应还日期：2027-01-20", "还书 呐喊", "0.50", "买书 子夜 ×2", "条码：00000007",
              "25.60", "续期 会员有效期至2028-01-03", "30.00", "合计 56.10", "抹零 0.10", "应付 56.00",
              "余额支付 20.00", "代金券（QX-9） 10.00", "现金 30.00", "找零 4.00", "账户余额 3.50"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
        QVERIFY(!text.contains(QStringLiteral("非会员")));
    }

    void aWalkInShowsNoAccount()
    {
        Receipt r = Full();
        r.memberId = -1;
        r.cardNo.clear();
        r.memberName = QStringLiteral("非会员");
        // With a zero amount paid from the account, the line 余额支付 must vanish. The balance stays
        // at 3.50 from Full(), so the missing 账户余额 cannot be put down to an empty amount.
        r.account = Money();
        // Keeps the sale of 子夜 alone. The braces copy the element before the old list is replaced,
        // so reading from the list being assigned to is fine.
        r.lines = {r.lines[3]};
        const QString file = m_folder->File(QStringLiteral("w.pdf"));
        QString error;
        QVERIFY2(ReceiptPrint::ToPdf(r, ReceiptSettings::k58mm, file, error), qPrintable(error));
        const QString text = PdfText(file);
        QVERIFY2(text.contains(QStringLiteral("会员：非会员")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("买书 子夜")));
        for (const char* absent : {"会员卡号", "账户余额", "余额支付", "借书"})
            QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);
    }

    // A long slip: A4 turns pages, a roll is one strip as long as the slip.
    void thirtyEntries_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<bool>("paged");
        QTest::newRow("A4") << int(ReceiptSettings::kA4) << true;
        QTest::newRow("58mm") << int(ReceiptSettings::k58mm) << false;
        QTest::newRow("80mm") << int(ReceiptSettings::k80mm) << false;
    }
    void thirtyEntries()
    {
        QFETCH(int, paper);
        QFETCH(bool, paged);
        Receipt r = Full();
        r.lines.clear();
        // Numbers are padded to three digits in the barcode, so the last entry is B030, which is
        // looked for below.
        for (int i = 1; i <= 30; ++i)
            r.lines.append({QStringLiteral("借书"), QStringLiteral("第%1本书").arg(i), QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), 0,
                            QStringLiteral("2027-02-02"), Money(), false});
        const QString file = m_folder->File(QStringLiteral("long.pdf"));
        QString error;
        QVERIFY2(ReceiptPrint::ToPdf(r, ReceiptSettings::Paper(paper), file, error), qPrintable(error));
        const int pages = PdfPages(file);
        if (paged)
            QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
        else
            QCOMPARE(pages, 1);
        const QSizeF size = PdfPageSize(file);
        // PDF sizes are in points, 72 to the inch of 25.4 mm: a width of 595 points is 209.9 mm
        // and rounds to 210.
        const qreal widthMm = size.width() / 72 * 25.4;
        QCOMPARE(qRound(widthMm), paged ? 210 : paper == ReceiptSettings::k58mm ? 58 : 80);
        // A fixed page would fail here: the strip must be longer than 232 mm on 58 mm paper and
        // 320 mm on 80 mm.
        if (!paged)
            QVERIFY2(size.height() > 4 * size.width(), qPrintable(QString::number(size.height())));
        const QString text = PdfText(file);
        // 第 and 本 enclose the number, so 第1本书 is not found by accident inside 第11本书.
        for (int i = 1; i <= 30; ++i)
            QVERIFY2(text.contains(QStringLiteral("第%1本书").arg(i)), qPrintable(QString::number(i)));
        QVERIFY(text.contains(QStringLiteral("B030")));
        QVERIFY(text.contains(QStringLiteral("谢谢惠顾")));  // the end is not cut off
    }

    // By the settings: PDF files into the data folder's receipts/, a new file
    // for each print; a folder that cannot be made is told.
    void printedByTheSettings()
    {
        Receipt r = Full();
        r.id = 12;
        ReceiptSettings s;
        QString error;
        QString first;
        QString second;
        QVERIFY2(ReceiptPrint::Print(r, s, error, &first), qPrintable(error));
        // Same receipt, same settings and a clock that stands still: the second name must differ
        // by something other than id and time, which is why only the beginning of the name is
        // compared.
        QVERIFY2(ReceiptPrint::Print(r, s, error, &second), qPrintable(error));
        QVERIFY(first.startsWith(m_folder->File(QStringLiteral("receipts/receipt-12-20270103-093005"))));
        QVERIFY(first != second);
        QVERIFY(PdfText(second).contains(QStringLiteral("会员姓名：张三")));

        // A plain file takes the name that the path needs for a folder, so taken/sub cannot be
        // created.
        QFile blocker(m_folder->File(QStringLiteral("taken")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        s.folder = m_folder->File(QStringLiteral("taken/sub"));
        QVERIFY(!ReceiptPrint::Print(r, s, error));
        QVERIFY(error.contains(QStringLiteral("taken")));

        s.folder.clear();
        // A printer name that is not installed must end in an error, not in a PDF file instead.
        s.printer = QStringLiteral("没有这台打印机");
        QVERIFY(!ReceiptPrint::Print(r, s, error));
        QCOMPARE(error, QStringLiteral("找不到打印机 没有这台打印机"));

        // with cfg.ini's settings, the failure is told
        Prompt::RecordingPrompt prompt;
        const ReceiptSettings blocked{ReceiptSettings::kAuto, ReceiptSettings::k80mm, QString(),
                                      m_folder->File(QStringLiteral("taken/x"))};
        // PrintAndTell takes no settings and reads them from the configuration, so they have to be
        // written before the call.
        QVERIFY(blocked.Write(App::Cfg()));
        QVERIFY(!ReceiptPrint::PrintAndTell(r));
        QCOMPARE(prompt.boxes.size(), 1);
        QCOMPARE(prompt.LastTitle(), QStringLiteral("提示"));
        QVERIFY2(prompt.LastText().startsWith(QStringLiteral("小票打印失败：无法创建文件夹")), qPrintable(prompt.LastText()));
    }

    void settingsInCfgIni()
    {
        QCOMPARE(ReceiptSettings::Read(App::Cfg()), ReceiptSettings());  // none, 58 mm, PDF files
        const ReceiptSettings s{ReceiptSettings::kAsk, ReceiptSettings::kA4, QStringLiteral("前台"), QStringLiteral("D:/x")};
        QVERIFY(s.Write(App::Cfg()));
        QCOMPARE(ReceiptSettings::Read(App::Cfg()), s);
        // The paper is kept as a readable word, not as the number of the enum.
        QCOMPARE(App::Cfg().Text(Cfg::ReceiptPaper), QStringLiteral("A4"));
        QCOMPARE(s.PdfFolder(), QStringLiteral("D:/x/"));
        // A value outside the known modes is read as kNever, so a damaged entry cannot start a
        // print.
        QVERIFY(App::Cfg().Write(Cfg::ReceiptPrint, QStringLiteral("7")));  // not a mode: nothing is printed
        QCOMPARE(ReceiptSettings::Read(App::Cfg()).mode, ReceiptSettings::kNever);
        QCOMPARE(ReceiptSettings().PdfFolder(), m_folder->File(QStringLiteral("receipts/")));
    }

private:
    // Every field set, each to something of its own.
    static Receipt Full()
    {
        Receipt r;
        r.time = QStringLiteral("2027-01-03 09:30:05");
        r.libraryName = QStringLiteral("书香小馆");
        r.address = QStringLiteral("东城路8号");
        r.phone = QStringLiteral("010-1234");
        r.operId = 3;
        r.operName = QStringLiteral("小王");
        r.memberId = 1;
        r.cardNo = QStringLiteral("A01");
        r.memberName = QStringLiteral("张三");
        const auto money = [](const char* text) { return Money::FromText(QString::fromLatin1(text)); };
        // The flag at the end is true on the lines that carry an amount: 0.50 + 25.60 + 30 =
        // 56.10, the total below.
        r.lines = {
            {QStringLiteral("借书"), QStringLiteral("围城"), QStringLiteral("978711"), 0, QStringLiteral("2027-02-02"), Money(), false},
            {QStringLiteral("续借"), QStringLiteral("边城"), QStringLiteral("978722"), 0, QStringLiteral("2027-01-20"), Money(), false},
            {QStringLiteral("还书"), QStringLiteral("呐喊"), QStringLiteral("978733"), 0, QString(), money("0.50"), true},
            {QStringLiteral("买书"), QStringLiteral("子夜"), QStringLiteral("00000007"), 2, QString(), money("25.60"), true},
            {QStringLiteral("续期"), QStringLiteral("会员有效期至2028-01-03"), QString(), 0, QString(), money("30"), true},
        };
        // The sums agree with each other: 56.10 less 0.10 rounding is 56.00 to pay; 20 from the
        // account, 10 by coupon and 30 in cash make 60, which leaves 4 in change. Keep them so
        // when changing an amount, and change the texts in everyFieldIsPrinted too.
        r.total = money("56.10");
        r.rounding = money("0.10");
        r.payable = money("56");
        r.account = money("20");
        r.coupon = money("10");
        r.couponCode = QStringLiteral("QX-9");
        r.cash = money("30");
        r.change = money("4");
        r.balance = money("3.50");
        // keptAndFoundAgain searches for 41 and expects 42 to be free.
        r.ledgerId = 41;
        return r;
    }

    std::unique_ptr<TestDataFolder> m_folder;
};

QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
