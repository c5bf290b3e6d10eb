// The default engine routines of the estimate window: the data module's and the file store's.
#include "data/LineFields.h"
#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// FrmDbm is tested when a routine runs, not when it is bound, so the set can be built before the
// data module exists. Without the module CheckGoukei answers -1 and the other routines that test
// it do nothing.
MisEngine defaults() {
    MisEngine e;
    e.CheckGoukei = [](const QString& misNo) { return FrmDbm ? FrmDbm->CheckGoukei(misNo) : -1; };
    e.FullRecalc = [](TFrmMis& window) { window.K11Click(TFrmMis::RecalcSender::Other); };
    e.SetKouFlgAll = [](const QString& misNo) {
        if (FrmDbm) FrmDbm->SetKouFlgAll(misNo);
    };
    e.DeleteMitsumoriFile = [](const QString& misNo) {
        if (FrmDbm) FrmDbm->DeleteMitsumoriFile(misNo);
    };
    e.GridDataToFileMod = [](TFrmMis& window) { window.GridDataToFileMod(); };
    e.WriteEstimateFile = [](const QString& fileName, TFrmMis& window) {
        WriteEstimateFileV9(fileName, window);
    };
    e.SaveBackupCopy = [](TFrmMis& window) { SaveBackupCopy(window, window.Name()); };
    e.RecalcFukuTanka = [](IEstimateContext& est, int16_t priceSwitch) {
        if (FrmDbm) RecalcFukuTanka(est, priceSwitch, *FrmDbm);
    };
    return e;
}

}  // namespace

// Built on the first call and returned by reference, so a caller can replace single routines for
// the whole program.
MisEngine& misEngine() {
    static MisEngine engine = defaults();
    return engine;
}

// Assigns into the same object, so references obtained earlier stay valid and see the defaults
// again.
void resetMisEngine() {
    misEngine() = defaults();
}

}  // namespace qe
