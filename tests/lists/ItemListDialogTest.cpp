// The layout files the list dialogs offer, and the item-master list's print dialog: its
// listing, range check, design resolution, the run it asks for and the preview's print.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "ListFixture.h"
#include "lists/LayoutList.h"
#include "lists/ListRuns.h"
#include "lists/QEPg2.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "support/MessageScript.h"
#include "support/ReportFormFixture.h"
#include "widgets/Choosers.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The first record of a 225-byte layout: report kind, paper and custom size (0.1 mm).
void proHeader(const QString& path, char kind, int paper, int width = 0, int length = 0) {
    // The kind is a character at offset 3, followed by the paper code at 4 and the custom width
    // and length at 6 and 8.
    LayoutFile f(kProRecordSize);
    f.add(0).u8(3, kind).u16(4, paper).u16(6, width).u16(8, length);
    ASSERT_TRUE(f.save(path));
}

// The first record of a 193-byte layout: kind at 138, paper, sizes in mm, format version.
void tqpHeader(const QString& path, char kind, int paper, int version) {
    // This format has its fields elsewhere: the paper code at 1, the sizes as floats at 3 and 7,
    // the kind at 138 and the version at 139. The sizes stay 0, as no custom paper is tested in
    // it.
    LayoutFile f(193);
    f.add(0).u8(138, kind).u16(1, paper).f32(3, 0).f32(7, 0).u16(139, version);
    ASSERT_TRUE(f.save(path));
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A folder of layouts of both list kinds, capitals, short files and other files.
class LayoutFolder {
  public:
    // Each file stands for one case of the listing. The short g.rp8 ends before a full record,
    // h.rp8 has a paper code without a name, and c.tqp and d.tqp lie on either side of the
    // version, 201 and 202, at which the resolution choice goes away. A failed assertion in a
    // helper leaves that helper alone, and the remaining files are still written.
    LayoutFolder() {
        proHeader(path(u"a.rp8"_s), '4', 1);
        proHeader(path(u"b.rp8"_s), '6', 5);
        tqpHeader(path(u"c.tqp"_s), '4', 2, 201);
        tqpHeader(path(u"d.tqp"_s), '4', 0, 202);
        proHeader(path(u"e.rp6"_s), '4', 10, 2100, 2970);
        proHeader(path(u"F.RP8"_s), '4', 1);
        writeBytes(path(u"g.rp8"_s), QByteArray(10, '4'));
        proHeader(path(u"h.rp8"_s), '4', 42);
        writeBytes(path(u"notes.txt"_s), "4444");
    }
    QString path(const QString& name) const { return mDir.filePath(name); }
    QString folder() const { return mDir.path(); }

  private:
    QTemporaryDir mDir;
};

}  // namespace

TEST(LayoutList, ListsTheFilesOfTheKindWithTheirPaperAndResolutionChoice) {
    LayoutFolder dir;
    struct Case {
        int kind;
        QStringList names, infos;
    };
    // An info text begins with 1 if the layout can be printed; the next digit is 0 if the design
    // resolution may be chosen and 1 if not; the paper's name follows. "10B4" is thus a printable
    // B4 layout with the choice open. The short g.rp8 has a bare "0" and appears under both kinds.
    // F.RP8, with its capital extension, appears under neither.
    const Case cases[] = {
        {4,
         {u"a.rp8"_s, u"c.tqp"_s, u"d.tqp"_s, u"e.rp6"_s, u"g.rp8"_s, u"h.rp8"_s},
         {u"11A4"_s, u"10B4"_s, u"11B5"_s, u"11ｶｽﾀﾑ 210×297"_s, u"0"_s, u"11"_s}},
        {6, {u"b.rp8"_s, u"g.rp8"_s}, {u"11A4横"_s, u"0"_s}},
    };
    for (const Case& k : cases) {
        // The folder is given with and without a closing slash, and the listing must be the same.
        for (const QString& folder : {dir.folder(), dir.folder() + u"/"_s}) {
            QStringList names, infos;
            for (const LayoutListEntry& e : ListLayoutFiles(folder, k.kind)) {
                names << e.fileName;
                infos << e.info();
            }
            EXPECT_EQ(names, k.names) << k.kind;
            EXPECT_EQ(infos, k.infos) << k.kind;
        }
    }
    // A folder that does not exist gives an empty listing and no error.
    EXPECT_TRUE(ListLayoutFiles(dir.path(u"missing"_s), 4).empty());
}

TEST(LayoutList, JoinsFolderAndNameWithOneSeparator) {
    EXPECT_EQ(LayoutFilePath(u"/r"_s, u"a.rp8"_s), u"/r/a.rp8"_s);
    EXPECT_EQ(LayoutFilePath(u"/r/"_s, u"a.rp8"_s), u"/r/a.rp8"_s);
}

namespace {

// The item list's dialog over the folder of sample layouts, with the run function replaced by one
// that records the requests.
class ItemListDialog : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, mFolder.folder());
        // A preview is answered with PrintAgain when the test asks for it. The print that follows
        // gets Running, which ends the exchange.
        listRuns().runItemList = [this](TFrmDbm&, QPrinter*, const ItemListRequest& r,
                                        const ItemListHooks&) {
            requests.push_back(r);
            return r.preview && previewAsksToPrint ? RunState::PrintAgain : RunState::Running;
        };
        choosers().screenDpi = [] { return 96; };
    }
    // Selects a layout by its exact name. A failed assertion returns from this helper only, and
    // the test goes on with the earlier selection.
    void choose(TFrmPg2& d, const QString& name) {
        const auto found = d.ListBox1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        d.ListBox1->setCurrentItem(found[0]);
    }
    LayoutFolder mFolder;
    std::vector<ItemListRequest> requests;
    bool previewAsksToPrint = false;
};

}  // namespace

TEST_F(ItemListDialog, ShowsThePaperAndEnablesWhatTheChosenFileAllows) {
    TFrmPg2 d(dbm());
    // The tests fill the list with this call before they read or choose anything in it.
    d.FileListSet();
    EXPECT_EQ(d.windowTitle(), u"品名ﾏｽﾀ 印刷"_s);
    EXPECT_EQ(d.CbFPixel->text(), u"大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"_s);
    ASSERT_EQ(d.ListBox1->currentRow(), 0);
    struct Case {
        const char16_t* name;
        bool buttons, pixel;
        const char16_t* paper;
    };
    // c.tqp, of version 201, is the one that opens the resolution box. g.rp8 is too short to be
    // printed, so both buttons go off and no paper is shown.
    const Case cases[] = {{u"a.rp8", true, false, u"A4"},  {u"c.tqp", true, true, u"B4"},
                          {u"d.tqp", true, false, u"B5"},  {u"g.rp8", false, false, u""},
                          {u"e.rp6", true, false, u"ｶｽﾀﾑ 210×297"}};
    for (const Case& k : cases) {
        const QString name = QString::fromUtf16(k.name);
        choose(d, name);
        EXPECT_EQ(d.BtnPrt->isEnabled(), k.buttons) << name.toStdString();
        EXPECT_EQ(d.BtnPre->isEnabled(), k.buttons) << name.toStdString();
        // The state of the resolution box is compared only where the layout can be printed at all.
        if (k.buttons) {
            EXPECT_EQ(d.CbFPixel->isEnabled(), k.pixel) << name.toStdString();
        }
        EXPECT_EQ(d.LbKami->text(), QString::fromUtf16(k.paper)) << name.toStdString();
    }
}

TEST_F(ItemListDialog, AnEmptyFolderDisablesPrintAndPreview) {
    QTemporaryDir empty;
    // Replaces the folder that SetUp wrote, and must do so before the dialog looks for its
    // layouts.
    IniFile(programFile(u"QE130.ini"_s)).WriteString(u"Path"_s, u"RepDir"_s, empty.path());
    TFrmPg2 d(dbm());
    d.FileListSet();
    EXPECT_EQ(d.ListBox1->count(), 0);
    EXPECT_FALSE(d.BtnPrt->isEnabled());
    EXPECT_FALSE(d.BtnPre->isEnabled());
}

TEST_F(ItemListDialog, AReversedRangeIsRefusedAndNothingRuns) {
    struct Case {
        const char16_t *from, *to;
        bool refused;
    };
    // An end left empty does not mean "without limit" once a start is given: 5001 with no end is
    // refused just like 5001 to 5000. Both fields empty are accepted, and so is a range of one
    // item, 1001 to 1001.
    const Case cases[] = {{u"5001", u"", true}, {u"5001", u"5000", true},
                          {u"", u"", false}, {u"1001", u"1001", false}};
    for (const Case& k : cases) {
        // A new script for each case keeps the message of a refused range out of the next
        // comparison.
        MessageScript messages;
        requests.clear();
        TFrmPg2 d(dbm());
        d.FileListSet();
        d.Edit1->setText(QString::fromUtf16(k.from));
        d.Edit2->setText(QString::fromUtf16(k.to));
        d.BtnPreClick(false);
        const QStringList expected =
            k.refused ? QStringList{u"\r\n行範囲指定の誤り"_s} : QStringList{};
        EXPECT_EQ(messages.texts(), expected) << QString::fromUtf16(k.from).toStdString();
        EXPECT_EQ(requests.size(), k.refused ? 0u : 1u);
    }
}

TEST_F(ItemListDialog, TheRunTakesTheFileTheRangeAndTheDesignResolution) {
    struct Case {
        const char16_t* name;
        int screen;
        bool check;
        int fPixel;
    };
    // A ticked box swaps the two resolutions: a 96 dpi screen gives 120 and a 120 dpi screen gives
    // 96, while 144 stays as it is. Without the tick the screen's own value is passed on. For
    // d.tqp the box is disabled, so its tick changes nothing and 96 remains.
    const Case cases[] = {{u"c.tqp", 96, true, 120},  {u"c.tqp", 120, true, 96},
                          {u"c.tqp", 96, false, 96},  {u"d.tqp", 96, true, 96},
                          {u"c.tqp", 144, true, 144}};
    for (const Case& k : cases) {
        // The screen's resolution is set before the dialog is made, so it holds from construction
        // to the request.
        choosers().screenDpi = [screen = k.screen] { return screen; };
        requests.clear();
        TFrmPg2 d(dbm());
        d.FileListSet();
        choose(d, QString::fromUtf16(k.name));
        d.CbFPixel->setChecked(k.check);
        d.Edit1->setText(u"2001"_s);
        d.Edit2->setText(u"3999"_s);
        d.BtnPreClick(false);
        ASSERT_EQ(requests.size(), 1u);
        const ItemListRequest& r = requests[0];
        EXPECT_EQ(r.fPixel, k.fPixel) << k.screen << " " << k.check;
        EXPECT_EQ(r.layoutFile, mFolder.folder() + u"/"_s + QString::fromUtf16(k.name));
        EXPECT_EQ(r.strGyo, 2001);
        EXPECT_EQ(r.endGyo, 3999);
        EXPECT_TRUE(r.preview);
    }
}

TEST_F(ItemListDialog, ThePreviewsPrintButtonPrintsTheSameListAgain) {
    previewAsksToPrint = true;
    TFrmPg2 d(dbm());
    d.FileListSet();
    d.Edit1->setText(u"1001"_s);
    d.Edit2->setText(u"1999"_s);
    d.BtnPreClick(false);
    // One press leads to two requests: the preview, and the print that its button asked for with
    // the same file and range.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].preview);
    EXPECT_FALSE(requests[1].preview);
    EXPECT_EQ(requests[1].layoutFile, requests[0].layoutFile);
    EXPECT_EQ(requests[1].strGyo, 1001);
    EXPECT_EQ(requests[1].endGyo, 1999);
    EXPECT_EQ(d.LastState, RunState::Running);
}

TEST_F(ItemListDialog, ARunDrawsTheListAndPutsTheTablesBack) {
    db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
    AddRow(hin, {{u"fCD", 1001}, {u"fMei", u"釘"_s}});
    ProLayout layout;
    // Kind '4' with five rows a page; the label is code 26, which draws the item's name.
    layout.header().u8(3, '4').u16(35, 5).u16(37, 5);
    layout.dataLabel(2, 1, 26, 100, 0, 500, 50);
    ASSERT_TRUE(layout.save(mFolder.path(u"list.rp8"_s)));
    // The class table is closed before the run, so finding it closed afterwards shows that the run
    // put it back.
    ASSERT_FALSE(dbm().TblHme.Active());
    RecordingCanvas canvas;
    ItemListHooks hooks;
    // The canvas comes from the hook, so the preview needs no printer and the run is given a null
    // one.
    hooks.canvas = [&](const DeviceValues&) { return &canvas; };
    ItemListRequest r;
    r.layoutFile = mFolder.path(u"list.rp8"_s);
    r.preview = true;
    EXPECT_EQ(RunItemList(dbm(), nullptr, r, hooks), RunState::Running);
    EXPECT_TRUE(AllTexts(canvas).contains(u"釘"_s));
    EXPECT_EQ(canvas.pageCount(), 1);
    EXPECT_FALSE(dbm().TblHme.Active());

    MessageScript messages;
    r.layoutFile = mFolder.path(u"gone.rp8"_s);
    // A missing layout is reported to the user once, and then the run is left by SilentAbort
    // instead of returning a state.
    EXPECT_THROW(RunItemList(dbm(), nullptr, r, hooks), SilentAbort);
    EXPECT_EQ(messages.texts(), QStringList{u"\r\nﾚﾎﾟｰﾄﾌｧｲﾙが見つかりません"_s});
}
