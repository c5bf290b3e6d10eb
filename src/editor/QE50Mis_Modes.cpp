// The two input modes of the line grid: table-form input, in which the grid stays in cell
// editing between lines, and the compound-price bulk edit mode with its own column pattern.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>

#include "data/CalcFields.h"
#include "data/GridLayout.h"
#include "data/QETbl.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

void TFrmMis::MnDEditClick() {
    QAction* item = mMenuItems.at(u"MnDEdit"_s);
    const bool on = item->isChecked();
    if (!on && mTblMei.Editing()) {
        item->setChecked(true);
        misHost().CheckAction(u"SpDEdit"_s, true);
        Msg::warning(u"\r\n明細編集中は切換はできません"_s);
        return;
    }
    misHost().CheckAction(u"SpDEdit"_s, on);
    const bool linesPage = PgcMis->currentIndex() == 1;
    if (on) {
        if (linesPage) {
            // The grid's own Enter rule opens the editing; a grid already editing stays so.
            if (wEditFLG == 0) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
                QApplication::sendEvent(DBGrd1, &enter);
            }
        } else {
            wEditFLG = 1;
            DBGrd1->SetEditing(true);
        }
    } else {
        DBGrd1->SetEditing(false);
        wEditFLG = 0;
        if (linesPage && !mTblMei.IsEmpty())
            misHost().EnableAction(u"SpPEdit"_s, IsItemLineNumber(lineCode()));
        if (linesPage) showGridHelp();
    }
    PostCalcUpdate();
}

void TFrmMis::MnFuEditClick() {
    QAction* item = mMenuItems.at(u"MnFuEdit"_s);
    const bool on = item->isChecked();
    {
        // The layout kept is the one on screen, under the pattern in force before the click.
        const QSignalBlocker quiet(item);
        item->setChecked(!on);
        GridDataToFileMod();
        item->setChecked(on);
    }
    misHost().CheckAction(u"SpFuEdit"_s, on);
    const bool invoice = mTblKen.FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s;
    MnMeiPat->menuAction()->setEnabled(!on && !invoice);
    mMenuItems.at(u"MnMeiPatIni"_s)->setEnabled(!on);
    if (on && !grid::HasRows(FrmDbm->DbPrv, misNo(), 4)) {
        const QString iniDir = FrmDbm->DbIni.Path();
        grid::LoadIniFileOrDefaults(FrmDbm->DbPrv, misNo(),
                                    QDir(iniDir).filePath(GridPatternFileName(4)), 4);
    }
    CreateMeiGrid(GetMeisaiPattern());
    SetTeikaGridHeader();
    SetFukuGridTitle();
    if (const int code = DBGrd1->FindColumn(u"fHinCD"_s); tableForm() && code >= 0) {
        DBGrd1->SetSelectedIndex(code);
        DBGrd1->TakeKeyboard();
    }
}
