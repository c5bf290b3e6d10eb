// "材料ガイドの表示項目設定（共通）": which item columns the material guide's grids show, in
// which order and how wide, written to the shared column file.
#pragma once
#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qe {

// One candidate column.
class TColDef {
  public:
    TColDef(const QString& fieldName, int widthPx, const QString& captionText)
        : FieldName(fieldName),
          CaptionText(captionText),
          WidthPx(widthPx),
          DefaultWidthPx(widthPx) {}
    QString FieldName, CaptionText;
    int WidthPx, DefaultWidthPx;
};

class TFrmRightColIni : public QDialog {
  public:
    explicit TFrmRightColIni(QWidget* parent = nullptr);
    ~TFrmRightColIni() override;

    // allowed: "field=title" pairs; defaultWidths: "field=width" pairs.
    void Setup(const QString& layoutFileName, const QStringList& allowed,
               std::function<void()> onApplyNow, const QString& requireFieldName,
               const QStringList& defaultWidths);

    QListWidget *LSrc1 = nullptr, *LDis1 = nullptr;
    QLineEdit* eHaba = nullptr;
    QPushButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr,
                *BtnRes = nullptr, *BtnOk = nullptr, *BtnCan = nullptr;

    // The shown columns in order, by field name.
    QStringList ShownFields() const;
    void BtnInClick();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnResClick();
    void BtnOkClick();
    void eHabaExit();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TColDef* defOf(const QListWidgetItem* item) const;
    bool isRequired(const TColDef* def) const;
    void addShown(TColDef* def);
    void keepRequiredFirst();
    // Runs a move of the shown entries (the current one selected) and tidies up after it.
    void moveShown(const std::function<bool()>& move);
    void refresh();
    bool saveFile() const;

    QString FLayoutFileName;
    QString FRequireFieldName;
    std::vector<std::unique_ptr<TColDef>> FAllowed;
    int FOldIX = -1;
    std::function<void()> FOnApplyNow;
    bool mRefreshing = false;
};

}  // namespace qe
