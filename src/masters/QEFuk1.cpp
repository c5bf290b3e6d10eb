/*
 * Edits the table of price and cost formulas and, beside its grid, lists the symbols a formula may
 * use. The formula columns are filtered twice, by the text rule attached to the fields and by the
 * grid's key handler. Two of the symbols, L and M, are constants kept in the settings table passed
 * in by the caller; their buttons ask for a number, post it there and then rename the symbol's row
 * in the list.
 */
#include "masters/QEFuk1.h"

#include <QKeyEvent>
#include <cmath>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/SikiCheck.h"
#include "db/Table.h"
#include "masters/FormulaParts.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

const QStringList kFormulaFields = {u"fSiki1"_s, u"fSiki2"_s};
// L is the 18th entry and M the 19th in the symbol list built below, so these numbers must move
// whenever an entry is added or removed before them.
constexpr int kRowL = 18, kRowM = 19;

QString constantName(const QString& value) {
    return u"定数＝ "_s + value;
}

}  // namespace

TFrmFuk1::TFrmFuk1(QWidget* owner, db::Database& db, db::Table& drv)
    : TFrmMaster(owner, db, u"M9FUK.DB"_s, CountAt::Panel), mDrv(drv) {
    setWindowTitle(u"複合単価計算式設定"_s);
    resize(900, 520);
    const QString maru = u"四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）"_s;
    SetColumns({
        {u"fCD"_s, u"ｺｰﾄﾞ"_s, u"複合単価式 ｺｰﾄﾞ番号（数字４桁以内 重複はできません。）"_s, 40,
         true},
        {u"fMei"_s, u"名称"_s, u"複合単価計算式名称 入力（全角１０文字以内）"_s, 130},
        {u"fSiki1"_s, u"複合単価計算式"_s, u"複合単価計算式 入力（半角６０文字以内）"_s, 200, true},
        {u"fSiki2"_s, u"複合原価計算式"_s, u"複合原価計算式 入力（半角６０文字以内）"_s, 200, true},
        {u"fMaru1"_s, u"ﾏﾙﾒ桁"_s, u"単価 "_s + maru, 44, true},
        {u"fMaru2"_s, u"ﾏﾙﾒ桁"_s, u"原価 "_s + maru, 44, true},
    });
    OpenTable();
    SetCodeRule(u"fCD"_s, 1, 9999, true);
    for (const QString& f : {u"fMaru1"_s, u"fMaru2"_s}) SetCodeRule(f, 0, 9, false);
    for (const QString& f : kFormulaFields)
        AttachFormulaText(Tbl().FieldByName(f), kFukFormulaLetters);
    DBGrd1->OnKeyDown = [this](QKeyEvent& e) {
        return DropFormulaKey(*DBGrd1, e, kFormulaFields, kFukFormulaKeys);
    };

    // The settings must be open before the symbol list is built, which reads L and M from them.
    if (!mDrv.Active()) mDrv.Open();
    // A null constant shows as 0; otherwise up to four decimals appear, so 1.25 reads "定数＝ 1.25".
    auto shown = [this](const QString& field) {
        const db::Field& f = mDrv.FieldByName(field);
        return constantName(FormatFloat(u"0.####", f.IsNull() ? 0.0 : f.AsFloat()));
    };
    StrGrd1 = new TSymbolPanel(
        {
            {u"A"_s, u"単価"_s},        {u"B"_s, u"原価"_s},        {u"V"_s, u"定価"_s},
            {u"C"_s, u"歩掛１"_s},      {u"D"_s, u"歩掛２"_s},      {u"Q"_s, u"歩掛３"_s},
            {u"R"_s, u"歩掛４"_s},      {u"S"_s, u"歩掛５"_s},      {u"T"_s, u"選択歩掛"_s},
            {u"E"_s, u"労務単価 Ａ"_s}, {u"F"_s, u"労務単価 Ｂ"_s}, {u"G"_s, u"労務単価 Ｃ"_s},
            {u"H"_s, u"労務単価 Ｄ"_s}, {u"I"_s, u"労務単価 Ｅ"_s}, {u"J"_s, u"雑材率１"_s},
            {u"K"_s, u"雑材率２"_s},    {u"U"_s, u"補給率"_s},      {u"L"_s, shown(u"fFLSu1"_s)},
            {u"M"_s, shown(u"fFMSu1"_s)},
        },
        this);
    StrGrd1->SetFocusTarget(DBGrd1);

    auto* side = new QWidget(this);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(StrGrd1, 1);
    fFLSu1 = new QPushButton(u"定数 Ｌ"_s, side);
    fFMSu1 = new QPushButton(u"定数 Ｍ"_s, side);
    // The object names are the settings field names: fFLSu1Click reads them back to know which
    // field to post.
    fFLSu1->setObjectName(u"fFLSu1"_s);
    fFMSu1->setObjectName(u"fFMSu1"_s);
    for (QPushButton* b : {fFLSu1, fFMSu1}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        column->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, b] { runGuarded([&] { fFLSu1Click(b); }); });
    }
    PlaceBesideGrid(*this, side);
}

void TFrmFuk1::fFLSu1Click(QPushButton* sender) {
    const QString caption = sender->text();
    const QString field = sender->objectName();
    for (;;) {
        // A fresh text each round: a wrong entry is reported and asked for again, while cancel or
        // an empty entry leaves without a change.
        QString text;
        if (!InputText(this, caption + u"の入力"_s, caption + u"の値を入力してください"_s, text) ||
            text.isEmpty()) {
            DBGrd1->setFocus();
            return;
        }
        // The settings row is touched only with a number in hand, so that a wrong entry
        // leaves it as it was.
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            Msg::error(u"\r\n'%1' は浮動小数点数ではありません"_s.arg(text));
            continue;
        }
        mDrv.Edit();
        try {
            mDrv.FieldByName(field).SetAsFloat(value);
            mDrv.Post();
        } catch (...) {
            // Cancel takes the settings row out of editing before the error goes on to runGuarded
            // in the button's handler.
            mDrv.Cancel();
            throw;
        }
        StrGrd1->SetName(field == u"fFLSu1"_s ? kRowL : kRowM, constantName(FloatToStr(value)));
        DBGrd1->setFocus();
        return;
    }
}

}  // namespace qe::masters
