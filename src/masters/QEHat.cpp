/*
 * Sets up the supplier form on TFrmMaster: columns first, then the table is opened, then codes are
 * held to 1 to 999.
 */
#include "masters/QEHat.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmHat::TFrmHat(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M6HAT.db"_s, CountAt::Label) {
    setWindowTitle(u"発注先設定"_s);
    resize(420, 360);
    SetColumns({
        {u"fCD"_s, u"コード"_s, u"発注先 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 40, true},
        {u"fMei"_s, u"名称"_s, u"発注先名称（３２文字以内）"_s, 320, false},
    });
    Button1->setText(u"閉じる(&C)"_s);
    OpenTable();
    SetCodeRule(u"fCD"_s, 1, 999, true);
}

}  // namespace qe::masters
