// The print preview: the pages a preview run spooled into "prv.dat", paged by their start
// offsets, zoomed to fit, to actual size or to the window's width; its print button asks
// for the same run on the printer.
#pragma once
#include <QDialog>
#include <QPicture>
#include <QStringList>

#include "print/PrintCanvas.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QPushButton;
class QWidget;
class QFrame;
class QKeyEvent;

namespace qe {

class TFrmPrv2 : public QDialog {
  public:
    // The results of the modal run: a real print asked, or closed.
    static constexpr int kPrintResult = 4;
    static constexpr int kCloseResult = 2;

    // device: the run's device values (page size in dots and dots per inch): no printer is
    // asked. metaPos: the start offsets of the pages in spool.
    TFrmPrv2(const QString& spool, const QStringList& metaPos, const DeviceValues& device,
             QWidget* parent = nullptr);
    ~TFrmPrv2() override;

    void BtnFitClick();
    void BtnOrgClick();
    void BtnHabaClick();
    void SpeedButton1Click();  // first
    void BtnPrevClick();
    void BtnNextClick();
    void SpeedButton2Click();  // last
    void BtnPrtClick();

    int PageNumber() const { return mPageNumber; }
    int ZoomScale() const { return mZoomScale; }
    int ZoomMode() const { return mZoomSW; }
    QString PageText() const;
    // Panel2: the page's frame in the scroll box.
    QWidget* PagePanel() const;
    int VerticalScroll() const;

    QToolButton *BtnFit = nullptr, *BtnOrg = nullptr, *BtnHaba = nullptr,
                *SpeedButton1 = nullptr, *BtnPrev = nullptr, *BtnNext = nullptr,
                *SpeedButton2 = nullptr, *BtnPrt = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Page;
    void readPage(int k);
    void layoutPage();
    void clickMode();
    bool pageKey(const QKeyEvent& event);

    QString mSpool;
    QStringList mMetaPos;
    DeviceValues mDevice;
    QPicture mPicture;
    int mPageNumber = 1;
    int mZoomScale = 100;
    int mZoomSW = 3;
    int mIniWidth = 1;
    QWidget* mToolbar = nullptr;
    QScrollArea* mScroll = nullptr;
    QWidget* mBox = nullptr;
    QFrame* mShBack = nullptr;
    Page* mPanel = nullptr;
};

}  // namespace qe
