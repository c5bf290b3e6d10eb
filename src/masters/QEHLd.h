// The item text import dialog "品名テキストファイル入力": the file and its preview, which field
// of a line or which bytes of a record feed each item field, the records to read and how the
// items get their codes.
#pragma once
#include <QCheckBox>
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

class TFrmHLd : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: the master's name, the mapping grid and the saved settings.
    TFrmHLd(QWidget* parent, qe::TFrmDbm& dbm);
    ~TFrmHLd() override;

    void Button3Click();  // "ファイルを開く..."
    void Button1Click();  // "入力"
    void RbHin1Click();

    qe::HLdSettings Settings() const;
    void SetSettings(const qe::HLdSettings& s);
    const qe::HLdResult& Result() const { return mResult; }

    QLineEdit *eStrCD = nullptr, *eEndCD = nullptr, *eRecLn = nullptr;
    QLineEdit *eHinCD1 = nullptr, *eHinCD2 = nullptr, *EdSpace = nullptr;
    QCheckBox* cTani = nullptr;
    QRadioButton *RbHin1 = nullptr, *RbHin2 = nullptr;
    QRadioButton* RgHin[2] = {};
    QRadioButton* RbCSV[2] = {};
    QLabel *LFName = nullptr, *LFKind = nullptr, *LSum = nullptr, *LbMojiCode = nullptr,
           *LHName = nullptr;
    QListWidget *ListBox1 = nullptr, *ListBox2 = nullptr;
    QTableWidget* StrGrd1 = nullptr;
    QPushButton *Button1 = nullptr, *Button3 = nullptr;

  private:
    void showKind();
    void greyCodeRow();

    qe::TFrmDbm& mDbm;
    QString mFileName;
    qe::HLdResult mResult;
};

extern TFrmHLd* FrmHLd;
