// The legacy .xls kind, through FreeXL: it reads the whole file and lays out each sheet's
// cells as a grid, so the file's size is checked first.
#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include "excel/XlsRead.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::xls {

void ReadBiffSheets(const QString& fileName, const std::function<void(ReadSheet&, int)>& visit) {
    constexpr qint64 kMaxFileBytes = 256ll << 20;
    const auto refuse = [&] { return AppError(UnreadableWorkbookMessage(fileName)); };
    if (QFileInfo(fileName).size() > kMaxFileBytes) throw refuse();
    const void* handle = nullptr;
    if (freexl_open(QFile::encodeName(fileName).constData(), &handle) != FREEXL_OK) {
        if (handle) freexl_close(handle);
        throw refuse();
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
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

}  // namespace qe::xls
