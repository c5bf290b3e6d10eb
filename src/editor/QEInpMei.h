// The CSV line import dialog "見積明細テキスト入力": which CSV column feeds which line field,
// the rows to read, the quoting, the default codes, a preview of the file; "入力" appends the
// records to the construction item shown, as one bulk change.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "store/QEInpMei_Import.h"

class TFrmMis;

class TFrInpMei : public QDialog {
    Q_OBJECT
  public:
    // FormCreate: the field grid and the saved settings.
    explicit TFrInpMei(TFrmMis& window);

    void BtFile1Click();
    void Button1Click();

    // The dialog's values as settings, and setting them (tests).
    qe::InpMeiSettings Settings() const;
    void SetSettings(const qe::InpMeiSettings& s);
    const QString& FileName() const { return mFileName; }

    QTableWidget* InGrd1 = nullptr;
    QLineEdit *EdStart = nullptr, *EdEnd = nullptr, *EdHinCD = nullptr, *EdHsyCD = nullptr;
    QRadioButton* RgKind[2] = {};
    QListWidget* ListBox1 = nullptr;
    QLabel *LbMojiCode = nullptr, *LSum = nullptr, *LFile = nullptr;
    QPushButton *BtFile1 = nullptr, *Button1 = nullptr, *Button2 = nullptr;
    QString myCCode;

  private:
    void ImportLines();

    TFrmMis& mWindow;
    QString mFileName;
};

extern TFrInpMei* FrInpMei;
