// The dialog "レポートファイル展開": the report files an estimate file carries, ticked and
// written into a folder or saved one by one.
#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qe::formats {

class TFrExpRep : public QDialog {
  public:
    // fPass: the file the estimate was opened from (empty: never saved).
    TFrExpRep(QWidget* owner, const QString& fPass);

    qint16 myVerNo = 0;

    void List1ClickCheck();
    void Button1Click();
    void BtOkClick();
    void BtSaveAsClick();
    // True when the first entry of that name is ticked.
    bool IsFileChecked(const QString& name) const;

    QLineEdit* EdFld = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* BtOk = nullptr;
    QPushButton* BtSaveAs = nullptr;

  private:
    void FormCreate();
    QString folder() const;
    QString mPass;
};

}  // namespace qe::formats
