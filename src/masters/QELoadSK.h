// The 積算資料 import dialog "積算資料単価ﾃﾞｰﾀ入力": CSV files of the price book into the item
// master, through the user's table of unit-price classifications and item classes.
#pragma once
#include "masters/LoadBook.h"

namespace qe::masters {

class TFrLoadSK : public TFrLoadBook {
    Q_OBJECT
  public:
    TFrLoadSK(QWidget* parent, TFrmDbm& dbm);

    void Button6Click();  // "設定を保存"
    void Button7Click();  // "品名文字数ｵｰﾊﾞｰﾃﾞｰﾀ表示"

    QLineEdit *EdKB1S = nullptr, *EdKB2S = nullptr, *EdKB1E = nullptr, *EdKB2E = nullptr;
    QLineEdit *EdHmeS = nullptr, *EdHmeE = nullptr;
    QPushButton *Button6 = nullptr, *Button7 = nullptr;

  protected:
    std::optional<PriceMapRow> EntryRow() override;
    void FillEntry(const PriceMapRow& row) override;
    void ClearEntry() override;
    QString FileFilter() const override;
};

}  // namespace qe::masters
