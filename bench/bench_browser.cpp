// The estimate browser's list on an office's folder: 5,000 estimate files in 50 folders
// beside 1,000 other files, 200 persons in the person master and a fifth of the files
// without a person code, scanned with sub-folders into the list and sorted by name, warm
// cache; against the same directory walk that only reads each estimate file's times and
// its first three records raw. Then the sort by amount beside reading the same amounts raw
// and sorting them.
// The browser window's scan of the same folders (file list in path order, rows sorted)
// against the list's own scan in the file system's order.
// Prints BENCH <name> <ours_ms> <baseline_ms> <ratio>, each the median of several runs.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/QETbl.h"
#include "db/Table.h"
#include "platform/DateTime.h"
#include "shell/DirSel4.h"
#include "store/DirSel4List.h"
#include "store/Qeio8Records.h"
#include "support/BenchReport.h"

using namespace qe;
using namespace qe::bench;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kFolders = 50;
constexpr int kEstimatesPerFolder = 100;
constexpr int kOthersPerFolder = 20;
constexpr int kPersons = 200;
constexpr int kLinesPerFile = 5;

QString personName(int i) {
    return u"担当者%1"_s.arg(i);
}

QByteArray estimate(int n) {
    Header1Rec h1;
    h1.fMisNo2 = u"M-%1"_s.arg(n, 5, 10, QChar(u'0'));
    h1.fYY2 = int16_t(2000 + n % 25);
    h1.fWa2 = 1988;
    h1.fMM2 = int8_t(1 + n % 12);
    h1.fDD2 = int8_t(1 + n % 28);
    h1.fTeiCD = int16_t(n % 300);
    h1.fTei1 = u"株式会社　見本建設%1"_s.arg(n % 300);
    h1.fTei2 = u"工事部"_s;
    h1.fKMei = u"見本ビル改修工事　第%1期"_s.arg(n);
    h1.fKBasyo = u"東京都千代田区"_s;
    h1.fTanCD = int16_t(n % 5 == 0 ? 0 : 1 + n % kPersons);
    h1.fTMei = personName(1 + n % kPersons);
    h1.fPHyo = int8_t(1 + n % 3);
    h1.fSyaCD = 1;
    Header2Rec h2;
    h2.fJyuKu = int8_t(1 + n % 5);
    h2.fZSyori = int8_t(1 + n % 3);
    h2.fZRitsu = 10;
    h2.fZHasu = 2;
    h2.fKigen = u"見積後30日"_s;
    h2.fSouKin = (n * 1237 % 1000000) * 1.1;
    h2.fCrDate = toTDateTime(QDate(2024, 1, 1).addDays(n % 365));
    h2.fEdDate = toTDateTime(QDate(2024, 6, 1).addDays(n % 180));
    HeaderTotalsRec t;
    t.fBikou = u"備考"_s;
    t.fGaiyo = u"概要"_s;
    t.fHarai = u"現金"_s;
    t.fKin = n * 1237 % 1000000;
    t.fGenka = n * 977 % 800000;
    t.fZei = t.fKin / 11;
    t.FormatVersion = 900;
    QByteArray out;
    AppendRecord(out, h1);
    AppendRecord(out, h2);
    AppendRecord(out, t);
    LineRec line;
    line.fHinCD = 1001;
    line.fMei = u"型枠"_s;
    for (int i = 0; i < kLinesPerFile; ++i) AppendRecord(out, line);
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

bool isEstimateName(const QString& name) {
    return name.size() >= 4 && name[name.size() - 4] == u'.' &&
           HyoVersionCode(name.right(4).toLower()) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("QEVO_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    auto dbm = StartDataModuleWithoutWindow();
    {
        db::Table& tnt = dbm->TblTnt;
        tnt.Open();
        for (int i = 1; i <= kPersons; ++i) {
            tnt.Append();
            tnt.FieldByName(u"fTanCD"_s).SetAsInteger(i);
            tnt.FieldByName(u"fTMei"_s).SetAsString(personName(i));
            tnt.Post();
        }
    }

    const QString root = home.path() + u"/estimates"_s;
    int n = 0;
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = root + u"/現場%1"_s.arg(f, 2, 10, QChar(u'0'));
        QDir().mkpath(folder);
        for (int i = 0; i < kEstimatesPerFolder; ++i, ++n)
            writeFile(folder + u"/見積%1.tq9"_s.arg(n, 5, 10, QChar(u'0')), estimate(n));
        for (int i = 0; i < kOthersPerFolder; ++i)
            writeFile(folder + u"/資料%1.txt"_s.arg(i), QByteArray(2000, 'x'));
    }
    std::printf("# %d estimate files of %d bytes and %d other files in %d folders\n", n,
                int(estimate(0).size()), kFolders * kOthersPerFolder, kFolders);

    EstimateList list;
    auto scan = [&] {
        list.BeginScan(PersonNames::Read(*dbm));
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (isEstimateName(info.fileName())) list.AddFileRow(info);
        }
        list.layout.HyoSortDesc = false;
        list.SortList(hcFileName);
        list.EndScan();
    };
    qint64 rawBytes = 0;
    auto rawWalk = [&] {
        rawBytes = 0;
        QByteArray buffer(3 * kEstimateRecordSize, Qt::Uninitialized);
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (!isEstimateName(info.fileName())) continue;
            const QDateTime born = info.birthTime(), written = info.lastModified();
            rawBytes += born.isValid() + written.isValid();
            QFile f(info.filePath());
            if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                rawBytes += f.read(buffer.data(), buffer.size());
        }
    };
    scan();  // warm the cache
    rawWalk();
    if (list.allFileCnt() != n) {
        std::fprintf(stderr, "listed %d of %d files\n", list.allFileCnt(), n);
        return 1;
    }
    reportWithMem("browser_scan_5000", scan, rawWalk);
    reportGoal("browser_scan_5000_vs_1s", scan, 1000.0);
    {
        TFrmHyo4 window;
        window.RootPath = root;
        window.CbSubFld->setChecked(true);
        window.DisplayQEFiles2();
        if (window.List.allFileCnt() != n) {
            std::fprintf(stderr, "the window listed %d of %d files\n", window.List.allFileCnt(), n);
            return 1;
        }
        report(
            "browser_window_scan_5000", [&] { window.DisplayQEFiles2(); }, scan);
    }

    // Sort by amount from the order by name, against the plainest route to the same order:
    // each row's amount read raw from the text the list shows, then the rows' numbers sorted
    // by it, stably as the list sorts.
    std::vector<QString> texts;
    std::vector<std::pair<int64_t, int>> order;
    report(
        "browser_sort_amount_5000",
        [&] {
            list.layout.HyoSortDesc = false;
            list.SortList(hcTotal);
        },
        [&] {
            order.clear();
            order.reserve(texts.size());
            for (size_t i = 0; i < texts.size(); ++i) {
                QString t = texts[i];
                t.remove(u',');
                order.emplace_back(t.toLongLong(), int(i));
            }
            std::stable_sort(order.begin(), order.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        },
        [&] {
            list.layout.HyoSortDesc = false;
            list.SortList(hcFileName);
            texts.clear();
            for (int r = 1; r <= list.allFileCnt(); ++r)
                texts.push_back(list.GetCellByLogical(hcTotal, r));
        });
    // Both orders agree.
    list.layout.HyoSortDesc = false;
    list.SortList(hcTotal);
    for (size_t i = 0; i < order.size(); ++i)
        if (list.GetCellByLogical(hcTotal, int(i) + 1) != texts[size_t(order[i].second)]) {
            std::printf("BENCH_FAILED browser_sort_amount_5000 the orders differ at row %zu\n",
                        i + 1);
            return 1;
        }
    return qe::bench::exitStatus();
}
