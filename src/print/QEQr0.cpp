/*
 * Turns a report file into a form of named print components and the page settings that go with
 * them. load() has the reader fill a ReportLayout, build() walks its entries in file order and
 * makes the objects, and complete() settles the drawing order, the page-2 flags and the tables for
 * page patterns 1 to 7. Objects are owned by the list of their kind; the name table, the parent
 * lists and the band index refer to them by plain pointer. The header entry has to precede the
 * components, whose parents and positions depend on its values. mKeys and mOrderKeys carry the
 * sort data from build() to complete().
 */
#include "print/QEQr0.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <algorithm>
#include <charconv>
#include <exception>

#include "data/DrvSettings.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/RegistryStore.h"
#include "print/ReportLayout.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

// The result is a reference, so the empty answer has to outlive the call; that is why it is a
// static string.
const QString& QrControl::name() const {
    static const QString kNone;
    switch (kind) {
        case QrKind::Label:
            return label ? label->Name : kNone;
        case QrKind::Shape:
            return shape ? shape->Name : kNone;
        case QrKind::Image:
            return image ? image->Name : kNone;
        case QrKind::LineGrid:
            return lineGrid ? lineGrid->Name : kNone;
        case QrKind::MeisaiGrid:
            return meisaiGrid ? meisaiGrid->Name : kNone;
        case QrKind::HiroiGrid:
            return hiroiGrid ? hiroiGrid->Name : kNone;
    }
    return kNone;
}

namespace {

// A4 at 600 dpi without unprintable margins: the reference when the run names no printer.
DeviceValues defaultReference() {
    // 210 mm / 25.4 * 600 rounds to 4961 dots, 297 mm to 7016.
    return {600, 600, 4961, 7016, 0, 0};
}

// Saturates where a plain cast would wrap: -5 becomes 0 and 70000 becomes 65535.
uint16_t word(int64_t v) {
    return uint16_t(std::clamp<int64_t>(v, 0, 0xFFFF));
}

bool readHinUBFlg(TFrmDbm& dbm) {
    db::Table& drv = dbm.TblDrv;
    if (!drv.Active()) drv.Open();
    // An empty table gets a row first, so that there is one to read the flag from and to store the
    // default in.
    if (drv.RecordCount() == 0) {
        drv.Append();
        drv.Post();
    }
    // Read afresh: the settings row may have been changed by another computer since the
    // cursor last read it, and a post from that old row would be refused.
    if (!drv.Editing()) drv.First();
    db::Field* f = drv.FindField(u"fHinUBFlg"_s);
    if (!f) return true;
    if (f->IsNull()) {
        // Null stands for true and is stored as such, so the settings dialog shows it checked.
        const bool editing = drv.Editing();
        if (!editing) drv.Edit();
        f->SetAsBoolean(true);
        drv.Post();
        return true;
    }
    return DrvValue([&](const QString& n) { return drv.FieldByName(n).Value(); },
                    u"fHinUBFlg"_s)
        .toBool();
}

}  // namespace

TFrmQr0::TFrmQr0(TFrmDbm& dbm, const QString& formName, QObject* parent)
    : QObject(parent), mDbm(dbm), mReference(defaultReference()) {
    setObjectName(formName);
    HinUBFlg = readHinUBFlg(dbm);
    HinRTFlg = RegistryStore().ReadInteger(u"HinRTFlg"_s, 0) != 0;
    // All page patterns start out on pattern 1. A load that stops on a file error never reaches
    // complete(), so these values are then still in place.
    PgHeadNo.fill(1);
    PgGHeadNo.fill(1);
    PgDetailNo.fill(1);
    PgFootNo.fill(1);
}

TFrmQr0::~TFrmQr0() = default;

namespace {

// Components are known by their names' upper case. The names are nearly always ASCII, whose
// letters are folded directly: the full Unicode rule costs more than the rest of a load.
void upperInto(const QString& name, QString& out) {
    for (const QChar c : name)
        if (c.unicode() >= 0x80) {
            out = name.toUpper();
            return;
        }
    out.resize(name.size());
    QChar* to = out.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        *to++ = QChar(u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u);
    }
}

// Reports look their components up by name on every row: the name is folded into one reused
// buffer instead of a new string each time.
const QString& upperName(const QString& name) {
    // The reference holds only until the next call on the same thread, which overwrites the
    // buffer. A key that is to be kept comes from nameKey(), which makes a string of its own.
    thread_local QString folded;
    upperInto(name, folded);
    return folded;
}

QString nameKey(const QString& name) {
    QString key;
    upperInto(name, key);
    return key;
}

// The object a component stands for: one per component, whatever its kind.
const void* objectOf(const QrControl& c) {
    switch (c.kind) {
        case QrKind::Label:
            return c.label;
        case QrKind::Shape:
            return c.shape;
        case QrKind::Image:
            return c.image;
        case QrKind::LineGrid:
            return c.lineGrid;
        case QrKind::MeisaiGrid:
            return c.meisaiGrid;
        case QrKind::HiroiGrid:
            return c.hiroiGrid;
    }
    return nullptr;
}

}  // namespace

TQELabelEx* TFrmQr0::FindLabel(const QString& name) {
    auto it = mByName.constFind(upperName(name));
    return it != mByName.constEnd() ? it->label : nullptr;
}

TQEImageEx* TFrmQr0::FindImage(const QString& name) {
    auto it = mByName.constFind(upperName(name));
    return it != mByName.constEnd() ? it->image : nullptr;
}

// The pointer leads into the name table, whose entries may move when another load adds components,
// so it is not one to keep across loads.
const QrControl* TFrmQr0::FindComponent(const QString& name) const {
    auto it = mByName.constFind(upperName(name));
    return it != mByName.constEnd() ? &*it : nullptr;
}

db::Table* TFrmQr0::LineCursor() {
    return &mDbm.TblMei;
}

// Components without a parent are kept in a list too, so bringToFront() can order them like the
// rest; ReindexBands() leaves that list out.
std::vector<QrControl>& TFrmQr0::children(QrParent parent) {
    switch (parent) {
        case QrParent::Band1:
            return mBand1;
        case QrParent::Band2:
            return mBand2;
        case QrParent::Form:
            return mForm;
        case QrParent::None:
            break;
    }
    return mNone;
}

const std::vector<QrControl>& TFrmQr0::Children(QrParent parent) const {
    return const_cast<TFrmQr0*>(this)->children(parent);
}

// The key is the panel's number times 100 plus bandPage. As bandPage comes from two digits it
// stays below 100, and the keys of two panels cannot meet. The list returned is replaced by the
// next ReindexBands().
const std::vector<QrControl>& TFrmQr0::BandComponents(QrParent panel, int bandPage) const {
    static const std::vector<QrControl> kEmpty;
    auto it = mBandIndex.constFind(int(panel) * 100 + bandPage);
    return it != mBandIndex.constEnd() ? *it : kEmpty;
}

void TFrmQr0::ReindexBands() {
    mBandIndex.clear();
    // Counted first, so that each band's list is made once at its size.
    constexpr QrParent kPanels[] = {QrParent::Band1, QrParent::Band2, QrParent::Form};
    // One slot per key: 400 is enough for panel numbers 0 to 3 with bandPage 0 to 99. A further
    // QrParent value used here would need a larger array.
    std::array<qsizetype, 400> counts{};
    for (QrParent p : kPanels)
        for (const QrControl& c : children(p))
            if (c.bandPage >= 0) ++counts[size_t(int(p) * 100 + c.bandPage)];
    for (size_t k = 0; k < counts.size(); ++k)
        if (counts[k] > 0) mBandIndex[int(k)].reserve(size_t(counts[k]));
    // The list addresses are taken once all keys are in the index, so that no insertion comes
    // between taking them and using them.
    std::array<std::vector<QrControl>*, 400> lists{};
    for (auto it = mBandIndex.begin(); it != mBandIndex.end(); ++it) lists[size_t(it.key())] = &*it;
    for (QrParent p : kPanels)
        for (const QrControl& c : children(p))
            if (c.bandPage >= 0) lists[size_t(int(p) * 100 + c.bandPage)]->push_back(c);
}

QString TFrmQr0::addControl(const QrControl& control, QrParent parent, const QString& baseName) {
    // What later passes over all components would read from each name is taken here, while
    // the name is at hand.
    const QString& name = control.name();
    QString key = nameKey(name);
    const qsizetype known = mByName.size();
    QrControl& c = mByName[key];  // one look-up: a name taken leaves the table as it was
    // The component that had the name first keeps its entry. The exception passes through build()
    // and load(), so complete() is not run for this file.
    if (mByName.size() == known)
        throw AppError(u"\r\nレポートファイルに同じ名前の部品があります\r\n"_s + baseName);
    c = control;
    // Names built here have a three-letter prefix, then the band and the page: "LPr2117" gives
    // bandPage 21. The digits come from the name and not from the parent, so a band-4 component
    // placed in Band1 still counts as 41 for page 1. A name without two digits there is left out
    // of the band index.
    if (name.size() >= 5 && name[3].isDigit() && name[4].isDigit())
        c.bandPage = int8_t(name[3].digitValue() * 10 + name[4].digitValue());
    // The fifth character is the page, the fourth the band: "LPR125" marks the head band of page 2
    // as used. The marks are only ever set here, so they add up over several loads, and complete()
    // turns them into the page-2 flags.
    if (key.size() >= 5 && key.at(4) == u'2') {
        const QChar band = key.at(3);
        mNamedPg2H = mNamedPg2H || band == u'1';
        mNamedPg2C = mNamedPg2C || band == u'4';
        mNamedPg2D = mNamedPg2D || band == u'2';
        mNamedPg2F = mNamedPg2F || band == u'3';
    }
    children(parent).push_back(c);
    return key;
}

void TFrmQr0::bringToFront(const std::vector<const OrderEntry*>& order) {
    // Each name, then the same name with "B" and with "C", is brought to the front in turn: a
    // component ends behind the others of its parent, in the order of the last time it is
    // named. Its place is found in one pass per parent. This load's named components stand in
    // their parent's list in the order they were named: each is known by its object, without
    // reading its name. A name ending in "B" or "C" is also looked up without that letter.
    std::vector<qsizetype> rank(mKeys.size());  // by place in mKeys
    // The entries of order must point into mKeys, since their distance from its start is their
    // place; mKeys may not change until this method returns.
    for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i] - mKeys.data())] = qsizetype(i);
    QHash<const void*, qsizetype> at;  // gathered on the first look-up by name
    // Gives the rank of a component of this load by its name, or -1 when the name is unknown or
    // belongs to a component that has no entry in mKeys, such as a companion label.
    const auto named = [&](const QString& key) -> qsizetype {
        if (at.isEmpty())
            for (size_t i = 0; i < mKeys.size(); ++i) at.insert(mKeys[i].component, rank[i]);
        auto c = mByName.constFind(key);
        if (c == mByName.constEnd()) return -1;
        auto it = at.constFind(objectOf(*c));
        return it != at.constEnd() ? *it : -1;
    };
    // Each ranked name stands for three calls: 3 * rank for itself, one more for "B", two more for
    // "C". If "KPR21045" has rank 5, its own call is 15, that of "KPR21045B" is 16 and that of
    // "KPR21045C" is 17. The larger value wins when a component is also ranked under its own name.
    const auto afterName = [&](const QString& key, qsizetype last) {
        if (key.size() > 1 && (key.back() == u'B' || key.back() == u'C'))
            if (const qsizetype before = named(key.first(key.size() - 1)); before >= 0)
                last = std::max(last, 3 * before + (key.back() == u'B' ? 1 : 2));
        return last;
    };
    // A component's last call is unique within the load: the moved ones are put in order by
    // their calls' places.
    std::vector<qsizetype> called(3 * order.size() + 3, -1);
    for (QrParent parent : {QrParent::None, QrParent::Band1, QrParent::Band2, QrParent::Form}) {
        std::vector<QrControl>& list = children(parent);
        std::vector<QrControl> kept;
        kept.reserve(list.size());
        bool moved = false;
        size_t next = 0;  // the next of mKeys that can stand in this list
        for (size_t i = 0; i < list.size(); ++i) {
            while (next < mKeys.size() && mKeys[next].parent != parent) ++next;
            qsizetype last = -1;
            // The list and mKeys are walked side by side, which works because build() adds to both
            // in the same order. Components with no entry, such as companions and those of earlier
            // loads, do not match; next then waits for the entry's own component.
            if (next < mKeys.size() && mKeys[next].component == objectOf(list[i])) {
                const OrderEntry& e = mKeys[next];
                last = 3 * rank[next];
                if (e.endsInBOrC) last = afterName(e.name, last);
                ++next;
            } else {
                // Not named in this load: no name of the order is its own.
                last = afterName(upperName(list[i].name()), last);
            }
            if (last < 0) {
                kept.push_back(list[i]);
            } else {
                called[size_t(last)] = qsizetype(i);
                moved = true;
            }
        }
        if (!moved) continue;
        // Reading the slots in ascending order gives the moved components their final order
        // without a sort. Each used slot is reset to -1, so the same table serves the next parent.
        for (qsizetype& i : called)
            if (i >= 0) {
                kept.push_back(list[size_t(i)]);
                i = -1;
            }
        list = std::move(kept);
    }
}

// ---- Loading ----

void TFrmQr0::FileLoadPro(const QString& tFName, int FPixel) {
    load(tFName, FPixel, ReportFormat::Pro);
}

void TFrmQr0::FileLoad(const QString& tFName, int FPixel) {
    load(tFName, FPixel, ReportFormat::Tqp);
}

void TFrmQr0::load(const QString& fileName, int fPixel, ReportFormat format) {
    // Set before anything else, because applyHeader(), build() and complete() choose their branch
    // by it.
    mFormat = format;
    ReportLayout layout;
    if (Estimate)
        if (db::Field* f = Estimate->TblKen().FindField(u"fPHyo"_s))
            layout.printTitle = f->AsString().trimmed().toInt();
    // Only a ReportFileError is held back; any other exception from the reader leaves load() with
    // nothing built.
    std::exception_ptr stopped;
    try {
        // The qe:: is needed: without it the names would find this class's own members of the same
        // name.
        if (format == ReportFormat::Pro)
            qe::FileLoadPro(layout, fileName, fPixel);
        else
            qe::FileLoad(layout, fileName, fPixel);
    } catch (const ReportFileError&) {
        // What was read before the record that stopped the reader is built, then the error
        // goes on to the caller.
        stopped = std::current_exception();
    }
    build(layout, fPixel, QFileInfo(fileName).fileName());
    // A stopped load ends here: its components can be found by name, but their drawing order, the
    // page tables and the band index have not been brought up to date.
    if (stopped) std::rethrow_exception(stopped);
    complete();
}

void TFrmQr0::applyHeader(const RfHeader& h) {
    RepKind = int16_t(h.RepKind);
    // A left margin of 0 in the file keeps the one already set; the top margin is taken even when
    // it is 0.
    if (h.LeftMargin != 0) Qr0_Page_LeftMargin = word(h.LeftMargin);
    Qr0_Page_TopMargin = word(h.TopMargin);
    // The form's tables are indexed by page pattern from 1, the header's arrays from 0, hence the
    // shift by one.
    PgGyo[1] = int16_t(h.PgGyo[0]);
    PgGyo[2] = int16_t(h.PgGyo[1]);
    HyosiSW = h.HyosiSW;
    PgSta = int16_t(h.PgSta);
    PgInt = int16_t(h.PgInt);
    PgPat = int16_t(h.PgPat);
    rSu1 = h.rSu1;
    rSyo0 = h.rSyo0;
    rSyousu = h.rSyousu;
    rSu0 = h.rSu0;
    rTan0 = h.rTan0;
    rKin0 = h.rKin0;
    rJiyoM1 = h.rJiyoM1;
    rJiyoM2 = h.rJiyoM2;
    rZenM1 = h.rZenM1;
    HeadSW = int16_t(h.HeadSW);
    gTitle2 = h.gTitle2;
    if (mFormat == ReportFormat::Pro) {
        Qr0_Page_RightMargin = word(h.RightMargin);
        Qr0_Page_BottomMargin = word(h.BottomMargin);
        Pg1HHeight = PgHHeight[1] = h.PgHHeight[0];
        PgHHeight[2] = h.PgHHeight[1];
        Pg1CHeight = PgCHeight[1] = h.PgCHeight[0];
        PgCHeight[2] = h.PgCHeight[1];
        GyoHeight = Pg1DHeight = PgDHeight[1] = h.PgDHeight[0];
        QRBand2_Size_Height = word(h.PgDHeight[0]);
        PgDHeight[2] = h.PgDHeight[1];
        Pg1FHeight = PgFHeight[1] = h.PgFHeight[0];
        PgFHeight[2] = h.PgFHeight[1];
        rRuiKu = h.rRuiKu;
        UseHead[2] = h.UseHead2;
        UseGHead[2] = h.UseGHead2;
        UseDetail[2] = h.UseDetail2;
        UseFoot[2] = h.UseFoot2;
        YMDFormat1 = h.YMDFormat1;
        YMDFormat2 = h.YMDFormat2;
    } else {
        rGyo1 = PgGyo[1];
        rGyo2 = PgGyo[2];
        // In this format both pages share one detail height and the C heights are 0, while the
        // head height may differ for page 2.
        GyoHeight = Pg2DHeight = PgDHeight[1] = PgDHeight[2] = h.PgDHeight[0];
        QRBand2_Size_Height = word(h.PgDHeight[0]);
        PgHHeight[1] = h.PgHHeight[0];
        QRBand1_Size_Height = word(h.PgHHeight[0]);
        Pg2Height = PgHHeight[2] = h.PgHHeight[1];
        PgCHeight[1] = PgCHeight[2] = 0;
    }
    applyOrientation(h.PaperCode);
}

void TFrmQr0::applyPatterns(const RfPatterns& ps) {
    // The file holds patterns 3 to 7 as entries 0 to 4.
    for (int d = 3; d <= 7; ++d) {
        const RfPattern& p = ps.patterns[d - 3];
        PgHHeight[size_t(d)] = p.PgHHeight;
        PgCHeight[size_t(d)] = p.PgCHeight;
        PgDHeight[size_t(d)] = p.PgDHeight;
        PgFHeight[size_t(d)] = p.PgFHeight;
        PgGyo[size_t(d)] = int16_t(p.PgGyo);
        UseHead[size_t(d)] = p.UseHead;
        UseGHead[size_t(d)] = p.UseGHead;
        UseDetail[size_t(d)] = p.UseDetail;
        UseFoot[size_t(d)] = p.UseFoot;
    }
}

void TFrmQr0::applyOrientation(int paperCode) {
    QrOrientation o = IsLandscapePaperCode(paperCode) ? QrOrientation::Landscape
                                                      : QrOrientation::Portrait;
    // Remembers what the paper code says, since the next line may replace o by the printer's
    // orientation.
    const bool asked = o == QrOrientation::Landscape;
    if (TateFlg && Printer.known) o = Printer.orientation;
    if (Printer.known && Printer.page.isValid()) {
        const bool narrow = Printer.page.width() < Printer.page.height();
        const bool wide = Printer.page.width() > Printer.page.height();
        // The page's real shape can overrule the orientation reported: a landscape printer with a
        // narrow page gives portrait, and so does a portrait printer with a wide page when the
        // paper code is landscape. A square page changes nothing.
        if (Printer.orientation == QrOrientation::Landscape && narrow) o = QrOrientation::Portrait;
        if (Printer.orientation == QrOrientation::Portrait && wide && asked)
            o = QrOrientation::Portrait;
    }
    Qr0_Page_Orientation = o;
    // A portrait result leaves the printer setting as it was.
    if (o == QrOrientation::Landscape) Qr0_PrinterSettings_Orientation = QrOrientation::Landscape;
}

namespace {

QEPen penOf(const RfPen& p) {
    QEPen pen;
    pen.Width = p.width;
    // Styles above 7 become 0. The colour is not set here, so the pen keeps the one QEPen starts
    // with.
    pen.Style = p.style > 7 ? 0 : p.style;
    return pen;
}

// Has to run before column widths are set: SetColCount() resizes the column table, and the grids'
// SetColWidth() ignores a column outside it.
template <class G>
void gridLookInto(G& g, const RfGridLook& r) {
    g.Brush = QEBrush{r.BrushColor, r.BrushStyle};
    g.LeftPen = penOf(r.pens[rpLeft]);
    g.TopPen = penOf(r.pens[rpTop]);
    g.RightPen = penOf(r.pens[rpRight]);
    g.BottomPen = penOf(r.pens[rpBottom]);
    g.HorPen = penOf(r.pens[rpHor]);
    g.VerPen = penOf(r.pens[rpVer]);
    g.SetColCount(r.ColCount);
    g.SetRowCount(r.RowCount);
}

// The top is passed separately because parentFor() or the grid branches of build() may have moved
// it away from f.Top.
void sizeInto(TQEPrintableSize& size, const RfFrame& f, int64_t top) {
    size.SetLeft(f.Left);
    size.SetTop(top);
    size.SetWidth(f.Width);
    size.SetHeight(f.Height);
}

// A component's name: its prefix, then its numbers one after another.
QString componentName(const char* prefix, std::initializer_list<int64_t> numbers) {
    // The numbers follow each other without a separator: "LPr" with 2, 1 and 17 gives "LPr2117". A
    // three-letter prefix and three numbers of at most 20 characters each need 63 of the 96
    // places.
    char text[96];
    char* at = text;
    while (*prefix) *at++ = *prefix++;
    for (const int64_t n : numbers) at = std::to_chars(at, std::end(text), n).ptr;
    return QString::fromLatin1(text, at - text);
}

// Appends the key that puts a component in drawing order: its band and order, then its name,
// compared without regard to case. Folded once here rather than in every comparison; names
// are nearly always ASCII, whose letters fold directly. The keys compare as texts do by
// comparing their bytes: an ASCII character is one byte, any other three from 0x80 up, high
// bits first.
void appendOrderKey(std::string& keys, int64_t bandOrder, const QString& name) {
    // Example: U+30A2 becomes the bytes 0x83, 0x02 and 0x22. The first byte is at least 0x80, so
    // such a character sorts after any ASCII one.
    const auto put = [&](char16_t c) {
        if (c < 0x80) {
            keys.push_back(char(c));
            return;
        }
        keys.push_back(char(0x80 | (c >> 12)));
        keys.push_back(char((c >> 6) & 0x3F));
        keys.push_back(char(c & 0x3F));
    };
    // The number goes in as decimal text, so text order equals number order as long as the digit
    // counts are equal: band 2 with order 5 gives "2005", which sorts before "2010".
    char digits[24];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), bandOrder).ptr;
    for (const char* d = digits; d != end; ++d) put(char16_t(*d));
    for (const QChar c : name)
        if (c.unicode() >= 0x80) {
            for (const QChar f : name.toCaseFolded()) put(f.unicode());
            return;
        }
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        put(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
}

// Tells which of the two decimal settings a data label follows: gSuSyo for these codes, gTanSyo
// for the others.
bool isQuantityCode(int code) {
    return code == 27 || code == 45 || code == 69;
}

}  // namespace

void TFrmQr0::build(const ReportLayout& layout, int fPixel, const QString& baseName) {
    std::vector<OrderEntry> keys;
    std::string orderKeys;
    const bool pro = mFormat == ReportFormat::Pro;
    const bool oldPro = pro && layout.header && layout.header->FormatVersion < 800;
    // Shared by all kinds and restarted with each load. It is the last part of most generated
    // names and so keeps two components of the same band and page apart.
    int run = 0;
    // Pages outside 1 to 7 fall back to slot 0, which the loading code here does not fill.
    auto page = [](int p) { return p >= 1 && p <= 7 ? size_t(p) : size_t(0); };
    // Parent by band code; a band-4 component sits below its page's head band.
    auto parentFor = [&](int band, int p, int64_t& top) {
        if (band == 1) return QrParent::Band1;
        if (band == 2 || band == 3) return QrParent::Band2;
        // With a head height of 300, a band-4 component at 50 ends up at 350 in Band1. In the
        // other format the same band gets no parent.
        if (band == 4 && pro) {
            top += PgHHeight[page(p)];
            return QrParent::Band1;
        }
        return QrParent::None;
    };
    // The key argument is the result of addControl(), so a component is in its parent's list
    // before its entry joins mKeys. Both therefore grow in the same order, on which bringToFront()
    // relies.
    auto keyOf = [&](int band, int order, const QrControl& c, QrParent parent, QString key) {
        QString sortName = c.name();
        // Changes the sort name alone: in old files "MPr" sorts as "APr", ahead of the other
        // prefixes with the same band and order. Those grids are thus brought to the front earlier
        // and end up behind.
        if (oldPro && sortName.startsWith(u"MPr"_s)) sortName.replace(0, 1, u'A');
        const QChar last = key.isEmpty() ? QChar() : key.at(key.size() - 1);
        const bool endsInBOrC = last == u'B' || last == u'C';
        // Offsets are stored instead of views, because orderKeys may move its text while it grows.
        const size_t at = orderKeys.size();
        appendOrderKey(orderKeys, int64_t(band) * 1000 + order, sortName);
        keys.push_back({std::move(key), objectOf(c), parent, endsInBOrC, uint32_t(at),
                        uint32_t(orderKeys.size() - at)});
    };

    mByName.reserve(mByName.size() + layout.order.size());
    keys.reserve(layout.order.size());
    orderKeys.reserve(layout.order.size() * 16);
    for (const LayoutEntry& e : layout.order) {
        switch (e.kind) {
            case LayoutEntry::Header:
                if (layout.header) applyHeader(*layout.header);
                break;
            case LayoutEntry::Patterns:
                if (layout.patterns) applyPatterns(*layout.patterns);
                break;
            case LayoutEntry::Shape: {
                const RfShape& r = layout.shapes[e.index];
                auto s = std::make_unique<TQEShapeEx>();
                s->Name = componentName("SPr", {r.Band, r.Page, run++});
                s->Page = r.Page;
                s->SetBrush(QEBrush{r.BrushColor, r.BrushStyle});
                s->SetPen(QEPen{r.PenColor, r.PenStyle, r.PenWidth});
                s->SetShape(r.Shape);
                int64_t top = r.Top;
                const QrParent parent = parentFor(r.Band, r.Page, top);
                sizeInto(s->Size(), r, top);
                QrControl c{QrKind::Shape};
                c.shape = s.get();
                mShapes.push_back(std::move(s));
                keyOf(r.Band, r.Order, c, parent, addControl(c, parent, baseName));
                break;
            }
            case LayoutEntry::Image: {
                const LayoutImage& li = layout.images[e.index];
                const RfImage& r = li.slot;
                auto m = std::make_unique<TQEImageEx>();
                // An item picture is named after its field: "I" and up to seven characters from
                // the second one on. run is counted up in both cases.
                m->Name = r.source == RfImage::ItemPicture
                              ? u"I"_s + r.Picture.mid(1, 7)
                              : componentName("IPr", {r.Band, r.Page, run});
                ++run;
                m->AutoSize = r.AutoSize;
                m->Stretch = r.Stretch;
                m->Transparent = r.Transparent;
                m->FileName = r.PictureFile;
                if (r.source != RfImage::ItemPicture) m->Picture = li.picture;
                int64_t top = r.Top;
                const QrParent parent = parentFor(r.Band, r.Page, top);
                sizeInto(m->Size(), r, top);
                QrControl c{QrKind::Image};
                c.image = m.get();
                mImages.push_back(std::move(m));
                keyOf(r.Band, r.Order, c, parent, addControl(c, parent, baseName));
                break;
            }
            case LayoutEntry::Label: {
                const RfLabel& r = layout.labels[e.index];
                auto l = std::make_unique<TQELabelEx>();
                l->Name = componentName("LPr", {r.Band, r.Page, run++});
                l->Transparent = true;
                l->SetAutoSize(false);
                // Values above 2 are taken as 2 before the cast.
                l->SetAlignment(QEAlign(std::min<int>(r.Alignment, 2)));
                l->SetFont({r.FontName, int(r.FontSize), r.FontStyle,
                            r.hasFontColor ? r.FontColor : clBlack});
                l->SetCaption(r.Caption);
                l->WordWrap = false;
                int64_t top = r.Top;
                const QrParent parent = parentFor(r.Band, r.Page, top);
                sizeInto(l->Size(), r, top);
                QrControl c{QrKind::Label};
                c.label = l.get();
                mLabels.push_back(std::move(l));
                keyOf(r.Band, r.Order, c, parent, addControl(c, parent, baseName));
                break;
            }
            case LayoutEntry::DataLabel: {
                const RfDataLabel& r = layout.dataLabels[e.index];
                const int code = r.PrintItemCode;
                auto l = std::make_unique<TQELabelEx>();
                // Page and code form one number: band 2, page 1 and code 45 give "KPr21045", and a
                // suffix of 3 gives "KPr210453". With codes below 1000 the page stays the fifth
                // character, where addControl() reads it.
                l->Name = r.NameSuffix != 0
                              ? componentName("KPr",
                                              {r.Band, int64_t(r.Page) * 1000 + code, r.NameSuffix})
                              : componentName("KPr", {r.Band, int64_t(r.Page) * 1000 + code});
                l->Transparent = true;
                l->SetCaption(u" "_s);
                const QEAlign align = QEAlign(std::min<int>(r.Alignment, 2));
                l->SetAlignment(align);
                l->SetAutoSize(false);
                const QEFont font{r.FontName, int(r.FontSize), r.FontStyle,
                                  pro ? r.FontColor : clBlack};
                l->SetFont(font);
                int64_t top = r.Top;
                const QrParent parent = parentFor(r.Band, r.Page, top);
                sizeInto(l->Size(), r, top);
                l->HsyCD = int16_t(r.HsyCD);
                l->SetQEAuto(r.QEAuto);
                l->ShowYen = r.ShowYen;
                l->ShowKanma = r.ShowKanma;
                l->SetFontSpace(r.FontSpace);
                l->WordWrap = r.WordWrap;
                if (code == 26) l->Tag = int(align);
                if (layout.texts && code >= 7 && code <= 9)
                    l->SetCaption(code == 7   ? layout.texts->TextA
                                  : code == 8 ? layout.texts->TextB
                                              : layout.texts->TextC);
                // Still valid after l is moved: the list takes over the pointer, while the label
                // itself stays where it was allocated.
                TQELabelEx* main = l.get();
                QrControl c{QrKind::Label};
                c.label = main;
                mLabels.push_back(std::move(l));
                keyOf(r.Band, r.Order, c, parent, addControl(c, parent, baseName));

                // Makes a label named after the main one plus a letter, with the same parent and
                // font. It gets no sort entry of its own; bringToFront() finds its place by taking
                // the letter off its name.
                auto companion = [&](QChar suffix) {
                    auto x = std::make_unique<TQELabelEx>(main->Name + suffix);
                    x->Transparent = true;
                    x->SetFont(main->Font());
                    x->SetCaption(u" "_s);
                    TQELabelEx* p = x.get();
                    QrControl cc{QrKind::Label};
                    cc.label = p;
                    mLabels.push_back(std::move(x));
                    addControl(cc, parent, baseName);
                    return p;
                };
                // The "C" label covers the whole frame of the main label. It has to be made before
                // the main label is moved or narrowed below, as it takes the size that label has
                // at the moment.
                auto wholeValue = [&](bool copyOptions) {
                    TQELabelEx* x = companion(u'C');
                    x->SetAlignment(align);
                    x->SetSize(main->Size());
                    if (copyOptions) {
                        x->SetQEAuto(main->QEAuto());
                        x->ShowYen = main->ShowYen;
                        x->ShowKanma = main->ShowKanma;
                        x->SetFontSpace(main->FontSpace());
                    }
                };
                if (code == 29 || code == 30) wholeValue(false);
                static const int kSplit[] = {27, 29, 45, 46, 69, 71, 106};
                const int decimals = isQuantityCode(code) ? gSuSyo : gTanSyo;
                if (rSyousu && align == QEAlign::Right && decimals != 0 &&
                    std::find(std::begin(kSplit), std::end(kSplit), code) != std::end(kSplit)) {
                    // Code 29 already got its "C" label above; a second one would carry the same
                    // name and make addControl() throw.
                    if (code != 29) wholeValue(true);
                    TQELabelEx* b = companion(u'B');
                    // The sample stands for the widest decimals to be printed: a gSuSyo of 2 gives
                    // ".00", and 5 is limited to ".000". Codes that follow gTanSyo use ".0"
                    // whatever its value.
                    const QString sample = isQuantityCode(code)
                                               ? u".000"_s.left(std::clamp(int(gSuSyo), 0, 3) + 1)
                                               : u".0"_s;
                    const QFontMetrics fm(
                        MakePrintFont(font.Name, font.Size, font.Style, fPixel > 0 ? fPixel : 96));
                    // Pixels to 0.1 mm: a sample 48 pixels wide at 96 per inch is 12.7 mm, so w is
                    // 127.
                    const int w = RoundOff(PixelsToMm(fm.horizontalAdvance(sample), fPixel) * 10);
                    TQEPrintableSize& sz = main->Size();
                    // Either way the right edge moves left by w and the "B" label fills the gap.
                    // With left 100, width 300 and w 60, the main label becomes 40 to 340 with
                    // QEAuto and 100 to 340 without it; "B" covers 340 to 400 in both cases.
                    if (main->QEAuto())
                        sz.SetLeft(int64_t(sz.Left()) - w);
                    else
                        sz.SetWidth(int64_t(sz.Width()) - w);
                    b->Size().SetLeft(int64_t(sz.Left()) + sz.Width());
                    b->Size().SetTop(sz.Top());
                    b->Size().SetHeight(sz.Height());
                    b->Size().SetWidth(w);
                }
                break;
            }
            case LayoutEntry::LineGrid: {
                const RfLineGrid& r = layout.lineGrids[e.index];
                auto g = std::make_unique<TQELineGridEx>();
                g->Name = componentName("GPr", {r.Band, r.Page, run++});
                g->Page = r.Page;
                gridLookInto(*g, r);
                int64_t top = r.Top;
                QrParent parent = parentFor(r.Band, r.Page, top);
                // Such a grid is placed on the form instead of a band, so its position is counted
                // from the sheet: heights of 300 and 120 and a top margin of 100 put it at 520.
                // The top from the file is not used, and the left margin is added to its left.
                if (r.Band == 2 && RepKind == 1) {
                    parent = QrParent::Form;
                    top = RoundOff(double(PgHHeight[page(r.Page)]) + PgCHeight[page(r.Page)] +
                                   Qr0_Page_TopMargin);
                }
                sizeInto(g->Size(), r, top);
                if (parent == QrParent::Form) g->Size().SetLeft(int64_t(Qr0_Page_LeftMargin) + r.Left);
                // There is one line fewer than columns, and the file may hold fewer still. Each
                // position is kept twice, in the file's pixels and in 0.1 mm: 96 pixels at 96 per
                // inch are also stored as 254.
                for (int j = 0; j + 1 < g->ColCount() && size_t(j) < r.ColLines.size(); ++j) {
                    g->SetColLines(j, r.ColLines[size_t(j)]);
                    g->SetColLeft(j, float(RoundOff(PixelsToMm(r.ColLines[size_t(j)],
                                                               r.colLinePpi) * 10.0)));
                }
                QrControl c{QrKind::LineGrid};
                c.lineGrid = g.get();
                mLineGrids.push_back(std::move(g));
                keyOf(r.Band, r.Order, c, parent, addControl(c, parent, baseName));
                break;
            }
            case LayoutEntry::MeisaiGrid: {
                const LayoutMeisaiGrid& lm = layout.meisaiGrids[e.index];
                const RfGridLook& r = lm.look;
                auto g = std::make_unique<TQEMeisaiGridEx>();
                g->Name = componentName("MPr", {r.Band, r.Page, run++});
                g->Page = r.Page;
                gridLookInto(*g, r);
                int64_t top = r.Top;
                QrParent parent = parentFor(r.Band, r.Page, top);
                // Unlike a line grid, a detail grid in band 2 goes to the form whatever RepKind
                // is.
                if (r.Band == 2) {
                    parent = QrParent::Form;
                    top = RoundOff(double(PgHHeight[page(r.Page)]) + PgCHeight[page(r.Page)] +
                                   Qr0_Page_TopMargin);
                }
                sizeInto(g->Size(), r, top);
                if (parent == QrParent::Form) g->Size().SetLeft(int64_t(Qr0_Page_LeftMargin) + r.Left);
                // Widths beyond the grid's column count are ignored by SetColWidth(), which also
                // brings the control's width up to date.
                for (size_t j = 0; j < lm.colWidths.size(); ++j)
                    g->SetColWidth(int(j), lm.colWidths[j]);
                QrControl c{QrKind::MeisaiGrid};
                c.meisaiGrid = g.get();
                mMeisaiGrids.push_back(std::move(g));
                keyOf(r.Band, r.Order, c, parent, addControl(c, parent, baseName));
                break;
            }
            case LayoutEntry::HiroiGrid: {
                const RfHiroiGrid& r = layout.hiroiGrids[e.index];
                auto g = std::make_unique<TQEHiroiGrid>();
                g->Name = componentName("HPr", {r.Band, r.Page, run++});
                g->Page = r.Page;
                gridLookInto(*g, r);
                THiroSize size;
                size.SetSizeValue(THiroSize::iLeft, double(Qr0_Page_LeftMargin) + r.Left);
                size.SetSizeValue(THiroSize::iTop, double(PgHHeight[page(r.Page)]) +
                                                       PgCHeight[page(r.Page)] + Qr0_Page_TopMargin);
                size.SetSizeValue(THiroSize::iWidth, r.Width);
                size.SetSizeValue(THiroSize::iHeight, r.Height);
                g->SetSize(size);
                // Two calls are enough: each width is spread to all columns of the same parity.
                g->SetColWidth(0, r.EvenColWidth);
                g->SetColWidth(1, r.OddColWidth);
                QrControl c{QrKind::HiroiGrid};
                c.hiroiGrid = g.get();
                mHiroiGrids.push_back(std::move(g));
                // With no parent the grid can be found by name but is in no list that
                // BandComponents() returns.
                keyOf(r.Band, r.Order, c, QrParent::None, addControl(c, QrParent::None, baseName));
                break;
            }
        }
    }
    rRepStr = layout.rRepStr;
    // Replaces the value applyHeader() may have taken from the header.
    rRuiKu = layout.rRuiKu;
    mKeys = std::move(keys);
    mOrderKeys = std::move(orderKeys);
}

// Runs after build() has gone through all entries, since the page-2 flags depend on every name and
// the sort on every key. Page 2 is settled before patterns 3 to 7, which inherit from it, and the
// band index comes last.
void TFrmQr0::complete() {
    const bool pro = mFormat == ReportFormat::Pro;
    if (RepKind != 6) {
        SetHeadLabels(*this, RepKind, rKin0, PrintDate, 1);
        SetHeadLabels(*this, RepKind, rKin0, PrintDate, 3);
    }
    if (pro)
        for (int d = 1; d <= 7; ++d) {
            TQEImageEx* img = FindImage(u"IPr2%1293"_s.arg(d));
            TQELabelEx* lbl = FindLabel(u"KPr2%1293"_s.arg(d));
            if (img && lbl) {
                lbl->Width = img->Width;
                lbl->Height = img->Height;
            }
        }
    // Drawing order: a higher order is brought to the front later and prints over a lower one.
    // The keys' first bytes are compared as one number and the rest only between equal
    // beginnings; equal keys keep the order of the file.
    const auto keyText = [&](uint32_t i) {
        return std::string_view(mOrderKeys).substr(mKeys[i].keyAt, mKeys[i].keySize);
    };
    struct Sorted {
        uint64_t head;  // the first eight bytes, high first, zeros past the end
        uint32_t index;
    };
    std::vector<Sorted> sorted(mKeys.size());
    for (uint32_t i = 0; i < sorted.size(); ++i) {
        const std::string_view k = keyText(i);
        uint64_t head = 0;
        // The key "2005lpr2117" gives the bytes of "2005lpr2" as its number; the cast to uint8_t
        // keeps bytes from 0x80 up above ASCII.
        for (size_t b = 0; b < 8; ++b) head = head << 8 | (b < k.size() ? uint8_t(k[b]) : 0);
        sorted[i] = {head, i};
    }
    std::sort(sorted.begin(), sorted.end(), [&](const Sorted& a, const Sorted& b) {
        if (a.head != b.head) return a.head < b.head;
        const int c = keyText(a.index).compare(keyText(b.index));
        // std::sort does not keep equal elements in order by itself, so the index decides between
        // equal keys.
        return c != 0 ? c < 0 : a.index < b.index;
    });
    std::vector<const OrderEntry*> order;
    order.reserve(sorted.size());
    for (const Sorted& s : sorted) order.push_back(&mKeys[s.index]);
    bringToFront(order);
    // The sort data belong to this load alone; components of earlier loads are placed without an
    // entry next time.
    mKeys.clear();
    mOrderKeys.clear();

    if (!pro) Pg2HFlg = Pg2DFlg = Pg2FFlg = false;
    // The page-2 bands in use, from the digits of every name the form was given.
    Pg2HFlg = Pg2HFlg || mNamedPg2H;
    Pg2CFlg = Pg2CFlg || mNamedPg2C;
    Pg2DFlg = Pg2DFlg || mNamedPg2D;
    Pg2FFlg = Pg2FFlg || mNamedPg2F;
    // A page-2 C band counts as a second page in the Pro format alone.
    Page2Flg = Pg2HFlg || Pg2DFlg || Pg2FFlg || (pro && Pg2CFlg);

    if (pro) {
        // These tables tell from which pattern's components a page takes each band: 1 unless page
        // 2 has its own.
        for (int d = 1; d <= 2; ++d) PgHeadNo[size_t(d)] = PgGHeadNo[size_t(d)] =
                                         PgDetailNo[size_t(d)] = PgFootNo[size_t(d)] = 1;
        if (UseHead[2]) PgHeadNo[2] = 2;
        if (UseGHead[2]) PgGHeadNo[2] = 2;
        if (UseDetail[2]) PgDetailNo[2] = 2;
        if (UseFoot[2]) PgFootNo[2] = 2;
        // A line count of 0 means none was given, so page 2 takes that of page 1; the heights
        // below follow the bands it shares with page 1.
        if (PgGyo[2] == 0) PgGyo[2] = PgGyo[1];
        if (!UseHead[2]) PgHHeight[2] = PgHHeight[1];
        if (!UseGHead[2]) PgCHeight[2] = PgCHeight[1];
        if (!UseDetail[2]) PgDHeight[2] = PgDHeight[1];
        if (!UseFoot[2]) PgFHeight[2] = PgFHeight[1];
        for (size_t d = 3; d <= 7; ++d) {
            // A pattern with its own band keeps the height read from the file and points to
            // itself; otherwise it takes both number and height from page 2. If neither page 4 nor
            // page 2 has its own head, PgHeadNo[4] is 1 and its height is that of page 1.
            auto take = [&](bool own, int16_t& no, int& height, int16_t ownNo2, int height2) {
                if (own) {
                    no = int16_t(d);
                } else {
                    no = ownNo2;
                    height = height2;
                }
            };
            take(UseHead[d], PgHeadNo[d], PgHHeight[d], PgHeadNo[2], PgHHeight[2]);
            take(UseGHead[d], PgGHeadNo[d], PgCHeight[d], PgGHeadNo[2], PgCHeight[2]);
            take(UseDetail[d], PgDetailNo[d], PgDHeight[d], PgDetailNo[2], PgDHeight[2]);
            take(UseFoot[d], PgFootNo[d], PgFHeight[d], PgFootNo[2], PgFHeight[2]);
            if (PgGyo[d] == 0) PgGyo[d] = PgGyo[2];
        }
    } else {
        // This format tells the use of page-2 bands by the components' names instead of header
        // fields.
        UseHead[2] = Pg2HFlg;
        UseDetail[2] = Pg2DFlg;
        UseFoot[2] = Pg2FFlg;
        for (size_t d = 1; d <= 7; ++d)
            PgHeadNo[d] = PgGHeadNo[d] = PgDetailNo[d] = PgFootNo[d] = 1;
        if (UseHead[2]) PgHeadNo[2] = 2;
        if (UseGHead[2]) PgGHeadNo[2] = 2;
        if (UseDetail[2]) PgDetailNo[2] = 2;
        if (UseFoot[2]) PgFootNo[2] = 2;
        // Patterns 3 to 7 have no bands of their own here and copy page 2 throughout; a line count
        // already set is kept.
        for (size_t d = 3; d <= 7; ++d) {
            PgHeadNo[d] = PgHeadNo[2];
            PgGHeadNo[d] = PgGHeadNo[2];
            PgDetailNo[d] = PgDetailNo[2];
            PgFootNo[d] = PgFootNo[2];
            PgHHeight[d] = PgHHeight[2];
            PgCHeight[d] = PgCHeight[2];
            PgDHeight[d] = PgDHeight[2];
            PgFHeight[d] = PgFHeight[2];
            if (PgGyo[d] == 0) PgGyo[d] = PgGyo[2];
        }
    }
    // Comes last because the index holds copies of the parent lists' entries in their order, which
    // bringToFront() has just changed.
    ReindexBands();
}

}  // namespace qe
