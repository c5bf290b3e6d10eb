// The conversion of the open estimate into an older or sibling format: the ten kinds, the
// writer a file name gets, and the dialog "見積書変換".
#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QButtonGroup;
class QRadioButton;

namespace qe::formats {

struct ConversionKind {
    QString caption;  // the radio item
    QString filter;   // "TivrelV8 (*.tq8)|*.tq8"
    QString extension;
};
const std::array<ConversionKind, 10>& ConversionKinds();

// The restriction code of an estimate whose construction items reach 200 or more: only the
// first two kinds remain.
constexpr int kOnlyV8V7 = 6;
bool ConversionKindAllowed(int kind, int myVerNo);

// Writes the estimate of the current estimate window as fileName, in the kind its extension
// names (compared without regard to case). An extension of no kind, or of a kind myVerNo
// does not allow, is refused with a warning and nothing is written: false.
bool ConvertEstimate(const QString& fileName, int myVerNo);

// name with its extension replaced by ext (appended when it has none; ext alone when empty).
QString WithExtension(const QString& name, const QString& ext);

class TFrmCvt1 : public QDialog {
  public:
    explicit TFrmCvt1(QWidget* owner);

    quint16 myVerNo = 0;
    QString SaveDialog1FileName;  // the file name the save dialog proposes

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
