/*
 * Configures HeaderInfoDialog with two header fields, their labels, input hints and IME modes; the
 * behaviour comes from the base class.
 */
#include "editor/TntInfo.h"

using namespace Qt::Literals::StringLiterals;
using qe::ImeMode;

TFrTntInfo::TFrTntInfo(TFrmMis& window)
    : HeaderInfoDialog(
          window, u"担当者　情報"_s, u"担当者名"_s, 1,
          {
              {u"DbTel", u"電話番号", u"fTTel", u"電話番号　入力（１５文字以内）", ImeMode::Off},
              {u"DbMail", u"メールアドレス", u"fTMail", u"メールアドレス　入力（３２文字以内）",
               ImeMode::Off},
          }) {}
