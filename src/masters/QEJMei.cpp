/*
 * Builds the grid for the condition-name table, guards its rows 1 to 3 and, in choosing mode,
 * copies the chosen row into an estimate header. The constructor sets the columns and opens the
 * table before it attaches rules, since those rules sit on the table's fields. BeforeEdit notes
 * the row's code in mEditCode, and the code field's check compares against it. Confirm then writes
 * to the header but leaves posting to the caller.
 */
#include "masters/QEJMei.h"

#include "db/Table.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

// The estimate's texts that take a set's non-empty defaults, in the order of fDMei1..6.
const char16_t* const kDefaultTargets[] = {u"fKMei",  u"fKBasyo", u"fKigen",
                                           u"fBikou", u"fGaiyo",  u"fHarai"};

}  // namespace

TFrmJMei::TFrmJMei(QWidget* owner, db::Database& db, MasterMode mode, db::Table* header)
    : TFrmMaster(owner, db, u"M7JYOMEI.DB"_s, CountAt::Panel), mHeader(header) {
    setWindowTitle(u"条件名設定"_s);
    resize(760, 380);
    const QString label = u"条件名入力（５文字以内）"_s;
    const QString defaults = u"デフォルト条件名入力（３２文字以内）"_s;
    SetColumns({
        {u"fCD"_s, u"コード"_s, u"コード番号（数字４桁以内 重複はできません。）"_s, 40, true},
        {u"fMei"_s, u"名称"_s, u"名称入力（１０文字以内）"_s, 120, false},
        {u"fMei1"_s, u"6. 工事名"_s, label, 80, false},
        {u"fMei2"_s, u"7. 工事場所"_s, label, 80, false},
        {u"fMei3"_s, u"8. 有効期限"_s, label, 80, false},
        {u"fMei4"_s, u"9. 備考"_s, label, 80, false},
        {u"fMei5"_s, u"10. 概要"_s, label, 80, false},
        {u"fMei6"_s, u"11. 支払条件"_s, label, 80, false},
        {u"fDMei1"_s, u"6. 工事名初期値"_s, defaults, 160, false},
        {u"fDMei2"_s, u"7. 工事場所初期値"_s, defaults, 160, false},
        {u"fDMei3"_s, u"8. 有効期限初期値"_s, defaults, 160, false},
        {u"fDMei4"_s, u"9.備考初期値"_s, defaults, 160, false},
        {u"fDMei5"_s, u"10. 概要初期値"_s, defaults, 160, false},
        {u"fDMei6"_s, u"11. 支払条件初期値"_s, defaults, 160, false},
    });
    OpenTable();
    // The field titles differ from the column captions for the six labels.
    const char16_t* const titles[] = {u"5. 工事名", u"6. 工事場所", u"7. 有効期限",
                                      u"8. 備考",   u"9. 概要",     u"10. 支払条件"};
    for (int i = 0; i < 6; ++i)
        Tbl().FieldByName(u"fMei"_s + QString::number(i + 1))
            .SetDisplayLabel(QString::fromUtf16(titles[i]));
    SetCodeRule(u"fCD"_s, 1, 9999, true);
    // The exception stops the delete, so codes 1 to 3 stay in the table while 4 and above can go.
    Tbl().BeforeDelete = [](db::Table& t) {
        const int code = t.FieldByName(u"fCD"_s).AsInteger();
        if (code >= 1 && code <= 3) {
            // This warning comes without the beep.
            Msg::warning(u"このﾚｺｰﾄﾞは削除できません"_s);
            throw SilentAbort{};
        }
    };
    // A new code for rows 1 to 3 would take them away as a deletion does.
    Tbl().BeforeEdit = [this](db::Table& t) { mEditCode = t.FieldByName(u"fCD"_s).AsInteger(); };
    // The state is tested first because mEditCode keeps the code of the last edited row. Without
    // that test, a row inserted after editing row 2 would be refused its own code.
    Tbl().FieldByName(u"fCD"_s).OnValidate = [this](db::Field& f) {
        if (f.DataSet().State() != db::DataSetState::Edit || mEditCode < 1 || mEditCode > 3) return;
        if (f.IsNull() || f.AsInteger() != mEditCode) {
            Msg::warning(u"このﾚｺｰﾄﾞのｺｰﾄﾞは変更できません"_s);
            throw SilentAbort{};
        }
    };
    if (mode == MasterMode::Choose) SetChoosing(u"条件名選択"_s);
}

// Does nothing without a header, as in plain editing mode, or when there is no row to take texts
// from.
void TFrmJMei::Confirm() {
    db::Table& t = Tbl();
    if (!mHeader || t.IsEmpty()) return;
    // A header already in editing keeps its pending changes and is not put into editing a second
    // time.
    if (!mHeader->Editing()) mHeader->Edit();
    // All six captions are copied, blank ones included, so none from an earlier set remains.
    for (int i = 1; i <= 6; ++i)
        mHeader->FieldByName(u"fJyo"_s + QString::number(i))
            .SetAsString(t.FieldByName(u"fMei"_s + QString::number(i)).AsString());
    // A blank default leaves the estimate's own text alone. With fDMei1 filled and fDMei2 blank,
    // fKMei is overwritten and fKBasyo stays. Trimming serves only the test, and the value is
    // stored with its spaces.
    for (int i = 1; i <= 6; ++i) {
        const QString value = t.FieldByName(u"fDMei"_s + QString::number(i)).AsString();
        if (!value.trimmed().isEmpty())
            mHeader->FieldByName(QString::fromUtf16(kDefaultTargets[i - 1])).SetAsString(value);
    }
}

}  // namespace qe::masters
