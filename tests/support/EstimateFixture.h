// Builds estimates in the work tables for tests: header, construction items, lines of every
// kind and subtotal/tax ranges, with readers for the assertions; and a stand-in for the estimate
// window (FakeEstimate) that tests hand to the engine where it takes the open estimate.
//
//   EstimateFixture est(dbm());                 // "FrmMis", with a fake window
//   est.header({{"fKinHa", 2}});
//   est.item(1, 0);
//   est.amountLine(1, "1000");                  // row 1
//   est.linkLine(0, 1, "2");                    // row 1 of item 0: link to item 1
//   est.subtotal(0, 1, 1);
//   dbm().KouKinCalc(est.misNo(), 1);
//   EXPECT_EQ(est.lineText(0, 1, u"fKin"_s), u"2000"_s);
#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "data/IEstimateContext.h"
#include "data/KakeChooser.h"
#include "data/QETbl.h"
#include "db/Table.h"

namespace qe::test {

// The process-wide quantity and unit-price rounding and the default labour factor set for a
// scope and put back after it.
class LineSettingsScope {
  public:
    LineSettingsScope(int suSyo, int suHa, int tanSyo, int kakeKu);
    ~LineSettingsScope();
    LineSettingsScope(const LineSettingsScope&) = delete;
    LineSettingsScope& operator=(const LineSettingsScope&) = delete;

  private:
    std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t> mSaved;
};

// Field name and value pairs, applied in order; a null QVariant clears the field.
using FieldValues = std::vector<std::pair<QString, QVariant>>;

// Sets fields of the current row (in edit or insert state).
void SetFields(db::Table& t, const FieldValues& values);
// Opens the table when closed, appends a row with the values and posts it.
void AppendRow(db::Table& t, const FieldValues& values);
// Every row of key in a work table, one text a row, the key field left out: what a test
// compares before and after. A null is told apart from 0 and from an empty text unless
// emptyAsNull; a blob shows as its hex, cut to blobHexChars when that is not negative.
QStringList RowsOf(db::Table& source, const QString& key, bool emptyAsNull = false,
                   qsizetype blobHexChars = -1);
// Sets the settings' cost-class code ranges (class, first code, last code).
void SetCostClassRanges(TFrmDbm& dbm, const std::vector<std::tuple<int, int, int>>& ranges);

// The open estimate window as the engine sees it: its own cursors on the work tables of
// estimate misNo, TblKen on the header row, TblMei on the primary index.
class FakeEstimate : public IEstimateContext {
  public:
    explicit FakeEstimate(TFrmDbm& dbm, const QString& misNo = QStringLiteral("FrmMis"));
    ~FakeEstimate() override;
    FakeEstimate(const FakeEstimate&) = delete;
    FakeEstimate& operator=(const FakeEstimate&) = delete;

    QString misNo() const override { return mMisNo; }
    db::Table& TblKen() override { return mKen; }
    db::Table& TblMei() override { return mMei; }
    db::Table& TblKbn() override { return mKbn; }
    db::Table& TblMLog() override { return mMLog; }
    QStringList ZaiKNos() const override { return zaiKNos; }
    ZaiGridView ZaiGridShown() const override { return zaiGrid; }
    EstimateEditorState editorState() const override { return state; }
    std::vector<GridColumnState> gridColumns() const override { return columns; }
    QString BackUpFName() const override { return backUpFName; }
    // Re-reads the header row, as the window does after the engine changed its totals.
    void RefreshHeader();

    // Puts TblKen on the header row (after it was written) and re-reads the other cursors.
    void Sync();
    // Makes line (kouNo, gyoNo) the current line; false when it does not exist.
    bool GoToLine(int kouNo, int gyoNo);

    QStringList zaiKNos;
    ZaiGridView zaiGrid;  // the material-summary page as shown
    EstimateEditorState state;
    std::vector<GridColumnState> columns;
    QString backUpFName;
    int headerRefreshes = 0;

  private:
    QString mMisNo;
    db::Table mKen, mMei, mKbn, mMLog;
};

// Answers the labour-factor questions from a script (cancel when it runs out) and records
// the requests; installed for its lifetime.
class ScriptedKakeChooser {
  public:
    ScriptedKakeChooser();
    ~ScriptedKakeChooser();
    ScriptedKakeChooser(const ScriptedKakeChooser&) = delete;
    ScriptedKakeChooser& operator=(const ScriptedKakeChooser&) = delete;

    ScriptedKakeChooser& answer(const KakeChoice& choice) {
        mAnswers.push_back(choice);
        return *this;
    }
    // OK on row (1 to 5): SelCD = row, SelValue = value.
    ScriptedKakeChooser& answerRow(int row, const QString& value = QStringLiteral("1"));
    ScriptedKakeChooser& answerCancel() { return answer(KakeChoice{}); }
    KakeChoice ChooseKake(const KakeRequest& request);
    const std::vector<KakeRequest>& asked() const { return mAsked; }

  private:
    std::deque<KakeChoice> mAnswers;
    std::vector<KakeRequest> mAsked;
    std::function<KakeChoice(const KakeRequest&)> mPrevious;
};

class EstimateFixture {
  public:
    // withWindow: also create a FakeEstimate on the estimate.
    explicit EstimateFixture(TFrmDbm& dbm, const QString& misNo = QStringLiteral("FrmMis"),
                             bool withWindow = true);
    ~EstimateFixture();
    EstimateFixture(const EstimateFixture&) = delete;
    EstimateFixture& operator=(const EstimateFixture&) = delete;

    const QString& misNo() const { return mMisNo; }
    FakeEstimate& window() { return *mWindow; }

    // The header row, created with the usual settings (amount rounding 1, tax processing "1",
    // tax rate 10, tax rounding "1", unit-price rate 100 and rounding 1, payments kind 0) and
    // the item-0 row; values override or add fields. A second call updates the row.
    EstimateFixture& header(const FieldValues& values = {});
    // A construction item under parent (its name lives on its link line).
    EstimateFixture& item(int kouNo, int parent = 0, const FieldValues& values = {});
    // Appends a line to the item (row number = last + 1) and returns its row number.
    int line(int kouNo, const FieldValues& values);
    // An ordinary item line (kind 0, code 1001 unless given) with quantity and cost quantity
    // 1, unit price and amount kin, unit cost and cost gen.
    int amountLine(int kouNo, const QString& kin, const QString& gen = {},
                   const FieldValues& extra = {});
    // A link line (kind 0) to child with quantity and cost quantity (cost quantity = quantity
    // when empty).
    int linkLine(int kouNo, int child, const QString& quantity = QStringLiteral("1"),
                 const QString& costQuantity = {}, const FieldValues& extra = {});
    int subtotal(int kouNo, int first, int last, const FieldValues& extra = {});  // kind 5
    int tax(int kouNo, int first, int last, const FieldValues& extra = {});       // kind 4
    int comment(int kouNo, const QString& text = {}, const FieldValues& extra = {});
    int payment(int kouNo, const QString& kin, const FieldValues& extra = {});  // kind 11

    void setLine(int kouNo, int gyoNo, const FieldValues& values);
    void setItem(int kouNo, const FieldValues& values);
    void setHeader(const FieldValues& values) { header(values); }
    // The same line rows in another table of the line layout (the copy buffer M9WMEI.DB).
    int bufferLine(int kouNo, int gyoNo, const FieldValues& values);

    // Readers (fresh from the table). Missing rows fail the test and read empty.
    bool hasLine(int kouNo, int gyoNo);
    QVariant lineValue(int kouNo, int gyoNo, const QString& field);
    QString lineText(int kouNo, int gyoNo, const QString& field);
    double lineFloat(int kouNo, int gyoNo, const QString& field);
    int lineCount(int kouNo);
    QString bufferText(int kouNo, int gyoNo, const QString& field);
    double itemFloat(int kouNo, const QString& field);
    QVariant itemValue(int kouNo, const QString& field);
    double headerFloat(const QString& field);
    QString headerText(const QString& field);
    // The 18 amount fields of a row, from the first of the run.
    std::vector<double> lineAmounts(int kouNo, int gyoNo);
    std::vector<double> itemAmounts(int kouNo);
    std::vector<double> headerAmounts();

    // The next free row number of an item.
    int nextRow(int kouNo);

  private:
    bool goLine(db::Table& t, int kouNo, int gyoNo);
    std::vector<double> amounts(db::Table& t);

    TFrmDbm& mDbm;
    QString mMisNo;
    db::Table mKen, mMei, mKbn, mWMei;
    std::unique_ptr<FakeEstimate> mWindow;
};

}  // namespace qe::test
