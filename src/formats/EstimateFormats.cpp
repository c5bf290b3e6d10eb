/*
 * Holds one table that ties each file extension to its reader, writer and refusal text, and the
 * steps around reading that depend on it. A file name is turned into a table row, and that row's
 * reader is run under an estimate key. The read counts as done only when the estimate's record can
 * be found afterwards. Grid columns that came with a file are stored separately, under the pattern
 * the record names.
 */
#include "formats/EstimateFormats.h"

#include <QFileInfo>
#include <QStringList>

#include "data/GridLayout.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "formats/QEio.h"
#include "formats/QEioK1.h"
#include "formats/QEioT1.h"
#include "formats/QEioT2.h"
#include "formats/QEioT3.h"
#include "formats/Qeio4.h"
#include "formats/Qeio5.h"
#include "formats/Qeio6.h"
#include "formats/Qeio7.h"
#include "formats/ReadTransaction.h"
#include "platform/FileNames.h"
#include "platform/Msg.h"
#include "store/Qeio8.h"
#include "store/Qeio8_Fields.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

namespace {

void writeEstimate(const QString& fileName, IEstimateContext& window) {
    WriteEstimateFileV9(fileName, window);
}

// Vantor files go to the import's staging tables, never to the open routine's.
ReaderFn readVantor(int (*read)(const QString&, const QString&, EstimateEditorState*, bool)) {
    // The table's readers take three arguments, so the lambda fixes the fourth at false. It copies
    // the function pointer, as it runs long after this parameter is gone.
    return [read](const QString& fileName, const QString& key, EstimateEditorState* state) {
        return read(fileName, key, state, false);
    };
}

}  // namespace

const std::vector<EstimateFormat>& EstimateFormats() {
    // Built once and never changed, so the pointers and references into it that the functions
    // below return stay valid. A row may lack one direction: .tw4 has no writer and .kv1 no
    // reader.
    static const std::vector<EstimateFormat> table = {
        {u".tq9"_s, 859, 900, ReadEstimateFileV9, writeEstimate,
         u"TivrelV9のファイルではありません"_s, 8, 5, 6, 10},
        {u".tq8"_s, 859, 801, ReadEstimateFileV9, writeEstimate,
         u"TivrelV8のファイルではありません"_s, 8, 5, 6, 10},
        {u".tq7"_s, 844, 703, ReadEstimateFileV7, WriteEstimateFileV7,
         u"TivrelV7のファイルではありません"_s, 8, 4, 5, 9},
        {u".tq6"_s, 788, 600, ReadEstimateFileV6, WriteEstimateFileV6,
         u"TivrelV6のファイルではありません"_s, 8, 4, 5, 9},
        {u".tq5"_s, 586, 500, ReadEstimateFileV5, WriteEstimateFileV5,
         u"TivrelV5のファイルではありません"_s, 8, 4, 5, 9},
        {u".tq4"_s, 586, 400, ReadEstimateFileV4, WriteEstimateFileV4,
         u"TivrelV4のファイルではありません"_s, 8, 4, 5, 9},
        {u".tq3"_s, 346, 300, ReadEstimateFileV3, WriteEstimateFileV3,
         u"Tivrelのファイルではありません"_s, -1, 0, 0, 0},
        {u".tvl"_s, 346, 300, ReadEstimateFileV3, WriteEstimateFileV3,
         u"Tivrelのファイルではありません"_s, -1, 0, 0, 0},
        {u".tqa"_s, 346, 300, ReadEstimateFileV3, WriteEstimateFileV3,
         u"Tivrelのファイルではありません"_s, -1, 0, 0, 0},
        {u".tw4"_s, 256, 0, ReadTw4File, {}, u"Tivrelのファイルではありません"_s, -1, 0, 0, 0},
        {u".vr1"_s, 514, 100, readVantor(ReadVantorV1), WriteVantorV1,
         u"VantorV1のファイルではありません"_s, -1, 0, 0, 0},
        {u".vr2"_s, 539, 200, readVantor(ReadVantorV2), WriteVantorV2,
         u"VantorV2のファイルではありません"_s, 11, 4, 5, 9},
        {u".vr3"_s, 729, 300, readVantor(ReadVantorV3), WriteVantorV3,
         u"VantorV3のファイルではありません"_s, 11, 4, 5, 9},
        {u".kv1"_s, 546, 100, {}, WriteKorvelFile, QString(), -1, 0, 0, 0},
    };
    return table;
}

const EstimateFormat* FindEstimateFormat(const QString& extension) {
    // The match is exact, with the dot and in lower case: ".tq9" is found, "tq9" and ".TQ9" give
    // null.
    for (const EstimateFormat& f : EstimateFormats())
        if (f.extension == extension) return &f;
    return nullptr;
}

void StoreFileGridColumns(const QString& key, const std::vector<GridColumnState>& columns) {
    if (columns.empty()) return;
    auto header = store::OwnCursor(FrmDbm->TblKen);
    // The record has to be stored before this runs: without it, or with any value but "2" after
    // trimming, the columns go under pattern 1.
    const int pattern =
        header->FindKey({key}) && header->FieldByName(u"fPHyo"_s).AsString().trimmed() == u"2"_s
            ? 2
            : 1;
    grid::WriteRows(FrmDbm->DbPrv, key, pattern, columns);
}

const EstimateFormat& ReaderFormatFor(const QString& fileName) {
    // "A.TQ8" becomes ".tq8"; a name without a suffix becomes "." and ends at version 3.
    const QString ext = u'.' + QFileInfo(fileName).suffix().toLower();
    // Sibling products' files have no reader of their own here: they go to version 3 too.
    static const QStringList kOwnReader = {u".tw4"_s, u".tq9"_s, u".tq8"_s, u".tq7"_s,
                                           u".tq6"_s, u".tq5"_s, u".tq4"_s};
    const EstimateFormat* own = kOwnReader.contains(ext) ? FindEstimateFormat(ext) : nullptr;
    // The second lookup is dereferenced unchecked, so the .tq3 row must stay in the table.
    return own ? *own : *FindEstimateFormat(u".tq3"_s);
}

QString OtherVersionText() {
    return u"選択したTivrelのﾌｧｲﾙはﾊﾞｰｼﾞｮﾝが違います。このｱﾌﾟﾘｹｰｼｮﾝでは使用できません。"_s;
}

int ReadAsOpened(const EstimateFormat& format, const QString& fileName, const QString& key,
                 EstimateEditorState* editorState) {
    if (!format.reader) {
        Msg::warning(u"\r\n"_s + FileNameOf(fileName) +
                     u" は読み込めません。この形式のﾌｧｲﾙにはまだ対応していません"_s);
        return 1;
    }
    // A result of 1 means failure and is passed on as it is; another result is not yet success,
    // since the record is looked up next.
    const int version = format.reader(fileName, key, editorState);
    if (version == 1) return 1;
    db::Table ken(FrmDbm->DbPrv, u"M10KENMEI.DB"_s);
    ken.Open();
    if (ken.FindKey({key})) return version;
    return RefuseFile(format.refusal, fileName);
}

}  // namespace qe::formats
