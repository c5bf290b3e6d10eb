/*
 * Sets up a two-column grid of price book unit codes and names on TFrmMaster, opens the table and
 * then limits the code to 1 to 99.
 */
#include "masters/QETaniKB.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrTaniKB::TFrTaniKB(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"TaniTbl.db"_s, CountAt::Label) {
    setWindowTitle(u"建設物価単位設定"_s);
    resize(300, 360);
    SetColumns({
        {u"fCD"_s, u"コード"_s, u"単位 ｺｰﾄﾞ番号（１～９９ 重複はできません。）"_s, 40, true},
        {u"fTan"_s, u"単位"_s, u"単位入力（２文字以内）"_s, 35, false},
    });
    OpenTable();
    SetCodeRule(u"fCD"_s, 1, 99, true);
}

}  // namespace qe::masters
