// "表示中の品名項目設定": which item fields the item screen's grid shows, in which order and
// how wide. OK rebuilds the grid; the screen saves its columns when it closes.
#pragma once
#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

#include "data/GridColumnFile.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace qe {
class TBlockList;
class TQEGrid;
}  // namespace qe

namespace qe::masters {

// The screen whose item grid the dialog sets: what it reads and what it hands back.
class HinColumnsHost {
  public:
    virtual QWidget* ColumnsOwner() = 0;
    virtual TQEGrid& ItemGrid() = 0;
    // The item grid's layout with hidden columns, and the one to take instead.
    virtual const std::vector<GridColumnLayout>& HinLayout() const = 0;
    virtual void SetHinLayout(std::vector<GridColumnLayout> layout) = 0;
    virtual int ScreenDotsPerInch() const = 0;

  protected:
    ~HinColumnsHost() = default;
};

class TFrmHIni : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kEntries = 24;

    explicit TFrmHIni(HinColumnsHost& screen);
    ~TFrmHIni() override;

    QListWidget* LSrc1 = nullptr;  // every entry that can be shown
    TBlockList* LDis1 = nullptr;   // the shown ones, in order
    QPushButton *BtnIn = nullptr, *BtnOut = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
    QLineEdit* eHaba = nullptr;
    QPushButton *BtnRes = nullptr, *BtnViewOk = nullptr, *BtnCan = nullptr;
    std::array<int16_t, kEntries> kHaba{};  // screen pixels, indexed like LSrc1

    // The grid's shown columns into the chosen list, their widths into kHaba.
    void SetViewMod();
    void LSrc1Click();
    void BtnInClick();
    void BtnOutClick();
    void LDis1Click();
    void BtnUpClick();
    void BtnDownClick();
    void DropOn(QListWidgetItem* target);
    void eHabaExit();
    void BtnResClick();
    void BtnViewOkClick();

    // The entry's position in LSrc1, -1 when the text is none of them.
    static int EntryIndex(const QString& text);
    static QString EntryField(int index);
    static int DefaultWidth(int index, int dpi);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool chosen(const QString& entry) const;
    void paintSource();
    void defaults();

    HinColumnsHost& mScreen;
    int mDpi = 96;
    QListWidgetItem* mWidthItem = nullptr;  // the entry eHaba belongs to
};

}  // namespace qe::masters
