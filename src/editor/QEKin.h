// The amount summary window: the money figures of the whole estimate from its header row.
#pragma once
#include <QDialog>

class QPushButton;
class QTableWidget;
class TFrmMis;

class TFrmKinH : public QDialog {
    Q_OBJECT
  public:
    explicit TFrmKinH(TFrmMis& window);  // FormCreate

    QTableWidget* StrKinH = nullptr;
    QPushButton* BtClose = nullptr;
};
