/*
 * Keeps the estimate browser's view settings in a fixed binary record followed by a text line of
 * file kinds, and its recent folders in a UTF-8 text file. Load decodes the record, replaces
 * values out of range, fills list and view, and remembers the file's bytes; SaveHyoSettings builds
 * the same kind of bytes and writes when they differ from the remembered ones. Two offset tables
 * let one decoder read both record sizes. The folder history is read once per object, changed in
 * memory and written while its dirty flag is set.
 */
#include "store/DirSel4Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/CodePage.h"
#include "platform/FixedSlot.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/SettingsFile.h"
#include "store/DirSel4List.h"

namespace qe {

namespace {

constexpr QByteArrayView kExtFlags = "EXTFLAGS=";
constexpr int kOldWidth25 = 80;       // the 25th column's width when an older record is widened
constexpr uint16_t kMaxWidth = 2000;  // wider than any screen: a damaged file

// Offsets of the two forms; the older one lacks the 25th element of each array.
struct SettingsForm {
    int size, columns;
    int widths, jyuKu, misKu, strYMD, endYMD, teiCD, tanCD, syaCD, tq9, older, sub, visible, order,
        tree, treeWidth;
};
// The 25 widths fill bytes 5 to 54, the visible flags 76 to 100, the positions 101 to 125, and the
// two-byte tree width at 127 ends the record at 129. Bytes 55 and 56 belong to no field.
constexpr SettingsForm kNew = {129, 25, 5,  57, 58, 59,  63,  67, 69,
                               71,  73, 74, 75, 76, 101, 126, 127};
constexpr SettingsForm kOld = {125, 24, 5,  55, 56, 57, 61,  65, 67,
                               69,  71, 72, 73, 74, 98, 122, 123};

bool hasFlagsAt(QByteArrayView file, int at) {
    return file.size() >= at + kExtFlags.size() && file.sliced(at, kExtFlags.size()) == kExtFlags;
}

void decode(const SettingsForm& f, QByteArrayView bytes, HyoSettingsRecord& rec) {
    QByteArray copy = bytes.first(f.size).toByteArray();
    const FixedRecord r(copy);
    rec = {};
    rec.sortCol = r.i32(0);
    rec.sortDesc = r.u8(4);
    // Columns count from 1 and the file's arrays from 0, hence k - 1: in the newer form column 3
    // has its width at 5 + 2 * 2 = 9, its flag at 78 and its position at 103.
    for (int k = 1; k <= f.columns; ++k) {
        rec.widths[size_t(k)] = r.u16(f.widths + 2 * (k - 1));
        rec.visible[size_t(k)] = r.u8(f.visible + k - 1);
        rec.order[size_t(k)] = r.u8(f.order + k - 1);
    }
    rec.jyuKu = r.u8(f.jyuKu);
    rec.misKu = r.u8(f.misKu);
    rec.strYMD = r.i32(f.strYMD);
    rec.endYMD = r.i32(f.endYMD);
    rec.teiCD = r.i16(f.teiCD);
    rec.tanCD = r.i16(f.tanCD);
    rec.syaCD = r.i16(f.syaCD);
    rec.listTq9 = r.u8(f.tq9);
    rec.listOlder = r.u8(f.older);
    rec.subFolders = r.u8(f.sub);
    rec.treeShown = r.u8(f.tree);
    rec.treeWidth = r.u16(f.treeWidth);
    // The older form knows no column 25, so it comes out hidden and unplaced, with a usable width
    // should it be shown.
    if (f.columns < kHyoColCount) {
        rec.widths[25] = kOldWidth25;
        rec.visible[25] = 0;
        rec.order[25] = 0;
    }
}

// A folder as the history keeps it: trimmed, without its trailing separator.
QString historyEntry(const QString& folder) {
    // Makes spellings of one folder compare equal: "/work/a/" and "/work/a//" both become
    // "/work/a". The loop stops at one character, so a bare "/" reaches the return, which turns it
    // into an empty entry that callers ignore.
    QString f = folder.trimmed();
    while (f.size() > 1 && (f.endsWith(u'/') || f.endsWith(u'\\'))) f.chop(1);
    return f == u"/"_s ? QString() : f;
}

}  // namespace

// ---- the record

QByteArray HyoSettingsRecord::encode() const {
    QByteArray bytes(kHyoSettingsSize, '\0');
    FixedRecord r(bytes);
    const SettingsForm& f = kNew;
    r.putI32(0, sortCol);
    r.putU8(4, sortDesc);
    for (int k = 1; k <= kHyoColCount; ++k) {
        r.putU16(f.widths + 2 * (k - 1), widths[size_t(k)]);
        r.putU8(f.visible + k - 1, visible[size_t(k)]);
        r.putU8(f.order + k - 1, order[size_t(k)]);
    }
    r.putU8(f.jyuKu, jyuKu);
    r.putU8(f.misKu, misKu);
    r.putI32(f.strYMD, strYMD);
    r.putI32(f.endYMD, endYMD);
    r.putI16(f.teiCD, teiCD);
    r.putI16(f.tanCD, tanCD);
    r.putI16(f.syaCD, syaCD);
    r.putU8(f.tq9, listTq9);
    r.putU8(f.older, listOlder);
    r.putU8(f.sub, subFolders);
    r.putU8(f.tree, treeShown);
    r.putU16(f.treeWidth, treeWidth);
    return bytes;
}

bool ReadHyoSettingsRecord(QByteArrayView file, HyoSettingsRecord& rec, int* consumed) {
    rec = {};
    for (const SettingsForm* f : {&kNew, &kOld}) {
        // A form matches when the file ends right after the record or the flags line starts there.
        // An older record with flags has at least 125 + 9 = 134 bytes, so its length cannot pass
        // for 129.
        if (file.size() == f->size || hasFlagsAt(file, f->size)) {
            decode(*f, file, rec);
            if (consumed) *consumed = f->size;
            return true;
        }
    }
    return false;
}

bool LoadExtraSettingsFromStream(QByteArrayView rest, HyoFilter& filter) {
    if (rest.isEmpty()) return false;
    const QString text = fromCp932(rest);
    const qsizetype at = text.indexOf(QString::fromLatin1(kExtFlags));
    if (at < 0) return false;
    QString line = text.mid(at + kExtFlags.size());
    line = line.left(line.indexOf(u'\r'));  // indexOf -1 keeps the whole text
    line = line.left(line.indexOf(u'\n'));
    // Empty parts are dropped before counting: "1,,0,1" still gives three values, while "1,,1"
    // gives two and leaves the filter as it was.
    const QStringList values = line.split(u',', Qt::SkipEmptyParts);
    if (values.size() < 3) return false;
    filter.gFileSelTq9 = values[0].trimmed() == u"1"_s;
    filter.gFileSelTq8 = values[1].trimmed() == u"1"_s;
    filter.gFileSelTq17 = values[2].trimmed() == u"1"_s;
    return true;
}

QByteArray SaveExtraSettingsToStream(const HyoFilter& filter) {
    auto flag = [](bool b) { return b ? '1' : '0'; };
    QByteArray line = kExtFlags.toByteArray();
    line += flag(filter.gFileSelTq9);
    line += ',';
    line += flag(filter.gFileSelTq8);
    line += ',';
    line += flag(filter.gFileSelTq17);
    line += "\r\n";
    return line;
}

// ---- the files

HyoSettingsFiles::HyoSettingsFiles(QString folder) : mFolder(std::move(folder)) {}

QString HyoSettingsFiles::settingsPath() const {
    return QDir(mFolder).filePath(u"M8HYO.dat"_s);
}

QString HyoSettingsFiles::historyPath() const {
    return QDir(mFolder).filePath(u"pathlog.dat"_s);
}

HyoSettingsFiles::Loaded HyoSettingsFiles::Load(EstimateList& list, HyoViewState& view) {
    HyoColumnLayout& L = list.layout;
    HyoFilter& f = list.filter;
    f = HyoFilter{};
    L.HyoSortCol = 1;
    L.HyoSortDesc = false;
    for (int k = 1; k <= kHyoColCount; ++k) L.HyoColWidth[size_t(k)] = uint16_t(HyoDefaultWidth(k));
    LoadFolderHistory();
    // Stays empty unless a record is recognised, so that the next SaveHyoSettings writes a file
    // even if it holds just the defaults.
    mLastWritten.clear();

    Loaded result = Loaded::Missing;
    if (QFile::exists(settingsPath())) {
        result = Loaded::Invalid;
        const QByteArray bytes = ReadSettingsFile(settingsPath()).value_or(QByteArray());
        HyoSettingsRecord rec;
        int used = 0;
        if (ReadHyoSettingsRecord(bytes, rec, &used)) {
            result = Loaded::Read;
            // Keeps the raw bytes and not a re-encoding: a file in the older form then differs
            // from what SaveHyoSettings builds and is rewritten in the newer one.
            mLastWritten = bytes;
            L.HyoSortCol = rec.sortCol >= 1 && rec.sortCol <= kHyoColCount ? rec.sortCol : 1;
            L.HyoSortDesc = rec.sortDesc != 0;
            // Values no dialog can give read as "all".
            f.gJyuKu = rec.jyuKu <= 5 ? rec.jyuKu : 0;
            f.gMisKu = rec.misKu <= 3 ? rec.misKu : 0;
            f.gStrYMD = rec.strYMD;
            f.gEndYMD = rec.endYMD;
            f.gTeiCD = rec.teiCD;
            f.gTanCD = rec.tanCD;
            f.gSyaCD = rec.syaCD;
            // The record has one byte for .tq9 and one for the older kinds together. They become
            // the extension text, from which the flags are set; then the flags line, where
            // present, overrides them with its finer values, and the text is rebuilt to agree. The
            // order of these calls matters.
            f.gExtStr.clear();
            if (rec.listTq9) f.gExtStr = u".tq9"_s;
            if (rec.listOlder) f.gExtStr += u".tvl.tqa.tq3.tq4.tq5.tq6.tq7.tq8"_s;
            f.SyncFilterFlagsFromExtStr();
            LoadExtraSettingsFromStream(QByteArrayView(bytes).sliced(used), f);
            f.SyncExtStrFromFilterFlags();
            view.subFolders = rec.subFolders != 0;
            f.SelectFlg = f.gJyuKu || f.gMisKu || f.gTeiCD || f.gTanCD || f.gSyaCD || f.gStrYMD ||
                          f.gEndYMD || !rec.listTq9 || !rec.listOlder;

            // A record that hides every column or places none would leave nothing to show; the
            // second loop then shows them all or numbers them 1 to 25.
            bool anyVisible = false, anyPlaced = false;
            for (int k = 1; k <= kHyoColCount; ++k) {
                const size_t i = size_t(k);
                L.HyoColVisible[i] = rec.visible[i] != 0;
                anyVisible = anyVisible || L.HyoColVisible[i];
                const int pos = rec.order[i];
                L.HyoColOrder[i] = uint8_t(pos >= 1 && pos <= kHyoColCount ? pos : 0);
                anyPlaced = anyPlaced || L.HyoColOrder[i] != 0;
                // A stored 0 keeps the default width set at the start; 2500 is cut to 2000.
                if (rec.widths[i] != 0) L.HyoColWidth[i] = std::min(rec.widths[i], kMaxWidth);
            }
            for (int k = 1; k <= kHyoColCount; ++k) {
                if (!anyVisible) L.HyoColVisible[size_t(k)] = true;
                if (!anyPlaced) L.HyoColOrder[size_t(k)] = uint8_t(k);
            }
            view.treeShown = rec.treeShown != 0;
            view.treeWidth = std::min(rec.treeWidth, kMaxWidth);
        }
    }
    if (result != Loaded::Read) SetDefaultColumnLayout(L);
    list.ApplyColumnLayout();
    return result;
}

bool HyoSettingsFiles::SaveHyoSettings(EstimateList& list, const HyoViewState& view) {
    if (list.BackUpFlg) return true;
    HyoFilter& f = list.filter;
    const HyoColumnLayout& L = list.layout;
    // The extension text decides here: the flags are brought in line with it before they go into
    // the record and the flags line.
    f.SyncFilterFlagsFromExtStr();
    HyoSettingsRecord rec;
    rec.sortCol = L.HyoSortCol;
    rec.sortDesc = L.HyoSortDesc ? 1 : 0;
    for (int k = 1; k <= kHyoColCount; ++k) {
        const size_t i = size_t(k);
        rec.widths[i] = L.HyoColWidth[i];
        rec.visible[i] = L.HyoColVisible[i] ? 1 : 0;
        rec.order[i] = L.HyoColOrder[i];
    }
    rec.jyuKu = uint8_t(f.gJyuKu);
    rec.misKu = uint8_t(f.gMisKu);
    rec.strYMD = f.gStrYMD;
    rec.endYMD = f.gEndYMD;
    rec.teiCD = int16_t(f.gTeiCD);
    rec.tanCD = int16_t(f.gTanCD);
    rec.syaCD = int16_t(f.gSyaCD);
    rec.listTq9 = f.gFileSelTq9 ? 1 : 0;
    // One byte stands for both older kinds; which of them is meant survives in the flags line
    // alone.
    rec.listOlder = f.gFileSelTq8 || f.gFileSelTq17 ? 1 : 0;
    rec.subFolders = view.subFolders ? 1 : 0;
    rec.treeShown = view.treeShown ? 1 : 0;
    // A hidden tree stores width 0. The clamp keeps an int outside 16 bits from wrapping, as 65546
    // would become 10.
    rec.treeWidth = uint16_t(view.treeShown ? std::clamp(view.treeWidth, 0, 0xFFFF) : 0);
    const QByteArray bytes = rec.encode() + SaveExtraSettingsToStream(f);

    bool ok = true;
    if (bytes != mLastWritten) {
        ok = WriteSettingsFile(settingsPath(), bytes);
        // Updated after a successful write alone, so a failed one is tried again at the next save.
        if (ok) mLastWritten = bytes;
    }
    // The history is saved first in this expression, so a failed settings write does not hold it
    // back.
    return SaveFolderHistory() && ok;
}

void HyoSettingsFiles::ResetLayout(EstimateList& list, HyoViewState& view) {
    QFile file(settingsPath());
    if (file.exists() && !file.remove())
        Msg::error(u"\r\nCannot delete file \"%1\". %2"_s.arg(
            QDir::toNativeSeparators(settingsPath()), file.errorString()));
    mLastWritten.clear();
    view.treeShown = false;
    view.treeWidth = 0;
    view.subFolders = false;
    SetDefaultColumnLayout(list.layout);
    list.layout.HyoSortCol = 1;
    list.layout.HyoSortDesc = false;
    list.ApplyColumnLayout();
}

// ---- folder history

void HyoSettingsFiles::LoadFolderHistory() {
    // Later calls return here, so folders added in memory are not mixed with the file's again. The
    // flag is set before reading: a file that cannot be opened counts as an empty history.
    if (FFolderHistoryLoaded) return;
    FFolderHistoryLoaded = true;
    // The writer keeps twelve folders: no more than twelve of the longest names are read, so
    // that a file grown by other means costs no more than one the writer wrote.
    constexpr qint64 kMostWritten = 3 + kFolderHistoryMax * (4096 * 3 + 2);
    QByteArray bytes;
    if (CheckedFile file(historyPath()); OpenToRead(file, kMaxSettingsFile))
        bytes = file.read(kMostWritten);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // The writer keeps the newest folders only: what lies beyond them is never looked at.
    const QString text = QString::fromUtf8(bytes);
    // Cuts at '\n'; a '\r' before it goes with the trimming in historyEntry. Blank lines and
    // repeats take up none of the twelve places.
    for (qsizetype at = 0; at < text.size() && mHistory.size() < kFolderHistoryMax;) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0) end = text.size();
        const QString entry = historyEntry(text.mid(at, end - at));
        at = end + 1;
        // Folder names differ by case on this system, so only the same name is a duplicate.
        if (!entry.isEmpty() && !mHistory.contains(entry)) mHistory.append(entry);
    }
}

bool HyoSettingsFiles::AddFolderHistory(const QString& folder, const QString& startupRoot) {
    const QString entry = historyEntry(folder);
    if (entry.isEmpty()) return true;
    const bool existed = QFile::exists(historyPath());
    // Without this the save would replace the folders on disk with the new one alone.
    LoadFolderHistory();
    mHistory.removeAll(entry);
    mHistory.prepend(entry);
    const QString startup = historyEntry(startupRoot);
    // When no history file existed before this call, the startup folder becomes the second entry:
    // opening from "/work/b" after starting in "/work/a" gives "/work/b", "/work/a".
    if (!existed && !startup.isEmpty() && startup != entry) {
        mHistory.removeAll(startup);
        mHistory.insert(1, startup);
    }
    while (mHistory.size() > kFolderHistoryMax) mHistory.removeLast();
    FFolderHistoryDirty = true;
    return SaveFolderHistory();
}

bool HyoSettingsFiles::SaveFolderHistory() {
    if (!FFolderHistoryLoaded || !FFolderHistoryDirty || mHistory.isEmpty()) return true;
    QByteArray bytes = "\xEF\xBB\xBF";
    // The separator put on here is what historyEntry takes off at the next load.
    for (const QString& entry : mHistory) bytes += (entry.trimmed() + u"/\r\n"_s).toUtf8();
    if (!WriteSettingsFile(historyPath(), bytes)) return false;
    FFolderHistoryDirty = false;
    return true;
}

}  // namespace qe
