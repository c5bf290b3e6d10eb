/*
 * Configures HeaderInfoDialog for the customer's details: five entries, each tying a header field
 * to its label, input hint and IME mode, with Hiragana for the addresses and the IME off
 * elsewhere.
 */
#include "editor/TisInfo.h"

using namespace Qt::Literals::StringLiterals;
using qe::ImeMode;

TFrTisInfo::TFrTisInfo(TFrmMis& window)
    : HeaderInfoDialog(
          window, u"提出先　情報"_s, u"提出先名"_s, 2,
          {
              {u"DbYubin", u"郵便番号", u"fTYubin", u"郵便番号　入力（８文字以内）", ImeMode::Off},
              {u"DbAdd1", u"住所１", u"fTAdd1", u"住所１　入力（３２文字以内）", ImeMode::Hiragana},
              {u"DbAdd2", u"住所２", u"fTAdd2", u"住所２　入力（３２文字以内）", ImeMode::Hiragana},
              {u"DbTel1", u"電話１", u"fTTel1", u"電話番号１　入力（１５文字以内）", ImeMode::Off},
              {u"DbTel2", u"電話２", u"fTTel2", u"電話番号２　入力（１５文字以内）", ImeMode::Off},
          }) {}
