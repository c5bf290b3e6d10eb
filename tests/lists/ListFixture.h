// Master rows appended in the test's fresh data folder, and what a list drew, by text.
#pragma once
#include <QTemporaryDir>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "data/QETbl.h"
#include "db/Table.h"
#include "lists/QrList.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "print/RecordingCanvas.h"
#include "printui/PrtDlg1.h"
#include "support/DataModuleFixture.h"

namespace qe::test {

using RowValues = std::initializer_list<std::pair<const char16_t*, QVariant>>;

// A list dialog's test: a report folder of its own, and the shared printer the system's again
// before and after.
class ListDialogTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, mLayouts.path());
        PrtDlg1().SetPrinter(nullptr);
        PrtDlg1().Reset();
    }
    void TearDown() override {
        PrtDlg1().SetPrinter(nullptr);
        PrtDlg1().Reset();
        DataModuleTest::TearDown();
    }
    QTemporaryDir mLayouts;
};

inline void AddRow(db::Table& t, RowValues values) {
    const bool wasOpen = t.Active();
    if (!wasOpen) t.Open();
    t.Append();
    for (const auto& [name, v] : values) t.FieldByName(QString::fromUtf16(name)).SetValue(v);
    t.Post();
    if (!wasOpen) t.Close();
}

// A4 portrait at 600 dpi without unprintable margins: 4960 dots wide.
inline DeviceValues A4Device() {
    return {600, 600, 4960, 7015, 0, 0};
}

// The texts drawn, with their page and position.
inline QList<DrawnItem> TextsOf(const RecordingCanvas& c, const QString& text) {
    QList<DrawnItem> out;
    for (const DrawnItem& i : c.items())
        if (i.kind == DrawnItem::Text && i.text == text) out << i;
    return out;
}

// The texts drawn on a page (from 0) that are not blank.
inline QStringList pageTexts(const RecordingCanvas& c, int page) {
    QStringList out;
    for (const DrawnItem& d : c.texts())
        if (d.page == page && !d.text.trimmed().isEmpty()) out << d.text;
    return out;
}

inline QStringList AllTexts(const RecordingCanvas& c) {
    QStringList out;
    for (const DrawnItem& i : c.items())
        if (i.kind == DrawnItem::Text) out << i.text;
    return out;
}

// One list run straight on the engine: range, device, recording canvas.
struct EngineRun {
    EngineRun(TFrmDbm& dbm, ListForm form, int kind = 5) : list(dbm, MakeListDesign(form, kind)) {}
    bool run(int32_t str, int32_t end, int16_t cols, const DeviceValues& device) {
        canvas = std::make_unique<RecordingCanvas>(device);
        list.HaniSet(str, end, cols);
        endWritten = end;
        if (!list.SetDevice(device)) return false;
        list.PrintMyReport(*canvas);
        return true;
    }
    TFrmQrList list;
    std::unique_ptr<RecordingCanvas> canvas;
    int32_t endWritten = 0;
};

}  // namespace qe::test
