/*
 * Builds estimates row by row in the test's tables and reads back what the code under test made of
 * them. EstimateFixture keeps its own table objects; its builders fill in defaults, let the
 * caller's values override them and post at once, and its readers find the row by key on each
 * call. A row that is missing is reported as a test failure and a neutral value is returned, so
 * the test goes on. FakeEstimate takes the place of the estimate window, ScriptedKakeChooser
 * answers requests from a queue, and LineSettingsScope puts the global line settings back.
 */
#include "support/EstimateFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "data/CalcFields.h"
#include "data/Globals.h"
#include "data/TableLayouts.h"
#include "platform/Choosers.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;

// The old values are saved in the initialiser, before the body overwrites the globals. The new
// ones are cut to eight bits, so 256 would become 0.
LineSettingsScope::LineSettingsScope(int suSyo, int suHa, int tanSyo, int kakeKu)
    : mSaved(gSuSyo, gSuHa, gTanSyo, gKakeKu) {
    gSuSyo = std::uint8_t(suSyo);
    gSuHa = std::uint8_t(suHa);
    gTanSyo = std::uint8_t(tanSyo);
    gKakeKu = std::uint8_t(kakeKu);
}

LineSettingsScope::~LineSettingsScope() {
    // The order must match the one in which the constructor saved them.
    std::tie(gSuSyo, gSuHa, gTanSyo, gKakeKu) = mSaved;
}

// The caller must have put the table in edit or append state, and posts afterwards. Values are
// written in list order, so a later entry for the same field wins; the builders below rely on this
// to let their extra values override defaults. An invalid or null value clears the field.
void SetFields(db::Table& t, const FieldValues& values) {
    for (const auto& [name, value] : values) {
        db::Field& f = t.FieldByName(name);
        if (!value.isValid() || value.isNull())
            f.Clear();
        else
            f.SetValue(value);
    }
}

// Opens the table itself, so the caller need not have done so, and leaves it open.
void AppendRow(db::Table& t, const FieldValues& values) {
    t.Open();
    t.Append();
    SetFields(t, values);
    t.Post();
}

QStringList RowsOf(db::Table& source, const QString& key, bool emptyAsNull,
                   qsizetype blobHexChars) {
    // A second table object on the same table, so that the cursor and range of source stay where
    // they are.
    db::Table t(source.GetDatabase(), source.TableName());
    t.Open();
    t.SetRange({key}, {key});
    QStringList rows;
    for (; !t.Eof(); t.Next()) {
        QStringList cells;
        for (int i = 0; i < t.FieldCount(); ++i) {
            db::Field& f = t.Fields(i);
            // The estimate number is left out so that the rows of two estimates can be compared.
            if (f.FieldName() == u"fMisNo"_s) continue;
            const QByteArray hex =
                f.DataType() == db::FieldType::Blob ? f.AsBytes().toHex() : QByteArray();
            // Each cell reads name=value, and null is spelled out to differ from an empty text.
            // Blobs appear as hex, cut to blobHexChars characters, or whole when that is negative.
            cells << f.FieldName() + u'=' +
                         (f.IsNull() ? u"<null>"_s
                          : f.DataType() == db::FieldType::Blob
                              ? QString::fromLatin1(blobHexChars < 0 ? hex : hex.left(blobHexChars))
                              : f.AsString());
        }
        rows << cells.join(u'|');
        // Only a whole value of 0 matches: "fKin=0|fMei=<null>|fGen=0.5" becomes
        // "fKin=|fMei=|fGen=0.5".
        if (emptyAsNull)  // an unset field and one read back as 0 or "" look alike
            rows.last().replace(QRegularExpression(u"=(0|<null>)?(?=\\||$)"_s), u"="_s);
    }
    return rows;
}

// Changes the first row of the table only. Each tuple is a class number with its start and end:
// {2, 100, 199} sets fBunS2 to 100 and fBunE2 to 199, and classes not named keep their ranges.
void SetCostClassRanges(TFrmDbm& dbm, const std::vector<std::tuple<int, int, int>>& ranges) {
    db::Table& drv = dbm.TblDrv;
    drv.Open();
    drv.First();
    drv.Edit();
    for (const auto& [n, s, e] : ranges) {
        drv.FieldByName(u"fBunS"_s + QString::number(n)).SetAsInteger(s);
        drv.FieldByName(u"fBunE"_s + QString::number(n)).SetAsInteger(e);
    }
    drv.Post();
}

// ---- FakeEstimate ----

FakeEstimate::FakeEstimate(TFrmDbm& dbm, const QString& misNo)
    : mMisNo(misNo),
      mKen(dbm.DbPrv, u"M10KENMEI.DB"_s),
      mMei(dbm.DbPrv, u"M9MEISAI.DB"_s),
      mKbn(dbm.DbPrv, u"M10KBN.DB"_s),
      mMLog(dbm.DbPrv, u"M10MisLog.db"_s) {
    mKen.Open();
    mMei.Open();
    mKbn.Open();
    mMLog.Open();
    // The tables must be open by now, since Sync() passes over those that are not browsing.
    Sync();
}

FakeEstimate::~FakeEstimate() = default;

void FakeEstimate::RefreshHeader() {
    // Counted even when the refresh is skipped, so a test sees how often it was asked for.
    ++headerRefreshes;
    if (mKen.State() == db::DataSetState::Browse) mKen.Refresh();
}

// Puts the header on this estimate and lets the other tables see rows posted through other table
// objects. A table in the middle of an edit or append is left alone, so its pending row is not
// disturbed.
void FakeEstimate::Sync() {
    if (mKen.State() == db::DataSetState::Browse) mKen.FindKey({mMisNo});
    for (db::Table* t : {&mMei, &mKbn, &mMLog})
        if (t->State() == db::DataSetState::Browse) t->Refresh();
}

bool FakeEstimate::GoToLine(int kouNo, int gyoNo) {
    return mMei.FindKey({mMisNo, kouNo, gyoNo});
}

// ---- ScriptedKakeChooser ----

ScriptedKakeChooser::ScriptedKakeChooser()
    : mPrevious(std::exchange(
          choosers().kake, [this](const KakeRequest& request) { return ChooseKake(request); })) {}

ScriptedKakeChooser::~ScriptedKakeChooser() {
    // The installed chooser holds a pointer to this object, so it has to be taken out here. Nested
    // choosers must end in reverse order, or an older one would be put back too early.
    choosers().kake = std::move(mPrevious);
}

// Queues an accepted choice. The row also serves as SelCD, cut to 16 bits there.
ScriptedKakeChooser& ScriptedKakeChooser::answerRow(int row, const QString& value) {
    KakeChoice c;
    c.accepted = true;
    c.row = row;
    c.SelCD = int16_t(row);
    c.SelValue = Currency::parse(value);
    return answer(c);
}

KakeChoice ScriptedKakeChooser::ChooseKake(const KakeRequest& request) {
    // Recorded before the queue is looked at, so a request without an answer is seen by the test
    // too. Answers are used once each, in the order given; with none left, a default KakeChoice is
    // returned.
    mAsked.push_back(request);
    if (mAnswers.empty()) return {};
    KakeChoice c = mAnswers.front();
    mAnswers.pop_front();
    return c;
}

// ---- EstimateFixture ----

EstimateFixture::EstimateFixture(TFrmDbm& dbm, const QString& misNo, bool withWindow)
    : mDbm(dbm),
      mMisNo(misNo),
      mKen(dbm.DbPrv, u"M10KENMEI.DB"_s),
      mMei(dbm.DbPrv, u"M9MEISAI.DB"_s),
      mKbn(dbm.DbPrv, u"M10KBN.DB"_s),
      mWMei(dbm.DbPrv, u"M9WMEI.DB"_s) {
    mKen.Open();
    mMei.Open();
    mKbn.Open();
    mWMei.Open();
    // Without a window mWindow stays null, and header() then skips its sync.
    if (withWindow) mWindow = std::make_unique<FakeEstimate>(dbm, misNo);
}

EstimateFixture::~EstimateFixture() = default;

// A new header gets the defaults first and then the caller's values: {fZRitsu, 8} leaves 8 instead
// of 10. On a second call the defaults are not written again, so fields not named keep what they
// have.
EstimateFixture& EstimateFixture::header(const FieldValues& values) {
    if (mKen.FindKey({mMisNo})) {
        mKen.Edit();
    } else {
        mKen.Append();
        SetFields(mKen, {{u"fMisNo"_s, mMisNo},
                         {u"fKinHa"_s, 1},
                         {u"fZSyori"_s, u"1"_s},
                         {u"fZRitsu"_s, 10},
                         {u"fZHasu"_s, u"1"_s},
                         {u"fTRitsu"_s, 100},
                         {u"fHasu"_s, 1},
                         {u"fNyuKu"_s, 0},
                         {u"fTaniPer"_s, 0}});
    }
    SetFields(mKen, values);
    mKen.Post();
    // Item 0 is made only when missing, so calling header() again does not reset it.
    if (!mKbn.FindKey({mMisNo, 0})) item(0, 0);
    // Comes last, so that the window finds the posted header.
    if (mWindow) mWindow->Sync();
    return *this;
}

EstimateFixture& EstimateFixture::item(int kouNo, int parent, const FieldValues& values) {
    if (mKbn.FindKey({mMisNo, kouNo})) {
        mKbn.Edit();
    } else {
        mKbn.Append();
        SetFields(mKbn, {{u"fMisNo"_s, mMisNo}, {u"fKouNo"_s, kouNo}, {u"fFLG"_s, 1}});
    }
    // Written for an existing item as well, so a second call with another parent moves the item.
    // The caller's values follow and can override both fields.
    SetFields(mKbn, {{u"fOKouNo"_s, parent}, {u"fPrtCD"_s, kouNo}});
    SetFields(mKbn, values);
    mKbn.Post();
    return *this;
}

int EstimateFixture::nextRow(int kouNo) {
    mMei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
    mMei.Last();
    const int n = mMei.Eof() && mMei.Bof() ? 0 : mMei.FieldByName(u"fGyoNo"_s).AsInteger();
    // The range is dropped so that later searches in mMei reach other items again; the number was
    // read before, while the cursor stood on the last line.
    mMei.CancelRange();
    return n + 1;
}

int EstimateFixture::line(int kouNo, const FieldValues& values) {
    // Found before Append(), because nextRow() moves the cursor of the same table. The number is
    // returned for use with setLine() and the readers, so values should not set fGyoNo itself.
    const int gyoNo = nextRow(kouNo);
    mMei.Append();
    SetFields(mMei, {{u"fMisNo"_s, mMisNo}, {u"fKouNo"_s, kouNo}, {u"fGyoNo"_s, gyoNo}});
    SetFields(mMei, values);
    mMei.Post();
    return gyoNo;
}

// With both quantities 1, the unit price and the amount can be the same kin.
int EstimateFixture::amountLine(int kouNo, const QString& kin, const QString& gen,
                                const FieldValues& extra) {
    FieldValues v{{u"fHinCD"_s, u"1001"_s}, {u"fGyoKu"_s, kGyoNormal}, {u"fMSu"_s, u"1"_s},
                  {u"fGSu"_s, u"1"_s},      {u"fMTan"_s, kin},         {u"fKin"_s, kin}};
    // Without a cost both cost fields stay unset, which differs from a cost of 0. Given "1200",
    // fMGen takes the text and fGen the number 1200.
    if (!gen.isEmpty()) {
        v.emplace_back(u"fMGen"_s, gen);
        v.emplace_back(u"fGen"_s, gen.toDouble());
    }
    v.insert(v.end(), extra.begin(), extra.end());
    return line(kouNo, v);
}

// The child item's number is written as the line's item code. An empty costQuantity means the same
// as quantity: child 3 with "2" gives fHinCD "3" and "2" in both quantity fields.
int EstimateFixture::linkLine(int kouNo, int child, const QString& quantity,
                              const QString& costQuantity, const FieldValues& extra) {
    FieldValues v{{u"fHinCD"_s, QString::number(child)},
                  {u"fGyoKu"_s, kGyoNormal},
                  {u"fMSu"_s, quantity},
                  {u"fGSu"_s, costQuantity.isEmpty() ? quantity : costQuantity}};
    v.insert(v.end(), extra.begin(), extra.end());
    return line(kouNo, v);
}

int EstimateFixture::subtotal(int kouNo, int first, int last, const FieldValues& extra) {
    FieldValues v{{u"fHinCD"_s, u"91001"_s},
                  {u"fGyoKu"_s, kGyoSyoukei},
                  {u"fMei"_s, u"小計"_s},
                  {u"fMSu"_s, QString::number(first)},
                  {u"fGSu"_s, QString::number(last)},
                  {u"fMKake1"_s, 0},
                  {u"fMKake2"_s, 0}};
    v.insert(v.end(), extra.begin(), extra.end());
    return line(kouNo, v);
}

// Carries its line range in the quantity fields, as subtotal() does.
int EstimateFixture::tax(int kouNo, int first, int last, const FieldValues& extra) {
    FieldValues v{{u"fHinCD"_s, u"91002"_s},
                  {u"fGyoKu"_s, kGyoZei},
                  {u"fMei"_s, u"消 費 税"_s},
                  {u"fMSu"_s, QString::number(first)},
                  {u"fGSu"_s, QString::number(last)},
                  {u"fMKake1"_s, 0},
                  {u"fMKake2"_s, 0}};
    v.insert(v.end(), extra.begin(), extra.end());
    return line(kouNo, v);
}

int EstimateFixture::comment(int kouNo, const QString& text, const FieldValues& extra) {
    FieldValues v{{u"fHinCD"_s, u"91003"_s}, {u"fGyoKu"_s, kGyoChuki}, {u"fMei"_s, text}};
    v.insert(v.end(), extra.begin(), extra.end());
    return line(kouNo, v);
}

// Sets the amount alone; quantities and unit price stay unset unless extra gives them.
int EstimateFixture::payment(int kouNo, const QString& kin, const FieldValues& extra) {
    FieldValues v{{u"fHinCD"_s, u"91004"_s}, {u"fGyoKu"_s, kGyoNyukin}, {u"fKin"_s, kin}};
    v.insert(v.end(), extra.begin(), extra.end());
    return line(kouNo, v);
}

// FindKey() searches by the index in use, so the index name is cleared first to match the three
// key parts against the table's own order. The table keeps that order afterwards.
bool EstimateFixture::goLine(db::Table& t, int kouNo, int gyoNo) {
    t.SetIndexName({});
    return t.FindKey({mMisNo, kouNo, gyoNo});
}

void EstimateFixture::setLine(int kouNo, int gyoNo, const FieldValues& values) {
    // Returning before Edit() keeps the values from landing on whatever row the cursor is at.
    if (!goLine(mMei, kouNo, gyoNo)) {
        ADD_FAILURE() << "no line " << kouNo << "/" << gyoNo;
        return;
    }
    mMei.Edit();
    SetFields(mMei, values);
    mMei.Post();
}

void EstimateFixture::setItem(int kouNo, const FieldValues& values) {
    if (!mKbn.FindKey({mMisNo, kouNo})) {
        ADD_FAILURE() << "no item " << kouNo;
        return;
    }
    mKbn.Edit();
    SetFields(mKbn, values);
    mKbn.Post();
}

// Unlike line(), the caller chooses the line number, and the row goes to the buffer table M9WMEI.
int EstimateFixture::bufferLine(int kouNo, int gyoNo, const FieldValues& values) {
    mWMei.Append();
    SetFields(mWMei, {{u"fMisNo"_s, mMisNo}, {u"fKouNo"_s, kouNo}, {u"fGyoNo"_s, gyoNo}});
    SetFields(mWMei, values);
    mWMei.Post();
    return gyoNo;
}

bool EstimateFixture::hasLine(int kouNo, int gyoNo) {
    return goLine(mMei, kouNo, gyoNo);
}

QVariant EstimateFixture::lineValue(int kouNo, int gyoNo, const QString& field) {
    if (!goLine(mMei, kouNo, gyoNo)) {
        ADD_FAILURE() << "no line " << kouNo << "/" << gyoNo;
        return {};
    }
    return mMei.FieldByName(field).Value();
}

QString EstimateFixture::lineText(int kouNo, int gyoNo, const QString& field) {
    if (!goLine(mMei, kouNo, gyoNo)) {
        ADD_FAILURE() << "no line " << kouNo << "/" << gyoNo;
        return {};
    }
    return mMei.FieldByName(field).AsString();
}

// The 0 for a missing line could pass for a real amount; the added failure tells them apart.
double EstimateFixture::lineFloat(int kouNo, int gyoNo, const QString& field) {
    if (!goLine(mMei, kouNo, gyoNo)) {
        ADD_FAILURE() << "no line " << kouNo << "/" << gyoNo;
        return 0;
    }
    return GetFieldFloat(mMei.FieldByName(field));
}

int EstimateFixture::lineCount(int kouNo) {
    mMei.SetRange({mMisNo, kouNo}, {mMisNo, kouNo});
    const int n = mMei.RecordCount();
    // Dropped again so that searches for other items are not confined to this one.
    mMei.CancelRange();
    return n;
}

QString EstimateFixture::bufferText(int kouNo, int gyoNo, const QString& field) {
    if (!goLine(mWMei, kouNo, gyoNo)) {
        ADD_FAILURE() << "no buffered line " << kouNo << "/" << gyoNo;
        return {};
    }
    return mWMei.FieldByName(field).AsString();
}

QVariant EstimateFixture::itemValue(int kouNo, const QString& field) {
    if (!mKbn.FindKey({mMisNo, kouNo})) {
        ADD_FAILURE() << "no item " << kouNo;
        return {};
    }
    return mKbn.FieldByName(field).Value();
}

double EstimateFixture::itemFloat(int kouNo, const QString& field) {
    if (!mKbn.FindKey({mMisNo, kouNo})) {
        ADD_FAILURE() << "no item " << kouNo;
        return 0;
    }
    return GetFieldFloat(mKbn.FieldByName(field));
}

double EstimateFixture::headerFloat(const QString& field) {
    if (!mKen.FindKey({mMisNo})) {
        ADD_FAILURE() << "no header";
        return 0;
    }
    return GetFieldFloat(mKen.FieldByName(field));
}

QString EstimateFixture::headerText(const QString& field) {
    if (!mKen.FindKey({mMisNo})) {
        ADD_FAILURE() << "no header";
        return {};
    }
    return mKen.FieldByName(field).AsString();
}

// The amounts are kAmountFieldCount fields in a row. Their start comes from the table's own
// definition, so one loop serves lines, items and headers. The cursor must already be on the
// wanted row.
std::vector<double> EstimateFixture::amounts(db::Table& t) {
    std::vector<double> out;
    const int first = AmountRunStart(t.Def());
    for (int i = 0; i < kAmountFieldCount; ++i) out.push_back(GetFieldFloat(t.Fields(first + i)));
    return out;
}

std::vector<double> EstimateFixture::lineAmounts(int kouNo, int gyoNo) {
    if (!goLine(mMei, kouNo, gyoNo)) {
        ADD_FAILURE() << "no line " << kouNo << "/" << gyoNo;
        // Zeros in the usual number, so a test that goes on to index the result stays within it.
        return std::vector<double>(kAmountFieldCount);
    }
    return amounts(mMei);
}

std::vector<double> EstimateFixture::itemAmounts(int kouNo) {
    if (!mKbn.FindKey({mMisNo, kouNo})) {
        ADD_FAILURE() << "no item " << kouNo;
        return std::vector<double>(kAmountFieldCount);
    }
    return amounts(mKbn);
}

std::vector<double> EstimateFixture::headerAmounts() {
    if (!mKen.FindKey({mMisNo})) {
        ADD_FAILURE() << "no header";
        return std::vector<double>(kAmountFieldCount);
    }
    return amounts(mKen);
}

}  // namespace qe::test
