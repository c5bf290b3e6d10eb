/*
 * Prints the item master in code order, one item class after another, through the bands of a
 * layout. HaniSet puts one cursor, mTblHin, on the first item and a range on a second, mTblHin0,
 * which serves the count; PrintMyReport then walks mTblHin up to the end code. A page is its head,
 * a fixed number of rows and its foot, and each of these sets label captions before it draws. The
 * labels and images are used again for every row, so PrintRow blanks them before filling them.
 * PrintMyReport closes the cursors at its end, so HaniSet must come before it and an object serves
 * one run.
 */
#include "lists/QEQr4.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "data/Globals.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "lists/ListRun.h"
#include "platform/Choosers.h"
#include "platform/DateTime.h"
#include "platform/Era.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// The picture takes the label's frame at its own proportions and stands where the label's
// text would: right, centred, or at the picture's own left for a left-aligned label.
void placeItemPicture(TQEImageEx& image, const TQELabelEx& label) {
    const TQEPrintableSize& f = label.Size();
    const QSize p = image.Picture.size();
    // Without a picture, or with an empty frame, the image keeps its place; this also keeps the
    // divisions below from dividing by zero.
    if (p.width() <= 0 || p.height() <= 0 || f.Width() <= 0 || f.Height() <= 0) return;
    double w = f.Width(), h = f.Height();
    // The side that limits the picture keeps the frame's length. In a 300 x 200 frame a 400 x 200
    // picture needs a height of only 150, so it becomes 300 x 150; a 100 x 200 picture would need
    // 600, so its width is cut to 100 instead.
    if (h >= double(p.height()) * w / p.width())
        h = std::nearbyint(w / p.width() * p.height());
    else
        w = std::nearbyint(h / p.height() * p.width());
    // Starting from the image's own frame keeps its top and, for a left-aligned label, its left.
    TQEPrintableSize s;
    s.Assign(image.Size());
    s.SetWidth(int64_t(w));
    s.SetHeight(int64_t(h));
    // With a frame at left 50, 300 wide, a picture 100 wide goes to 250 when right-aligned and to
    // 150 when centred.
    if (label.Alignment() == QEAlign::Right)
        s.SetLeft(f.Left() + f.Width() - int64_t(w));
    else if (label.Alignment() == QEAlign::Center)
        s.SetLeft(f.Left() + (f.Width() - int64_t(w)) / 2);
    image.SetSize(s);
}

// Turns a band number into an index for the height tables. Anything outside 1 to 7 becomes 1, not
// the nearest end: 9 gives 1, not 7.
size_t digit(int d) {
    return d >= 1 && d <= 7 ? size_t(d) : size_t(1);
}

// A field the table lacks and a null field both read as empty text, so a master without some
// column still prints.
QString textOf(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? f->AsString() : QString();
}

double numberOf(db::Table& t, const QString& field) {
    db::Field* f = t.FindField(field);
    return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

// Item codes run 1001 to 90999; the thousands are the class.
int classOf(db::Table& t) {
    // Code 12345 gives class 12. A null or absent code gives 0, which no code from 1001 up can
    // give.
    db::Field* f = t.FindField(u"fCD"_s);
    return f && !f->IsNull() ? f->AsInteger() / 1000 : 0;
}

}  // namespace

// Two cursors stand on the same table because one is walked row by row while the other carries the
// range for counting; a shared cursor would lose its place.
TFrmQr4::TFrmQr4(TFrmDbm& dbm, QObject* parent)
    : TFrmQr0(dbm, u"FrmQr4"_s, parent),
      mTblHin(dbm.DbHin, u"M10HINMEI.DB"_s),
      mTblHin0(dbm.DbHin, u"M10HINMEI.DB"_s),
      mTblHik(dbm.DbIni, u"M9hink.DB"_s) {
    RepKind = 4;
    mTblHin.Open();
    mTblHin0.Open();
    mTblHik.Open();
    // An unset fHikCD is looked up as code 0. The result is kept because after a failed lookup the
    // cursor's row says nothing about the setting, and the name label must then stay empty.
    const QVariant hik = dbm.SettingsField(u"fHikCD"_s);
    mHikFound = mTblHik.Locate(u"fCD"_s, {hik.isValid() && !hik.isNull() ? hik.toInt() : 0});
}

TFrmQr4::~TFrmQr4() = default;

void TFrmQr4::HaniSet(int32_t& strGyo, int32_t& endGyo) {
    if (endGyo == 0) endGyo = 99999;
    mTblHin0.SetRange({strGyo}, {endGyo});
    // Emptiness has to be read while the range is set. Once the range is cancelled mTblHin0 counts
    // the whole master, so mRangeEmpty is what later tells the count to be 0.
    mRangeEmpty = mTblHin0.IsEmpty();
    if (mRangeEmpty) mTblHin0.CancelRange();
    // The walk starts at the first code of the range and ends after its last one, without a
    // range on the cursor: on the shared item master a ranged walk gathers and sorts the
    // whole range again at every read-ahead.
    mEndGyo = endGyo;
    // The start code need not exist: for 2500 to 2999 the cursor may land on 2510. If it lands on
    // 3001, itemsDone is true at once and the run prints its single empty page.
    mTblHin.FindNearest({strGyo});
}

// The cursor carries no range, so the end is found by comparing codes, which relies on the rows
// coming in ascending code order. A null code does not end the walk.
bool TFrmQr4::itemsDone() {
    if (mTblHin.Eof()) return true;
    db::Field* f = mTblHin.FindField(u"fCD"_s);
    return f && !f->IsNull() && f->AsInteger() > mEndGyo;
}

void TFrmQr4::CheckPatternRows(const QString& fileName) {
    CheckListPatternRows(*this, fileName);
}

int TFrmQr4::pattern() const {
    return EffectivePattern();
}

// A last page of 0 means no limit, and a preview ignores the limit. PrtPageNumber is the page
// about to be laid out, so with a last page of 3 the run stops when it reaches 4.
bool TFrmQr4::rangeStop() const {
    return !PrevFlg && Qr0_PrinterSettings_LastPage != 0 &&
           PrtPageNumber > Qr0_PrinterSettings_LastPage;
}

// Called before every page but the first. With a first page of 3, nothing is fed before pages 2
// and 3, and the first feed comes before page 4, since page 3 uses the sheet already begun.
void TFrmQr4::newPageIfFed() {
    // Pages before the range are laid out but neither drawn nor fed.
    if (PrevFlg || Qr0_PrinterSettings_FirstPage == 0 ||
        PrtPageNumber > Qr0_PrinterSettings_FirstPage)
        PrintNewPage();
}

// The key joins both numbers: band 2, page 1 and code 293 give 21293, so codes must stay below
// 1000 to keep keys apart. A label that is not found is stored as nullptr too, which spares the
// search on every later row.
TQELabelEx* TFrmQr4::labelAt(int bandPage, int code) {
    const int key = bandPage * 1000 + code;
    auto it = mLabelAt.constFind(key);
    if (it == mLabelAt.constEnd())
        it = mLabelAt.insert(key, FindLabel(DataLabelName(bandPage, code)));
    return *it;
}

void TFrmQr4::setLabel(int bandPage, int code, const QString& text) {
    if (TQELabelEx* l = labelAt(bandPage, code)) l->SetCaption(text);
}

// Sets the clip in dots from positions in tenths of a millimetre, moved by PhyOffX and PhyOffY to
// the canvas origin. It reaches right to PhyW; with toBottom it reaches down to PhyH and the
// height is ignored. Negative extents become 0.
void TFrmQr4::clipTo(int leftTenthMm, int y, int heightTenthMm, bool toBottom) {
    const int left = TenthMmToDotX(PPIX, leftTenthMm) - PhyOffX;
    const int top = TenthMmToDotY(PPIY, y) - PhyOffY;
    const int right = PhyW - PhyOffX;
    const int bottom = toBottom ? PhyH - PhyOffY : top + TenthMmToDotY(PPIY, heightTenthMm);
    myCanvas->setClip(QRect(left, top, std::max(right - left, 0), std::max(bottom - top, 0)));
}

// Serves both head (band 1) and foot (band 3); bp is the two-digit band and page number, so head 2
// is 12 and foot 1 is 31.
void TFrmQr4::SetHeadFootLabels(int band, int bandNo) {
    const int bp = band * 10 + bandNo;
    const QDate today = CurrentDate();
    setLabel(bp, 39, FormatDatePattern(u"ggg", today));
    setLabel(bp, 40, FormatDatePattern(u"e", today));
    setLabel(bp, 41, QString::number(today.month()));
    setLabel(bp, 42, QString::number(today.day()));
    // Numbering starts on page PgSta with the number PgInt: with 3 and 1, page 3 prints 1 and page
    // 4 prints 2. On earlier pages the label is left alone.
    if (MisPageNumber >= PgSta) {
        const QString n = QString::number(PgInt + MisPageNumber - PgSta);
        if (PgPat == 0)
            setLabel(bp, 2, n);
        else if (PgPat == 1)
            setLabel(bp, 2, u"("_s + n + u")"_s);
        else if (PgPat == 2)
            setLabel(bp, 2, u"-"_s + n + u"-"_s);
    }
    const QVariant hik = Dbm().SettingsField(u"fHikCD"_s);
    setLabel(bp, 98, hik.isValid() && !hik.isNull() ? QString::number(hik.toInt()) : QString());
    db::Table& hme = Dbm().TblHme;
    // A class without its row in the class table prints no class texts.
    setLabel(bp, 127, mHmeFound ? textOf(hme, u"fMei"_s) : QString());
    setLabel(bp, 128, mHmeFound ? textOf(hme, u"fHinsyu"_s) : QString());
    // The counts stand still during a run; counting for every page head and foot would scan
    // the whole master each time.
    if (mCountText.isEmpty()) {
        const int all = Dbm().TblHin.Active() ? Dbm().TblHin.RecordCount() : 0;
        // An empty range prints its page too, and counts none of the items.
        const int inRange = mRangeEmpty ? 0 : mTblHin0.RecordCount();
        // Reads as items in the range, then items in the master, such as 12/340. The text is never
        // empty once built, so an empty mCountText can stand for not yet counted.
        mCountText = QString::number(inRange) + u"/"_s + QString::number(all);
    }
    setLabel(bp, 131, mCountText);
    setLabel(bp, 132, !mHikFound ? QString() : textOf(mTblHik, u"fMei"_s));
}

// The captions are set before the check of Tag, so a cancelled run still updates labels but draws
// nothing.
void TFrmQr4::PrintPageHead(int y) {
    const size_t idx = size_t(pattern());
    const int h = PgHeadNo[idx], c = PgGHeadNo[idx], d = PgDetailNo[idx];
    SetHeadFootLabels(1, h);
    if (Tag != RunState::Running || !myCanvas) return;
    // The head's clip begins 10 tenths, one millimetre, left of the margin, unlike the rows and
    // the foot, and covers the head and C band heights together.
    clipTo(int(Qr0_Page_LeftMargin) - 10, y, PgHHeight[digit(h)] + PgCHeight[digit(c)], false);
    DrawMyBand(QrParent::Band1, 1, int16_t(h), y);
    myCanvas->clearClip();
    // C band 1 has no own-C-band mark of its own.
    int yC = y;
    const bool ownC = c >= 2 && c <= 7 && UseGHead[size_t(c)];
    if (MisPageNumber > 1 && !ownC) {
        const size_t g = digit(PgGHeadNo[2]);
        // Moves the C band on later pages by the difference between this page's head and C heights
        // and those belonging to PgGHeadNo[2]. With 300 + 100 here, 200 + 100 there and a top
        // margin of 100, it is drawn from 200.
        yC = RoundOff(double(PgHHeight[digit(h)]) + PgCHeight[digit(c)] - PgHHeight[g] -
                      PgCHeight[g] + Qr0_Page_TopMargin);
    }
    DrawMyBand(QrParent::Band1, 4, int16_t(c), yC);
    FillLineGrid(2, int16_t(d), y);
}

void TFrmQr4::indexRows() {
    if (mRowsIndexed) return;
    mRowsIndexed = true;
    for (QrParent p : {QrParent::Band1, QrParent::Band2})
        for (const QrControl& c : Children(p)) {
            // Eight characters leave room for exactly one band digit between prefix and code, as
            // in IPr21293.
            if (c.kind == QrKind::Image && c.image && c.image->Name.size() == 8 &&
                c.image->Name.startsWith(u"IPr2"_s, Qt::CaseInsensitive) &&
                c.image->Name.endsWith(u"293"_s)) {
                // Both lists grow together, so one index serves both. The sizes must be taken
                // before any row is filled, because placeItemPicture overwrites the frames;
                // PrintRow therefore calls indexRows first.
                mRowImages.push_back(c.image);
                mRowImageSizes.push_back(c.image->Size());
            }
            if (c.kind == QrKind::Label && c.label &&
                c.label->Name.startsWith(u"KPr2"_s, Qt::CaseInsensitive))
                mRowLabels.push_back(c.label);
        }
}

void TFrmQr4::PrintRow(int y, int rowClass, int pageClass) {
    const int d = PgDetailNo[size_t(pattern())];
    indexRows();
    // SetItemLabels leaves some labels untouched, such as an empty spec or a suppressed zero
    // price. Without this blanking they would show the previous item's text.
    for (TQELabelEx* l : mRowLabels) l->SetCaption(u" "_s);
    for (size_t i = 0; i < mRowImages.size(); ++i) {
        // The last row's picture was fitted into its frame, so the designed frame is restored
        // along with dropping the picture; otherwise each fit would start from the one before.
        mRowImages[i]->Picture = QImage();
        mRowImages[i]->SetSize(mRowImageSizes[i]);
    }
    // Set ahead of the class test, so the empty rows that fill up a page are numbered as well.
    setLabel(20 + d, 24, QString::number(LCnt));
    // Once the cursor has reached an item of another class, the remaining rows stay empty and that
    // item waits for its own page.
    if (!itemsDone() && rowClass == pageClass) SetItemLabels(d);
    if (Tag != RunState::Running || !myCanvas) return;
    clipTo(int(Qr0_Page_LeftMargin), y, GyoHeight, false);
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    DrawMyBand(QrParent::Band2, 2, int16_t(d), y);
    myCanvas->clearClip();
}

void TFrmQr4::SetPriceLabel(int d, int code, const QString& field) {
    if (!labelAt(20 + d, code)) return;
    const Currency value = LineFieldValue(mTblHin, field);
    // With rTan0 at 1 a zero price is skipped, and the blank set by PrintRow remains.
    if (rTan0 == 1 && value.raw() == 0) return;
    SetValueLabel(*this, 20 + d, code, value, rSyousu, gTanSyo, rSyo0, rTan0);
}

void TFrmQr4::SetItemLabels(int d) {
    const int bp = 20 + d;
    db::Table& hin = mTblHin;
    auto text = [&](const char16_t* f) { return textOf(hin, FieldLiteral(f)); };
    auto number = [&](const char16_t* f) { return numberOf(hin, FieldLiteral(f)); };
    // Only what the layout prints is read and formatted: the codes it has a label for.
    auto put = [&](int code, const auto& value) {
        // The value comes as a lambda and is called only after the label was found, so fields the
        // layout does not print are not even read.
        if (TQELabelEx* l = labelAt(bp, code)) l->SetCaption(value());
    };
    auto putText = [&](int code, const char16_t* field) { put(code, [&] { return text(field); }); };

    putText(25, u"fHinban");
    if (labelAt(bp, 26)) {
        // The splitter is told which separate spec labels the layout has, since that decides how
        // the name may be divided.
        const bool has150 = labelAt(bp, 150);
        const bool has323 = labelAt(bp, 323);
        const ItemNameParts parts = SplitItemName(text(u"fMei"), has150, has323, HinUBFlg);
        setLabel(bp, 26, parts.name);
        if (!parts.spec.isEmpty()) setLabel(bp, 150, parts.spec);
        if (!parts.spec2.isEmpty()) setLabel(bp, 323, parts.spec2);
    }
    putText(28, u"fTani");
    SetPriceLabel(d, 29, u"fTanka"_s);
    SetPriceLabel(d, 46, u"fGenka"_s);
    putText(67, u"fHinsyu");
    putText(68, u"fCD");
    const std::pair<int, const char16_t*> kake[] = {
        {129, u"fKake1"}, {130, u"fKake2"}, {174, u"fKake3"}, {175, u"fKake4"}, {300, u"fKake5"}};
    // Not a structured binding: clang's lambdas cannot capture one.
    for (const auto& entry : kake)
        put(entry.first,
            [&, field = entry.second] { return FormatFloat(u"0.0000;;#"_s, number(field)); });
    // The cast drops the fraction before formatting, so 12.9 prints as 12 and is not rounded up.
    put(76, [&] { return FormatFloat(u"#"_s, double(int64_t(number(u"fRi1")))); });
    put(78, [&] { return FormatFloat(u"#"_s, double(int64_t(number(u"fRi2")))); });
    if (labelAt(bp, 176)) {
        const QString set = text(u"fSetFlg");
        if (set == u"1"_s)
            setLabel(bp, 176, u"ｾｯﾄ"_s);
        else if (set == u"2"_s)
            setLabel(bp, 176, u"子品番"_s);
    }
    // The label of code 293 supplies frame and alignment while the image of the same band digit
    // carries the picture; both must exist.
    if (const TQELabelEx* frame = labelAt(bp, 293)) {
        if (TQEImageEx* image = FindImage(u"IPr2"_s + QString::number(d) + u"293"_s)) {
            if (db::Field* f = hin.FindField(u"fImage"_s); f && !f->IsNull()) {
                const QByteArray bytes = f->AsBytes();
                // Empty bytes leave the null picture set by PrintRow, and placeItemPicture then
                // returns without moving anything.
                if (!bytes.isEmpty()) image->Picture = LoadPictureBytes(bytes);
                placeItemPicture(*image, *frame);
            }
        }
    }
    putText(306, u"fURL");
    putText(305, u"fTiiki");
    putText(177, u"fExpCD1");
    putText(301, u"fExpCD2");
    put(277, [&] { return FormatFloat(u"0.##;;#"_s, number(u"fHokyu")); });
    SetPriceLabel(d, 325, u"fTeika"_s);
    SetPriceLabel(d, 27, u"fHinSu1"_s);
    if (labelAt(bp, 180))
        if (db::Field* f = hin.FindField(u"fDate1"_s); f && !f->IsNull())
            setLabel(bp, 180, formatDate(f->AsDateTime()));
}

void TFrmQr4::PrintPageFoot(int y) {
    const int f = PgFootNo[size_t(pattern())];
    SetHeadFootLabels(3, f);
    if (Tag != RunState::Running || !myCanvas) return;
    // The height of 0 has no effect here, because the clip runs to the bottom of the sheet.
    clipTo(int(Qr0_Page_LeftMargin), y, 0, true);
    myCanvas->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    FillLineGrid(3, int16_t(f), y);
    DrawMyBand(QrParent::Band2, 3, int16_t(f), y);
    myCanvas->clearClip();
}

void TFrmQr4::PrintMyReport(PrintCanvas& canvas) {
    TFrmDbm& dbm = Dbm();
    // The scopes cover the whole run: the class table is searched for every class and the shared
    // item table is counted for the page heads.
    const db::TableScope classes(dbm.TblHme);
    const db::TableScope items(dbm.TblHin);
    // Both caches hold for one run only, so they are emptied before the first label is set.
    mCountText.clear();
    mLabelAt.clear();
    BeginOutput(canvas);
    canvas.setBrush(QBrush(Qt::white));
    canvas.fillRect(QRect(0, 0, PhyW, PhyH));
    MisPageNumber = PrtPageNumber = 1;
    LayoutNo = 1;
    LCnt = 0;
    Tag = RunState::Running;
    auto poll = [this] {
        if (ProcessEvents) ProcessEvents();
    };
    auto running = [&] { return Tag == RunState::Running && !canvas.aborted(); };
    const int top = RoundOff(Qr0_Page_TopMargin);
    db::Table& hin = mTblHin;
    // A range without items still prints one page of the list, its head and empty rows, with
    // no class: a blank sheet would not say what it is.
    const bool noItems = itemsDone();
    int rowClass = noItems ? 0 : classOf(hin);
    bool stop = false;
    // The outer loop takes one class per pass, the inner one the pages of that class. With 20 rows
    // a page, a class of 45 items takes three pages, the last with 5 items and 15 empty rows.
    while (!stop && (noItems ? MisPageNumber == 1 : !itemsDone()) && running()) {
        poll();
        // Checked again after poll, because the callback may have cancelled the run.
        if (!running() || rangeStop()) break;
        if (MisPageNumber > 1) newPageIfFed();
        mHmeFound = !noItems && dbm.TblHme.Locate(u"fCD"_s, {rowClass});
        // pageClass stays fixed for the class being printed, while rowClass follows the cursor and
        // may already name the next one.
        const int pageClass = rowClass;
        PrintPageHead(top);
        bool firstPage = true;
        while ((noItems ? firstPage : !itemsDone() && rowClass == pageClass) && running()) {
            // The outer loop has already fed and headed the first page of the class, so only its
            // later pages do it here.
            if (!firstPage) {
                if (rangeStop()) {
                    stop = true;
                    break;
                }
                newPageIfFed();
                PrintPageHead(top);
            }
            firstPage = false;
            const size_t idx = size_t(pattern());
            const int rows = PgGyo[idx];
            if (rows <= 0) {  // refused before the run; this keeps a stray one from looping
                stop = true;
                break;
            }
            int y = top + PgHHeight[digit(PgHeadNo[idx])] + PgCHeight[digit(PgGHeadNo[idx])];
            const int step = PgDHeight[digit(PgDetailNo[idx])];
            LCnt = 1;
            while (LCnt <= rows && running()) {
                poll();
                if (!running()) break;
                PrintRow(y, rowClass, pageClass);
                // The cursor moves only after a row that printed an item. At the end of the range
                // rowClass keeps its last value, and itemsDone is what stops further rows.
                if (!itemsDone() && rowClass == pageClass) {
                    hin.Next();
                    if (!itemsDone()) rowClass = classOf(hin);
                }
                ++LCnt;
                y += step;
            }
            if (!running()) break;
            PrintPageFoot(y);
            int grid = 1;
            if (MisPageNumber > 1) {
                // The first page uses grid 1. Later pages take the detail band number of the
                // current layout, but never 1, which is turned into 2.
                grid = PgDetailNo[digit(LayoutNo)];
                if (grid == 1) grid = 2;
            }
            PrintLineGrid(int16_t(grid));
            PrintMeisaiGrid(int16_t(grid));
            ++MisPageNumber;
            ++PrtPageNumber;
            LayoutNo = 2;
        }
    }
    mTblHin.Close();
    mTblHin0.Close();
    mTblHik.Close();
    // A cancelled run leaves without EndOutput. An aborted canvas does not change Tag, so it still
    // reaches EndOutput, and a false result there raises the error.
    if (Tag == RunState::Cancelled) return;
    if (!EndOutput()) throw AppError(u"印刷の出力に失敗しました"_s);
}

}  // namespace qe
