// Prints the records of an estimate file (".tq9", ".tq8", undo snapshots, backup copies) one
// field a line, so that two files can be compared with diff.
//   tq9dump FILE                 dump
//   tq9dump --roundtrip IN OUT   read IN into the work tables, write OUT with the writer
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "db/Table.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "store/Qeio8.h"
#include "store/Qeio8Records.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void print(FILE* to, const QString& line) {
    const QByteArray utf8 = (line + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), to);
}

int dump(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        print(stderr, u"%1: %2"_s.arg(fileName, file.errorString()));
        return 1;
    }
    const qint64 size = file.size();
    if (!qe::IsEstimateFileSize(size)) {
        print(stderr, fileName.endsWith(u".tq9"_s, Qt::CaseInsensitive)
                          ? u"TivrelV9のファイルではありません"_s
                          : u"TivrelV8のファイルではありません"_s);
        return 1;
    }
    QByteArray bytes;
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !mapped) bytes = file.readAll();
    const QByteArrayView view = mapped ? QByteArrayView(mapped, size) : QByteArrayView(bytes);
    if (view.size() != size) {
        print(stderr, u"%1: %2"_s.arg(fileName, file.errorString()));
        return 1;
    }
    qe::EstimateFileWalker walker(view);
    qe::EstimateBlock block;
    QString out;
    while (walker.next(block)) {
        out = u"record %1 kind %2\n"_s.arg(block.index).arg(block.kind);
        for (const qe::DumpField& f : qe::DumpRecord(block))
            out += u"  "_s + f.name + u" = "_s + f.value + u'\n';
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
bool extractLayouts(QByteArrayView file) {
    const QString repDir =
        qe::IniFile(qe::programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
    QDir().mkpath(repDir);
    qe::EstimateFileWalker walker(file);
    qe::EstimateBlock block;
    while (walker.next(block)) {
        if (block.kind != qe::rkTagged || block.tag != qe::BlockTag::Rep) continue;
        const QString name = qe::fromCp932(block.name);
        if (!qe::IsPlainFileBaseName(name)) continue;
        QFile out(QDir(repDir).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(block.data) != block.data.size()) {
            print(stderr, u"%1: %2"_s.arg(out.fileName(), out.errorString()));
            return false;
        }
    }
    return true;
}

// Reads IN under a fresh key in a private program folder and writes OUT with the writer.
int roundTrip(const QString& in, const QString& out) {
    QTemporaryDir home;
    qputenv("QEVO_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    qe::EnsureInstallDefaults();
    const bool firstRun = qe::IniFile(qe::programFile(u"QE130.ini"_s))
                              .ReadString(u"Path"_s, u"AliasIni"_s, {})
                              .isEmpty();
    auto dbm = std::make_unique<qe::TFrmDbm>();
    qe::FrmDbm = dbm.get();
    dbm->DataModuleCreate([firstRun] { return firstRun ? 5 : 0; });
    if (dbm->Tag != 0) return 1;
    try {
        QFile inFile(in);
        if (!inFile.open(QIODevice::ReadOnly)) {
            print(stderr, u"%1: %2"_s.arg(in, inFile.errorString()));
            return 1;
        }
        if (!extractLayouts(inFile.readAll())) return 1;
        const QString key = u"FrmMis"_s;
        qe::EstimateEditorState state;
        const int version = qe::ReadEstimateFileV9(in, key, &state);
        if (version == 1) return 1;
        ReadEstimate window(key, state);
        qe::SetCurrentEstimate(&window);
        qe::WriteEstimateFileV9(out, qe::kWriteFromWindow, window.TblKen(), window.TblMei(),
                                window.TblKbn());
        qe::SetCurrentEstimate(nullptr);
        print(stderr, u"read %1 (version %2), wrote %3"_s.arg(in).arg(version).arg(out));
        return 0;
    } catch (const qe::AppError& e) {
        qe::SetCurrentEstimate(nullptr);
        print(stderr, e.message());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && QByteArray(argv[1]) != "--roundtrip")
        return dump(QString::fromLocal8Bit(argv[1]));
    if (argc == 4 && QByteArray(argv[1]) == "--roundtrip") {
        QCoreApplication app(argc, argv);
        return roundTrip(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    print(stderr, u"usage: tq9dump FILE | tq9dump --roundtrip IN OUT"_s);
    return 2;
}
