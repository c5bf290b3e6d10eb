// Prints the records of an estimate file (".tq9", ".tq8", undo snapshots, backup copies, and
// every older and sibling format the program reads or writes) one field a line, so that two
// files can be compared with diff. Files of an extension no reader claims are dumped as
// version 3, as the open routine reads them.
//   tq9dump FILE                       dump
//   tq9dump --roundtrip IN OUT.tq9     read IN with the reader of its extension (a Vantor file
//                                      through its import), write OUT with the .tq9 writer
//                                      (mode 2)
//   tq9dump --write-tq7 IN.tq9 OUT.tq7 read IN the same way, write OUT with the version-7 writer
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <memory>

#include "ToolScratch.h"
#include "ToolSession.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "formats/EstimateFormats.h"
#include "formats/EstimateLayouts.h"
#include "formats/ExpRep.h"
#include "formats/LayoutCodec.h"
#include "formats/Qeio7.h"
#include "formats/ReadVantor.h"
#include "formats/SiblingLayouts.h"
#include "platform/CodePage.h"
#include "platform/DumpText.h"
#include "platform/FileNames.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramStart.h"
#include "platform/ReadableFile.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"
#include "store/RecordWalker.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using qe::tools::Refuse;

void print(FILE* to, const QString& line) {
    const QByteArray utf8 = (line + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
}

QString extensionOf(const QString& fileName) {
    return u'.' + QFileInfo(fileName).suffix().toLower();
}

// The records of an older format, in the form of the .tq9 dump.
int dumpOlder(const qe::formats::FormatLayout& layout, QByteArrayView view) {
    using namespace qe;
    using namespace qe::formats;
    const EstimateFormat* format = FindEstimateFormat(QString::fromLatin1(layout.name));
    RecordWalker walker(view, format->tagged());
    EstimateBlock block;
    QString out;
    while (walker.next(block)) {
        out = u"record %1 kind %2\n"_s.arg(block.index).arg(block.kind);
        auto add = [&](const QString& name, const QString& value) {
            out += u"  "_s + name + u" = "_s + value + u'\n';
        };
        if (block.kind == format->taggedKind) {
            add(u"tag"_s, qe::EscapedText(qe::fromCp932(block.tagText)));
            add(u"size"_s, QString::number(block.size));
            if (block.tag == BlockTag::Jpg || block.tag == BlockTag::Rep) {
                if (block.tag == BlockTag::Rep)
                    add(u"name"_s, qe::EscapedText(qe::fromCp932(block.name)));
                add(u"records"_s, QString::number(block.records));
                add(u"bytes"_s, QString::number(block.data.size()));
                if (block.truncated) add(u"truncated"_s, u"1"_s);
            } else if (block.tag == BlockTag::Ren) {
                for (const QByteArray& line : qe::SplitReportNameText(block.data))
                    add(u"entry"_s, qe::EscapedText(qe::fromCp932(line)));
            }
        } else if (const RecordLayout* kind = layout.kind(block.kind)) {
            for (const DumpLine& f : DumpLayoutRecord(*kind, block.rec)) add(f.name, f.value);
        }
        out.chop(1);
        print(stdout, out);
    }
    return 0;
}

// The layout a file is dumped with: the current format's for its own extensions and undo
// snapshots (nullptr), else that of the reader the open routine would choose.
const qe::formats::FormatLayout* olderLayoutOf(const QString& fileName) {
    const QString ext = extensionOf(fileName);
    if (ext == u".tq9"_s || ext == u".tq8"_s || ext == u".dat"_s) return nullptr;
    return qe::formats::LayoutForExtension(qe::formats::ReaderFormatFor(fileName).extension);
}

// The DOS edition's records: three headers, then items and lines told apart by byte 0.
int dumpTw4(QByteArrayView view) {
    using namespace qe;
    using namespace qe::formats;
    for (qsizetype i = 0; i * kTw4RecordSize < view.size(); ++i) {
        const char* rec = view.data() + i * kTw4RecordSize;
        const Tw4Record which = i < 3                               ? Tw4Record(i)
                                : i == 3 || uint8_t(rec[0]) >= 0x79 ? tw4Item
                                                                    : tw4Line;
        QString out = u"record %1 kind %2"_s.arg(i).arg(int(which));
        for (const DumpLine& f : DumpLayoutRecord(LayoutTw4(which), rec))
            out += u"\n  "_s + f.name + u" = "_s + f.value;
        print(stdout, out);
    }
    return 0;
}

int dump(const QString& fileName) {
    const qe::formats::FormatLayout* older =
        qe::formats::SiblingLayoutForExtension(extensionOf(fileName));  // Vantor and Korvel
    if (!older) older = olderLayoutOf(fileName);
    qe::CheckedFile file(fileName);
    if (QString why; !qe::OpenToRead(file, qe::kMaxEstimateFile, &why)) {
        print(stderr, why);
        return 1;
    }
    const qint64 size = file.size();
    const bool tw4 = extensionOf(fileName) == u".tw4"_s;
    if (tw4 && size % qe::formats::kTw4RecordSize != 0)
        return Refuse(u"Tivrelのファイルではありません"_s, fileName);
    if (older && size % older->recordSize != 0) {
        const QString refusal =
            qe::formats::FindEstimateFormat(QString::fromLatin1(older->name))->refusal;
        // Korvel files are never read, so they have no warning of their own.
        return Refuse(refusal.isEmpty() ? u"Korvelのファイルではありません"_s : refusal, fileName);
    }
    if (!older && !tw4 && !qe::IsEstimateFileSize(size))
        return Refuse(fileName.endsWith(u".tq9"_s, Qt::CaseInsensitive)
                          ? u"TivrelV9のファイルではありません"_s
                          : u"TivrelV8のファイルではありません"_s,
                      fileName);
    // Read, never mapped: a file shortened by another program meanwhile must give an error,
    // not a bus error.
    const QByteArray bytes = file.readAll();
    const QByteArrayView view(bytes);
    if (view.size() != size) return Refuse(u"ファイルを最後まで読み込めません。"_s, fileName);
    if (tw4) return dumpTw4(view);
    if (older) return dumpOlder(*older, view);
    qe::EstimateFileWalker walker(view);
    qe::EstimateBlock block;
    QString out;
    while (walker.next(block)) {
        out = u"record %1 kind %2\n"_s.arg(block.index).arg(block.kind);
        qe::DumpRecordLines(block, out);
        out.chop(1);
        print(stdout, out);
    }
    return 0;
}

// The estimate window the writer asks for: the read estimate's cursors and the state the file
// carried, so that the written file has the same editor state, grid and history.
class ReadEstimate : public qe::IEstimateContext {
  public:
    ReadEstimate(const QString& key, const qe::EstimateEditorState& state)
        : mKey(key),
          mState(state),
          mKen(qe::FrmDbm->DbPrv, u"M10KENMEI.DB"_s),
          mMei(qe::FrmDbm->DbPrv, u"M9MEISAI.DB"_s),
          mKbn(qe::FrmDbm->DbPrv, u"M10KBN.DB"_s),
          mLog(qe::FrmDbm->DbPrv, u"M10MisLog.db"_s) {
        for (qe::db::Table* t : {&mKen, &mMei, &mKbn, &mLog}) t->Open();
        mKen.FindKey({key});
    }
    QString misNo() const override { return mKey; }
    qe::db::Table& TblKen() override { return mKen; }
    qe::db::Table& TblMei() override { return mMei; }
    qe::db::Table& TblKbn() override { return mKbn; }
    qe::db::Table& TblMLog() override { return mLog; }
    QStringList ZaiKNos() const override { return {}; }
    qe::EstimateEditorState editorState() const override { return mState; }
    std::vector<qe::GridColumnState> gridColumns() const override { return {}; }
    QString BackUpFName() const override { return u"~=tq9dump"_s; }

  private:
    QString mKey;
    qe::EstimateEditorState mState;
    qe::db::Table mKen, mMei, mKbn, mLog;
};

// The embedded layout files of IN go into the report folder, where the writer finds them again.
bool extractLayouts(QByteArrayView file, const qe::formats::EstimateFormat& format) {
    if (!format.hasTaggedBlocks()) return true;
    const QString repDir =
        qe::IniFile(qe::programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
    QDir().mkpath(repDir);
    qe::RecordWalker walker(file, format.tagged());
    qe::EstimateBlock block;
    while (walker.next(block)) {
        if (block.kind != format.taggedKind || block.tag != qe::BlockTag::Rep) continue;
        const QString name = qe::fromCp932(block.name);
        if (!qe::IsPlainFileBaseName(name)) continue;
        try {
            qe::formats::WriteReportFile(QDir(repDir).filePath(name), block.data);
        } catch (const qe::AppError& e) {
            print(stderr, e.message());
            return false;
        }
    }
    return true;
}

enum class Output { Tq9, Tq7 };

// Reads IN with the reader of its lower-case extension alone (none of the open routine's
// upgrade steps) under a key of an estimate window in a private program folder, and writes OUT:
// with the .tq9 writer in mode 2, or with the version-7 writer standing on the read rows.
int convert(const QString& in, const QString& out, Output output) {
    // A program folder and a user configuration of the run's own: the file alone decides
    // what is written, whatever the user's settings.
    const qe::tools::ToolScratch home(u"tq9dump"_s);
    if (!home.isValid()) {
        print(stderr, u"一時フォルダ \"%1\" に作業フォルダを作れません。"_s.arg(QDir::tempPath()));
        return 1;
    }
    qputenv("QEVO_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    qe::tools::SayMessages();
    // What a failure is about: the file read, then the file written.
    QString current = in;
    try {
        auto dbm = qe::StartDataModuleWithoutWindow();
        if (dbm->Tag != 0) return 1;
        // The extension table's own row where it has a reader (the Vantor files too), else
        // the row the open routine would read the file with.
        const qe::formats::EstimateFormat* own = qe::formats::FindEstimateFormat(extensionOf(in));
        const qe::formats::EstimateFormat& format =
            own && own->reader ? *own : qe::formats::ReaderFormatFor(in);
        if (!format.reader)
            return Refuse(
                qe::FileNameOf(in) + u" は読み込めません。この形式のﾌｧｲﾙにはまだ対応していません"_s,
                in);
        const bool vantor = format.extension.startsWith(u".vr"_s);
        qe::CheckedFile inFile(in);
        if (QString why; !qe::OpenToRead(inFile, qe::kMaxEstimateFile, &why)) {
            print(stderr, why);
            return 1;
        }
        if (!extractLayouts(inFile.readAll(), format)) return 1;
        // The key of a window's estimate, so that the file's grid layout is read too.
        const QString key = dbm->OpenEstimates.Open(u"FrmMis"_s);
        qe::EstimateEditorState state;
        int version = 0;
        if (vantor) {
            // Vantor files are read into the import's own tables; the import writes the
            // estimate it makes of them, which is read back as the program would open it.
            qe::formats::VantorImport import;
            import.ImportVantorFile(in);
            if (import.myTempName.isEmpty()) return Refuse({}, in);
            for (const QString& line : import.log) print(stderr, line);
            version = qe::ReadEstimateFileV9(import.myTempName, key, &state);
            QFile::remove(import.myTempName);
            if (version != 1) version = import.myVerNo;
        } else {
            version = format.reader(in, key, &state);
        }
        if (version == 1) return Refuse({}, in);
        // The grid a version-4 or version-3 file carries, as the open routine shows it.
        qe::formats::StoreFileGridColumns(key, state.gridColumns);
        ReadEstimate window(key, state);
        current = out;
        if (output == Output::Tq9) {
            qe::WriteEstimateFileV9(out, nullptr, window.TblKen(), window.TblMei(),
                                    window.TblKbn());
        } else {
            qe::WriteEstimateFileV7(out, window);
        }
        print(stderr,
              u"%1 (バージョン %2) を読み込み、%3 に書き込みました。"_s.arg(in).arg(version).arg(
                  out));
        return 0;
    } catch (...) {
        return qe::tools::RefuseCurrentException(current);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray verb = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (argc == 2 && !verb.startsWith("--")) {
        const QString file = QString::fromLocal8Bit(argv[1]);
        try {
            return dump(file);
        } catch (...) {
            std::fflush(stdout);
            return qe::tools::RefuseCurrentException(file);
        }
    }
    if (argc == 4 && (verb == "--roundtrip" || verb == "--write-tq7")) {
        QCoreApplication app(argc, argv);
        qe::UseCNumbers();
        return convert(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       verb == "--roundtrip" ? Output::Tq9 : Output::Tq7);
    }
    print(stderr,
          u"usage: tq9dump FILE | tq9dump --roundtrip IN OUT.tq9 | "
          u"tq9dump --write-tq7 IN.tq9 OUT.tq7"_s);
    return 2;
}
