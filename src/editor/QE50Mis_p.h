// Small helpers shared by the units of the estimate window.
#pragma once
#include <QApplication>
#include <QString>
#include <QVariant>

namespace qe::mis {

// A field of the settings record M11drv.DB; an invalid QVariant when null or missing.
QVariant DrvField(const QString& name);
QString DrvText(const QString& name);

// Names of the one-digit codes shown beside their edits; empty for other values.
QString HasuName(int code);   // 1 "四捨五入", 2 "切り捨て", 3 "切り上げ"
QString TankaName(int code);  // 1 "単価", 2 "原価", 3 "定価"
QString ZeiName(int code);  // 1 "自動計算する", 2 "自動計算しない", 3 "消費税込み"
QString JyuKuName(int code);   // 1 "未定" ... 5 "請求済"
QString HyodaiName(int code);  // 1 "見積書", 2 "請求書", 3 "その他"

// The integer value of a text, or fallback when it is no whole number.
int TextToInt(const QString& text, int fallback = 0);

}  // namespace qe::mis
