#include "editor/LineToolsCmd.h"

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/myLib50.h"
#include "db/TableModel.h"
#include "editor/QE50Mis.h"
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
    const int current = mei.IsEmpty() ? -1 : mei.FieldByName(u"fGyoNo"_s).AsInteger();
    db::TableModel* model = window.DBGrd1->Model();
    double sum = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const int kind = model->Value(row, u"fGyoKu"_s).toInt();
        if (kind < 0 || kind > 3 || model->Value(row, u"fGyoNo"_s).toInt() == current) continue;
        sum += modelNumber(model, row, source) * modelNumber(model, row, rate) / 100;
    }
    const int hasu = headerInt(window, u"fHasu"_s);
    const Currency total = Currency::fromDouble(sum);
    writeCurrent(
        window, Currency::fromDouble(RoundAmount(hasu, gTanSyo, total)),
        Currency::fromDouble(RoundWithRate(hasu, gTanSyo, headerInt(window, u"fZRitsu"_s), total)));
}

}  // namespace qe
