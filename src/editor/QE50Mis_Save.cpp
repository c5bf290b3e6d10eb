// Saving an estimate: "上書き保存" and "名前を付けて保存" through a work file beside the
// target that is renamed over it, and the save-history row of every save.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include "widgets/WaitCursor.h"

#include "data/EstimateRows.h"
#include "data/Globals.h"
#include "data/QETbl.h"
#include "db/TableScope.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/DateTime.h"
#include "platform/FileNames.h"
#include "platform/FileReplace.h"
#include "platform/Msg.h"
#include "platform/ScopeExit.h"
#include "platform/Trash.h"
#include "store/Qeio8.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

bool isTq9(const QString& fileName) {
    return fileName.toLower().endsWith(u".tq9"_s);
}

// The extension (from the last dot of the name part) replaced by ".tq9".
QString withTq9(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype sep = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return (dot > sep ? name.left(dot) : name) + u".tq9"_s;
}

bool validFileName(const QString& name) {
    for (QChar c : u"\\/:,;*?\"<>|"_s)
        if (name.contains(c)) return false;
    return true;
}

double now() {
    return toTDateTime(CurrentDateTime());
}

// The name the shared save dialog showed last.
QString gDialogFileName;

// Writes the estimate to the work file "~=" + name beside target and renames it over target.
// The old version is kept as "~=変更前_" + name without a copy of its bytes (so that a save needs
// no more room than the new file) and goes to the trash once the new file has its name; where
// no trash takes it, it stays under that name and the user is told. The target is never
// missing and never partial. A link is followed to the regular file it names, which is what is
// replaced; anything else is refused before a byte is written. Every failure says once why,
// naming the estimate, and leaves the old file as it was.
bool replaceFile(TFrmMis& window, const QString& target, bool saveAs) {
    QString why;
    const std::optional<SaveTarget> replaced = ResolveSaveTarget(target, &why);
    if (!replaced) {
        Msg::error(UnwritableFileMessage(target, why));
        return false;
    }
    const qsizetype slash = replaced->path.lastIndexOf(u'/');
    const QString folder = replaced->path.left(slash + 1);
    const QString name = replaced->path.mid(slash + 1);
    const QString work = folder + u"~="_s + name;
    const QString before = saveAs ? u"上書前"_s : u"修正前"_s;
    QFile::remove(work);
    // The work file goes before the message is shown: nothing of a failed save stays beside the
    // estimate while the user reads why.
    const auto failed = [&](const QString& message) {
        QFile::remove(work);
        Msg::error(message);
        return false;
    };
    try {
        misEngine().WriteEstimateFile(work, window);
    } catch (const SilentAbort&) {
        QFile::remove(work);
        return false;
    } catch (const FileWriteError& e) {
        // The work file is the program's own: the user saves the estimate.
        return failed(UnwritableFileMessage(target, e.why()));
    } catch (...) {
        return failed(UnwritableFileMessage(target, currentExceptionText()));
    }
    if (QFileInfo(work).size() <= 0)
        return failed(
            saveAs ? u"ファイルの保存に失敗しました。ワークファイルを作成できませんでした。"_s
                   : u"ファイルの上書きに失敗しました。ワークファイルを作成できませんでした。"_s);
    const QString renameFailed = saveAs ? u"ファイル名の変更に失敗しました。"_s
                                        : u"修正前ファイルのファイル名の変更に失敗しました。"_s;
    if (!replaced->exists) {
        if (MoveOverTarget(work, *replaced, &why)) return true;
        return failed(renameFailed + why + u"\r\n"_s + QDir::toNativeSeparators(target));
    }
    const QString old = folder + u"~=変更前_"_s + name;
    switch (ReplaceKeepingPrevious(work, *replaced, old, &why)) {
        case KeptReplace::Replaced:
            break;
        case KeptReplace::KeptExists:
            return failed(
                before +
                u"ファイルのファイル名の変更に失敗しました。同じ名前のファイルが存在します。\r\n"_s +
                old);
        case KeptReplace::NotKept:
            return failed(before + u"ファイルのファイル名の変更に失敗しました。"_s + why +
                          u"\r\n"_s + QDir::toNativeSeparators(old));
        case KeptReplace::NotReplaced:
            return failed(renameFailed + why + u"\r\n"_s + QDir::toNativeSeparators(target));
    }
    // Never deleted: a previous version that no trash takes stays beside the estimate, and the
    // next save stops at its name until the user has moved it.
    if (!MoveToTrash(old))
        Msg::warning(u"古いファイルをごみ箱に移せなかったため、次の名前で残しました。\r\n"_s +
                     QDir::toNativeSeparators(old));
    return true;
}

const QString kReadOnly =
    u"このファイルは読み取り専用ファイルです。読み取り専用ファイルには保存できません。"_s;

}  // namespace

bool TFrmMis::readOnlyFile(const QString& fileName) const {
    const QFileInfo info(fileName);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

void TFrmMis::postPendingRows() {
    if (mTblMei.Editing()) {
        // An untouched inserted line is dropped; one with typed text but no code is refused
        // by the post, so the command stops rather than lose it.
        if (mTblMei.State() == db::DataSetState::Insert && !mTblMei.Modified() &&
            mTblMei.FieldByName(u"fHinCD"_s).AsString().trimmed().isEmpty())
            mTblMei.Cancel();
        else
            mTblMei.Post();
    }
    if (mTblKbn.Editing()) mTblKbn.Post();
    DBMemo1->UpdateRecord();
    if (mTblMem.Editing()) mTblMem.Post();
}

TFrmMis::SaveLogEntry TFrmMis::WriteSaveLog() {
    const QString fPass = mTblKen.FieldByName(u"fPass"_s).AsString();
    const db::TableScope log(mTblMLog);
    // Two saves within one clock tick still get rows of their own.
    double saveDate = now();
    while (mTblMLog.FindKey({misNo(), saveDate})) saveDate += 1.0 / double(kMSecsPerDay);
    mTblMLog.Append();
    mTblMLog.FieldByName(u"fMisNo"_s).SetAsString(misNo());
    mTblMLog.FieldByName(u"fSaveDate"_s).SetAsDateTime(saveDate);
    mTblMLog.FieldByName(u"fPCName"_s).SetAsString(QSysInfo::machineHostName().left(64));
    mTblMLog.FieldByName(u"fNewMisKu"_s).SetAsString(mTblKen.FieldByName(u"fPHyo"_s).AsString());
    if (!fPass.isEmpty()) mTblMLog.FieldByName(u"fOldFName"_s).SetAsString(FileNameOf(fPass));
    mTblMLog.FieldByName(u"fKenEdit"_s).SetAsBoolean(mEditKenFlg);
    mTblMLog.FieldByName(u"fMeiEdit"_s).SetAsBoolean(mEditMeiFlg);
    mTblMLog.FieldByName(u"fPrtMis"_s).SetAsString(PrtRepName);
    mTblMLog.FieldByName(u"fPrtTa"_s).SetAsString(PrtTaName);
    mTblMLog.FieldByName(u"fSaveKin"_s).SetAsFloat(mTblKen.FieldByName(u"fKin"_s).AsFloat());
    mTblMLog.Post();
    SaveLogEntry entry{saveDate, mEditKenFlg, mEditMeiFlg, PrtMisFlg, PrtRepName, PrtTaName};
    mEditKenFlg = mEditMeiFlg = PrtMisFlg = false;
    PrtRepName.clear();
    PrtTaName.clear();
    return entry;
}

// A save that did not happen leaves no history row, and the next one still tells what was
// edited and printed.
void TFrmMis::UndoSaveLog(const SaveLogEntry& entry) {
    {
        const db::TableScope log(mTblMLog);
        if (mTblMLog.FindKey({misNo(), entry.saveDate})) mTblMLog.Delete();
    }
    mEditKenFlg = mEditKenFlg || entry.kenEdit;
    mEditMeiFlg = mEditMeiFlg || entry.meiEdit;
    PrtMisFlg = PrtMisFlg || entry.prtMis;
    if (PrtRepName.isEmpty()) PrtRepName = entry.prtRepName;
    if (PrtTaName.isEmpty()) PrtTaName = entry.prtTaName;
}

// The steps both save commands share once the header is posted: pending rows, the read-only
// refusal, the question about texts the file cannot hold, the history row, the items in use,
// the file itself and the window's texts as the file holds them.
TFrmMis::SaveResult TFrmMis::writeEstimateTo(const QString& target, bool saveAs) {
    postPendingRows();
    if (readOnlyFile(target)) {
        Msg::error(kReadOnly);
        return SaveResult::NotSaved;
    }
    EstimateTexts texts(*this);
    if (!confirmUnfitTexts(texts.Unfit())) return SaveResult::NotSaved;
    const SaveLogEntry logged = WriteSaveLog();
    misEngine().GridDataToFileMod(*this);
    misEngine().SetKouFlgAll(misNo());
    mTblKbn.Refresh();
    if (!replaceFile(*this, target, saveAs)) {
        UndoSaveLog(logged);
        return SaveResult::Aborted;
    }
    // The file is saved whatever befalls the showing of it (which says so).
    runGuarded([&] { showSavedTexts(texts); });
    return SaveResult::Saved;
}

TFrmMis::SaveResult TFrmMis::Save1Click() {
    TakeTyped();
    FlushBackupCopy();
    const QString fPass = mTblKen.FieldByName(u"fPass"_s).AsString();
    if (fPass.isEmpty() || !isTq9(fPass) || Caption().startsWith(u"~="_s)) return SaveAs1Click();

    WaitCursor wait;
    const db::QuietControls quiet(mTblMei);
    // An undo snapshot never reaches back over a save.
    const ScopeExit clearUndo([] { misHost().ClearUndo(); });

    editMode();
    mTblKen.FieldByName(u"fEdDate"_s).SetAsDateTime(now());
    mTblKen.Post();
    if (const SaveResult r = writeEstimateTo(fPass, false); r != SaveResult::Saved) return r;
    ShowDatePanels();
    MarkSaved();
    return SaveResult::Saved;
}

QString TFrmMis::ProposedSaveName() {
    const QString fPass = mTblKen.FieldByName(u"fPass"_s).AsString();
    QString name = gDialogFileName;
    switch (gIniFName) {
        case 0:
            name = mTblKen.FieldByName(u"fMisNo2"_s).AsString();
            break;
        case 1:
            name = mTblKen.FieldByName(u"fKMei"_s).AsString();
            break;
        case 2:
            name.clear();
            break;
        case 3:
            name = CurrentDate().toString(u"yyyyMMdd"_s);
            break;
        case 4:
            name = fPass.isEmpty() ? Caption() : FileNameOf(fPass);
            break;
        default:
            break;
    }
    if (!fPass.isEmpty() && !isTq9(fPass)) name = FileNameOf(fPass);
    if (!validFileName(name)) {
        Msg::warning(name + u" にはファイル名として使用できない文字が含まれています"_s + u"\r\n"_s +
                     u"ファイル名には次の文字は使用できません"_s + u"\r\n"_s +
                     u"    \\ / : , ; * ? \" < > |"_s);
        name = u"無題"_s;
    }
    if (!isTq9(name)) name = withTq9(name);
    gDialogFileName = name;
    return name;
}

TFrmMis::SaveResult TFrmMis::SaveAs1Click() {
    TakeTyped();
    FlushBackupCopy();
    if (CheckKoujiGoukei()) return SaveResult::NotSaved;
    const QString proposal = ProposedSaveName();
    QString chosen = qe::ChooseSaveFile({.folder = QDir::currentPath(),
                                         .proposed = proposal,
                                         .filter = u"Tivrel 9 (*.tq9)"_s,
                                         .defaultSuffix = u"tq9"_s});
    if (chosen.isEmpty()) return SaveResult::NotSaved;
    if (!isTq9(chosen)) chosen += u".tq9"_s;
    chosen = QFileInfo(chosen).absoluteFilePath();
    const QString name = QFileInfo(chosen).fileName();
    if (name.startsWith(u"無題"_s)) {
        Msg::warning(u"\r\n無題 はファイル名に使用できません"_s);
        return SaveResult::Aborted;
    }
    for (const char16_t* ext :
         {u".tqa", u".tq3", u".tq4", u".tq5", u".tq6", u".tq7", u".tq8", u".tq9"})
        if (name.toLower() == QString::fromUtf16(ext)) {
            Msg::warning(u"\r\nファイル名を入力してください"_s);
            return SaveResult::Aborted;
        }

    // Another window's estimate would be overwritten under it and write itself back at its own
    // next save: nothing of this one is touched.
    if (RefuseFileHeld(FrmDbm->TblKen, chosen, misNo())) return SaveResult::Aborted;
    const QString fPass = mTblKen.FieldByName(u"fPass"_s).AsString();
    // Its own file by another path (a link) stays the file the window is named after.
    const bool ownFile = SameFile(chosen, fPass);
    editMode();
    db::Field& crDate = mTblKen.FieldByName(u"fCrDate"_s);
    if (fPass.isEmpty()) {
        crDate.SetAsDateTime(now());
    } else {
        if (crDate.IsNull() || crDate.AsDateTime() == 0) crDate.SetAsDateTime(now());
        mTblKen.FieldByName(u"fEdDate"_s).SetAsDateTime(now());
    }
    mTblKen.Post();
    if (const SaveResult r = writeEstimateTo(chosen, true); r != SaveResult::Saved) return r;

    misHost().ClearUndo();
    MarkSaved();
    QDir::setCurrent(QFileInfo(chosen).absolutePath());
    if (!ownFile) {
        {
            db::HandlerGuard guard(mTblKen.BeforePost);
            mTblKen.Edit();
            mTblKen.FieldByName(u"fPass"_s).SetAsString(chosen);
            mTblKen.Post();
        }
        SetCaption(name.left(name.size() - 4));
        MarkSaved();
        ShowDatePanels();
    }
    return SaveResult::Saved;
}
