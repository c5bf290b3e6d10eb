/*
 * Runs estimate windows in tests with no user present: SetUp points the choosers, modal dialogs
 * and file writing at the fixture's own state, and TearDown undoes this. NewEstimate and AddLine
 * build an estimate by posting rows straight into the data module's tables, tied together by the
 * window's name in fMisNo, so NewEstimate has to come first. Type then drives an edit through key
 * events, while HeaderRows and ReadAll show what was stored.
 */
#include "EditorFixture.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <cerrno>

#include "data/QETbl.h"
#include "platform/FileReplace.h"
#include "platform/SystemError.h"

namespace qe::test {

std::vector<GridColumnState> GridLayoutOf(const QStringList& fields, int width) {
    std::vector<GridColumnState> out;
    for (const QString& f : fields) {
        GridColumnState c;
        c.fieldName = f;
        // A width of zero or less falls back to the kind's own, while 80 gives every column 80.
        // Each field needs a grid kind, since its index goes straight into GridKinds().
        c.width = width > 0 ? width : GridKinds()[size_t(GridKindIndex(f))].width;
        c.readOnly = GridFieldReadOnly(f);
        c.color = kColumnColor;
        c.fontColor = kColumnFontColor;
        c.titleAlign = GridTitleAlign(f);
        out.push_back(c);
    }
    return out;
}

void EditorTest::SetUp() {
    DataModuleTest::SetUp();
    mPreviousHost = setMisHost(&mHost);
    // Reset before the answers are set, as a later reset would drop them.
    resetChoosers();
    Choosers& c = choosers();
    c.saveFile = [this](const FileQuestion& q) {
        // Recorded before answering, so a cancelled save still leaves its proposal to check.
        mHost.proposals << q.proposed;
        mHost.folders << q.folder;
        return mHost.chosen;
    };
    c.openFile = [this](const FileQuestion&) { return mHost.openChosen; };
    c.inputText = [this](QWidget*, const QString&, const QString& prompt, QString& text) {
        mHost.prompts << prompt;
        // Without an answer the caller gets false and its text stays as it was.
        if (!mHost.answerText) return false;
        text = *mHost.answerText;
        return true;
    };
    c.runModal = [this](QDialog& dialog) { return mHost.modal ? mHost.modal(dialog) : 0; };
    resetMisEngine();
    // The file writer is the store's; here a small stand-in whose content the test can read.
    misEngine().WriteEstimateFile = [this](const QString& fileName, TFrmMis& window) {
        // Counted ahead of the failure, so after one failed write the next file's content ends in
        // 2.
        ++mWrites;
        // As the store's writer fails on a full disk: naming its own work file.
        if (mFailWrite) throw FileWriteError(fileName, SystemErrorText(ENOSPC));
        WriteAll(fileName,
                 "estimate " + window.Name().toUtf8() + " " + QByteArray::number(mWrites));
    };
    misEngine().SaveBackupCopy = [](TFrmMis&) {};
}

void EditorTest::TearDown() {
    // Loops over a copy, since deleting a window may change the list. The windows go first, while
    // host, engine and tables still stand.
    for (TFrmMis* w : std::vector<TFrmMis*>(TFrmMis::Windows())) delete w;
    setMisHost(mPreviousHost);
    resetChoosers();
    resetMisEngine();
    DataModuleTest::TearDown();
}

TFrmMis* EditorTest::NewEstimate(const std::vector<std::pair<QString, QVariant>>& fields) {
    TFrmMis* w = TFrmMis::Create();
    db::Table& ken = dbm().TblKen;
    ken.Open();
    ken.Append();
    ken.FieldByName(u"fMisNo"_s).SetAsString(w->Name());
    const QDate today = QDate::currentDate();
    const std::pair<const char16_t*, QVariant> defaults[] = {
        {u"fYY2", today.year()},
        {u"fMM2", today.month()},
        {u"fDD2", today.day()},
        {u"fWa2", 0},
        {u"fTRitsu", 100},
        {u"fHasu", 1},
        {u"fKeiCD", u"1"_s},
        {u"fKeisyo", u"御中"_s},
        {u"fZSyori", u"1"_s},
        {u"fZRitsu", 10},
        {u"fZHasu", u"1"_s},
        {u"fJyuKu", u"1"_s},
        {u"fPHyo", u"1"_s},
        {u"fHyodai", u"御見積書"_s},
        {u"fTaniPer", 1},
        {u"fKinHa", 1},
        {u"fRekiKu", u"0"_s},
        {u"fPPatNo", u"1"_s},
        {u"fTanKu", u"1"_s},
        {u"fKin", 0},
        {u"fNyuKu", 0},
        {u"fNyukin", 0},
        {u"fZei", 0},
    };
    for (const auto& [name, value] : defaults)
        ken.FieldByName(QString::fromUtf16(name)).SetValue(value);
    // Applied after the defaults, so a given fYY2 of 2026 replaces the current year.
    for (const auto& [name, value] : fields) ken.FieldByName(name).SetValue(value);
    ken.Post();
    ken.Close();
    db::Table& kbn = dbm().TblKbn;
    kbn.Open();
    kbn.Append();
    kbn.FieldByName(u"fMisNo"_s).SetAsString(w->Name());
    // Construction item 0, the one AddLine puts its lines under.
    kbn.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    kbn.FieldByName(u"fFLG"_s).SetAsInteger(1);
    kbn.FieldByName(u"fOKouNo"_s).SetAsInteger(0);
    kbn.Post();
    kbn.Close();
    w->SetCaption(u"無題1"_s);
    // Comes after both rows are posted, so that the window finds them.
    w->ShowEstimate();
    return w;
}

void EditorTest::AddLine(TFrmMis& w, int gyoNo, int kind, const QString& code,
                         const std::vector<std::pair<QString, QString>>& fields) {
    db::Table& mei = dbm().TblMei;
    mei.Open();
    mei.Append();
    mei.FieldByName(u"fMisNo"_s).SetAsString(w.Name());
    mei.FieldByName(u"fKouNo"_s).SetAsInteger(0);
    mei.FieldByName(u"fGyoNo"_s).SetAsInteger(gyoNo);
    mei.FieldByName(u"fGyoKu"_s).SetAsInteger(kind);
    mei.FieldByName(u"fHinCD"_s).SetAsString(code);
    for (const auto& [name, value] : fields) mei.FieldByName(name).SetAsString(value);
    mei.Post();
    mei.Close();
}

bool EditorTest::Type(TDBEdit* edit, const QString& text) {
    edit->selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    for (QChar c : text) {
        // ASCII letters share Qt's key codes in upper case: 'a' becomes 0x41, Qt::Key_A. Other
        // characters, such as 見, send key 0 and count by their text alone.
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    // A refused key leaves nothing typed: the field keeps its value.
    if (!edit->Pending()) return false;
    return edit->UpdateRecord();
}

void EditorTest::Flush() {
    // Deferred deletions otherwise wait for an event loop; the null receiver covers all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int EditorTest::HeaderRows(const QString& key) {
    // A table object of its own keeps the range off the shared TblKen.
    db::Table ken(dbm().DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    ken.SetRange({key}, {key});
    return ken.RecordCount();
}

QByteArray EditorTest::ReadAll(const QString& fileName) {
    QFile f(fileName);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void EditorTest::WriteAll(const QString& fileName, const QByteArray& bytes) {
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

}  // namespace qe::test
