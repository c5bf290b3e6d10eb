// The estimate list on the recording canvas: one row per listed estimate file read under the
// list's key, the browser's filter in the head, running totals in the foot, and no rows of
// the key left behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "ListFixture.h"
#include "formats/Qeio6.h"
#include "lists/QEQr7.h"
#include "print/PrintRun.h"
#include "store/DirSel4List.h"
#include "store/Qeio8.h"
#include "support/EstimateFixture.h"
#include "support/MessageScript.h"
#include "support/ReportFormFixture.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRowHeight = 80;  // 0.1 mm, the fixture's rows

// Where the layout's labels sit: band, code, left edge, top (head only) and width (0.1 mm),
// alignment. No two labels of a band share a spot, so a text is found by the code that drew it.
struct Place {
    int band, code, left, top, width;
    QEAlign align = QEAlign::Left;
};
const Place kPlaces[] = {
    {1, 2, 1500, 100, 300},  {1, 158, 100, 100, 600}, {1, 154, 100, 200, 300},
    {1, 165, 500, 200, 600}, {1, 155, 100, 300, 300}, {1, 156, 500, 300, 300},
    {1, 157, 900, 300, 300}, {1, 292, 1300, 300, 300}, {1, 295, 100, 400, 1200},
    {2, 161, 0, 0, 300},     {2, 159, 320, 0, 200},   {2, 15, 540, 0, 300},
    {2, 14, 860, 0, 200, QEAlign::Right},  {2, 49, 1080, 0, 100, QEAlign::Right},
    {2, 347, 1200, 0, 100, QEAlign::Right}, {2, 162, 1320, 0, 100},
    {3, 160, 0, 0, 100},     {3, 103, 200, 0, 200, QEAlign::Right},
    {3, 166, 420, 0, 200, QEAlign::Right}, {3, 167, 640, 0, 200, QEAlign::Right},
    {3, 168, 860, 0, 200, QEAlign::Right}, {3, 106, 1080, 0, 200, QEAlign::Right},
};

int gListRows = 5;  // rows per page of the layout last made

// An estimate-list layout: the page number and the filter in the head; file, folder,
// construction name, amounts and ratios in the rows; counts and totals in the foot.
ProLayout estimateListLayout(int rows = 5) {
    gListRows = rows;
    ProLayout layout;
    layout.header().u8(3, '6').u16(35, rows).u16(37, rows);
    for (int page : {1, 2})
        for (const Place& p : kPlaces) {
            layout.dataLabel(p.band, page, p.code, p.left, p.top, p.width, 50, p.align);
        }
    return layout;
}

// The nth text (from the top) that the label of code drew on a page; empty when none. The
// layout's margins are 10 mm, its head 50 mm, its rows 8 mm.
QString textOf(const RecordingCanvas& c, int page, int code, int nth = 0) {
    const Place* place = nullptr;
    for (const Place& p : kPlaces)
        if (p.code == code) place = &p;
    if (!place) return u"(no label)"_s;
    const int from = TenthMmToDotX(600, place->left + 100) - 2;
    const int to = TenthMmToDotX(600, place->left + place->width + 100);
    const int bandTop[] = {0, 0, 600, 600 + kRowHeight * gListRows, 100000};
    int top = TenthMmToDotY(600, bandTop[place->band]);
    int bottom = TenthMmToDotY(600, bandTop[place->band + 1]);
    if (place->band == 1) {
        top = TenthMmToDotY(600, place->top + 100) - 2;
        bottom = TenthMmToDotY(600, place->top + 150);
    }
    QList<DrawnItem> found;
    for (const DrawnItem& d : c.texts())
        if (d.page == page && d.from.x() >= from && d.from.x() < to && d.from.y() >= top &&
            d.from.y() < bottom && !d.text.trimmed().isEmpty())
            found << d;
    std::stable_sort(found.begin(), found.end(),
                     [](const DrawnItem& a, const DrawnItem& b) { return a.from.y() < b.from.y(); });
    return nth < found.size() ? found[nth].text : QString();
}

class EstimateListRun : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        list.RootPath = mDir.path() + u"/"_s;
        est = std::make_unique<EstimateFixture>(dbm());
    }
    void TearDown() override {
        est.reset();
        DataModuleTest::TearDown();
    }
    // An estimate file of the program's writer; header values on top of the fixture's.
    QString file(const QString& name, const FieldValues& header) {
        est->header(header);
        est->window().Sync();
        const QString path = mDir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteEstimateFileV9(path, est->window());
        return path;
    }
    void listFiles(const QStringList& paths) {
        list.BeginScan(PersonNames{});
        for (const QString& p : paths) EXPECT_TRUE(list.AddFileRow(p)) << p.toStdString();
        list.EndScan();
    }
    std::unique_ptr<RecordingCanvas> run(const ProLayout& layout,
                                         const std::function<void(TFrmQr7&)>& setup = {}) {
        const QString path = mDir.filePath(u"list.rp8"_s);
        EXPECT_TRUE(layout.save(path));
        TFrmQr7 form(dbm(), list);
        form.PrevFlg = true;
        LoadReportLayout(form, path, 96);
        form.SetFixedLabel2(u"現場フォルダ"_s);
        if (setup) setup(form);
        auto canvas = std::make_unique<RecordingCanvas>(A4Device());
        form.PrintMyReport(*canvas);
        EXPECT_EQ(form.Tag, RunState::Running);
        return canvas;
    }
    int keyRows() {
        int n = 0;
        for (db::Table* t : {&dbm().TblKen, &dbm().TblMei, &dbm().TblKbn, &dbm().TblMem}) {
            db::Table c(dbm().DbPrv, t->TableName());
            c.Open();
            for (c.First(); !c.Eof(); c.Next())
                if (c.FieldByName(u"fMisNo"_s).AsString() == TFrmQr7::ListKey()) ++n;
        }
        return n;
    }

    QTemporaryDir mDir;
    EstimateList list;
    std::unique_ptr<EstimateFixture> est;
};

}  // namespace

TEST_F(EstimateListRun, OtherFilesTakeNoLineButCountInTheFoot) {
    const QString a = file(u"a.tq9"_s, {{u"fKMei"_s, u"甲工事"_s}});
    const QString b = file(u"b.tq9"_s, {{u"fKMei"_s, u"乙工事"_s}});
    const QString c = file(u"c.tq9"_s, {{u"fKMei"_s, u"丙工事"_s}});
    listFiles({a, b, c});
    list.SetCellByLogical(hcFileName, 2, u"memo.txt"_s);
    auto canvas = run(estimateListLayout(5));
    ASSERT_EQ(canvas->pageCount(), 1);
    const QStringList texts = pageTexts(*canvas, 0);
    EXPECT_TRUE(texts.contains(u"甲工事"_s));
    EXPECT_FALSE(texts.contains(u"乙工事"_s));
    ASSERT_EQ(TextsOf(*canvas, u"丙工事"_s).size(), 1);
    // The next file takes the very next line.
    EXPECT_EQ(TextsOf(*canvas, u"丙工事"_s)[0].from.y() - TextsOf(*canvas, u"甲工事"_s)[0].from.y(),
              TenthMmToDotY(600, kRowHeight));
    EXPECT_EQ(textOf(*canvas, 0, 161, 0), u"a.tq9"_s);
    EXPECT_EQ(textOf(*canvas, 0, 161, 1), u"c.tq9"_s);
    EXPECT_EQ(textOf(*canvas, 0, 160), u"3"_s);  // every listed row
}

TEST_F(EstimateListRun, AnEmptyListStillPrintsItsPage) {
    listFiles({});
    auto canvas = run(estimateListLayout(3));
    EXPECT_EQ(canvas->pageCount(), 1);
    EXPECT_TRUE(canvas->finished());
    EXPECT_EQ(textOf(*canvas, 0, 161), QString());  // no file name
    EXPECT_EQ(textOf(*canvas, 0, 160), u"1"_s);  // the empty row counts
}

TEST_F(EstimateListRun, DamagedFilesPrintNameAndFolderAndFoldersAreRelativeToTheRoot) {
    const QString root = file(u"root.tq9"_s, {{u"fKMei"_s, u"本社"_s}});
    const QString sub = file(u"sub/deep/in.tq9"_s, {{u"fKMei"_s, u"支店"_s}});
    const QString bad = mDir.filePath(u"sub/bad.tq9"_s);
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an estimate");
    }
    listFiles({root, sub, bad});
    ASSERT_EQ(list.GetCellByLogical(hcDamaged, 3), u"1"_s);
    MessageScript messages;
    auto canvas = run(estimateListLayout(5));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'|').toStdString();
    // Row by row: file name, folder below the root, construction name.
    EXPECT_EQ(textOf(*canvas, 0, 161, 0), u"root.tq9"_s);
    EXPECT_EQ(textOf(*canvas, 0, 161, 1), u"in.tq9"_s);
    EXPECT_EQ(textOf(*canvas, 0, 161, 2), u"bad.tq9"_s);
    EXPECT_EQ(textOf(*canvas, 0, 159, 0), u"sub/deep"_s);
    EXPECT_EQ(textOf(*canvas, 0, 159, 1), u"sub"_s);
    EXPECT_EQ(textOf(*canvas, 0, 159, 2), QString());
    EXPECT_EQ(textOf(*canvas, 0, 15, 0), u"本社"_s);
    EXPECT_EQ(textOf(*canvas, 0, 15, 1), u"支店"_s);
    EXPECT_EQ(textOf(*canvas, 0, 15, 2), QString());  // nothing of the damaged file read
}

TEST_F(EstimateListRun, AmountsFollowTheTaxProcessing) {
    struct Case {
        const char* zSyori;
        int kin, souKin;
        const char16_t *amount, *net, *tax, *gross, *ratio;
    };
    // Costs 60; rate 10 %.
    const Case cases[] = {
        {"1", 100, 0, u"100", u"100", u"10", u"110", u"40.0"},
        {"3", 90, 110, u"110", u"100", u"10", u"110", u"40.0"},
        {"1", 0, 0, u"0", u"0", u"0", u"0", u""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.zSyori) + " " + std::to_string(k.kin));
        const QString a = file(u"a.tq9"_s, {{u"fZSyori"_s, QString::fromLatin1(k.zSyori)},
                                            {u"fKin"_s, k.kin},
                                            {u"fSouKin"_s, k.souKin},
                                            {u"fGenka"_s, k.kin == 0 ? 0 : 60},
                                            {u"fJyuKu"_s, u"2"_s}});
        listFiles({a});
        auto c = run(estimateListLayout(3));
        EXPECT_EQ(textOf(*c, 0, 14), QString::fromUtf16(k.amount));
        EXPECT_EQ(textOf(*c, 0, 49), QString::fromUtf16(k.ratio));
        EXPECT_EQ(textOf(*c, 0, 162), u"受注"_s);
        EXPECT_EQ(textOf(*c, 0, 103), QString::fromUtf16(k.amount));
        EXPECT_EQ(textOf(*c, 0, 166), QString::fromUtf16(k.net));
        EXPECT_EQ(textOf(*c, 0, 167), QString::fromUtf16(k.tax));
        EXPECT_EQ(textOf(*c, 0, 168), QString::fromUtf16(k.gross));
        EXPECT_EQ(textOf(*c, 0, 106), QString::fromUtf16(k.ratio));
    }
}

TEST_F(EstimateListRun, EachFootTotalsTheRowsUpToItsPage) {
    QStringList paths;
    const int kins[] = {100, 200, 400};
    for (int i = 0; i < 3; ++i)
        paths << file(u"f%1.tq9"_s.arg(i), {{u"fKin"_s, kins[i]}, {u"fZSyori"_s, u"2"_s}});
    listFiles(paths);
    auto c = run(estimateListLayout(2));
    ASSERT_EQ(c->pageCount(), 2);
    EXPECT_EQ(textOf(*c, 0, 103), u"300"_s);
    EXPECT_EQ(textOf(*c, 1, 103), u"700"_s);
    EXPECT_EQ(textOf(*c, 1, 2), u"2"_s);  // page number
    EXPECT_EQ(textOf(*c, 1, 161), u"f2.tq9"_s);
}

TEST_F(EstimateListRun, AnOlderFilesMissingAmountsPrintAsZero) {
    est->header({{u"fKin"_s, 500}, {u"fTa3Kin"_s, 77}});
    est->window().Sync();
    const QString v6 = mDir.filePath(u"old.tq6"_s);
    WriteEstimateFileV6(v6, est->window());
    listFiles({v6});
    auto c = run(estimateListLayout(3));
    EXPECT_EQ(textOf(*c, 0, 161), u"old.tq6"_s);
    EXPECT_EQ(textOf(*c, 0, 14), u"500"_s);
    EXPECT_EQ(textOf(*c, 0, 347), u"0"_s);  // the version cannot hold it
}

TEST_F(EstimateListRun, NoRowOfTheListKeyOutlivesARun) {
    // A stale row from a run that failed before this one.
    AppendRow(dbm().TblKen, {{u"fMisNo"_s, TFrmQr7::ListKey()}, {u"fKMei"_s, u"残り"_s}});
    dbm().TblKen.Close();
    ASSERT_EQ(keyRows(), 1);
    const QString a = file(u"a.tq9"_s, {{u"fKMei"_s, u"甲工事"_s}});
    const QString b = file(u"b.tq9"_s, {{u"fKMei"_s, u"乙工事"_s}});
    listFiles({a, b});
    auto c = run(estimateListLayout(3));
    EXPECT_TRUE(AllTexts(*c).contains(u"乙工事"_s));
    EXPECT_FALSE(AllTexts(*c).contains(u"残り"_s));
    EXPECT_EQ(keyRows(), 0);

    // A run that fails on a listed file that is gone, with stale rows again before it.
    AppendRow(dbm().TblKen, {{u"fMisNo"_s, TFrmQr7::ListKey()}, {u"fKMei"_s, u"残り"_s}});
    dbm().TblKen.Close();
    QFile::remove(b);
    MessageScript messages;
    EXPECT_ANY_THROW(run(estimateListLayout(3)));
    EXPECT_EQ(keyRows(), 0);
}

TEST_F(EstimateListRun, TheHeadShowsTheBrowsersFilter) {
    AppendRow(dbm().TblTis, {{u"fTeiCD"_s, 12}, {u"fTei1"_s, QString()}, {u"fTei2"_s, u"見本建設"_s}});
    AppendRow(dbm().TblSya, {{u"fCD"_s, 3}, {u"fMei1"_s, u"本社営業所"_s}});
    for (db::Table* t : {&dbm().TblTis, &dbm().TblSya}) t->Close();
    listFiles({});
    struct Case {
        HyoFilter filter;
        QStringList texts;  // 154, 155, 156, 157, 292, 165, 295
    };
    HyoFilter all;
    HyoFilter some;
    some.gJyuKu = 5;
    some.gMisKu = 3;
    some.gTeiCD = 12;
    some.gTanCD = 99;  // no such person: the label keeps its own text
    some.gSyaCD = 3;
    some.gStrYMD = 20240501;
    some.gEndYMD = 20241231;
    some.gExtStr = u".tq9"_s;
    HyoFilter older;
    older.gExtStr = u".tq8.tvl"_s;
    const Case cases[] = {
        {all,
         {u"全て"_s, u"全て"_s, u"全て"_s, u"全て"_s, u"全て"_s, u"全て"_s,
          u"全て(.tvl;.tqa;.tq3;.tq4;.tq5;.tq6;.tq7;.tq8;.tq9)"_s}},
        {some,
         {u"請求済"_s, u"その他"_s, u"見本建設"_s, QString(), u"本社営業所"_s,
          u"2024/5/1～2024/12/31"_s, u"V9(.tq9)"_s}},
        {older,
         {u"全て"_s, u"全て"_s, u"全て"_s, u"全て"_s, u"全て"_s, u"全て"_s,
          u"V1～V8(.tvl;.tqa;.tq3;.tq4;.tq5;.tq6;.tq7;.tq8)"_s}},
    };
    const int codes[] = {154, 155, 156, 157, 292, 165, 295};
    for (const Case& k : cases) {
        list.filter = k.filter;
        auto c = run(estimateListLayout(2));
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(textOf(*c, 0, codes[i]), k.texts[i]) << codes[i];
        EXPECT_EQ(textOf(*c, 0, 158), u"現場フォルダ"_s);
    }
}
