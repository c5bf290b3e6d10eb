// "品名マスタコピー": copies the item master of one folder into another, replacing one that is
// there unless it is the master in use. The destination is not registered in the list.
#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace qe::masters {

class TFrmFld3 : public QDialog {
    Q_OBJECT
  public:
    // currentFolder: the folder of the item master in use.
    TFrmFld3(QWidget* owner, const QString& currentFolder);

    QLineEdit *LaSrc = nullptr, *LaDis = nullptr;
    QPushButton *BtnPath1 = nullptr, *BtnPath2 = nullptr, *BtnCancel = nullptr, *BtnHCopy = nullptr;

    void BtnPath1Click();
    void BtnPath2Click();
    // The copy; the dialog closes after it whether it copied or refused. True when copied.
    bool BtnHCopyClick();

  private:
    bool copy();
    QString mCurrent;
};

}  // namespace qe::masters
