// The legacy .xls kind, through FreeXL in a child process: FreeXL reads the whole file and
// lays out each sheet's cells as a grid, so the file's size is checked first.
#include <fcntl.h>
#include <freexl.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QtEndian>
#include <algorithm>

#include "excel/XlsBiffReader.h"
#include "excel/XlsRead.h"
#include "platform/BusyWait.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"
#include "platform/ScopeExit.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::xls {

namespace {

constexpr qint64 kMaxBiffFileBytes = 256ll << 20;
constexpr quint32 kBiffOutputMagic = 0x51455831;  // "QEX1"

QString& biffReaderProgram() {
    static QString path;
    return path;
}

int& biffReaderTimeout() {
    static int ms = 60000;
    return ms;
}

struct BiffRefused {};

void readBiffSheetsHere(const QString& fileName,
                        const std::function<void(ReadSheet&, int)>& visit) {
    const auto refuse = [] { return BiffRefused{}; };
    if (QFileInfo(fileName).size() > kMaxBiffFileBytes) throw refuse();
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(fileName).constData(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        throw refuse();
    }
    const ScopeExit closer([handle] { freexl_close(handle); });
    unsigned int info = 0;
    // A workbook with a password to open is obfuscated: its cells cannot be read.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) != FREEXL_OK ||
        info == FREEXL_BIFF_OBFUSCATED)
        throw refuse();
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) throw refuse();
    for (unsigned short s = 0; s < count; ++s) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, s, &name) != FREEXL_OK ||
            freexl_select_active_worksheet(handle, s) != FREEXL_OK)
            throw refuse();
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) throw refuse();
        ReadSheet sheet;
        sheet.name = QString::fromUtf8(name ? name : "");
        for (unsigned int r = 0; r < rows; ++r) {
            ReadSheet::Row row;
            row.index = int(r);
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue v{};
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
                ReadCell cell;
                switch (v.type) {
                    case FREEXL_CELL_INT:
                        cell.kind = CellKind::Number;
                        cell.number = v.value.int_value;
                        break;
                    case FREEXL_CELL_DOUBLE:
                        cell.kind = CellKind::Number;
                        cell.number = v.value.double_value;
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        cell.kind = CellKind::Text;
                        cell.text = QString::fromUtf8(v.value.text_value);
                        break;
                    case FREEXL_CELL_DATE:
                    case FREEXL_CELL_DATETIME:
                    case FREEXL_CELL_TIME: {
                        // FreeXL gives the moment as text, already in the file's date system.
                        const QString t = QString::fromUtf8(v.value.text_value);
                        QDateTime moment;
                        if (v.type == FREEXL_CELL_DATE)
                            moment = QDateTime(QDate::fromString(t, u"yyyy-MM-dd"_s), QTime(0, 0),
                                               Qt::UTC);
                        else if (v.type == FREEXL_CELL_DATETIME)
                            moment = QDateTime::fromString(t, u"yyyy-MM-dd HH:mm:ss"_s);
                        else  // a time alone is day 0, 31 December 1899 in the serials
                            moment = QDateTime(QDate(1899, 12, 31),
                                               QTime::fromString(t, u"HH:mm:ss"_s), Qt::UTC);
                        if (!moment.isValid()) throw refuse();
                        cell.kind = CellKind::Date;
                        cell.number = DateTimeToSerial(moment);
                        break;
                    }
                    default:
                        continue;
                }
                row.cells.emplace_back(int(c), std::move(cell));
            }
            if (!row.cells.empty()) sheet.rows.push_back(std::move(row));
        }
        visit(sheet, int(count));
    }
}


void writeSheet(QDataStream& out, const ReadSheet& sheet, int count) {
    out << quint8(1) << quint32(count) << sheet.name << quint32(sheet.rows.size());
    for (const ReadSheet::Row& row : sheet.rows) {
        out << qint32(row.index) << quint32(row.cells.size());
        for (const auto& [col, cell] : row.cells)
            out << qint32(col) << quint8(cell.kind) << cell.number << cell.text;
    }
}

}  // namespace

QString BiffReaderProgram() {
    if (!biffReaderProgram().isEmpty()) return biffReaderProgram();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"qexlsread"_s);
}

void SetBiffReaderProgram(const QString& path) {
    biffReaderProgram() = path;
}

void SetBiffReaderTimeout(int ms) {
    biffReaderTimeout() = ms;
}

bool WriteBiffSheets(const QString& fileName, QIODevice& out) {
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_6_0);
    stream << kBiffOutputMagic;
    try {
        readBiffSheetsHere(fileName,
                           [&](ReadSheet& sheet, int count) { writeSheet(stream, sheet, count); });
    } catch (const BiffRefused&) {
        return false;
    }
    stream << quint8(0);
    return stream.status() == QDataStream::Ok;
}

qint64 BiffReaderBudget(qint64 fileBytes) {
    constexpr qint64 kFloor = qint64(128) << 20, kCeiling = qint64(1) << 30;
    return std::min(kFloor + 64 * std::max<qint64>(fileBytes, 0), kCeiling);
}

namespace {

// A text as QDataStream writes it (a byte count, then UTF-16 in the stream's byte order), its
// count checked against what is left before anything is allocated: QDataStream's own reading
// makes room for up to a megabyte of characters before it finds the bytes missing.
bool readText(QDataStream& in, QString& text) {
    quint32 bytes = 0;
    in >> bytes;
    if (in.status() != QDataStream::Ok) return false;
    if (bytes == 0xFFFFFFFF) {
        text = QString();
        return true;
    }
    const qint64 left = in.device()->size() - in.device()->pos();
    if (bytes % 2 != 0 || qint64(bytes) > left) return false;
    text.resize(qsizetype(bytes / 2));
    if (in.readRawData(reinterpret_cast<char*>(text.data()), int(bytes)) != int(bytes))
        return false;
    for (QChar& c : text) c = QChar(qFromBigEndian(c.unicode()));
    return true;
}

}  // namespace

bool ReadBiffOutput(const QByteArray& output,
                    const std::function<void(ReadSheet&, int)>& visit) {
    QDataStream in(output);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    in >> magic;
    if (magic != kBiffOutputMagic) return false;
    // Every count is checked against what is left of the output before anything is kept.
    const auto left = [&] { return quint64(output.size() - in.device()->pos()); };
    // Each sheet says how many the workbook has; they all say the same, and that many come.
    quint32 sheets = 0, given = 0;
    for (;;) {
        quint8 more = 0;
        in >> more;
        if (in.status() != QDataStream::Ok || more > 1) return false;
        if (more == 0) return in.atEnd() && given == sheets;
        ReadSheet sheet;
        quint32 count = 0, rows = 0;
        in >> count;
        const bool named = readText(in, sheet.name);
        in >> rows;
        if (!named || in.status() != QDataStream::Ok || count == 0 || count > 65535 ||
            rows > left() / 8 || (given > 0 && count != sheets) || given >= count)
            return false;
        sheets = count;
        ++given;
        sheet.rows.reserve(rows);
        int lastRow = -1;
        for (quint32 r = 0; r < rows; ++r) {
            ReadSheet::Row row;
            quint32 cells = 0;
            in >> row.index >> cells;
            if (in.status() != QDataStream::Ok || row.index <= lastRow || row.index >= 1048576 ||
                cells == 0 || cells > left() / 17)
                return false;
            lastRow = row.index;
            row.cells.reserve(cells);
            int lastCol = -1;
            for (quint32 c = 0; c < cells; ++c) {
                qint32 col = 0;
                quint8 kind = 0;
                ReadCell cell;
                in >> col >> kind >> cell.number;
                if (!readText(in, cell.text) || in.status() != QDataStream::Ok || col <= lastCol ||
                    col >= 16384 || kind == quint8(CellKind::Empty) ||
                    kind > quint8(CellKind::Date))
                    return false;
                lastCol = col;
                cell.kind = CellKind(kind);
                row.cells.emplace_back(int(col), std::move(cell));
            }
            sheet.rows.push_back(std::move(row));
        }
        visit(sheet, int(count));
    }
}

namespace {

struct ReaderRun {
    QByteArray output;
    bool whole = true;
    bool cancelled = false;
};

// The reader on the descriptor fd, its answer gathered up to budget bytes; ended early by the
// timeout or a cancel. With wait, the answer comes through the thread's event loop, so that a
// window goes on answering; otherwise the wait blocks.
ReaderRun runReader(int fd, qint64 budget, BusyWait* wait) {
    QProcess reader;
    reader.setProgram(BiffReaderProgram());
    reader.setArguments({QString::number(fd)});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    // The child keeps the descriptor that was checked (it would be closed on exec) and reads the
    // file through it, never through a name that may lead elsewhere by then.
    reader.setChildProcessModifier([fd] { ::fcntl(fd, F_SETFD, 0); });
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted())
        throw AppError(u"プログラムを起動できませんでした。\r\n"_s + reader.program());
    ReaderRun run;
    const auto end = [&](bool cancelled) {
        run.whole = false;
        run.cancelled = run.cancelled || cancelled;
        if (reader.state() != QProcess::NotRunning) reader.kill();
    };
    const auto take = [&] {
        run.output += reader.readAllStandardOutput();
        if (run.output.size() > budget) end(false);
    };
    if (wait && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&reader, &QProcess::readyReadStandardOutput, &loop, take);
        QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] { end(false); });
        QObject::connect(wait, &BusyWait::Cancelled, &loop, [&] { end(true); });
        if (wait->IsCancelled()) end(true);
        limit.start(biffReaderTimeout());
        // Until the child is reaped; finished comes through this loop, also after a kill.
        if (reader.state() != QProcess::NotRunning) loop.exec();
    } else {
        QElapsedTimer clock;
        clock.start();
        while (reader.state() != QProcess::NotRunning && run.whole) {
            reader.waitForReadyRead(200);
            take();
            if (clock.elapsed() > biffReaderTimeout()) end(false);
        }
        reader.waitForFinished();
    }
    if (run.whole) take();
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) run.whole = false;
    return run;
}

}  // namespace

void ReadBiffSheets(QFile& file, const std::function<void(ReadSheet&, int)>& visit,
                    BusyWait* wait) {
    const QString fileName = file.fileName();
    const auto refuse = [&] { return AppError(UnreadableWorkbookMessage(fileName)); };
    const qint64 size = file.size();
    if (size > kMaxBiffFileBytes) throw refuse();
    const ReaderRun run = runReader(file.handle(), BiffReaderBudget(size), wait);
    if (run.cancelled) throw SilentAbort{};
    if (!run.whole) throw refuse();
    if (!ReadBiffOutput(run.output, visit)) throw refuse();
}

}  // namespace qe::xls
