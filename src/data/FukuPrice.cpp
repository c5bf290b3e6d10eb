/*
 * Works out the compound price or cost of an estimate line from formula texts in the master
 * tables. ChgFukuValue runs the whole path: the item kind of the current line leads to a formula
 * row, a T in the chosen formula is replaced by a factor letter, and FukuTanCalc evaluates the
 * result. The steps are separate functions so that other callers can use them singly.
 */
#include "data/FukuPrice.h"

#include "data/CalcFields.h"
#include "data/IEstimateContext.h"
#include "data/KakeChooser.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "db/TableScope.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

// Null, blank or non-numeric text reads as 0, and the callers here then look up 0 like any other
// code.
int intTextOf(const db::Field& f) {
    if (f.IsNull()) return 0;
    bool ok = false;
    const int v = f.AsString().trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

std::optional<FukuFormula> FukuFormulaOfKind(TFrmDbm& dbm, int hinsyu) {
    int code = 0;
    {
        // The inner block releases this table before the formula table is held; only the code is
        // carried out of it.
        const db::TableScope hsy(dbm.TblHsy, QString());
        if (!hsy->FindKey({hinsyu})) return std::nullopt;
        code = intTextOf(hsy->FieldByName(u"fFTanCD"_s));
    }
    const db::TableScope fuk(dbm.TblFuk, QString());
    if (!fuk->FindKey({code})) return std::nullopt;
    const auto text = [&fuk](const QString& name) {
        return fuk->FieldByName(name).AsString().trimmed();
    };
    return FukuFormula{text(u"fSiki1"_s), text(u"fMaru1"_s), text(u"fSiki2"_s), text(u"fMaru2"_s)};
}

std::optional<int> FukuFactorOf(db::Table& line, const QString& formula, int tblMeiSW) {
    // With only fMKake4 set, set is 1 and factor 4, which is returned without a question. With
    // fMKake2 and fMKake4 set, the user has to choose.
    int set = 0, factor = 1;
    for (int i = 1; i <= 5; ++i)
        if (GetFieldFloat(line.FieldByName(u"fMKake"_s + QString::number(i))) != 0)
            ++set, factor = i;
    if (set < 2) return factor;
    KakeRequest request;
    request.myHsyCD = int16_t(intTextOf(line.FieldByName(u"fHinsyu"_s)));
    request.TblMeiSW = tblMeiSW;
    request.line = &line;
    request.myHinCD = line.FieldByName(u"fHinCD"_s).AsString();
    request.msg1 = u"設定された式に選択歩掛があります。歩掛を選択してください。"_s;
    request.msg2 = u"式："_s + formula;
    const KakeChoice choice = ChooseKake(request);
    // A row outside 1 to 5 names no factor and is treated like a cancelled question.
    if (!choice.accepted || choice.row < 1 || choice.row > 5) return std::nullopt;
    return choice.row;
}

QString WithFukuFactor(QString formula, int factor) {
    // The letter's place is the factor less one, so factor 3 gives Q.
    static const char16_t kLetters[] = u"CDQRS";
    if (factor >= 1 && factor <= 5) formula.replace(u'T', QChar(kLetters[factor - 1]));
    return formula;
}

std::optional<double> ChgFukuValue(TFrmDbm& dbm, IEstimateContext& est, bool unitPrice,
                                   int16_t tankaSW) {
    db::Table& mei = est.TblMei();
    const std::optional<FukuFormula> row =
        FukuFormulaOfKind(dbm, intTextOf(mei.FieldByName(u"fHinsyu"_s)));
    if (!row) return 0.0;
    QString formula = unitPrice ? row->siki1 : row->siki2;
    const QString& maru = unitPrice ? row->maru1 : row->maru2;
    // Only the chosen formula is tested, so a T in the other one does not raise the question.
    if (formula.contains(u'T')) {
        const std::optional<int> factor = FukuFactorOf(mei, formula);
        if (!factor) return std::nullopt;
        formula = WithFukuFactor(formula, *factor);
    }
    // Must live until the return expression is evaluated, so that the settings table is held
    // during the calculation.
    const db::TableScope drv(dbm.TblDrv);
    int16_t used = 0;
    return dbm.FukuTanCalc({&mei, &est.TblKen()}, formula, maru.isEmpty() ? QChar() : maru.front(),
                           tankaSW, used);
}

}  // namespace qe
