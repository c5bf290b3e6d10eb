// The full recalculation of an estimate from its lines, depth first through the construction
// items: each line from its inputs, then each item in the one order of RecomputeItem, with
// its totals written to its own row (the walk visits children first).
#include <QSet>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/LineFields.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/myLib50.h"

namespace qe {

namespace {

// The window as the engine sees it while the walk recomputes a line: the walk's own cursor is
// the current line (the compound-price formula reads the line it recomputes).
class WalkContext : public IEstimateContext {
  public:
    WalkContext(IEstimateContext& window, db::Table& line) : mWindow(window), mLine(line) {}
    QString misNo() const override { return mWindow.misNo(); }
    db::Table& TblKen() override { return mWindow.TblKen(); }
    db::Table& TblMei() override { return mLine; }
    db::Table& TblKbn() override { return mWindow.TblKbn(); }
    db::Table& TblMLog() override { return mWindow.TblMLog(); }
    QStringList ZaiKNos() const override { return mWindow.ZaiKNos(); }
    EstimateEditorState editorState() const override { return mWindow.editorState(); }
    std::vector<GridColumnState> gridColumns() const override { return mWindow.gridColumns(); }
    QString BackUpFName() const override { return mWindow.BackUpFName(); }
    void RefreshHeader() override { mWindow.RefreshHeader(); }

  private:
    IEstimateContext& mWindow;
    db::Table& mLine;
};

int truncatedOf(const db::Field& f) {
    return int(GetFieldFloat(f));
}

// One walk over an item and everything below it. Each item is visited once; a link back into
// the items being walked is treated as a link to a missing item, so a damaged file that chains
// items in a circle ends.
class RecalcWalk {
  public:
    RecalcWalk(TFrmDbm& dbm, IEstimateContext& window, const LineCalcRules& rules, int taxMode,
               int fukuOption, bool relabel)
        : mDbm(dbm),
          mMisNo(window.misNo()),
          mMei(dbm.DbPrv, u"M9MEISAI.DB"_s),
          mKbn(dbm.DbPrv, u"M10KBN.DB"_s),
          mNoItems(dbm.DbPrv, u"M10KBN.DB"_s),
          mContext(window, mMei),
          mTaxMode(taxMode),
          mFuku(fukuOption),
          mRelabel(relabel),
          mRules(rules) {
        mMei.Open();
        mKbn.Open();
        // Where a link must read as a link to a missing item: a cursor that finds no item.
        mNoItems.Open();
        mNoItems.SetRange({u"\x01"_s}, {u"\x01"_s});
        db::Table& ken = window.TblKen();
        mZHasu = truncatedOf(ken.FieldByName(u"fZHasu"_s));
        mZRitsu = truncatedOf(ken.FieldByName(u"fZRitsu"_s));
        f.hinCD = &mMei.FieldByName(u"fHinCD"_s);
        f.gyoKu = &mMei.FieldByName(u"fGyoKu"_s);
        f.mTan = &mMei.FieldByName(u"fMTan"_s);
        f.mGen = &mMei.FieldByName(u"fMGen"_s);
        f.souTan = &mMei.FieldByName(u"fSouTan"_s);
        f.souKin = &mMei.FieldByName(u"fSouKin"_s);
        f.teiTan = &mMei.FieldByName(u"fTeiTan"_s);
        f.kake = &mMei.FieldByName(u"fKake"_s);
    }

    void item(int kouNo) {
        mPath.insert(kouNo);
        mMei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
        while (!mMei.Eof()) {
            line(kouNo);
            mMei.Next();
        }
        mDbm.RecomputeItem(mMisNo, kouNo, {0, 1, mRelabel, false});
        mPath.remove(kouNo);
        mDone.insert(kouNo);
    }

  private:
    void line(int kouNo) {
        const int link = LinkCode(f.hinCD->AsString());
        // A link back into the items being walked counts as a link to a missing item.
        const bool missing = link && mPath.contains(link);
        if (link && !missing) {
            if (!mDone.contains(link)) {
                // The child is finished before its link line is touched.
                const db::Bookmark at = mMei.GetBookmark();
                item(link);
                mMei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
                mMei.GotoBookmark(at);
            }
        }
        const int kind = truncatedOf(*f.gyoKu);
        const bool priced = kind == kGyoNormal || kind == kGyoFuku;
        if (!link && !priced && !f.souTan->IsNull() && !f.souKin->IsNull()) return;
        mMei.Edit();
        if (link) {
            if (!missing && mKbn.FindKey({mMisNo, link})) {
                SetFieldCurrency(*f.mTan, GetFieldCurrency(mKbn.FieldByName(u"fTKin"_s)));
                SetFieldCurrency(*f.mGen, GetFieldCurrency(mKbn.FieldByName(u"fTGen"_s)));
                SetFieldCurrency(*f.souTan, GetFieldCurrency(mKbn.FieldByName(u"fTSouKin"_s)));
                SetFieldCurrency(*f.teiTan, GetFieldCurrency(mKbn.FieldByName(u"fTTeiKin"_s)));
                SetFieldCurrency(*f.kake, GetFieldCurrency(mKbn.FieldByName(u"fTKakeF1"_s)));
            }
        } else {
            if (f.souTan->IsNull()) f.souTan->SetAsInteger(0);
            if (f.souKin->IsNull()) f.souKin->SetAsInteger(0);
        }
        if (priced) {
            if (!link) {
                if (kind == kGyoFuku && mFuku > 0)
                    RecalcFukuTanka(mContext, int16_t(mFuku - 1), mDbm);
                // A link line keeps its child's totals: only item lines convert their prices.
                if (mTaxMode == 3) {
                    const Currency net =
                        MulDivCurrency(GetFieldCurrency(*f.souTan), 100, int64_t(mZRitsu) + 100);
                    SetFieldCurrency(*f.mTan,
                                     Currency::fromDouble(RoundAmount(mZHasu, gTanSyo, net)));
                } else {
                    SetFieldCurrency(
                        *f.souTan, Currency::fromDouble(RoundWithRate(mZHasu, gTanSyo, mZRitsu,
                                                                      GetFieldCurrency(*f.mTan))));
                }
            }
            MeisaiKinCalc(mMei, missing ? mNoItems : mKbn, mRules, mDbm);
            MeisaiBuKakeCalc(mMei);
        }
        if (mMei.Modified())
            mMei.Post();
        else
            mMei.Cancel();
    }

    TFrmDbm& mDbm;
    QString mMisNo;
    db::Table mMei, mKbn, mNoItems;
    WalkContext mContext;
    int mTaxMode, mFuku;
    bool mRelabel;
    LineCalcRules mRules;
    int mZHasu = 0, mZRitsu = 0;
    QSet<int> mPath, mDone;
    struct {
        db::Field *hinCD, *gyoKu, *mTan, *mGen, *souTan, *souKin, *teiTan, *kake;
    } f{};
};

}  // namespace

void TFrmDbm::RecalcKouItem(IEstimateContext& window, const LineCalcRules& rules, int kouNo,
                            int taxMode, int fukuOption, bool relabel) {
    RecalcWalk(*this, window, rules, taxMode, fukuOption, relabel).item(kouNo);
}

}  // namespace qe
