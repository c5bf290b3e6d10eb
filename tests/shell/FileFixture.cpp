/*
 * Drives the main window's file commands as a user would and reads back what they wrote. SetUp
 * puts lambdas in the place of the dialogs; they answer from members such as mOpenAnswer, so a
 * test sets the member first and then triggers the command. Estimates are built in the work tables
 * under the key GEN, written out and deleted there again, and saved files are read back under
 * SAVED, which keeps both apart from the rows of an open window. TearDown lets the windows go
 * before the data module they work on.
 */
#include "FileFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "data/Globals.h"
#include "shell/MessageBoxPresenter.h"
#include "store/Qeio8.h"
#include "support/UserKeys.h"
#include "widgets/Choosers.h"
#include "widgets/QEGrid.h"

namespace qe::test {

void FileCommandTest::SetUp() {
    DataModuleTest::SetUp();
    resetMisEngine();
    ResetEstimateReaders();
    resetChoosers();
    Choosers& c = choosers();
    // The lambdas read the members at the moment a dialog would open, so a test can change an
    // answer between two commands.
    c.openFile = [this](const FileQuestion&) { return mOpenAnswer; };
    c.saveFile = [this](const FileQuestion& q) {
        mSaveProposals << q.proposed;
        return mSaveAnswer;
    };
    c.inputText = [](QWidget*, const QString&, const QString&, QString&) { return false; };
    c.carryOver = [this] { return mCarryOverAnswer; };
    c.editEra = [this](const QString& mei, int sa) { mEraEdits.emplace_back(mei, sa); };
    c.commandLine = [this] { return mCommandLine; };
    gNewCount = 0;
    // Made after the choosers are set, so a question raised while the window is built or wired
    // already meets the test's answers.
    mMain = std::make_unique<TFrmMain>();
    mMain->WireFileCommands();
}

void FileCommandTest::TearDown() {
    // The loop runs over a copy of the window list, so a change to the list meanwhile cannot
    // invalidate its iterators.
    for (TFrmMis* w : std::vector<TFrmMis*>(TFrmMis::Windows())) w->MarkSaved();
    mMain.reset();
    Flush();
    resetMisEngine();
    ResetEstimateReaders();
    resetChoosers();
    DataModuleTest::TearDown();
}

void JapaneseProgramTest::SetUp() {
    FileCommandTest::SetUp();
    // They stay for the rest of the test process.
    ASSERT_TRUE(loadJapaneseTranslations(*qApp));
    // Loading the translations also makes Japanese the default locale; this puts the C locale back
    // for what the tests format.
    QLocale::setDefault(QLocale::c());
}

void JapaneseProgramTest::TearDown() {
    // An open popup holds the mouse and keyboard, so it is closed while the main window still
    // exists.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    FileCommandTest::TearDown();
}

void FileCommandTest::Flush() {
    QCoreApplication::processEvents();
    // processEvents alone does not carry out a deleteLater posted outside a running event loop, so
    // the deferred deletions are sent explicitly, for every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FileCommandTest::CloseWindow(TFrmMis* w) {
    if (w->SubWindow())
        w->SubWindow()->close();
    else
        w->close();
    // The flush carries out a pending deletion of the window, so w must not be used after this
    // call.
    Flush();
}

void FileCommandTest::ClickLineCell(TQEGrid* g, int row, const QString& field) {
    // visualRect is in viewport coordinates, hence the click on the viewport and not on the grid;
    // row counts from 0.
    clickOn(g->viewport(), g->visualRect(g->model()->index(row, g->FindColumn(field))).center());
}

bool FileCommandTest::ClickSaveButton() {
    // An action's associated objects include menus as well as buttons, so the cast picks out the
    // tool buttons, and the first one visible and enabled is clicked.
    for (QObject* o : main().action(u"SpSave"_s)->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o); b && b->isVisible() && b->isEnabled()) {
            clickOn(b);
            return true;
        }
    return false;
}

std::vector<FileCommandTest::Route> FileCommandTest::SaveRoutes() {
    // The lambda holds this, and the routes below copy it, so the routes must not outlive the
    // fixture.
    const auto menuSave = [this](const QString& item, const QString& file) {
        chooseFromMenuBar(&main(), u"ファイル(&F)"_s, item);
        return file;
    };
    return {
        {"Ctrl+S",
         [](TFrmMis&, const QString& file) {
             pressKey(Qt::Key_S, Qt::ControlModifier);
             return file;
         },
         false},
        {"上書き保存 of the menu",
         [=](TFrmMis&, const QString& file) { return menuSave(u"上書き保存(&S)"_s, file); }, false},
        {"the toolbar's save",
         [this](TFrmMis&, const QString& file) {
             EXPECT_TRUE(ClickSaveButton());
             return file;
         },
         false},
        {"名前を付けて保存",
         [=, this](TFrmMis&, const QString& file) {
             // Set before the menu item is chosen, because the save dialog's lambda reads it then:
             // /x/a.tq9 becomes /x/as-a.tq9, which is also the file returned.
             mSaveAnswer = QFileInfo(file).path() + u"/as-"_s + QFileInfo(file).fileName();
             return menuSave(u"名前を付けて保存(&A)..."_s, mSaveAnswer);
         },
         false},
        {"the close question's はい",
         [](TFrmMis& w, const QString& file) {
             // The test has to have its はい ready for the question this raises; w is gone when the
             // route returns.
             CloseWindow(&w);
             return file;
         },
         true},
    };
}

QString FileCommandTest::Path(const QString& name) {
    // A name that is already absolute comes back unchanged, so passing a result through Path again
    // does no harm.
    return QDir::current().absoluteFilePath(name);
}

void FileCommandTest::SetDrv(const FieldValues& values) {
    db::Table drv(dbm().DbIni, u"M11drv.DB"_s);
    drv.Open();
    // Edits the first record in place, so the settings table must already hold one.
    drv.First();
    drv.Edit();
    for (const auto& [name, value] : values) drv.FieldByName(name).SetValue(value);
    drv.Post();
}

QString FileCommandTest::WriteEstimate(const QString& fileName, const FieldValues& header) {
    const QString path = Path(fileName);
    {
        EstimateFixture est(dbm(), u"GEN"_s);
        FieldValues fields{{u"fRekiKu"_s, u"0"_s}, {u"fKMei"_s, u"倉庫新築工事"_s}};
        // Appended after the defaults, so the caller's value for the same field is the later one
        // and wins.
        fields.insert(fields.end(), header.begin(), header.end());
        est.header(fields);
        est.item(1, 0);
        est.amountLine(1, u"1000"_s, u"800"_s);
        est.linkLine(0, 1, u"2"_s, {}, {{u"fMei"_s, u"基礎工事"_s}});
        est.line(0, {{u"fHinCD"_s, u"91000"_s}, {u"fMei"_s, u"見出し"_s}});
        // Computed once the lines are in: item 1 comes to 1000 and the root takes it twice, 2000
        // in total.
        dbm().KouKinCalc(u"GEN"_s, 1);
        est.window().Sync();
        est.window().state.gMem1Str = u"打合せ"_s;
        est.window().state.gMem2Str = u"メモ2"_s;
        WriteEstimateFileV9(path, est.window());
    }
    dbm().DeleteMitsumoriFile(u"GEN"_s);
    return path;
}

TFrmMis* FileCommandTest::Open(const QString& fileName) {
    // A new window is recognised by the list growing; when the command opens none, the result is
    // null and not an older window.
    const size_t before = TFrmMis::Windows().size();
    mOpenAnswer = fileName;
    runGuarded([this] { main().Open1Click(); });
    return TFrmMis::Windows().size() > before ? TFrmMis::Windows().back() : nullptr;
}

TFrmMis* FileCommandTest::OpenShown(const QString& fileName, const FieldValues& header) {
    TFrmMis* w = Open(WriteEstimate(fileName, header));
    // ASSERT_ macros need a function returning void, so the failure is recorded here and null
    // handed to the caller.
    EXPECT_TRUE(w);
    if (!w) return nullptr;
    main().resize(1200, 800);
    main().show();
    main().activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main()));
    return w;
}

QLineEdit* FileCommandTest::OpenLineCell(TFrmMis& w, const QString& field) {
    w.ShowPage(1);
    w.SetMeisai(1);
    if (!clickKeyboardInto(w.DBGrd1)) return nullptr;
    pressKey(Qt::Key_Return);  // edit mode, on the code
    // Tab is pressed until the selection reaches the field's column. A field at or left of the
    // starting column ends the loop at once.
    const int column = w.DBGrd1->FindColumn(field);
    while (w.DBGrd1->SelectedIndex() < column) pressKey(Qt::Key_Tab);
    QLineEdit* cell = w.DBGrd1->InplaceEditor();
    EXPECT_TRUE(cell && cell->hasFocus());
    return cell;
}

TFrmMis* FileCommandTest::OpenOnNewLine(const QString& fileName, int typed, bool tableForm) {
    TFrmMis* w = OpenShown(fileName);
    if (!w) return nullptr;
    if (tableForm) chooseFromMenuBar(&main(), u"見積書(&M)"_s, u"表形式で入力(&N)"_s);
    w->ShowPage(1);
    QTreeWidget* tree = w->Tree1;
    clickOn(tree->viewport(), tree->visualItemRect(w->TreeNodeOf(1)).center());
    if (!clickKeyboardInto(w->DBGrd1)) return nullptr;
    pressKey(Qt::Key_Return);  // edit mode, on the code
    pressKey(Qt::Key_Down);
    for (int i = 0; i < typed; ++i) {
        typeHere(u"2001"_s);
        pressKey(Qt::Key_Down);
    }
    return w;
}

QString FileCommandTest::savedText(const QString& file,
                                   const std::function<QString(EstimateFixture&)>& read) {
    // Reading under a key of its own shows what the file holds, whatever the open window's rows
    // say.
    EXPECT_EQ(ReadEstimateFileV9(file, u"SAVED"_s), 900);
    QString text;
    {
        EstimateFixture saved(dbm(), u"SAVED"_s, false);
        text = read(saved);
    }
    dbm().DeleteMitsumoriFile(u"SAVED"_s);
    return text;
}

QString FileCommandTest::SavedLineText(const QString& file, int kouNo, int gyoNo,
                                       const QString& field) {
    return savedText(file, [&](EstimateFixture& e) { return e.lineText(kouNo, gyoNo, field); });
}

int FileCommandTest::SavedLineCount(const QString& file, int kouNo) {
    // The count travels as text because savedText returns a QString: 3 lines become "3" and then 3
    // again.
    return savedText(file, [&](EstimateFixture& e) { return QString::number(e.lineCount(kouNo)); })
        .toInt();
}

void FileCommandTest::AddSetItems() {
    AppendRow(dbm().TblHme, {{u"fCD"_s, 2}, {u"fHinsyu"_s, 100}});
    AppendRow(dbm().TblHme, {{u"fCD"_s, 5}, {u"fHinsyu"_s, 100}});
    const auto item = [this](int code, const QString& name, int price, bool set) {
        AppendRow(dbm().TblHin, {{u"fCD"_s, code},
                                 {u"fMei"_s, name},
                                 {u"fTani"_s, u"本"_s},
                                 {u"fTanka"_s, price},
                                 {u"fGenka"_s, price / 2},
                                 {u"fSetFlg"_s, set ? u"1"_s : QString()}});
    };
    item(2001, u"鉄筋"_s, 100, false);
    item(2002, u"運搬費"_s, 300, false);
    item(5001, u"配筋セット"_s, 0, true);
    int gyo = 0;
    for (const int child : {2002, 2001})
        AppendRow(dbm().TblSet,
                  {{u"fCD"_s, 5001}, {u"fGyo"_s, ++gyo}, {u"fHinCD"_s, child}, {u"fbai"_s, 2}});
}

QString FileCommandTest::SavedHeaderText(const QString& file, const QString& field) {
    return savedText(file, [&](EstimateFixture& e) { return e.headerText(field); });
}

int FileCommandTest::HeaderRows(const QString& key) {
    db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    // The count covers just the range of this key, through a table object of its own that leaves
    // the window's cursor where it is.
    ken.SetRange({key}, {key});
    return ken.RecordCount();
}

int FileCommandTest::LineRows(const QString& key) {
    db::Table mei(dbm().DbPrv, u"M9MEISAI.DB"_s);
    mei.Open();
    // The range names the estimate alone, so the lines of all its items are counted together.
    mei.SetRange({key}, {key});
    return mei.RecordCount();
}

}  // namespace qe::test
