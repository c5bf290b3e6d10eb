// The full recalculation of the estimate window's estimate from its lines, depth first through
// the construction items, and the deletion of zero lines that ends with it.
#include <QSet>
#include <vector>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/MeisaiCalc.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "editor/BulkChange.h"
#include "editor/EditQuestions.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

// The window as the engine sees it while the walk recomputes a line: the walk's own cursor is
// the current line (the compound-price formula reads the line it recomputes).
class WalkContext : public IEstimateContext {
  public:
    WalkContext(TFrmMis& window, db::Table& line) : mWindow(window), mLine(line) {}
    QString misNo() const override { return mWindow.misNo(); }
    db::Table& TblKen() override { return mWindow.TblKen(); }
    db::Table& TblMei() override { return mLine; }
    db::Table& TblKbn() override { return mWindow.TblKbn(); }
    db::Table& TblMLog() override { return mWindow.TblMLog(); }
    QStringList ZaiKNos() const override { return mWindow.ZaiKNos(); }
    EstimateEditorState editorState() const override { return mWindow.editorState(); }
    std::vector<GridColumnState> gridColumns() const override { return mWindow.gridColumns(); }
    QString BackUpFName() const override { return mWindow.BackUpFName(); }

  private:
    TFrmMis& mWindow;
    db::Table& mLine;
};

int intOf(const db::Field& f) {
    return int(GetFieldFloat(f));
}

// One walk over an item and everything below it. Each item is visited once; a link back into
// the items being walked is treated as a link to a missing item, so a damaged file that chains
// items in a circle ends.
class RecalcWalk {
  public:
    RecalcWalk(TFrmMis& window, int taxMode, int fukuOption, bool relabel)
        : mWindow(window),
          mMisNo(window.Name()),
          mMei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s),
          mKbn(FrmDbm->DbPrv, u"M10KBN.DB"_s),
          mNoItems(FrmDbm->DbPrv, u"M10KBN.DB"_s),
          mContext(window, mMei),
          mTaxMode(taxMode),
          mFuku(fukuOption),
          mRelabel(relabel) {
        mMei.Open();
        mKbn.Open();
        // Where a link must read as a link to a missing item: a cursor that finds no item.
        mNoItems.Open();
        mNoItems.SetRange({u"\x01"_s}, {u"\x01"_s});
        db::Table& ken = window.TblKen();
        mZHasu = intOf(ken.FieldByName(u"fZHasu"_s));
        mZRitsu = intOf(ken.FieldByName(u"fZRitsu"_s));
        mRules = window.LineRules();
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
        FrmDbm->KeiSikiPageCalc(mMisNo, kouNo, 0, 1);
        FrmDbm->SyoukeiPageCalc(mMisNo, kouNo, 0, mRelabel);
        FrmDbm->SumItemLines(mMisNo, kouNo);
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
        const int kind = intOf(*f.gyoKu);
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
                if (kind == kGyoFuku && mFuku > 0 && misEngine().RecalcFukuTanka)
                    misEngine().RecalcFukuTanka(mContext, int16_t(mFuku - 1));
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
            MeisaiKinCalc(mMei, missing ? mNoItems : mKbn, mRules, *FrmDbm);
            MeisaiBuKakeCalc(mMei);
        }
        if (mMei.Modified())
            mMei.Post();
        else
            mMei.Cancel();
    }

    TFrmMis& mWindow;
    QString mMisNo;
    db::Table mMei, mKbn, mNoItems;
    WalkContext mContext;
    int mTaxMode, mFuku;
    bool mRelabel;
    int mZHasu = 0, mZRitsu = 0;
    LineCalcRules mRules;
    QSet<int> mPath, mDone;
    struct {
        db::Field *hinCD, *gyoKu, *mTan, *mGen, *souTan, *souKin, *teiTan, *kake;
    } f{};
};

}  // namespace

void TFrmMis::RecalcKouItem(int kouNo, int taxMode, int fukuOption, bool relabel) {
    const CurrentEstimateScope current(this);
    RecalcWalk(*this, taxMode, fukuOption, relabel).item(kouNo);
}

void TFrmMis::K11Click(RecalcSender sender) {
    int taxMode = 1;
    int fuku = 0;
    if (sender == RecalcSender::Menu) {
        const RecalcOptions options = EditQuestions().AskRecalcOptions();
        if (!options.accepted) return;
        fuku = options.myFukuSW;
        taxMode = mis::TextToInt(mTblKen.FieldByName(u"fZSyori"_s).AsString(), 1);
    }
    const mis::Hourglass wait;
    BulkChange change(*this, BulkChange::WholeEstimate);
    mKinha = int8_t(mTblKen.FieldByName(u"fKinHa"_s).AsInteger());
    mTaniPer = int8_t(mTblKen.FieldByName(u"fTaniPer"_s).AsInteger());
    {
        // All or nothing: a walk that fails leaves the estimate as it was.
        db::Transaction tx(FrmDbm->DbPrv);
        RecalcKouItem(0, taxMode, fuku, sender == RecalcSender::TaxRate);
        tx.Commit();
    }
    change.Finish();
}

// ---- zero lines ----

namespace {

// A subtotal or tax row and the range it covers, as recorded and as the deletions move it.
struct RangeRow {
    int16_t row, first, last, newFirst, newLast;
};

}  // namespace

bool TFrmMis::DeleteZeroLines(int kouNo, bool zeroQuantity, bool zeroPrice, QSet<int>& visited) {
    if (visited.contains(kouNo)) return true;  // an item walked once; a circle ends here
    visited.insert(kouNo);
    const QString key = Name();
    db::Table mei(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    const db::Field& hinCD = mei.FieldByName(u"fHinCD"_s);
    const db::Field& gyoKu = mei.FieldByName(u"fGyoKu"_s);
    const db::Field& gyoNo = mei.FieldByName(u"fGyoNo"_s);
    auto range = [&] { mei.SetRange({key, kouNo}, {key, kouNo}); };
    range();

    std::vector<RangeRow> ranges;
    for (; !mei.Eof(); mei.Next()) {
        const int kind = intOf(gyoKu);
        if (kind != kGyoZei && kind != kGyoSyoukei) continue;
        const auto first = int16_t(mis::TextToInt(mei.FieldByName(u"fMSu"_s).AsString()));
        const auto last = int16_t(mis::TextToInt(mei.FieldByName(u"fGSu"_s).AsString()));
        ranges.push_back({int16_t(gyoNo.AsInteger()), first, last, first, last});
    }
    auto shiftFor = [&ranges](int deleted) {
        for (RangeRow& r : ranges) {
            if (deleted < r.first) {
                --r.newFirst;
                --r.newLast;
            } else if (deleted <= r.last) {
                --r.newLast;
            }
        }
    };

    const int count = mei.RecordCount();
    bool deleted = false;
    mei.First();
    for (int i = 0; i < count && !mei.Eof(); ++i) {
        const int row = gyoNo.AsInteger();
        const int link = LinkCode(hinCD.AsString());
        const int kind = intOf(gyoKu);
        if (link) {
            mei.CancelRange();
            DeleteZeroLines(link, zeroQuantity, zeroPrice, visited);
            range();
            if (!mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {key, kouNo, row})) {
                Msg::error(u"明細の削除に失敗しました。"_s);
                return false;
            }
            mei.Next();
            continue;
        }
        const bool itemLine = mis::TextToInt(hinCD.AsString()) > 999;
        const bool candidate =
            itemLine && (IsPricedKind(kind) || kind == kGyoTanStr || kind == kGyoNyukin);
        const bool zero =
            candidate && ((zeroQuantity && GetFieldFloat(mei.FieldByName(u"fMSu"_s)) == 0) ||
                          (zeroPrice && GetFieldFloat(mei.FieldByName(u"fMTan"_s)) == 0));
        if (!zero) {
            mei.Next();
            continue;
        }
        shiftFor(row);
        mei.Delete();  // on the row that follows; on the one before when it was the last
        deleted = true;
        if (mei.Eof() || gyoNo.AsInteger() < row) break;
    }

    // A row whose range lost every line goes too, and its removal moves the other ranges as
    // a deleted line does (which may empty another).
    std::vector<bool> gone(ranges.size(), false);
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < ranges.size(); ++i)
            if (!gone[i] && ranges[i].newLast < ranges[i].newFirst) {
                gone[i] = true;
                more = true;
                shiftFor(ranges[i].row);
            }
    }
    for (size_t i = 0; i < ranges.size(); ++i) {
        const RangeRow& r = ranges[i];
        if (!mei.Locate(u"fMisNo;fKouNo;fGyoNo"_s, {key, kouNo, r.row})) continue;
        if (gone[i]) {
            mei.Delete();
            deleted = true;
            continue;
        }
        mei.Edit();
        SetFieldCurrency(mei.FieldByName(u"fMSu"_s), Currency::fromRaw(int64_t(r.newFirst) * Currency::kScale));
        SetFieldCurrency(mei.FieldByName(u"fGSu"_s), Currency::fromRaw(int64_t(r.newLast) * Currency::kScale));
        mei.Post();
    }

    if (deleted) {
        int n = 0;
        for (mei.First(); !mei.Eof(); mei.Next()) {
            ++n;
            if (gyoNo.AsInteger() == n) continue;
            mei.Edit();
            mei.FieldByName(u"fGyoNo"_s).SetAsInteger(n);
            mei.Post();
        }
    }
    mei.CancelRange();
    return true;
}

void TFrmMis::M1Click() {
    const ZeroLineOptions options = EditQuestions().AskZeroLineOptions();
    if (!options.accepted) return;
    if (mTblMei.IsEmpty()) return;
    const mis::Hourglass wait;
    BulkChange change(*this, BulkChange::WholeEstimate);
    mKinha = int8_t(mTblKen.FieldByName(u"fKinHa"_s).AsInteger());
    mTaniPer = int8_t(mTblKen.FieldByName(u"fTaniPer"_s).AsInteger());
    // The view and the tree come back whichever way the command ends.
    struct Redisplay {
        TFrmMis& w;
        ~Redisplay() {
            try {
                w.RebuildSelectedNode();
            } catch (...) {
            }
        }
    } redisplay{*this};
    {
        db::Transaction tx(FrmDbm->DbPrv);
        QSet<int> visited;
        DeleteZeroLines(CurrentKouNo(), options.zeroQuantity, options.zeroPrice, visited);
        RecalcKouItem(0, mis::TextToInt(mTblKen.FieldByName(u"fZSyori"_s).AsString(), 1), 0, false);
        tx.Commit();
    }
    change.Finish();
}
