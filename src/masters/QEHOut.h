// The item text export dialog "品名テキストファイル出力": which fields go out in which order,
// their widths, the code range, the kind of file and the record length.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "store/HinText.h"

namespace qe {
class TFrmDbm;
}

class TFrmHOut : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: the 23 fields, then the saved settings.
    TFrmHOut(QWidget* parent, qe::TFrmDbm& dbm);

    void Button1Click();  // "出力"
    void BtnAddClick();
    void BtnDelClick();
    void rKindClick();
    void UpdateSum();

    qe::HOutSettings Settings() const;
    void SetSettings(const qe::HOutSettings& s);

    QLineEdit *eStrCD = nullptr, *eEndCD = nullptr, *eRecLn = nullptr;
    QRadioButton* rKind[3] = {};
    QRadioButton* rGyoKu[2] = {};
    QLabel* LSum = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QPushButton *BtnAdd = nullptr, *BtnDel = nullptr, *Button1 = nullptr;

  private:
    void setRows(const std::vector<qe::HOutRow>& rows);
    std::vector<qe::HOutRow> rows() const;
    void renumber();
    void rowMoved();

    qe::TFrmDbm& mDbm;
    bool mFilling = false;
};
