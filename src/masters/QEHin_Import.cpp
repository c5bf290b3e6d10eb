/*
 * Runs the modal workbook import, then has the screen's item cursors read the changed master. The
 * current item code and index name are noted before the dialog opens and put back afterwards.
 */
#include <QScreen>

#include "data/QETbl.h"
#include "db/TableModel.h"
#include "db/TableScope.h"
#include "masters/HinmeiImport.h"
#include "masters/QEHin.h"
#include "masters/UFrmHinmeiRestore.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

void TFrmHin::ExcelInClick() {
    // Zero stands for no current item and skips the Locate at the end.
    const int code = TblHin.Active() && !TblHin.Eof() ? TblHin.FieldByName(u"fCD"_s).AsInteger() : 0;
    const QString index = TblHin.IndexName();
    {
        TFrmHinmeiImport dialog(mDbm, [this] {
            QString folder;
            return BackupHinMaster(mDbm, folder);
        }, this);
        dialog.adjustSize();
        if (const QScreen* sc = dialog.screen())
            dialog.move(sc->availableGeometry().center() - dialog.rect().center());
        RunModal(dialog);
    }
    if (!TblHin.Active()) return;
    // The import wrote through cursors of its own: these read the master again.
    {
        const db::QuietControls quiet(TblHin);
        TblHin.SetFiltered(false);
        for (db::Table* t : {&TblHin, &TblHin2}) {
            t->Close();
            t->Open();
        }
        TblHin.SetIndexName(index);
        // The class filter goes back on before the Locate, because reopening and filtering can
        // both move the cursor.
        Combo1Change();
        if (code != 0) TblHin.Locate(u"fCD"_s, {code});
    }
    ModHin->Reload();
    ShowCount();
}

}  // namespace qe::masters
