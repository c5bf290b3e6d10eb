// The dialog "見積書変換": the kind to convert the open estimate into, and the file.
#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class QButtonGroup;
class QRadioButton;

namespace qe {
class IEstimateContext;
}

namespace qe::formats {

class TFrmCvt1 : public QDialog {
  public:
    explicit TFrmCvt1(QWidget* owner);

    quint16 myVerNo = 0;
    QString SaveDialog1FileName;  // the file name the save dialog proposes
    IEstimateContext* Estimate = nullptr;  // the estimate window converted
    // Asked once the file is chosen, before a byte is written: false when the user does not
    // want texts the file cannot hold written as "?".
    std::function<bool()> ConfirmTexts;

    int ItemIndex() const;
    void SetItemIndex(int index);
    bool ItemEnabled(int index) const;
    void Button1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();
    QButtonGroup* RgFile1 = nullptr;
    std::array<QRadioButton*, 10> mItems{};
};

}  // namespace qe::formats
