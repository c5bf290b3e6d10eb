// The default engine routines of the estimate window: the data module's and the file store's.
#include "data/LineFields.h"
#include "data/QETbl.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// The file writer of mode 0 reads the data module's estimate window: during a write it is
// this window, whichever window is active.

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
        TFrmDbm::EstimateWindowScope scope(*FrmDbm, &window);
        WriteEstimateFileV9(fileName, kWriteFromWindow, window.TblKen(), window.TblMei(),
                            window.TblKbn());
    };
    // The window that asks holds itself as the data module's estimate window for the copy.
    e.SaveBackupCopy = [](const QString& misNo) { SaveBackupCopy(misNo); };
    e.AutoRegisterMaster = [](TFrmMis& window) { window.AutoRegisterMaster(); };
    e.RecalcFukuTanka = [](IEstimateContext& est, int16_t priceSwitch) {
        if (FrmDbm) RecalcFukuTanka(est, priceSwitch, *FrmDbm);
    };
    return e;
}

}  // namespace

MisEngine& misEngine() {
    static MisEngine engine = defaults();
    return engine;
}

void resetMisEngine() {
    misEngine() = defaults();
}

}  // namespace qe
