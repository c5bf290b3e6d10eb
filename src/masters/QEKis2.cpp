/*
 * Edits auto-calculation items whose range type in fSyuTai decides whether the six range fields
 * are used. Type 1 needs a code range, while types 2 to 4 clear the range fields, lock their
 * columns and let the cursor skip them. Text handlers act when the user changes a choice,
 * DsrKisDataChange brings the grid into line with the current row, and TblKisBeforePost checks the
 * ranges before saving. A second rule keeps fKeiKu 3 and fKeiKu2 2 from standing together,
 * whichever of the two is changed.
 */
#include "masters/QEKis2.h"

#include <QApplication>
#include <QKeyEvent>

#include "data/SikiCheck.h"
#include "db/Table.h"
#include "db/TableModel.h"
#include "masters/ChoiceField.h"
#include "masters/FormulaParts.h"
#include "platform/Msg.h"
#include "widgets/QEGrid.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// The last key pressed in the grid: the column skip goes on in the direction it was moving.
int gLastKey = 0;

// These six are cleared and locked together. The second item range is optional, which is why the
// needed list below leaves it out.
const QStringList kRangeFields = {u"fHSyuS"_s, u"fHSyuE"_s, u"fHinS1"_s,
                                  u"fHinE1"_s, u"fHinS2"_s, u"fHinE2"_s};
// The range fields a code range needs.
const QStringList kNeededRange = {u"fHSyuS"_s, u"fHSyuE"_s, u"fHinS1"_s, u"fHinE1"_s};
const QStringList kFormulaFields = {u"fSiki1"_s, u"fSiki2"_s};

const QString kKeiKu2Refused = u"\n\r自動計算の場合、工事項目行の内訳を含むことはできません。"_s;
const QString kKeiKu2Changed =
    u"自動計算の場合、工事項目行の内訳を含むことはできません。\n\r工事項目行の内訳を含まないに変更します。"_s;

// Null reads as 0, which lies below the lowest valid value of the fields read this way, so an
// empty field matches no choice.
int valueOf(db::Field& f) {
    return f.IsNull() ? 0 : f.AsInteger();
}

}  // namespace

TFrmKis2::TFrmKis2(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M9KIS.DB"_s, CountAt::Panel) {
    setWindowTitle(u"自動計算品番設定"_s);
    resize(1000, 520);
    const QString maru = u"四捨五入桁 入力（整数値は「0」/ 未入力の時は初期設定に従う）"_s;
    SetColumns({
        {u"fCD1"_s, u"品 種"_s, u"品種ｺｰﾄﾞ番号(100-9999)入力"_s, 40, true},
        {u"fCD2"_s, u"品 番"_s, u"品名ｺｰﾄﾞ番号(1001-90999)入力"_s, 48, true},
        {u"fMei"_s, u"名  称"_s, u"計算式名称 入力（全角７文字以内）"_s, 100},
        {u"fSyuTai"_s, u"範 囲"_s,
         u"計算範囲の設定: 1...ｺｰﾄﾞ範囲/ 2...材料/ 3...経費（労務費含む）/ 4...労務費"_s, 64,
         true},
        {u"fHSyuS"_s, u"開始品種"_s, u"計算対照範囲の 開始 品種ｺｰﾄﾞ番号 入力"_s, 56, true},
        {u"fHSyuE"_s, u"終了品種"_s, u"計算対照範囲の 終了 品種ｺｰﾄﾞ番号 入力"_s, 56, true},
        {u"fHinS1"_s, u"開始品番１"_s, u"計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力"_s, 64, true},
        {u"fHinE1"_s, u"終了品番１"_s, u"計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力"_s, 64, true},
        {u"fHinS2"_s, u"開始品番２"_s, u"計算対照範囲の 開始 品名ｺｰﾄﾞ番号 入力"_s, 64, true},
        {u"fHinE2"_s, u"終了品番２"_s, u"計算対照範囲の 終了 品名ｺｰﾄﾞ番号 入力"_s, 64, true},
        {u"fSiki1"_s, u"単価計算式"_s, u"単価計算式 入力（半角３６文字以内）"_s, 150, true},
        {u"fMaru1"_s, u"桁"_s, u"単価 "_s + maru, 24, true},
        {u"fSiki2"_s, u"原価計算式"_s, u"原価 計算式 入力（半角３６文字以内）"_s, 150, true},
        {u"fMaru2"_s, u"桁"_s, u"原価 "_s + maru, 24, true},
        {u"fKeiKu"_s, u"ｵｰﾄ"_s, u"再計算時の処理 1...再計算しない/ 2...再計算する/ 3...自動計算"_s,
         90, true},
        {u"fKeiKu2"_s, u"工事項目行の内訳"_s,
         u"工事項目行の内訳 1...内訳を含まない/ 2...内訳を含む"_s, 100, true},
    });
    const QStringList syuTai = {u"1 ｺｰﾄﾞ"_s, u"2 材料"_s, u"3 経費"_s, u"4 労務費"_s};
    const QStringList keiKu = {u"1 再計算しない"_s, u"2 再計算する"_s, u"3 自動計算"_s};
    const QStringList keiKu2 = {u"1 内訳含まない"_s, u"2 内訳を含む"_s};
    {
        // The column list is copied, changed and set back as a whole. The same three lists go to
        // AttachChoices below, so the grid offers the texts the fields accept.
        std::vector<GridColumn> cols = DBGrd1->Columns();
        cols[size_t(DBGrd1->FindColumn(u"fSyuTai"_s))].pickList = syuTai;
        cols[size_t(DBGrd1->FindColumn(u"fKeiKu"_s))].pickList = keiKu;
        cols[size_t(DBGrd1->FindColumn(u"fKeiKu2"_s))].pickList = keiKu2;
        DBGrd1->SetColumns(std::move(cols));
    }
    OpenTable();
    db::Table& t = Tbl();
    SetCodeRule(u"fCD1"_s, 100, 9999, true);
    SetCodeRule(u"fCD2"_s, 1001, 90999, true);
    SetCodeRule(u"fSyuTai"_s, 1, 4, true);
    // The range fields start as not required, because whether they are needed depends on the row's
    // fSyuTai.
    for (const QString& f : {u"fHSyuS"_s, u"fHSyuE"_s}) SetCodeRule(f, 100, 9999, false);
    for (const QString& f : {u"fHinS1"_s, u"fHinE1"_s, u"fHinS2"_s, u"fHinE2"_s})
        SetCodeRule(f, 1001, 90999, false);
    for (const QString& f : {u"fMaru1"_s, u"fMaru2"_s}) SetCodeRule(f, 0, 9, false);
    SetCodeRule(u"fKeiKu"_s, 1, 3, true);
    SetCodeRule(u"fKeiKu2"_s, 1, 2, false);

    db::Field& fSyuTai = t.FieldByName(u"fSyuTai"_s);
    AttachChoices(fSyuTai, syuTai);
    // The handler that AttachChoices installed is captured before being replaced, so AttachChoices
    // has to run first. The captured handler turns the text into a number, and only then can the
    // new type be read.
    fSyuTai.OnSetText = [choose = fSyuTai.OnSetText](db::Field& f, const QString& text) {
        choose(f, text);
        db::Table& kis = f.DataSet();
        const bool codes = f.AsInteger() == 1;
        // Going from type 1 to 2 lifts the four requirements and empties all six fields, so no
        // unused range is stored with the row. Going back to 1 demands the four again.
        for (const QString& name : kNeededRange) kis.FieldByName(name).SetRequired(codes);
        if (!codes)
            for (const QString& name : kRangeFields) kis.FieldByName(name).Clear();
    };
    AttachChoices(t.FieldByName(u"fKeiKu"_s), keiKu);
    db::Field& fKeiKu2 = t.FieldByName(u"fKeiKu2"_s);
    AttachChoices(fKeiKu2, keiKu2);
    fKeiKu2.OnSetText = [choose = fKeiKu2.OnSetText](db::Field& f, const QString& text) {
        // The old value has to be read before the choice is applied, or there would be nothing to
        // restore.
        const QVariant before = f.Value();
        choose(f, text);
        // Choosing 2 while fKeiKu is 3 is refused and the old value put back. In the opposite
        // order, the check on fKeiKu gives way by changing fKeiKu2 to 1.
        if (valueOf(f.DataSet().FieldByName(u"fKeiKu"_s)) == 3 && f.AsInteger() == 2) {
            Msg::error(kKeiKu2Refused);
            f.SetValue(before);
        }
    };
    t.FieldByName(u"fKeiKu"_s).OnValidate = [](db::Field& f) {
        db::Field& keiKu2 = f.DataSet().FieldByName(u"fKeiKu2"_s);
        if (valueOf(f) == 3 && valueOf(keiKu2) == 2) {
            Msg::warning(kKeiKu2Changed);
            keiKu2.SetAsInteger(1);
        }
    };
    for (const QString& f : kFormulaFields)
        AttachFormulaText(t.FieldByName(f), kKisFormulaLetters);

    // A new row starts with 1, the value that goes with every fKeiKu choice.
    t.OnNewRecord = [](db::Table& kis) { kis.FieldByName(u"fKeiKu2"_s).SetAsInteger(1); };
    t.BeforePost = [this](db::Table& kis) { TblKisBeforePost(kis); };
    connect(&Model().Source(), &db::DataSource::dataChanged, this, [this] { DsrKisDataChange(); });

    DBGrd1->OnKeyDown = [this](QKeyEvent& e) {
        // The key is noted before the formula filter sees it, because DBGrd1ColEnter needs the
        // direction of the latest move.
        gLastKey = e.key();
        return DropFormulaKey(*DBGrd1, e, kFormulaFields, kKisFormulaKeys);
    };
    DBGrd1->OnColEnter = [this] { DBGrd1ColEnter(); };

    StrGrd1 = new TSymbolPanel(
        {
            {u"A"_s, u"マスター単価"_s},     {u"B"_s, u"マスター原価"_s},
            {u"V"_s, u"マスター定価"_s},     {u"C"_s, u"マスター歩掛１"_s},
            {u"D"_s, u"マスター歩掛２"_s},   {u"Q"_s, u"マスター歩掛３"_s},
            {u"R"_s, u"マスター歩掛４"_s},   {u"S"_s, u"マスター歩掛５"_s},
            {u"T"_s, u"選択歩掛"_s},         {u"E"_s, u"労務単価 Ａ"_s},
            {u"F"_s, u"労務単価 Ｂ"_s},      {u"G"_s, u"労務単価 Ｃ"_s},
            {u"H"_s, u"労務単価 Ｄ"_s},      {u"I"_s, u"労務単価 Ｅ"_s},
            {u"J"_s, u"単 価 率"_s},         {u"-"_s, u"以下設定範囲内"_s},
            {u"K"_s, u"見積金額計"_s},       {u"L"_s, u"見積原価計"_s},
            {u"M"_s, u"歩掛計（見積数）"_s}, {u"N"_s, u"歩掛計（原価数）"_s},
            {u"O"_s, u"数量計（見積数）"_s}, {u"P"_s, u"数量計（原価数）"_s},
        },
        this);
    StrGrd1->SetFocusTarget(DBGrd1);
    PlaceBesideGrid(*this, StrGrd1);
    // The table was opened before dataChanged was connected, so the first row is handled by this
    // direct call.
    DsrKisDataChange();
}

// Required flags and column locks belong to the table and the grid, not to a row, so they are set
// again whenever the current data changes. A type outside 1 to 4, such as the 0 of an empty field,
// leaves the last settings in place.
void TFrmKis2::DsrKisDataChange() {
    db::Table& t = Tbl();
    if (!t.Active()) return;
    db::Field& syuTai = t.FieldByName(u"fSyuTai"_s);
    const int v = valueOf(syuTai);
    if (v < 1 || v > 4) return;
    for (const QString& name : kNeededRange) t.FieldByName(name).SetRequired(v == 1);
    for (const QString& name : kRangeFields)
        DBGrd1->SetColumnReadOnly(DBGrd1->FindColumn(name), v != 1);
}

void TFrmKis2::DBGrd1ColEnter() {
    db::Table& t = Tbl();
    // Type 1 uses the range columns and an empty type reads as 0, so in both cases the cursor may
    // stay.
    if (!t.Active() || valueOf(t.FieldByName(u"fSyuTai"_s)) <= 1) return;
    if (!kRangeFields.contains(DBGrd1->SelectedField())) return;
    // The range columns mean nothing here: the cursor passes over them.
    const int key = gLastKey == Qt::Key_Left ? Qt::Key_Left : Qt::Key_Tab;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(DBGrd1, &press);
}

// Only type 1 stores ranges, so the other types skip these checks.
void TFrmKis2::TblKisBeforePost(db::Table& t) {
    if (valueOf(t.FieldByName(u"fSyuTai"_s)) != 1) return;
    auto v = [&](const QString& name) { return valueOf(t.FieldByName(name)); };
    struct Check {
        bool failed;
        const char16_t* message;
        bool warning;
        const char16_t* focus;
    };
    // An empty field counts as 0 here. A second range with start 2001 and no end fails, since 0 is
    // less than 2001. With end 2001 and no start it would pass that comparison, so the fourth
    // check catches it. With both empty, 0 is not less than 0 and the row is accepted.
    const Check checks[] = {
        {v(u"fHSyuE"_s) < v(u"fHSyuS"_s), u"\r\n品種範囲の誤り", false, u"fHSyuS"},
        {v(u"fHinE1"_s) < v(u"fHinS1"_s), u"\r\n品番１範囲の誤り", false, u"fHinS1"},
        {v(u"fHinE2"_s) < v(u"fHinS2"_s), u"\r\n品番２範囲の誤り", false, u"fHinS2"},
        {!t.FieldByName(u"fHinE2"_s).IsNull() && t.FieldByName(u"fHinS2"_s).IsNull(),
         u"\r\n開始品番２を入力してください", true, u"fHinS2"},
    };
    // The first failed check is reported alone. The cursor is put on its field before the
    // exception stops the post, so the user can correct it there.
    for (const Check& c : checks) {
        if (!c.failed) continue;
        const QString text = QString::fromUtf16(c.message);
        c.warning ? Msg::warning(text) : Msg::error(text);
        t.FieldByName(QString::fromUtf16(c.focus)).FocusControl();
        throw SilentAbort{};
    }
}

}  // namespace qe::masters
