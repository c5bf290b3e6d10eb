// Prints the records of an estimate file (".tq9", ".tq8", undo snapshots, backup copies) one
// field a line, so that two files can be compared with diff.
//   tq9dump FILE                 dump
//   tq9dump --roundtrip IN OUT   read IN into the work tables, write OUT with the writer
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && QByteArray(argv[1]) != "--roundtrip")
        return dump(QString::fromLocal8Bit(argv[1]));
    if (argc == 4 && QByteArray(argv[1]) == "--roundtrip") {
        print(stderr, u"tq9dump: --roundtrip is not available yet"_s);
        return 2;
    }
    print(stderr, u"usage: tq9dump FILE | tq9dump --roundtrip IN OUT"_s);
    return 2;
}
