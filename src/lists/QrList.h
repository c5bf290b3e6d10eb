// The fixed-design master lists: one engine that lays a master's rows out in one to nine
// columns per page (or one landscape column), and the designs of the twelve list forms it
// runs. A form reads its rows once, as of one moment, and then draws them page by page.
#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "print/PrintCanvas.h"
#include "print/QELabelEx.h"
#include "print/QEQr0.h"  // RunState

namespace qe {

class TFrmDbm;
namespace db {
class Table;
class TableScope;
}  // namespace db

// One printable label of a list design; lengths in 0.1 mm from its band's top-left corner.
struct ListLabel {
    QString name;         // the component name; print prefixes match its beginning
    int left = 0, top = 0;
    int right = 0;        // > 0: right-aligned, its right edge here
    QString caption;      // a fixed text
    QString field;        // a data label: this field's value as text
    bool bold = false;
    bool personsOnly = false;  // the telephone and mail columns of the persons list
};

enum class ListForm {
    TFrmQrTnt21, TFrmQrTis1, TFrQrTisB41, TFrmQrFuk1, TFrmQrKis2, TFrmQrJMe1,
    TFrmQrHsy1, TFrQrHsyB41, TFrmQrPrh1, TFrmQrSet1, TFrmQrSya1, TFrmQrHme1
};

class TFrmQrList;

// What makes one list form: its table and range key, the bands, the prefixes of the labels
// it prints, and how a record becomes row texts.
struct ListDesign {
    ListForm form = ListForm::TFrmQrTis1;
    QString className;
    QString title;
    QString tableFile;     // the master's file in its database
    int database = 0;      // 0 QEVOTBL8, 1 QEVOHIN8
    QString rangeKey;
    int32_t defaultEnd = 9999;
    uint16_t band0 = 50, band1 = 50, band2 = 50;  // heights
    uint16_t pageWidth = 2099;                     // design width: head panel + margins
    bool singleColumn = false;                     // the B4 landscape forms
    QStringList panelPrefixes{QStringLiteral("L")};
    QStringList headPrefixes{QStringLiteral("L")};
    QString jyokenName = QStringLiteral("LbJyoken"), dateName = QStringLiteral("LbDate"),
            pageName = QStringLiteral("LbPage");
    std::vector<ListLabel> head, columns, row;
    // Special row texts (words, lookups) by label name, after the field texts were set.
    std::function<void(TFrmQrList& form, db::Table& t, QHash<QString, QString>& texts)> fill;
};

// A field's value as the lists print it: numbers in plain decimal, null as nothing.
QString ListFieldText(db::Table& t, const QString& name);

// The design of a form; for TFrmQrTnt21 the master's kind (5, 6, 7, 8, 16, 19) picks the
// table, fields and captions.
ListDesign MakeListDesign(ListForm form, int tKind = 5);
// The form of a dialog kind (5 to 19) and paper (true: B4 landscape); false for other kinds.
bool ListFormOf(int repKind, bool b4, ListForm& form);

// One list form of one run: created per run, never shown. HaniSet, then SetDevice, then
// PrintMyReport; the tables it opened are closed or put back when it goes.
class TFrmQrList {
  public:
    TFrmQrList(TFrmDbm& dbm, ListDesign design);
    ~TFrmQrList();
    TFrmQrList(const TFrmQrList&) = delete;
    TFrmQrList& operator=(const TFrmQrList&) = delete;

    const ListDesign& Design() const { return mDesign; }

    // Opens the master on the code range (0 = open; an end of 0 becomes the default end and
    // is written back), counts it, sets the condition text and ColMax (clamped to 1 to 9).
    void HaniSet(int32_t& strGyo, int32_t& endGyo, int16_t tCol);
    const QString& Jyoken() const { return mJyoken; }
    // The records in the range (0: nothing will be printed).
    int RecordCount() const { return mCount; }

    // The page geometry on that device. False, after the message, when a page cannot take
    // a single row.
    bool SetDevice(const DeviceValues& device);
    // The whole run on the canvas (set up by SetDevice). An empty range draws nothing.
    void PrintMyReport(PrintCanvas& canvas);

    RunState Tag = RunState::Running;
    bool PrevFlg = false;
    uint16_t FirstPage = 0, LastPage = 0;  // 0: no bound
    std::function<void(int page)> OnPrintingPage;
    std::function<void()> ProcessEvents;

    // The run's values, in device dots.
    int PPIX = 96, PPIY = 96, PrtPageNumber = 0, PhyW = 0, PhyH = 0, PhyOffX = 0, PhyOffY = 0;
    int GyoHeight = 0, ColCnt = 1, ColMax = 1, ColWidth = 0, ColOffX = 0, PgHeight = 0;
    uint16_t LeftMargin = 100, RightMargin = 100, TopMargin = 100, BottomMargin = 100;
    bool DrawTop = true, DrawBottom = true, RowDrawBottom = true;
    int FrameWidth1 = 1, FrameWidth2 = 1;
    // The labels as placed for the run (date and page moved to the paper's right edge).
    TQELabelEx* Label(const QString& name);

    // The lookup table of the form (formulas, groups or the set list's items): Find puts it
    // on the record of that code; LookUp gives that record's name, or nothing.
    bool Find(const QVariant& code);
    QString LookUpText(const QString& field);
    QString LookUp(const QVariant& code);

  private:
    struct Row {
        QHash<QString, QString> texts;
    };
    void readRows();
    void PrintPageHead(int y0);
    void PrintRow(const Row& row, int y);
    void PrintColumnEnd(int y);
    void PrintPanel(std::vector<TQELabelEx>& panel, int y, const QStringList& prefixes);
    void StartNewPage();
    void clipColumn(int top);
    bool gateClosed() const;
    bool cancelled();
    int colLeft() const;
    void hline(int y);
    void runColumns();
    void runSingle();

    TFrmDbm& mDbm;
    ListDesign mDesign;
    std::unique_ptr<db::Table> mOwn;        // TblPrt1, or the set list's table
    std::unique_ptr<db::TableScope> mHeld;  // the master as the run found it
    std::unique_ptr<db::Table> mLook;
    db::Table* mTable = nullptr;
    std::vector<TQELabelEx> mHead, mColumns, mRowLabels;
    std::vector<Row> mRows;
    QString mJyoken;
    int mCount = 0;
    bool mRanged = false;
    PrintCanvas* myCanvas = nullptr;
    int mLimit = 0;
};

}  // namespace qe
