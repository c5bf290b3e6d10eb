/*
 * Works out one value for the current line of the estimate table and writes it into that line.
 * Rounding modes and rates come from the TblKen record. The price write-back, the material rate
 * and the compound-price change all end in writeCurrent, which targets whatever column the grid
 * has selected; the text toggle and the labour-factor command work on named fields instead. A line
 * in browse state is put into edit state before it is written, and nothing here calls Post itself,
 * so the caller finds the change still pending.
 */
#include "editor/LineToolsCmd.h"

#include <QAction>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/LineFill.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "db/TableModel.h"
#include "editor/ChgFuku.h"
#include "editor/MisHost.h"
#include "editor/QE50Mis.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

int headerInt(TFrmMis& window, const QString& field) {
    return int(GetFieldFloat(window.TblKen().FindField(field)));
}

double modelNumber(db::TableModel* model, int row, const QString& field) {
    return model->Value(row, field).toString().trimmed().toDouble();
}

void writeCurrent(TFrmMis& window, Currency value, Currency souTan) {
    db::Table& mei = window.TblMei();
    const QString column = window.DBGrd1->SelectedField();
    db::Field* target = column.isEmpty() ? nullptr : mei.FindField(column);
    // Leaving before Edit keeps the record untouched when no column is selected or the column has
    // no field behind it.
    if (!target) return;
    if (mei.State() == db::DataSetState::Browse) mei.Edit();
    if (column == u"fMTan") SetFieldCurrency(mei.FieldByName(u"fSouTan"_s), souTan);
    SetFieldCurrency(*target, value);
}

}  // namespace

void WriteBackRetKin(TFrmMis& window, double retKin) {
    const Currency souTan = Currency::fromDouble(
        RoundWithRate(headerInt(window, u"fZHasu"_s), gTanSyo, headerInt(window, u"fZRitsu"_s),
                      Currency::fromDouble(retKin)));
    writeCurrent(window, Currency::fromDouble(retKin), souTan);
}

void RunZatu(TFrmMis& window, int which) {
    db::Table& mei = window.TblMei();
    const bool price = window.DBGrd1->SelectedField() == u"fMTan";
    const QString source = price ? u"fZai"_s : u"fZGen"_s;
    const QString rate = which == 1 ? u"fRitsu1"_s : u"fRitsu2"_s;
    // With no line there is no number to leave out; -1 stands for that.
    const int current = mei.IsEmpty() ? -1 : mei.FieldByName(u"fGyoNo"_s).AsInteger();
    db::TableModel* model = window.DBGrd1->Model();
    double sum = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int kind = model->Value(row, u"fGyoKu"_s).toInt();
        // Only kinds 0 to 3 count: normal, compound price, formula and automatic formula. Tax,
        // subtotal, note and text lines are passed over. The current line is skipped because it
        // receives the result; otherwise a second run would add its own share.
        if (kind < 0 || kind > 3 || model->Value(row, u"fGyoNo"_s).toInt() == current) continue;
        // The rate is a per cent of the line's amount: 1000 at 5 and 2000 at 10 give 50 + 200 =
        // 250. Rounding waits until the loop is done, so fractions of single lines are not lost.
        sum += modelNumber(model, row, source) * modelNumber(model, row, rate) / 100;
    }
    const int hasu = headerInt(window, u"fHasu"_s);
    const Currency total = Currency::fromDouble(sum);
    writeCurrent(
        window, Currency::fromDouble(RoundAmount(hasu, gTanSyo, total)),
        Currency::fromDouble(RoundWithRate(hasu, gTanSyo, headerInt(window, u"fZRitsu"_s), total)));
}

void MnSelFukuClick(TFrmMis& window) {
    if (window.TblMei().IsEmpty()) return;
    TFrChgFuku dialog(window);
    if (qe::RunModal(dialog) == QDialog::Accepted) WriteBackRetKin(window, dialog.RetKin);
}

void MnTanClick(TFrmMis& window) {
    QAction* moji = window.MenuItem(u"MnTMoji"_s);
    db::Table& mei = window.TblMei();
    moji->setChecked(!mei.IsEmpty() &&
                     int(GetFieldFloat(mei.FieldByName(u"fGyoKu"_s))) == kGyoTanStr);
    moji->setEnabled(window.DBGrd1->SelectedField() == u"fMTan");
}

void MnTMojiClick(TFrmMis& window) {
    db::Table& mei = window.TblMei();
    if (mei.IsEmpty()) return;
    // The tool button reaches this without the menu's rules: only item lines that carry a price.
    const int kind = int(GetFieldFloat(mei.FieldByName(u"fGyoKu"_s)));
    if (IsLinkLine(mei.FieldByName(u"fHinCD"_s)) || kind == kGyoZei || kind == kGyoSyoukei) return;
    if (mei.State() == db::DataSetState::Browse) mei.Edit();
    // The direction is fixed from the old kind here, since both branches overwrite fGyoKu and the
    // menu check and help below still need it.
    const bool toText = kind != kGyoTanStr;
    if (toText) {
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kGyoTanStr);
        // Through the cells' own text rules, as if the texts were typed.
        mei.FieldByName(u"fMTan"_s).SetText(FrmDbm->SettingsField(u"fTanStr"_s).toString());
        mei.FieldByName(u"fKin"_s).SetText(FrmDbm->SettingsField(u"fKinStr"_s).toString());
    } else {
        const Currency masTan = GetFieldCurrency(mei.FieldByName(u"fMasTan"_s));
        const Currency masGen = GetFieldCurrency(mei.FieldByName(u"fMasGen"_s));
        Currency tan, souTan;
        // Without a master price both prices stay at zero, while the master cost is still put
        // back. Otherwise the master price is scaled by the per-cent rate first and rounded after:
        // 1000 at 80 becomes 800.
        if (masTan != Currency()) {
            const Currency scaled = MulDivCurrency(masTan, headerInt(window, u"fTRitsu"_s), 100);
            tan = Currency::fromDouble(RoundAmount(headerInt(window, u"fHasu"_s), gTanSyo, scaled));
            // The tax-inclusive price of the net price the line now has.
            souTan = Currency::fromDouble(RoundWithRate(headerInt(window, u"fZHasu"_s), gTanSyo,
                                                        headerInt(window, u"fZRitsu"_s), tan));
        }
        SetFieldCurrency(mei.FieldByName(u"fSouTan"_s), souTan);
        SetFieldCurrency(mei.FieldByName(u"fMTan"_s), tan);
        SetFieldCurrency(mei.FieldByName(u"fMGen"_s), masGen);
        mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kGyoNormal);
    }
    window.MenuItem(u"MnTMoji"_s)->setChecked(toText);
    if (window.DBGrd1->SelectedField() == u"fMTan") window.showFieldHelp(toText ? 39 : 32);
    window.DBGrd1->viewport()->update();
}

void MnKakeClick(TFrmMis& window) {
    db::Table& mei = window.TblMei();
    if (mei.IsEmpty()) return;
    if (mei.State() == db::DataSetState::Browse) mei.Edit();
    // gKakeKu is global and may differ once the chooser returns, so the old value is kept for the
    // comparison.
    const uint8_t kakeKu = gKakeKu;
    // The labour-factor dialog lists this window's line.
    const int chosen = SelectLineKake(mei, *FrmDbm);
    // This check comes before the return on 0, so a changed factor setting is displayed even when
    // no factor was chosen for the line.
    if (gKakeKu != kakeKu) misHost().DisplayKakeKu();
    if (chosen == 0) return;
    if (window.MenuItem(u"MnFuEdit"_s)->isChecked() &&
        int(GetFieldFloat(mei.FieldByName(u"fGyoKu"_s))) == kGyoFuku)
        window.RecalcFukuTanka(0);
    window.DBGrd1->viewport()->update();
}

}  // namespace qe
