// The dialog "明細上書き項目の設定": which item fields a re-entered code leaves alone on a line.
// The settings dialog fills it from fOffHin and, on OK, stores KeysText() back.
#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>

namespace qe::db {
class Table;
}

class QListWidget;
class QPushButton;

class TFrMIni3 : public QDialog {
    Q_OBJECT
  public:
    explicit TFrMIni3(QWidget* parent = nullptr);

    // The chosen list from stored keys in their order; keys not offered are dropped.
    void SetKeys(const QStringList& keys);
    // The keys of the chosen list in order (an emptied row gives none).
    QStringList Keys() const;
    // The keys as the settings text fOffHin stores them.
    QString KeysText() const;

    // What the settings dialog's button does: the chosen list from the settings record's
    // fOffHin, the dialog run by run, and on OK the record in edit state with the new keys
    // (posting is left to the settings dialog). True when confirmed.
    static bool EditKeptFields(qe::db::Table& drv, const std::function<int(QDialog&)>& run,
                               QWidget* parent = nullptr);

    void BtnSelClick();     // "選択　→"
    void BtnDelClick();     // "解除　←"
    void BtnAllSelClick();  // "全て選択"
    void BtnAllDelClick();  // "全て解除"

    QListWidget* LstHin = nullptr;  // offered
    QListWidget* LstSel = nullptr;  // chosen
    QPushButton *BtnSel = nullptr, *BtnDel = nullptr, *BtnAllSel = nullptr, *BtnAllDel = nullptr,
                *BtnOK = nullptr, *BtnCancel = nullptr;

  private:
    void addChosen(const QString& label, const QString& key);
};
