// The full recalculation of the estimate window's estimate from its lines, depth first through
// the construction items, and the deletion of zero lines that ends with it.
#include <QSet>
#include <set>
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
#include "platform/ScopeExit.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

void TFrmMis::RecalcKouItem(int kouNo, int taxMode, int fukuOption, bool relabel) {
    FrmDbm->RecalcKouItem(*this, LineRules(), kouNo, taxMode, fukuOption, relabel);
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
    const WaitCursor wait;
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

void TFrmMis::M1Click() {
    const ZeroLineOptions options = EditQuestions().AskZeroLineOptions();
    if (!options.accepted) return;
    if (mTblMei.IsEmpty()) return;
    const WaitCursor wait;
    BulkChange change(*this, BulkChange::WholeEstimate);
    mKinha = int8_t(mTblKen.FieldByName(u"fKinHa"_s).AsInteger());
    mTaniPer = int8_t(mTblKen.FieldByName(u"fTaniPer"_s).AsInteger());
    // The view and the tree come back whichever way the command ends.
    const ScopeExit redisplay([this] {
        try {
            RebuildSelectedNode();
        } catch (...) {
        }
    });
    {
        db::Transaction tx(FrmDbm->DbPrv);
        std::set<int> visited;
        FrmDbm->DeleteZeroLines(Name(), CurrentKouNo(), options.zeroQuantity, options.zeroPrice,
                                visited);
        RecalcKouItem(0, mis::TextToInt(mTblKen.FieldByName(u"fZSyori"_s).AsString(), 1), 0, false);
        tx.Commit();
    }
    change.Finish();
}
