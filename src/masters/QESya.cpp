/*
 * Sets up the grid for the own company's names, address, contact data and invoice number on top of
 * TFrmMaster, which supplies the table and the common controls. The work is all in the
 * constructor, and its order matters: the columns are laid out first, then the table is opened,
 * and the code rule of 1 to 999 comes last because it needs the opened table's field.
 */
#include "masters/QESya.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmSya::TFrmSya(QWidget* owner, db::Database& db)
    : TFrmMaster(owner, db, u"M10SYA.db"_s, CountAt::Panel) {
    setWindowTitle(u"自社名設定"_s);
    resize(760, 360);
    SetColumns({
        {u"fCD"_s, u"コード"_s, u"自社名 ｺｰﾄﾞ番号（数字３桁以内 重複はできません。）"_s, 40, true},
        {u"fMei1"_s, u"社名"_s, u"社名入力（全角１６文字以内）"_s, 160, false},
        {u"fMei2"_s, u"名称２"_s, u"名称２入力（全角１６文字以内）"_s, 160, false},
        {u"fMei3"_s, u"名称３"_s, u"名称３入力（全角１６文字以内）"_s, 160, false},
        {u"fAdd1"_s, u"住所１"_s, u"住所１入力（全角１６文字以内）"_s, 160, false},
        {u"fAdd2"_s, u"住所２"_s, u"住所２入力（全角１６文字以内）"_s, 160, false},
        {u"fTel1"_s, u"電話番号"_s, u"電話番号（半角１５文字以内）"_s, 100, true},
        {u"fTel2"_s, u"FAX番号"_s, u"FAX番号（半角１５文字以内）"_s, 100, true},
        {u"fYubin"_s, u"郵便番号"_s, u"郵便番号（半角８文字以内）"_s, 70, true},
        {u"fTNo"_s, u"登録番号"_s, u"インボイス登録番号（半角４８文字以内）"_s, 140, true},
        {u"fMail"_s, u"メールアドレス"_s, u"メールアドレス（半角３２文字以内）"_s, 160, true},
        {u"fURL"_s, u"URL"_s, u"ＵＲＬ（半角１２８文字以内）"_s, 200, true},
    });
    Button1->setText(u"閉じる(&C)"_s);
    OpenTable();
    SetCodeRule(u"fCD"_s, 1, 999, true);
}

}  // namespace qe::masters
