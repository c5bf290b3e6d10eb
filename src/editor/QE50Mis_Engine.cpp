// The default engine routines of the estimate window: the data module's and the file store's.
#include "data/QETbl.h"
#include "editor/EditorSeam.h"
#include "editor/QE50Mis.h"
#include "store/Qeio8.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

MisEngine DefaultMisEngine() {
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
    e.SaveBackupCopy = [](TFrmMis& window) { SaveBackupCopy(window, window.misNo()); };
    return e;
}

MisEngine& misEngine() {
    return editorWiring().engine;
}

void resetMisEngine() {
    misEngine() = DefaultMisEngine();
}

}  // namespace qe
