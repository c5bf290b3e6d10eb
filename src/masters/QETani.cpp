/*
 * Sets up a two-column grid of unit codes and names on TFrmMaster, opens the table and then limits
 * the code to 1 to 40.
 */
#include "masters/QETani.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmTani::TFrmTani(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M6TANI.DB"_s, CountAt::Label) {
    setWindowTitle(u"単位設定"_s);
    resize(300, 360);
    SetColumns({
        {u"fCode"_s, u"コード"_s, u"単位 ｺｰﾄﾞ番号（１～４０ 重複はできません。）"_s, 40, true},
        {u"fMei"_s, u"単位"_s, u"単位入力（２文字以内）"_s, 35, false},
    });
    OpenTable();
    SetCodeRule(u"fCode"_s, 1, 40, true);
}

}  // namespace qe::masters
