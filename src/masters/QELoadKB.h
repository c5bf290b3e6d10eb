// The 建設物価 import dialog "建設物価データ入力": CSV or fixed-length files of the price book
// into the item master, through the user's table of classification ranges and item classes.
#pragma once
#include "masters/LoadBook.h"

namespace qe::masters {

class TFrLoadKB : public TFrLoadBook {
    Q_OBJECT
  public:
    TFrLoadKB(QWidget* parent, TFrmDbm& dbm);

    QLineEdit *EdKB1S = nullptr, *EdKB2S = nullptr, *EdKB3S = nullptr;
    QLineEdit *EdKB1E = nullptr, *EdKB2E = nullptr, *EdKB3E = nullptr;
    QLineEdit *EdHmeS = nullptr, *EdHmeE = nullptr;

  protected:
    std::optional<PriceMapRow> EntryRow() override;
    void FillEntry(const PriceMapRow& row) override;
    void ClearEntry() override;
    void FileChosen(const QString& fileName) override;
    QString FileFilter() const override;
};

}  // namespace qe::masters
