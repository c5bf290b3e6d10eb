// Posting lines one by one keeps the header where a full recalculation of the same lines puts
// it: the estimates of the posting and engine benchmarks, smaller, after 30 posts.
#include <QCoreApplication>

#include "EditorFixture.h"
#include "data/CalcFields.h"
#include "data/QETbl.h"
#include "data/TableLayouts.h"
#include "db/TableModel.h"
#include "support/EstimateFixture.h"
#include "support/PostEstimate.h"

namespace qe::test {

namespace {

// The header's 18 amounts and its further totals, as text.
QStringList headerTotals(TFrmDbm& dbm, const QString& mis) {
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    EXPECT_TRUE(ken.FindKey({mis}));
    QStringList out;
    const int start = AmountRunStart(ken.Def());
    for (int i = 0; i < kAmountFieldCount; ++i)
        out << ken.Fields(start + i).FieldName() + u'=' + ken.Fields(start + i).AsString();
    // Not fSouKin: a unit price typed on a line keeps the line's tax-inclusive unit price
    // until a recalculation derives it again (the line entry rule), so the lines themselves
    // differ there.
    for (const QString& f : {u"fZei"_s, u"fBuKin"_s, u"fBuGen"_s, u"fNyukin"_s, u"fBuKin2"_s,
                             u"fBuGen2"_s, u"fTeiKin"_s})
        out << f + u'=' + ken.FieldByName(f).AsString();
    return out;
}

// The engine benchmark's shape: a tree of items (four at the top, three children each, link
// quantity 2), 50 lines per item with subtotals every 12 rows and a tax row every 25.
void generateTree(TFrmDbm& dbm, const QString& mis) {
    db::Transaction tx(dbm.DbPrv);
    db::Table ken(dbm.DbPrv, u"M10KENMEI.DB"_s), kbn(dbm.DbPrv, u"M10KBN.DB"_s),
        mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    ken.Open();
    ken.Append();
    SetFields(ken, {{u"fMisNo"_s, mis},
                    {u"fKinHa"_s, 1},
                    {u"fZSyori"_s, u"1"_s},
                    {u"fZRitsu"_s, 10},
                    {u"fZHasu"_s, u"1"_s},
                    {u"fTRitsu"_s, 100},
                    {u"fHasu"_s, 1},
                    {u"fNyuKu"_s, 0}});
    ken.Post();
    std::vector<std::vector<int>> children(17);
    for (int k = 1; k <= 4; ++k) children[0].push_back(k);
    for (int k = 5; k <= 16; ++k) children[size_t((k - 5) / 3 + 1)].push_back(k);
    kbn.Open();
    mei.Open();
    for (int k = 0; k <= 16; ++k) {
        const int parent = k == 0 ? 0 : k <= 4 ? 0 : (k - 5) / 3 + 1;
        AppendRow(kbn,
                  {{u"fMisNo"_s, mis}, {u"fKouNo"_s, k}, {u"fOKouNo"_s, parent}, {u"fFLG"_s, 1}});
        size_t next = 0;
        for (int g = 1; g <= 50; ++g) {
            FieldValues v{{u"fMisNo"_s, mis}, {u"fKouNo"_s, k}, {u"fGyoNo"_s, g}};
            if (g % 25 == 0)
                v.insert(v.end(), {{u"fHinCD"_s, u"91002"_s},
                                   {u"fGyoKu"_s, 4},
                                   {u"fMSu"_s, QString::number(g - 24)},
                                   {u"fGSu"_s, QString::number(g - 1)}});
            else if (g % 12 == 0)
                v.insert(v.end(), {{u"fHinCD"_s, u"91001"_s},
                                   {u"fGyoKu"_s, 5},
                                   {u"fMSu"_s, QString::number(g - 11)},
                                   {u"fGSu"_s, QString::number(g - 1)}});
            else if (next < children[size_t(k)].size())
                v.insert(v.end(), {{u"fHinCD"_s, QString::number(children[size_t(k)][next++])},
                                   {u"fGyoKu"_s, 0},
                                   {u"fMSu"_s, u"2"_s},
                                   {u"fGSu"_s, u"2"_s}});
            else
                v.insert(v.end(), {{u"fHinCD"_s, u"1001"_s},
                                   {u"fGyoKu"_s, 0},
                                   {u"fMSu"_s, QString::number(g % 4 + 1)},
                                   {u"fGSu"_s, u"1"_s},
                                   {u"fMTan"_s, QString::number(g * 100 + k) + u".5"_s},
                                   {u"fMGen"_s, QString::number(g * 80)},
                                   {u"fKake"_s, 0.5}});
            for (const char16_t* n : {u"fKin", u"fGen", u"fSouTan", u"fSouKin", u"fTeiTan",
                                      u"fTeiKin", u"fBuKin", u"fBuGen", u"fMasTan", u"fMasGen"})
                v.emplace_back(QString::fromUtf16(n), 0);
            AppendRow(mei, v);
        }
    }
    tx.Commit();
}

class PostChainTest : public EditorTest {
  protected:
    // The grid after a post shows the item's lines as a cursor opened now finds them, in their
    // order and with the values the post left on every line (subtotals and the lines moved
    // down by an insert too), the texts a grid built now shows, and the line count; it stands
    // on the cursor's line.
    void expectGridShowsItem(TFrmMis& w, int kouNo) {
        db::Table fresh(dbm().DbPrv, u"M9MEISAI.DB"_s);
        fresh.Open();
        fresh.SetRange({w.Name(), kouNo}, {w.Name(), kouNo});
        const QStringList fields{u"fGyoNo"_s, u"fHinCD"_s, u"fMSu"_s, u"fKin"_s};
        QStringList expected, shown;
        for (fresh.First(); !fresh.Eof(); fresh.Next())
            for (const QString& f : fields) expected << fresh.FieldByName(f).Value().toString();
        db::TableModel* model = w.DBGrd1->Model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (const QString& f : fields) shown << model->Value(r, f).toString();
        ASSERT_EQ(shown, expected);
        EXPECT_EQ(w.LGyo->text(), QString::number(expected.size() / fields.size()));
        EXPECT_EQ(model->CurrentRow(), w.DBGrd1->currentIndex().row());
        EXPECT_EQ(model->Value(model->CurrentRow(), u"fGyoNo"_s),
                  w.TblMei().FieldByName(u"fGyoNo"_s).Value());

        db::TableModel now(w.TblMei());
        now.SetColumns(model->Columns());
        ASSERT_EQ(now.rowCount(), model->rowCount());
        for (const QString& f : {u"fMSu"_s, u"fKin"_s}) {
            const int c = w.DBGrd1->FindColumn(f);
            ASSERT_GE(c, 0);
            for (int r = 0; r < model->rowCount(); ++r)
                ASSERT_EQ(model->data(model->index(r, c)), now.data(now.index(r, c)))
                    << f.toStdString() << " of row " << r;
        }
    }
    // The window on item kouNo after a full recalculation has made every total agree.
    TFrmMis* open(const std::function<void(const QString&)>& generate, int kouNo) {
        TFrmMis* w = TFrmMis::Create();
        generate(w->Name());
        w->SetCaption(u"posts"_s);
        w->ShowEstimate();
        w->ShowPage(1);
        w->K11Click(TFrmMis::RecalcSender::Other);
        w->SetMeisai(kouNo);
        w->wEditFLG = 1;
        w->DBGrd1->SetEditing(true);
        return w;
    }
    // 30 posts as the user types them: quantities and prices changed, lines inserted and
    // appended; then the header against a full recalculation of the same lines.
    // Lines are inserted at insertRow, below every edited row.
    void postAndCompare(TFrmMis& w, int kouNo, const std::vector<int>& editRows, int insertRow) {
        db::Table& mei = w.TblMei();
        for (int i = 0; i < 30; ++i) {
            const int row = editRows[size_t(i) % editRows.size()];
            switch (i % 3) {
                case 0:
                case 1:
                    ASSERT_TRUE(mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {w.Name(), kouNo, row}));
                    mei.Edit();
                    if (i % 3 == 0)
                        mei.FieldByName(u"fMSu"_s).SetAsString(QString::number(i % 5 + 2));
                    else
                        mei.FieldByName(u"fMTan"_s)
                            .SetAsString(QString::number(100 + i) + u".25"_s);
                    mei.Post();
                    break;
                default:
                    w.LastKey = 0;
                    w.InsGyoNo = int16_t(insertRow);
                    mei.Insert();
                    w.KouFLG = 2;
                    mei.FieldByName(u"fHinCD"_s).SetAsString(u"1001"_s);
                    mei.FieldByName(u"fMSu"_s).SetAsString(u"3"_s);
                    mei.FieldByName(u"fMTan"_s).SetAsString(u"250"_s);
                    mei.Post();
                    break;
            }
            QCoreApplication::processEvents();
            expectGridShowsItem(w, kouNo);
        }
        const QStringList posted = headerTotals(dbm(), w.Name());
        w.K11Click(TFrmMis::RecalcSender::Other);
        EXPECT_EQ(posted, headerTotals(dbm(), w.Name()));
        EXPECT_EQ(dbm().CheckGoukei(w.Name()), -1);
        w.MarkSaved();
        w.close();
    }
};

TEST_F(PostChainTest, ThePostingEstimateAfter30PostsEqualsAFullRecalculation) {
    TFrmMis* w =
        open([this](const QString& mis) { GeneratePostEstimate(dbm(), mis, 400, 300); }, 5);
    postAndCompare(*w, 5, {101, 122, 163, 187, 211, 333}, 390);
}

TEST_F(PostChainTest, TheEngineEstimateAfter30PostsEqualsAFullRecalculation) {
    TFrmMis* w = open([this](const QString& mis) { generateTree(dbm(), mis); }, 6);
    postAndCompare(*w, 6, {5, 13, 27, 31, 41, 44}, 46);
}

}  // namespace

}  // namespace qe::test
