// The base form of every layout-driven report: it turns a layout file into printable
// components on its two band panels (and form-level detail grids), keeps the layout's page
// settings, fills the estimate-wide codes, and draws bands page by page on one output canvas.
// It is never shown; the reports derive from it, set its options, load a layout and run.
#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Currency.h"
#include "print/PrintCanvas.h"
#include "print/QEImageEx.h"
#include "print/QELabelEx.h"
#include "print/QELineGridEx.h"
#include "print/QEMeisaiGridEx.h"
#include "print/QEQrFnc.h"
#include "print/QEShapeEx.h"
#include "print/RecordingCanvas.h"
#include "print/ReportFile.h"

namespace qe {

class IEstimateContext;
class TFrmDbm;
struct ReportLayout;

enum class QrKind : uint8_t { Label, Shape, Image, LineGrid, MeisaiGrid, HiroiGrid };
// Where a component sits: the head/C band panel, the detail/foot band panel, the form itself
// (detail grids in page coordinates) or nowhere (take-off grids, unknown band codes).
enum class QrParent : uint8_t { None, Band1, Band2, Form };

// A component as its parent lists it; the form owns the object.
struct QrControl {
    QrKind kind = QrKind::Label;
    TQELabelEx* label = nullptr;
    TQEShapeEx* shape = nullptr;
    TQEImageEx* image = nullptr;
    TQELineGridEx* lineGrid = nullptr;
    TQEMeisaiGridEx* meisaiGrid = nullptr;
    TQEHiroiGrid* hiroiGrid = nullptr;
    // The band and page digits of its name (band × 10 + page), -1 when its fourth and fifth
    // characters are not digits; set when the form adds it.
    int8_t bandPage = -1;
    const QString& name() const;
};

enum class QrOrientation : uint8_t { Portrait, Landscape };

// How a report run stands: its values are those the print dialog compares.
enum class RunState : int { Running = 0, Cancelled = 1, PrintAgain = 4 };

class TFrmQr0 : public QObject, public IReportLabels {
  public:
    // FormCreate: reads HinUBFlg from the settings record (a null field is written back as
    // true) and HinRTFlg from the registry. The data module's TblMei is the line cursor.
    explicit TFrmQr0(TFrmDbm& dbm, const QString& formName = QStringLiteral("FrmQr0"),
                     QObject* parent = nullptr);
    ~TFrmQr0() override;
    TFrmQr0(const TFrmQr0&) = delete;
    TFrmQr0& operator=(const TFrmQr0&) = delete;

    TFrmDbm& Dbm() const { return mDbm; }

    // ---- IReportLabels ----
    QString Name() const override { return objectName(); }
    TQELabelEx* FindLabel(const QString& name) override;
    db::Table* LineCursor() override;

    // Any component by name (case-insensitive); nullptr when there is none.
    const QrControl* FindComponent(const QString& name) const;
    TQEImageEx* FindImage(const QString& name);
    // The children of a parent in drawing order.
    const std::vector<QrControl>& Children(QrParent parent) const;
    // The components of one panel whose band and page digits are bandPage (band × 10 + page),
    // in drawing order; built at the end of a load (ReindexBands after adding components).
    const std::vector<QrControl>& BandComponents(QrParent panel, int bandPage) const;
    void ReindexBands();

    // ---- Loading ----
    // 225-byte and 193-byte layout files; FPixel is the screen's pixels per inch. Reader
    // errors, a duplicate name and failed conversions propagate; what was built stays.
    void FileLoadPro(const QString& tFName, int FPixel);
    void FileLoad(const QString& tFName, int FPixel);
    // The estimate window printed, set before loading: its header's print title chooses the
    // layout's texts, its material summary and chosen items fill the head labels. None: a
    // run without a window.
    IEstimateContext* Estimate = nullptr;

    // ---- Drawing (positions in 0.1 mm) ----
    void DrawMyBand(QrParent Sender, int16_t BandType, int16_t sPage, int sPosY);
    void DrawMyBand2(QrParent Sender, int16_t BandType, int16_t sPage, int sPosY);
    void PrintLineGrid(int16_t sPage);
    void PrintMeisaiGrid(int16_t sPage);
    void FillLineGrid(int16_t BandType, int16_t sPage, int sPosY);
    void PrintNewPage();
    // The page pattern L of the current page and the digit whose detail band serves it.
    int EffectivePattern() const;

    // ---- Output ----
    // Makes canvas the output of the run (myCanvas) and takes its device values. A preview
    // passes a PictureCanvas, whose spool offsets become MetaPos; the image file a PdfCanvas.
    void BeginOutput(PrintCanvas& canvas);
    // Ends the last page and the document (MetaPos then has one entry per page). False when
    // the output failed.
    bool EndOutput();
    // The device that fitting and "B" labels measure on: the printer the run would print on.
    // Until set, A4 at 600 dpi.
    void SetReferenceDevice(const DeviceValues& device);
    PrintCanvas& ReferenceCanvas() { return mReference; }
    // Shown page by page (SetPrintingPage of the progress window).
    std::function<void(int page)> OnPrintingPage;

    // The page orientation the layout asks for, and the printer's state it is checked
    // against (the form touches no printer; the run applies the result).
    struct PrinterState {
        bool known = false;  // false: no printer to ask
        QrOrientation orientation = QrOrientation::Portrait;
        QSize page;          // the page the printer reports in that orientation
    };
    PrinterState Printer;

    RunState Tag = RunState::Running;

    // report
    int16_t RepKind = 1;
    int LayoutNo = 1;
    int MisPageNumber = 0;
    int PrtPageNumber = 0;
    int16_t LCnt = 0;
    // page
    QrOrientation Qr0_Page_Orientation = QrOrientation::Portrait;
    QrOrientation Qr0_PrinterSettings_Orientation = QrOrientation::Portrait;
    uint16_t Qr0_Page_LeftMargin = 100;
    uint16_t Qr0_Page_TopMargin = 0, Qr0_Page_RightMargin = 0, Qr0_Page_BottomMargin = 0;
    // bands
    uint16_t QRBand1_Size_Height = 0, QRBand2_Size_Height = 0;
    int GyoHeight = 0, Pg1HHeight = 0, Pg1CHeight = 0, Pg1DHeight = 0, Pg1FHeight = 0;
    int Pg2Height = 0, Pg2CHeight = 0, Pg2DHeight = 0, Pg2FHeight = 0;
    int16_t rGyo1 = 0, rGyo2 = 0;
    // per page digit (index 1 to 7; 0 unused)
    std::array<int, 8> PgHHeight{}, PgCHeight{}, PgDHeight{}, PgFHeight{};
    std::array<int16_t, 8> PgGyo{}, PgHeadNo{}, PgGHeadNo{}, PgDetailNo{}, PgFootNo{};
    std::array<bool, 8> UseHead{}, UseGHead{}, UseDetail{}, UseFoot{};
    bool Page2Flg = false, Pg2HFlg = false, Pg2CFlg = false, Pg2DFlg = false, Pg2FFlg = false;
    // layout values
    int16_t PgSta = 0, PgInt = 0, PgPat = 0, rSu1 = 0, rSyo0 = 0, rSu0 = 0, rTan0 = 0, rKin0 = 0,
            rRuiKu = 0, HeadSW = 1;
    bool rSyousu = false, HyosiSW = false;
    QString rJiyoM1, rJiyoM2, rZenM1, gTitle2, rRepStr;
    QString YMDFormat1 = QStringLiteral("yy/mm/dd"), YMDFormat2 = QStringLiteral("mm/dd");
    // options from the print dialog
    bool PrevFlg = false, OutputFileFlg = false, TateFlg = false, PrintDate = false,
         GrpMeiFlg = false, ScaleFlg = false, RemBold = false, SouBold = false, mySouFlg = false;
    QString OutputFileName;
    uint16_t FuSW = 0, RemSW = 0;
    int32_t FuColor = 0x0000FF, RemColor = 0xFF0000;  // red, blue
    Currency myIndent;
    // The signs of the quantity, unit price and amount of a summary-grid row: while set, the
    // negative colour follows them instead of the current estimate line.
    struct RowSigns {
        bool su = false, tan = false, kin = false;
    };
    std::optional<RowSigns> GridRowSigns;
    uint16_t Qr0_PrinterSettings_FirstPage = 0, Qr0_PrinterSettings_LastPage = 0;
    // settings
    bool HinUBFlg = true, HinRTFlg = false;
    // output
    PrintCanvas* myCanvas = nullptr;
    QStringList MetaPos;
    int PhyW = 0, PhyH = 0, PhyOffX = 0, PhyOffY = 0, PPIX = 96, PPIY = 96;
    // report run values
    Currency wGoukei, wRuikei, wTGoukei, wTRuikei;
    QString oldfMei;
    bool ZenYoFlg = false, ReadPrhFlg = false;
    Currency myHinLeft;
    int32_t SuColor = clBlack, KinColor = clBlack;
    QEAlign HinAlign = QEAlign::Left;

  private:
    void load(const QString& fileName, int fPixel, ReportFormat format);
    void build(const ReportLayout& layout, int fPixel, const QString& baseName);
    void complete();
    void applyHeader(const RfHeader& h);
    void applyPatterns(const RfPatterns& p);
    void applyOrientation(int paperCode);
    // Adds a component under its name's upper case, which it returns; a name already taken
    // is refused.
    QString addControl(const QrControl& c, QrParent parent, const QString& baseName);
    // A component of one load as its drawing order knows it.
    struct OrderEntry {
        QString name;           // upper case
        const void* component;  // the object of its QrControl
        QrParent parent;
        bool endsInBOrC;          // its name could follow another's as that one's "B" or "C"
        uint32_t keyAt, keySize;  // its drawing-order key in mOrderKeys
    };
    // Brings each component of mKeys and the same name with "B" and with "C" to the front of
    // its parent, in the order given.
    void bringToFront(const std::vector<const OrderEntry*>& order);
    bool gateClosed() const;
    void drawBand(QrParent sender, int16_t bandType, int16_t sPage, int sPosY, bool detailRules);
    void drawFormGrids(bool meisai);
    std::vector<QrControl>& children(QrParent parent);

    TFrmDbm& mDbm;
    std::vector<std::unique_ptr<TQELabelEx>> mLabels;
    std::vector<std::unique_ptr<TQEShapeEx>> mShapes;
    std::vector<std::unique_ptr<TQEImageEx>> mImages;
    std::vector<std::unique_ptr<TQELineGridEx>> mLineGrids;
    std::vector<std::unique_ptr<TQEMeisaiGridEx>> mMeisaiGrids;
    std::vector<std::unique_ptr<TQEHiroiGrid>> mHiroiGrids;
    QHash<QString, QrControl> mByName;  // upper-case names
    std::vector<QrControl> mBand1, mBand2, mForm, mNone;
    QHash<int, std::vector<QrControl>> mBandIndex;  // panel × 100 + band × 10 + page
    RecordingCanvas mReference;
    ReportFormat mFormat = ReportFormat::Pro;
    std::vector<OrderEntry> mKeys;  // one load's, in the order of the file
    // The keys of mKeys one after another: the band and order, then the name without regard
    // to case.
    std::string mOrderKeys;
    bool mNamedPg2H = false, mNamedPg2C = false, mNamedPg2D = false, mNamedPg2F = false;
};

// The proportional fit of a picture in a frame: as large as fits, centred.
QRect FitPictureRect(const QRect& frame, const QSize& picture);

}  // namespace qe
