/*
 * Sets up a grid of the persons in charge, with code, name, telephone and mail address, on
 * TFrmMaster. The table is opened before the code is limited to 1 to 999, as the rule needs its
 * field.
 */
#include "masters/QETnt.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmTnt::TFrmTnt(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M10TNT.DB"_s, CountAt::Label) {
    setWindowTitle(u"担当者設定"_s);
    resize(560, 360);
    SetColumns({
        {u"fTanCD"_s, u"コード"_s, u"担当者 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 40, true},
        {u"fTMei"_s, u"担当者名"_s, u"名前（１０文字以内）"_s, 140, false},
        {u"fTel"_s, u"電話番号"_s, u"電話番号（１５文字以内）"_s, 114, true},
        {u"fMail"_s, u"メールアドレス"_s, u"メールアドレス（３２文字以内）"_s, 220, true},
    });
    OpenTable();
    SetCodeRule(u"fTanCD"_s, 1, 999, true);
}

}  // namespace qe::masters
