// The list engine: range and condition text, page geometry from the device, and the page,
// column and row loops with the page range, the column clip and the cancel checks.
#include "lists/QrList.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "data/QETbl.h"
#include "db/ReadSnapshot.h"
#include "db/TableScope.h"
#include "platform/Choosers.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "print/QEQrFnc.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

// Builds one printable label from its definition. Every list uses the same face at 11 points,
// about 3.9 mm, which is why a height of 40 (4 mm) holds one line of text.
TQELabelEx makeLabel(const ListLabel& d) {
    TQELabelEx l(d.name);
    QEFont f;
    f.Name = u"ＭＳ Ｐゴシック"_s;
    f.Size = 11;
    f.Style = d.bold ? 1 : 0;
    l.SetFont(f);
    l.SetAlignment(d.right > 0 ? QEAlign::Right : QEAlign::Left);
    l.Transparent = true;
    TQEPrintableSize s;
    s.SetLeft(d.left);
    s.SetTop(d.top);
    // Only a right-aligned label needs a width to begin with, because its right edge is the fixed
    // point: left 13 and right 97 give 84. A left-aligned one starts at 0 and grows with its text.
    s.SetWidth(d.right > 0 ? d.right - d.left : 0);
    s.SetHeight(40);
    l.SetSize(s);
    // As wide as its text: a right-aligned label keeps its right edge.
    l.SetQEAuto(true);
    l.SetCaption(d.caption);
    return l;
}

std::vector<TQELabelEx> makeLabels(const std::vector<ListLabel>& defs) {
    std::vector<TQELabelEx> out;
    out.reserve(defs.size());
    for (const ListLabel& d : defs) out.push_back(makeLabel(d));
    return out;
}

// Matches the beginning of the name, case-sensitively, so "L" lets through both "LPr112" and
// "LbCD" but not "fCD". An empty prefix list prints nothing.
bool passes(const QString& name, const QStringList& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& p) { return name.startsWith(p); });
}

}  // namespace

// A field the table lacks reads the same as a null one. The shared persons design relies on this,
// since it names fTel and fMail for every kind of master.
QString ListFieldText(db::Table& t, const QString& name) {
    db::Field* f = t.FindField(name);
    if (!f || f->IsNull()) return {};
    if (f->DataType() == db::FieldType::Number) return FloatToStr(f->AsFloat());
    return f->AsString();
}

// The labels are built here already so that HaniSet can find the condition label; SetDevice later
// builds the head again.
TFrmQrList::TFrmQrList(TFrmDbm& dbm, ListDesign design) : mDbm(dbm), mDesign(std::move(design)) {
    mHead = makeLabels(mDesign.head);
    mColumns = makeLabels(mDesign.columns);
    mRowLabels = makeLabels(mDesign.row);
}

// Closes just the cursors this form created. A module table is left to mHeld, which is destroyed
// after this body. Exceptions stop here because one leaving a destructor would end the program.
TFrmQrList::~TFrmQrList() {
    try {
        if (mOwn && mOwn->Active()) mOwn->Close();
        if (mLook && mLook->Active()) mLook->Close();
    } catch (...) {
        // Closing a cursor of our own cannot leave anything half done.
    }
}

// Searches head, column heads and row labels in that order and returns the first exact match, or
// null. A pointer to a head label does not outlive the next SetDevice, which replaces mHead.
TQELabelEx* TFrmQrList::Label(const QString& name) {
    for (auto* panel : {&mHead, &mColumns, &mRowLabels})
        for (TQELabelEx& l : *panel)
            if (l.Name == name) return &l;
    return nullptr;
}

namespace {

db::Database& databaseOf(TFrmDbm& d, int which) {
    return which == 1 ? d.DbHin : d.DbTbl;
}

// The data module's cursor on a master file, when it has one.
db::Table* moduleTable(TFrmDbm& d, const QString& file) {
    // Case is ignored because the designs spell the extension both ways, as in "M8TIS.DB" and
    // "M8PRH.db".
    for (db::Table* t : {&d.TblTis, &d.TblFuk, &d.TblKis, &d.TblJMe, &d.TblHsy, &d.TblPrh,
                         &d.TblSet, &d.TblSya, &d.TblHme})
        if (t->TableName().compare(file, Qt::CaseInsensitive) == 0) return t;
    return nullptr;
}

}  // namespace

// Must run before SetDevice, which needs ColMax and the condition text set here. Both bounds are
// references: an end of 0 goes back to the caller as the default, so 0 and 0 become 0 and 9999 for
// most forms.
void TFrmQrList::HaniSet(int32_t& strGyo, int32_t& endGyo, int16_t tCol) {
    if (endGyo == 0) endGyo = mDesign.defaultEnd;
    db::Table* module =
        mDesign.form == ListForm::TFrmQrTnt21 ? nullptr : moduleTable(mDbm, mDesign.tableFile);
    if (module) {
        // The scope is taken before the range is set, so it holds the module's table as it was
        // before this run touched it.
        mHeld = std::make_unique<db::TableScope>(*module, QString());
        mTable = module;
    } else {
        // TblPrt1: a cursor of the list's own on the kind's master.
        mOwn = std::make_unique<db::Table>(databaseOf(mDbm, mDesign.database), mDesign.tableFile);
        mOwn->Open();
        mTable = mOwn.get();
    }
    // These forms need a second table for names. The others leave mLook null, and then Find and
    // LookUp simply report nothing found.
    if (mDesign.form == ListForm::TFrmQrHsy1 || mDesign.form == ListForm::TFrQrHsyB41) {
        mLook = std::make_unique<db::Table>(mDbm.DbTbl, u"M9FUK.DB"_s);
        mLook->Open();
    } else if (mDesign.form == ListForm::TFrQrTisB41) {
        mLook = std::make_unique<db::Table>(mDbm.DbTbl, u"M8GRP.DB"_s);
        mLook->Open();
    } else if (mDesign.form == ListForm::TFrmQrSet1) {
        mLook = std::make_unique<db::Table>(mDbm.DbHin, u"M10HINMEI.DB"_s);  // TblHin9
        mLook->Open();
    }
    mTable->SetRange({strGyo}, {endGyo});
    mRanged = true;
    mCount = mTable->RecordCount();
    // An empty range leaves the condition text and ColMax as they were. mRanged is already true,
    // so PrintMyReport still lifts the range.
    if (mCount == 0) return;
    mTable->First();
    ColMax = std::clamp<int>(tCol, 1, 9);
    // Tested after the default end was filled in, so 0 to 9999 reads as "all" whether the end was
    // typed or left at 0. A start of 10 with an open end prints as 10 ～ 9999.
    const bool all = strGyo == 0 && endGyo == mDesign.defaultEnd;
    QString text = all ? u"[範囲指定：全件"_s
                       : u"[範囲指定："_s + QString::number(strGyo) + u" ～ "_s +
                             QString::number(endGyo);
    if (mDesign.form == ListForm::TFrmQrSet1) {
        // The number of set items in the range, not of composition rows.
        db::Table& hin = *mLook;
        hin.SetRange({strGyo}, {endGyo});
        hin.OnFilterRecord = [](db::Table& t) {
            return t.FieldByName(u"fSetFlg"_s).AsString() == u"1"_s;
        };
        hin.SetFiltered(true);
        text += u"  件数："_s + QString::number(hin.RecordCount()) + u"] "_s;
        // Filter and range must come off again: readRows finds member items through this same
        // cursor, and those may lie outside the range or lack the set flag.
        hin.SetFiltered(false);
        hin.OnFilterRecord = nullptr;
        hin.CancelRange();
    } else {
        text += u"  件数："_s + QString::number(mCount) + u"]"_s;
    }
    // Kept apart from the label because SetDevice rebuilds the head and has to put the text back.
    mJyoken = text;
    if (TQELabelEx* l = Label(mDesign.jyokenName)) l->SetCaption(text);
}

// Null and invalid codes are refused before the cursor is moved.
bool TFrmQrList::Find(const QVariant& code) {
    return mLook && code.isValid() && !code.isNull() && mLook->FindKey({code});
}

// Reads whatever record the cursor stands on, so it belongs after a Find that returned true.
QString TFrmQrList::LookUpText(const QString& field) {
    return mLook && !mLook->Eof() ? ListFieldText(*mLook, field) : QString();
}

QString TFrmQrList::LookUp(const QVariant& code) {
    return Find(code) ? LookUpText(u"fMei"_s) : QString();
}

// Turns the whole range into texts before anything is drawn. The snapshot spans the master and the
// lookup table, so names and rows belong together.
void TFrmQrList::readRows() {
    mRows.clear();
    if (!mTable || mCount == 0) return;
    db::ReadSnapshot once({mTable, mLook.get()});
    db::Table& t = *mTable;
    int32_t lastSet = 0;
    for (t.First(); !t.Eof();) {
        Row row;
        if (mDesign.form == ListForm::TFrmQrSet1) {
            // A set's heading takes a row of its own before its members.
            const int32_t cd = t.FieldByName(u"fCD"_s).AsInteger();
            if (cd != lastSet) {
                lastSet = cd;
                row.texts[u"LbCD"_s] = QString::number(cd);
                const QString name = LookUp(cd);
                row.texts[u"LbMei1"_s] = name.isEmpty() ? u" "_s : name;
                for (const char16_t* n : {u"LbGyo", u"LbHinCD", u"LbMei2", u"LbBai", u"LBKu1"})
                    row.texts[QString::fromUtf16(n)] = u" "_s;
                mRows.push_back(std::move(row));
                // No Next here: the same record comes round again, now with its code in lastSet,
                // and yields its member row. Codes 5, 5, 7 give heading, member, member, heading,
                // member. This needs the records of a set to be adjacent.
                continue;
            }
        }
        for (const ListLabel& l : mDesign.row)
            if (!l.field.isEmpty()) row.texts[l.name] = ListFieldText(t, l.field);
        // Runs after the plain field texts, so a design's rule can add to them or replace them.
        if (mDesign.fill) mDesign.fill(*this, t, row.texts);
        mRows.push_back(std::move(row));
        t.Next();
    }
}

// Turns the design's 0.1 mm lengths into dots for one device. Expects HaniSet to have run.
bool TFrmQrList::SetDevice(const DeviceValues& device) {
    const DeviceValues d = device.normalised();
    PPIX = d.dpiX;
    PPIY = d.dpiY;
    PhyW = d.physicalWidth;
    PhyH = d.physicalHeight;
    PhyOffX = d.offsetX;
    PhyOffY = d.offsetY;
    // Rebuilt from the design each time; otherwise the shift of date and page below would add up
    // when a second device is set.
    mHead = makeLabels(mDesign.head);
    if (TQELabelEx* l = Label(mDesign.jyokenName)) l->SetCaption(mJyoken);
    if (mDesign.singleColumn) ColMax = 1;
    ColOffX = TenthMmToDotX(PPIX, 50);
    // What the margins and the 5 mm gaps leave, shared equally. At 254 dpi a sheet 2100 dots wide
    // with margins of 100 and two columns gives (2100 - 200 - 50) / 2 = 925.
    ColWidth = (PhyW - TenthMmToDotX(PPIX, LeftMargin + RightMargin) - (ColMax - 1) * ColOffX) /
               ColMax;
    GyoHeight = TenthMmToDotY(PPIY, mDesign.band2);
    mLimit = PhyH - TenthMmToDotY(PPIY, BottomMargin);
    PgHeight = mLimit;
    if (!mDesign.singleColumn) {
        // The date and page keep their distance from the sheet's right edge.
        const int width = int(std::trunc(double(PhyW) / PPIX * 254));
        // A sheet 2970 wide against a design width of 2099 shifts by 871, taking a date at 1481 to
        // 2352. On a narrower sheet the shift is negative.
        const int16_t shift = int16_t(width - mDesign.pageWidth);
        for (const QString& name : {mDesign.dateName, mDesign.pageName})
            if (TQELabelEx* l = Label(name)) l->Size().SetLeft(int16_t(l->Size().Left() + shift));
    }
    const int firstRowTop = TenthMmToDotY(PPIY, mDesign.band0 + mDesign.band1 + TopMargin);
    // The exact opposite of the row loop's test in PrintMyReport. If the two differed, a page
    // could take no row, the row index would stand still and the page loop would not end.
    if (firstRowTop + GyoHeight >= mLimit) {
        Msg::warning(u"\r\n用紙が小さすぎるため印刷できません。"_s);
        return false;
    }
    return true;
}

// Pages before FirstPage are still laid out, without drawing, so that rows and page numbers come
// out as in a full run. A preview ignores the bound.
bool TFrmQrList::gateClosed() const {
    return !PrevFlg && FirstPage != 0 && PrtPageNumber < FirstPage;
}

// ProcessEvents may change Tag, so Tag is read again after the call.
bool TFrmQrList::cancelled() {
    if (ProcessEvents && Tag == RunState::Running) ProcessEvents();
    return Tag != RunState::Running;
}

// ColCnt counts from 1: column 2 starts one column width and one gap to the right of the margin.
int TFrmQrList::colLeft() const {
    return TenthMmToDotX(PPIX, LeftMargin) + (ColWidth + ColOffX) * (ColCnt - 1);
}

// Cuts long texts at the column's edge so that they do not run into the next column. PhyOffX and
// PhyOffY are subtracted because canvas coordinates start at the printable area, not at the
// sheet's corner.
void TFrmQrList::clipColumn(int top) {
    if (mDesign.singleColumn) return;
    const int left = colLeft() - PhyOffX;
    myCanvas->setClip(QRect(left, top - PhyOffY, ColWidth, mLimit - top));
}

// Runs from margin to margin; under a column clip only the part inside that column shows.
void TFrmQrList::hline(int y) {
    if (Tag != RunState::Running) return;
    myCanvas->drawLine(QPoint(TenthMmToDotX(PPIX, LeftMargin) - PhyOffX, y - PhyOffY),
                       QPoint(PhyW - TenthMmToDotX(PPIX, RightMargin) - PhyOffX, y - PhyOffY));
}

void TFrmQrList::PrintPanel(std::vector<TQELabelEx>& panel, int y, const QStringList& prefixes) {
    if (gateClosed()) return;
    const int x = mDesign.singleColumn ? TenthMmToDotX(PPIX, LeftMargin) : colLeft();
    const bool persons = mDesign.tableFile.compare(u"M10TNT.DB"_s, Qt::CaseInsensitive) == 0;
    for (size_t i = 0; i < panel.size(); ++i) {
        if (Tag != RunState::Running) break;
        const TQELabelEx& l = panel[i];
        if (!passes(l.Name, prefixes)) continue;
        // The printable label does not carry personsOnly, so its definition is looked up again by
        // name.
        const ListLabel* def = nullptr;
        for (const auto* defs : {&mDesign.head, &mDesign.columns, &mDesign.row})
            for (const ListLabel& d : *defs)
                if (d.name == l.Name) def = &d;
        if (def && def->personsOnly && !persons) continue;
        PrintLabelEx(Tag, *myCanvas, l, 1, y - PhyOffY, x - PhyOffX);
    }
}

void TFrmQrList::PrintPageHead(int y0) {
    if (TQELabelEx* l = Label(mDesign.dateName))
        l->SetCaption(CurrentDate().toString(u"yyyy/MM/dd"_s));
    if (TQELabelEx* l = Label(mDesign.pageName))
        l->SetCaption(u"P."_s + QString::number(PrtPageNumber));
    PrintPanel(mHead, y0, mDesign.panelPrefixes);
    if (gateClosed()) return;
    QPen pen(Qt::black, FrameWidth1);
    myCanvas->setPen(pen);
    ScalePenWidth(Tag, *myCanvas, false);
    const int headTop = TenthMmToDotY(PPIY, mDesign.band0 + TopMargin);
    if (DrawTop) hline(headTop);
    if (DrawBottom) hline(TenthMmToDotY(PPIY, mDesign.band0 + mDesign.band1 + TopMargin));
    if (mDesign.singleColumn) {
        PrintPanel(mColumns, headTop, mDesign.panelPrefixes);
        return;
    }
    // Every column of the page gets its head, also those the rows will not reach.
    for (ColCnt = 1; ColCnt <= ColMax; ++ColCnt) {
        clipColumn(headTop);
        PrintPanel(mColumns, headTop, mDesign.headPrefixes);
    }
    ColCnt = 1;
}

void TFrmQrList::PrintRow(const Row& row, int y) {
    // Every label is set for every row; one without a text gets an empty caption, so nothing of
    // the previous row remains.
    for (TQELabelEx& l : mRowLabels) l.SetCaption(row.texts.value(l.Name));
    PrintPanel(mRowLabels, y, mDesign.panelPrefixes);
    if (gateClosed()) return;
    myCanvas->setPen(QPen(Qt::black, FrameWidth2));  // not widened: the finest line
    if (RowDrawBottom) hline(y + GyoHeight);
}

// y has already moved past the last row, so this widened line falls on that row's own fine line
// and closes the column.
void TFrmQrList::PrintColumnEnd(int y) {
    if (gateClosed()) return;
    myCanvas->setPen(QPen(Qt::black, FrameWidth2));
    ScalePenWidth(Tag, *myCanvas, false);
    if (RowDrawBottom) hline(y);
}

void TFrmQrList::StartNewPage() {
    if (Tag != RunState::Running) return;
    // With a column clip still set, the white fill below would cover just that column.
    myCanvas->clearClip();
    myCanvas->newPage();
    myCanvas->setBrush(QBrush(Qt::white));
    myCanvas->fillRect(QRect(-PhyOffX, -PhyOffY, PhyW, PhyH));
    if (OnPrintingPage) OnPrintingPage(PrtPageNumber);
}

void TFrmQrList::PrintMyReport(PrintCanvas& canvas) {
    readRows();
    if (mRows.empty()) {
        if (mRanged && mTable) mTable->CancelRange();
        return;
    }
    myCanvas = &canvas;
    canvas.setBrush(QBrush(Qt::white));
    canvas.fillRect(QRect(-PhyOffX, -PhyOffY, PhyW, PhyH));
    PrtPageNumber = 1;
    if (OnPrintingPage) OnPrintingPage(1);
    // The canvas already has its first sheet, so the first page drawn must not ask for another.
    // With FirstPage 3, pages 1 and 2 draw nothing, page 3 uses that sheet and page 4 is the first
    // to start a new one.
    const int firstPage = std::max<int>(FirstPage, 1);
    const int rowsTop = TenthMmToDotY(PPIY, mDesign.band0 + mDesign.band1 + TopMargin);
    size_t at = 0;
    while (at < mRows.size() && !cancelled()) {
        if (!PrevFlg && LastPage != 0 && PrtPageNumber > LastPage) break;
        if (PrtPageNumber > 1 && (PrevFlg || PrtPageNumber > firstPage)) StartNewPage();
        ColCnt = 1;
        canvas.clearClip();
        PrintPageHead(TenthMmToDotY(PPIY, TopMargin));
        while (at < mRows.size() && ColCnt <= ColMax && Tag == RunState::Running) {
            int y = rowsTop;
            clipColumn(y);
            while (at < mRows.size() && y + GyoHeight < mLimit) {
                if (cancelled()) break;
                PrintRow(mRows[at], y);
                y += GyoHeight;
                ++at;
            }
            // A cancelled run stops without the closing line of the column.
            if (Tag != RunState::Running) break;
            PrintColumnEnd(y);
            ++ColCnt;
        }
        if (Tag != RunState::Running) break;
        ++PrtPageNumber;
    }
    canvas.clearClip();
    // Reached after a cancel and after the last page alike, so the master does not stay limited to
    // the range.
    mTable->CancelRange();
    mRanged = false;
}

}  // namespace qe
