// The carry-over dialog "請求繰越処理": what the carry-over of an invoice strips from the copy.
#pragma once
#include <QDialog>

class QRadioButton;
class QPushButton;

class TFrKuri1 : public QDialog {
  public:
    explicit TFrKuri1(QWidget* parent = nullptr);

    // The option group "ｵﾌﾟｼｮﾝ": 0 deletes every item and line, 1 keeps the item lines.
    int ItemIndex() const;
    void SetItemIndex(int index);

    QRadioButton* RgOption[2] = {};
    QPushButton* BtnOK = nullptr;
    QPushButton* BtnCancel = nullptr;
};
