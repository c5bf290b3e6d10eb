// "計算設定": the estimate's own amount rounding and percent-unit rule.
#pragma once
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>

class TFrMisDrv : public QDialog {
    Q_OBJECT
  public:
    explicit TFrMisDrv(QWidget* parent = nullptr);

    // Radio-group indexes: rKinHa 0 half up, 1 down, 2 up; rTaniPer 0 quantity x price,
    // 1 quantity x price / 100.
    int KinHaIndex() const { return mKinHa->checkedId(); }
    void SetKinHaIndex(int index);
    int TaniPerIndex() const { return mTaniPer->checkedId(); }
    void SetTaniPerIndex(int index);

    // "初期設定読込": the settings' values, loaded at start.
    void BtIniClick();

    QGroupBox *rKinHa = nullptr, *rTaniPer = nullptr;
    QPushButton *Button2 = nullptr, *Button1 = nullptr, *BtIni = nullptr;

  private:
    QButtonGroup *mKinHa = nullptr, *mTaniPer = nullptr;
};
