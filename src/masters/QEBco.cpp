/*
 * Sets up one remark editor for either of two tables; the kind picks the table, the title and the
 * hint, and the base class does the rest.
 */
#include "masters/QEBco.h"

#include "db/Table.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmBco::TFrmBco(QWidget* owner, db::Database& db, BcoKind kind)
    : TFrmMaster(owner, db,
                 kind == BcoKind::LineRemarks ? u"M8MBC.DB"_s : u"M6BCO.DB"_s, CountAt::Panel) {
    resize(420, 360);
    InitMod(kind);
}

void TFrmBco::InitMod(BcoKind kind) {
    const bool line = kind == BcoKind::LineRemarks;
    mGuideMsg = line ? u"備考名称（１５文字以内）"_s : u"備考名称（３２文字以内）"_s;
    setWindowTitle(line ? u"明細備考設定"_s : u"備考設定"_s);
    SetColumns({
        {u"fBikCD"_s, u"コード"_s, u"備考 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 40, true},
        {u"fBikou"_s, u"備考"_s, mGuideMsg, 320, false},
    });
    OpenTable();
    // Comes after OpenTable because FieldByName needs the fields of an open table.
    SetCodeRule(u"fBikCD"_s, 1, 999, true);
}

}  // namespace qe::masters
