/*
 * Sets up a two-column grid for the construction-item names and limits the required code to 1 to
 * 999, leaving everything else to the base form.
 */
#include "masters/QEKom.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmKom::TFrmKom(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M6KOM.DB"_s, CountAt::Label) {
    setWindowTitle(u"工事項目名設定"_s);
    resize(420, 360);
    SetColumns({
        {u"fCD"_s, u"コード"_s, u"工事項目 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 40, true},
        {u"fMei"_s, u"工事項目名"_s, u"項目名称（３２文字以内）"_s, 320, false},
    });
    OpenTable();
    SetCodeRule(u"fCD"_s, 1, 999, true);
}

}  // namespace qe::masters
