/*
 * Shows the pages of a spool one at a time and ends with a result that tells the caller whether to
 * print. Page numbers count from 1, while readPage takes an index from 0 and replaces the picture
 * held before. The zoom handlers set the scale and the mode and then call layoutPage, the one
 * place that sizes and places the page and renews the page label. A resize runs the handler of the
 * current mode again, so a fitted page follows the window.
 */
#include "printui/prPrev2.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "print/PrintDevices.h"
#include "widgets/ScreenDpi.h"
#include "widgets/Teardown.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounding to the nearest whole number, halves to even.
int roundEven(double v) {
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

}  // namespace

// Panel2 with Image1: the page's picture stretched over the panel.
class TFrmPrv2::Page : public QFrame {
  public:
    Page(TFrmPrv2& owner, QWidget* parent) : QFrame(parent), mOwner(owner) {
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        // Without a picture only the frame and the white background are drawn.
        if (mOwner.mPicture.isNull()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The picture is recorded in printer dots, so the painter is scaled from dots to panel
        // pixels: a page 4960 dots wide on a panel of 794 pixels gives about 0.16. The lower bound
        // of 1 prevents a division by zero.
        const double sx = double(width()) / std::max(mOwner.mDevice.physicalWidth, 1);
        const double sy = double(height()) / std::max(mOwner.mDevice.physicalHeight, 1);
        painter.scale(sx, sy);
        painter.drawPicture(0, 0, mOwner.mPicture);
    }

  private:
    TFrmPrv2& mOwner;
};

TFrmPrv2::TFrmPrv2(const QString& spool, const QStringList& metaPos, const DeviceValues& device,
                   QWidget* parent)
    : QDialog(parent), mSpool(spool), mMetaPos(metaPos), mDevice(device.normalised()) {
    setObjectName(u"FrmPrv2"_s);
    setWindowTitle(u"印刷ﾌﾟﾚﾋﾟｭｰ"_s);
    // Maximised; a desktop without a window manager takes the size of the screen instead.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    mToolbar = new QWidget(this);
    auto* bar = new QHBoxLayout(mToolbar);
    bar->setContentsMargins(4, 2, 4, 2);
    // A button with a text never looks at its icon argument, which is why the first three pass an
    // empty one.
    auto tool = [&](const QString& text, const QString& hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(mToolbar);
        if (!text.isEmpty()) b->setText(text);
        else b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    BtnFit = tool(u"Fit"_s, u"全体を収める"_s, {});
    BtnOrg = tool(u"100"_s, u"100%に"_s, {});
    BtnHaba = tool(u"幅"_s, u"幅を合わせる"_s, {});
    SpeedButton1 = tool({}, u"最初のﾍﾟｰｼﾞ"_s, QStyle::SP_MediaSkipBackward);
    BtnPrev = tool({}, u"前のﾍﾟｰｼﾞ"_s, QStyle::SP_MediaSeekBackward);
    BtnNext = tool({}, u"次のﾍﾟｰｼﾞ"_s, QStyle::SP_MediaSeekForward);
    SpeedButton2 = tool({}, u"最後のﾍﾟｰｼﾞ"_s, QStyle::SP_MediaSkipForward);
    Label1 = new QLabel(mToolbar);
    // As wide as the widest page number it will show, so that the buttons after it stay put.
    const QString widest = QString(QString::number(mMetaPos.size()).size(), u'8');
    // With 120 pages, for example, room is made for 888/888 after the prefix, plus 8 pixels.
    Label1->setMinimumWidth(
        Label1->fontMetrics().horizontalAdvance(u"ﾍﾟｰｼﾞ: "_s + widest + u"/"_s + widest) + 8);
    bar->addWidget(Label1);
    BtnPrt = tool({}, u"印刷"_s, QStyle::SP_DialogOkButton);
    Button1 = new QPushButton(u"閉じる"_s, mToolbar);
    bar->addWidget(Button1);
    bar->addStretch();
    column->addWidget(mToolbar);

    mScroll = new QScrollArea(this);
    mScroll->setBackgroundRole(QPalette::Dark);
    mScroll->setWidgetResizable(false);
    mBox = new QWidget;
    mShBack = new QFrame(mBox);
    mShBack->setAutoFillBackground(true);
    QPalette p = mShBack->palette();
    p.setColor(QPalette::Window, Qt::black);
    mShBack->setPalette(p);
    mPanel = new Page(*this, mBox);
    mScroll->setWidget(mBox);
    column->addWidget(mScroll, 1);

    connect(BtnFit, &QToolButton::clicked, this, [this] { BtnFitClick(); });
    connect(BtnOrg, &QToolButton::clicked, this, [this] { BtnOrgClick(); });
    connect(BtnHaba, &QToolButton::clicked, this, [this] { BtnHabaClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BtnPrev, &QToolButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QToolButton::clicked, this, [this] { BtnNextClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(BtnPrt, &QToolButton::clicked, this, [this] { BtnPrtClick(); });
    // The caller compares the result with kPrintResult, so leaving by Esc, which ends a dialog
    // with 0, counts as closing too.
    connect(Button1, &QPushButton::clicked, this, [this] { done(kCloseResult); });
    // The page box would scroll by these keys and a button would pass the focus on by the
    // arrows: they turn the pages instead.
    mScroll->installEventFilter(this);
    // This has to follow the creation of the buttons: findChildren returns just those that exist
    // by now.
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) b->installEventFilter(this);

    readPage(0);
    mPageNumber = 1;
    // The page's width in screen pixels at 100%: 4960 dots at 600 dpi on a 96 dpi screen give
    // 793.6, rounded to 794. The zoom handlers divide by it, so it must be set before the first of
    // them runs and is kept at 1 or more.
    mIniWidth = std::max(
        1, roundEven(double(ScreenDots(this)) * mDevice.physicalWidth / mDevice.dpiY));
    // Besides choosing the opening zoom, this first layout gives the panel the page's proportions,
    // which BtnFitClick reads later.
    BtnHabaClick();
}

void TFrmPrv2::readPage(int k) {
    mPicture = PictureCanvas::ReadSpoolPage(mSpool, mMetaPos, k);
}

QWidget* TFrmPrv2::PagePanel() const {
    return mPanel;
}

int TFrmPrv2::VerticalScroll() const {
    return mScroll->verticalScrollBar()->value();
}

QString TFrmPrv2::PageText() const {
    return u"ﾍﾟｰｼﾞ: "_s + QString::number(mPageNumber) + u"/"_s + QString::number(mMetaPos.size());
}

// Sizes the panel from mZoomScale, places it by mZoomSW and scrolls back to the top left, so a
// newly turned page starts at its head. It does not change the zoom or the page number, so any
// handler can call it last.
void TFrmPrv2::layoutPage() {
    // Screen pixels for one printer dot. With 96 and 600 dpi at 150% this is 0.24, and 4960 dots
    // become 1190 pixels. The same dpiY went into mIniWidth, so at 100% the width equals
    // mIniWidth.
    const double x = double(ScreenDots(this)) / mDevice.dpiY * mZoomScale / 100;
    const int w = roundEven(mDevice.physicalWidth * x);
    const int h = roundEven(mDevice.physicalHeight * x);
    mPanel->resize(w, h);
    const int CW = width(), CH = height(), TH = mToolbar->height();
    const int centredLeft = (CW - (w + 8)) / 2;
    const int centredTop = (CH - (TH + h + 8)) / 2;
    int left = 0, top = 0;
    // Fit centres both ways. Actual size centres each direction in which the page has room and
    // otherwise starts at 0. The width mode keeps a fixed left margin of 30 and treats the top as
    // actual size does.
    switch (mZoomSW) {
        case 1:
            left = centredLeft;
            top = centredTop;
            break;
        case 2:
            left = w < CW - 8 ? centredLeft : 0;
            top = h >= CH - TH - 8 ? 0 : centredTop;
            break;
        default:
            left = 30;
            top = h >= CH - TH - 8 ? 0 : centredTop;
            break;
    }
    // A page larger than the window gives a negative centred position, and its beginning would
    // then lie outside the area that can be scrolled to.
    left = std::max(left, 0);
    top = std::max(top, 0);
    mPanel->move(left, top);
    mShBack->setGeometry(mPanel->geometry().translated(2, 2));
    // The 30 extra pixels let the right and lower edges, with the shadow 2 pixels beyond them,
    // scroll fully into view.
    mBox->resize(std::max(left + w + 30, mScroll->viewport()->width()),
                 std::max(top + h + 30, mScroll->viewport()->height()));
    mScroll->horizontalScrollBar()->setValue(0);
    mScroll->verticalScrollBar()->setValue(0);
    mPanel->update();
    Label1->setText(PageText());
}

void TFrmPrv2::BtnOrgClick() {
    mZoomScale = 100;
    mZoomSW = 2;
    layoutPage();
}

void TFrmPrv2::BtnHabaClick() {
    // The 68 pixels cover the margin of 30 that layoutPage leaves on either side and 8 more. A
    // window 1262 wide and an mIniWidth of 794 give 1194 / 794, so 150%.
    mZoomScale = roundEven(double(width() - 68) / mIniWidth * 100);
    mZoomSW = 3;
    layoutPage();
}

// Finds the page width at which the full height fits, then limits it to the window's width. The
// panel's present size serves only for its proportions, so the zoom in force hardly matters. With
// 940 pixels of free height and a panel of 794 by 1123, a is 665, which is 84% of 794.
void TFrmPrv2::BtnFitClick() {
    const int ph = std::max(mPanel->height(), 1);
    int a = roundEven(double(height() - mToolbar->height() - 28) * mPanel->width() / ph);
    a = std::min(a, width() - 28);
    mZoomScale = roundEven(double(a) / mIniWidth * 100);
    mZoomSW = 1;
    layoutPage();
}

void TFrmPrv2::SpeedButton1Click() {
    if (mMetaPos.isEmpty()) return;
    readPage(0);
    mPageNumber = 1;
    layoutPage();
}

void TFrmPrv2::BtnPrevClick() {
    if (mPageNumber <= 1) return;
    // The previous page's index is two below the current number: from page 5, page 4 has index 3.
    // The number changes after the read, so if reading throws, number and picture still agree.
    readPage(mPageNumber - 2);
    --mPageNumber;
    layoutPage();
}

void TFrmPrv2::BtnNextClick() {
    if (mPageNumber >= mMetaPos.size()) return;
    // The current number, counted from 1, is already the index of the next page.
    readPage(mPageNumber);
    ++mPageNumber;
    layoutPage();
}

void TFrmPrv2::SpeedButton2Click() {
    if (mMetaPos.isEmpty()) return;
    readPage(int(mMetaPos.size()) - 1);
    mPageNumber = int(mMetaPos.size());
    mZoomSW = 2;
    layoutPage();
}

void TFrmPrv2::BtnPrtClick() {
    // The preview prints nothing itself. The showPreview hook turns this result into true for the
    // report run.
    done(kPrintResult);
}

// Recomputes the zoom for the current mode; for fit and width the scale depends on the window's
// size, for actual size it is 100 again.
void TFrmPrv2::clickMode() {
    switch (mZoomSW) {
        case 1:
            BtnFitClick();
            break;
        case 2:
            BtnOrgClick();
            break;
        default:
            BtnHabaClick();
            break;
    }
}

void TFrmPrv2::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    clickMode();
}

void TFrmPrv2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The toolbar and the viewport may get their final sizes only on showing, so the page is
    // placed again with the zoom unchanged.
    layoutPage();
}

// PgDn and Right show the next page, PgUp and Left the previous one, wherever the focus is.
bool TFrmPrv2::pageKey(const QKeyEvent& event) {
    // Keypad keys carry KeypadModifier, so it is disregarded. With Shift, Ctrl or Alt held the key
    // is left to others.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (event.key()) {
        case Qt::Key_PageDown:
        case Qt::Key_Right:
            // On the last page nothing turns, yet the key still counts as handled, so it neither
            // scrolls the box nor moves the focus. The same holds for going back on the first
            // page.
            BtnNextClick();
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_Left:
            BtnPrevClick();
            return true;
        default:
            return false;
    }
}

void TFrmPrv2::keyPressEvent(QKeyEvent* event) {
    if (pageKey(*event)) return;
    QDialog::keyPressEvent(event);
}

TFrmPrv2::~TFrmPrv2() {
    // This runs while the members still exist. Qt deletes the child widgets later, in the base
    // class destructor, and they refer back to this dialog through the event filter and the page's
    // owner reference.
    DetachFromEvents(this);
}

bool TFrmPrv2::eventFilter(QObject* watched, QEvent* event) {
    // The cast below is valid only for key events, so other types leave here.
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (pageKey(key)) return true;
    // On a button Up and Down scroll the page, as they do in the page box.
    if (watched != mScroll && key.modifiers() == Qt::NoModifier &&
        (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)) {
        QScrollBar* bar = mScroll->verticalScrollBar();
        bar->setValue(bar->value() + (key.key() == Qt::Key_Down ? 1 : -1) * bar->singleStep());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmPrv2::wheelEvent(QWheelEvent* event) {
    QScrollBar* bar = mScroll->verticalScrollBar();
    // Each wheel event moves the page by 24 pixels, whatever the size of the turn.
    const int step = event->angleDelta().y() < 0 ? 24 : -24;
    bar->setValue(std::clamp(bar->value() + step, 0, bar->maximum()));
    event->accept();
}

}  // namespace qe
