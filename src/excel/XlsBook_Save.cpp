// The one way a workbook leaves the program: the in-memory book written through libxlsxwriter.
#include <unzip.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

#include "excel/XlsBook.h"
#include "platform/FileReplace.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::xls {

namespace {

constexpr int kMaxText = 32767;  // characters Excel holds in a cell

// Every text of ours is Japanese: every cell names the Japanese face of Excel's own books,
// which LibreOffice replaces with an IPA face. The Normal style keeps the default face, whose
// digit is the unit of the column widths, so that the sheets keep the widths they were laid
// out with.
constexpr const char* kBookFont = "ＭＳ Ｐゴシック";

}  // namespace

// Named outside the anonymous namespace: the file being written holds one.
struct BookEmitter {
    lxw_workbook* wb = nullptr;
    const Book& book;
    std::map<std::pair<int, double>, lxw_format*> formats;  // (id, sheet's default font size)
    std::unordered_map<CellFormat, lxw_format*, CellFormatHash> highlights;
    std::vector<lxw_format*> sheetFormats;  // by id, for the sheet being written
    double defaultFontSize = 0;  // of the sheet being written
    lxw_format* plain = nullptr;  // the face alone, for values of a sheet without a font size
    lxw_error failure = LXW_NO_ERROR;

    explicit BookEmitter(const Book& b) : book(b) {}

    void check(lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) failure = e;
    }

    lxw_format* format(int id) {
        if (id == 0 && defaultFontSize <= 0) return nullptr;
        // Most cells of a sheet share a few formats: those of the sheet's font size by id.
        if (size_t(id) < sheetFormats.size() && sheetFormats[size_t(id)])
            return sheetFormats[size_t(id)];
        const auto key = std::make_pair(id, defaultFontSize);
        auto it = formats.find(key);
        if (it == formats.end()) it = formats.emplace(key, build(book.FormatById(id))).first;
        if (size_t(id) >= sheetFormats.size()) sheetFormats.resize(size_t(id) + 1, nullptr);
        sheetFormats[size_t(id)] = it->second;
        return it->second;
    }

    lxw_format* build(CellFormat f) {
        if (!f.fontSize && defaultFontSize > 0) f.fontSize = defaultFontSize;
        lxw_format* x = workbook_add_format(wb);
        if (f.numberFormat) format_set_num_format(x, f.numberFormat->toUtf8().constData());
        format_set_font_name(x, f.fontName ? f.fontName->toUtf8().constData() : kBookFont);
        if (f.fontSize) format_set_font_size(x, *f.fontSize);
        if (f.bold.value_or(false)) format_set_bold(x);
        if (f.italic.value_or(false)) format_set_italic(x);
        if (f.underline.value_or(false)) format_set_underline(x, LXW_UNDERLINE_SINGLE);
        if (f.fontColor) format_set_font_color(x, *f.fontColor);
        if (f.fillColor) {
            format_set_pattern(x, LXW_PATTERN_SOLID);
            format_set_bg_color(x, *f.fillColor);
        }
        if (f.hAlign) {
            static const uint8_t kH[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER,
                                         LXW_ALIGN_RIGHT, LXW_ALIGN_DISTRIBUTED};
            if (*f.hAlign != HAlign::General) format_set_align(x, kH[int(*f.hAlign)]);
        }
        if (f.vAlign) {
            static const uint8_t kV[] = {LXW_ALIGN_VERTICAL_BOTTOM, LXW_ALIGN_VERTICAL_TOP,
                                         LXW_ALIGN_VERTICAL_CENTER};
            format_set_align(x, kV[int(*f.vAlign)]);
        }
        if (f.wrap.value_or(false)) format_set_text_wrap(x);
        if (f.shrink.value_or(false)) format_set_shrink(x);
        if (f.borderTop) format_set_top(x, *f.borderTop);
        if (f.borderBottom) format_set_bottom(x, *f.borderBottom);
        if (f.borderLeft) format_set_left(x, *f.borderLeft);
        if (f.borderRight) format_set_right(x, *f.borderRight);
        if (f.locked && !*f.locked) format_set_unlocked(x);
        return x;
    }

    void cell(lxw_worksheet* ws, int row, int col, const CellValue& v, int fmtId) {
        lxw_format* f = format(fmtId);
        // A value without a format of its own still needs the Japanese face.
        if (!f && !empty(&v)) {
            if (!plain) plain = build(CellFormat{});
            f = plain;
        }
        cell(ws, row, col, v, f);
    }

    void cell(lxw_worksheet* ws, int row, int col, const CellValue& v, lxw_format* f) {
        if (const double* d = std::get_if<double>(&v)) {
            if (std::isfinite(*d))
                check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), *d, f));
            else if (f)
                check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), f));
        } else if (const QString* s = std::get_if<QString>(&v)) {
            const QByteArray u = s->left(kMaxText).toUtf8();
            check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), u.constData(), f));
        } else if (const bool* b = std::get_if<bool>(&v)) {
            check(worksheet_write_boolean(ws, lxw_row_t(row), lxw_col_t(col), *b, f));
        } else if (const Formula* x = std::get_if<Formula>(&v)) {
            const QByteArray u = x->text.toUtf8();
            check(worksheet_write_formula_num(ws, lxw_row_t(row), lxw_col_t(col), u.constData(), f,
                                              x->cached));
        } else if (f) {
            check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), f));
        }
    }

    // releasing: the same sheet, whose rows go once written and which is needed no more.
    void sheet(const Sheet& s, Sheet* releasing = nullptr) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, s.Name().toUtf8().constData());
        if (!ws) {
            check(LXW_ERROR_MEMORY_MALLOC_FAILED);
            return;
        }
        defaultFontSize = s.DefaultFontSize();
        sheetFormats.clear();
        columns(ws, s);
        // Merges first: they blank their cells, and the values and formats written after them
        // then stand in the cells.
        for (const Range& m : s.Merges()) {
            check(worksheet_merge_range(ws, lxw_row_t(m.firstRow), lxw_col_t(m.firstCol),
                                        lxw_row_t(m.lastRow), lxw_col_t(m.lastCol), "", nullptr));
            // A cell of the merge that the book leaves bare takes the top-left's format; the
            // others are written below with their own.
            lxw_format* top = format(formatId(s, m.firstRow, m.firstCol));
            if (!top) continue;
            for (int r = m.firstRow; r <= m.lastRow; ++r)
                for (int c = m.firstCol; c <= m.lastCol; ++c)
                    if (formatId(s, r, c) == 0 && empty(s.Value(r, c)))
                        check(worksheet_write_blank(ws, lxw_row_t(r), lxw_col_t(c), top));
        }
        // A merge shows only its top-left cell: one value written elsewhere in it is shown
        // there too, in its own cell's format over the top-left's. Found before the rows go.
        struct Shown {
            int row, col;
            CellValue value;
            int topFormat, from;
        };
        std::vector<Shown> shownValues;
        for (const Range& m : s.Merges()) {
            if (!empty(s.Value(m.firstRow, m.firstCol))) continue;
            const CellValue* shown = nullptr;
            int from = 0, count = 0;
            for (int r = m.firstRow; r <= m.lastRow && count < 2; ++r)
                for (int c = m.firstCol; c <= m.lastCol && count < 2; ++c)
                    if (const CellValue* v = s.Value(r, c); !empty(v)) {
                        shown = v;
                        from = s.FormatIdAt(r, c);
                        ++count;
                    }
            if (count == 1)
                shownValues.push_back(
                    {m.firstRow, m.firstCol, *shown, s.FormatIdAt(m.firstRow, m.firstCol), from});
        }
        if (releasing) releasing->mMergedSpans.clear();
        // Row by row, each row's height before its cells: the order a constant-memory book
        // needs, since it writes a row out as soon as a later one begins.
        const auto& heights = s.RowHeights();
        auto height = heights.begin();
        for (int r = 0; r < s.RowCount(); ++r) {
            for (; height != heights.end() && height->first <= r; ++height)
                check(worksheet_set_row(ws, lxw_row_t(height->first), height->second, nullptr));
            for (int c = 0; c < s.ColumnCount(r); ++c) {
                const CellValue* v = s.Value(r, c);
                cell(ws, r, c, *v, formatId(s, r, c));
            }
            if (releasing) releasing->releaseRow(r);
        }
        for (; height != heights.end(); ++height)
            check(worksheet_set_row(ws, lxw_row_t(height->first), height->second, nullptr));
        for (const Shown& v : shownValues) {
            CellFormat f = book.FormatById(v.topFormat);
            f.MergeFrom(book.FormatById(v.from));
            cell(ws, v.row, v.col, v.value, build(f));
        }
        page(ws, s);
        for (const Picture& p : s.Pictures()) {
            lxw_image_options o{};
            o.x_offset = p.xOffset;
            o.y_offset = p.yOffset;
            o.x_scale = p.xScale;
            o.y_scale = p.yScale;
            check(worksheet_insert_image_buffer_opt(
                ws, lxw_row_t(p.row), lxw_col_t(p.col),
                reinterpret_cast<const unsigned char*>(p.bytes.constData()), size_t(p.bytes.size()),
                &o));
        }
        for (const ConditionalFormat& f : s.ConditionalFormats()) {
            const QByteArray formula = f.formula.toUtf8();
            lxw_conditional_format cf{};
            cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
            cf.value_string = const_cast<char*>(formula.constData());
            cf.format = highlight(f.format);
            check(worksheet_conditional_format_range(
                ws, lxw_row_t(f.range.firstRow), lxw_col_t(f.range.firstCol),
                lxw_row_t(f.range.lastRow), lxw_col_t(f.range.lastCol), &cf));
        }
        if (const auto& a = s.AutoFilter())
            check(worksheet_autofilter(ws, lxw_row_t(a->firstRow), lxw_col_t(a->firstCol),
                                       lxw_row_t(a->lastRow), lxw_col_t(a->lastCol)));
        if (const auto [row, col] = s.FrozenPanes(); row > 0 || col > 0)
            worksheet_freeze_panes(ws, lxw_row_t(row), lxw_col_t(col));
        if (const auto& p = s.Protection()) {
            // The library's flags name what the user may still do.
            lxw_protection o{};
            o.format_cells = p->formatCells;
            o.format_columns = p->formatColumns;
            o.format_rows = p->formatRows;
            o.insert_columns = p->insertColumns;
            o.insert_rows = p->insertRows;
            o.insert_hyperlinks = p->insertHyperlinks;
            o.delete_columns = p->deleteColumns;
            o.delete_rows = p->deleteRows;
            o.sort = p->sort;
            o.autofilter = p->autoFilter;
            const QByteArray u = p->password.toUtf8();
            worksheet_protect(ws, u.isEmpty() ? nullptr : u.constData(), &o);
        }
    }

    // Widths and formats of columns, one library call per run of columns that share both.
    void columns(lxw_worksheet* ws, const Sheet& s) {
        const auto& widths = s.ColumnWidths();
        int count = s.ColumnFormatCount();
        for (const auto& w : widths) count = std::max(count, w.lastCol + 1);
        if (count == 0) return;
        // Per column the width call that set it last (-1: none) and its format.
        std::vector<int> widthOf(size_t(count), -1);
        for (int i = 0; i < int(widths.size()); ++i)
            for (int c = widths[size_t(i)].firstCol; c <= widths[size_t(i)].lastCol; ++c)
                widthOf[size_t(c)] = i;
        auto key = [&](int c) { return std::make_pair(widthOf[size_t(c)], s.ColumnFormatId(c)); };
        for (int first = 0; first < count;) {
            int last = first;
            while (last + 1 < count && key(last + 1) == key(first)) ++last;
            const auto [w, f] = key(first);
            if (w >= 0 || f != 0)
                check(worksheet_set_column(ws, lxw_col_t(first), lxw_col_t(last),
                                           w >= 0 ? widths[size_t(w)].width : LXW_DEF_COL_WIDTH,
                                           f != 0 ? format(f) : nullptr));
            first = last + 1;
        }
    }

    // Highlight formats go to the file's differential formats; alike ones are made once.
    lxw_format* highlight(const CellFormat& f) {
        if (const auto it = highlights.find(f); it != highlights.end()) return it->second;
        const double saved = std::exchange(defaultFontSize, 0);
        lxw_format* x = build(f);
        defaultFontSize = saved;
        highlights.emplace(f, x);
        return x;
    }

    void page(lxw_worksheet* ws, const Sheet& s) {
        const PageSetup& p = s.Page();
        if (p.landscape) worksheet_set_landscape(ws);
        if (p.paper > 0) worksheet_set_paper(ws, uint8_t(p.paper));
        worksheet_set_margins(ws, p.marginLeft, p.marginRight, p.marginTop, p.marginBottom);
        if (p.fitWidth > 0 || p.fitHeight > 0)
            worksheet_fit_to_pages(ws, uint16_t(p.fitWidth), uint16_t(p.fitHeight));
        else if (p.scale != 100)
            worksheet_set_print_scale(ws, uint16_t(std::clamp(p.scale, 10, 400)));
        if (p.repeatFirstRow >= 0 && p.repeatLastRow >= p.repeatFirstRow)
            check(
                worksheet_repeat_rows(ws, lxw_row_t(p.repeatFirstRow), lxw_row_t(p.repeatLastRow)));
        if (!p.header.isEmpty()) check(worksheet_set_header(ws, p.header.toUtf8().constData()));
        if (!p.footer.isEmpty()) check(worksheet_set_footer(ws, p.footer.toUtf8().constData()));
        if (p.centerHorizontally) worksheet_center_horizontally(ws);
        if (!s.RowBreaks().empty()) {
            std::vector<lxw_row_t> b(s.RowBreaks().begin(), s.RowBreaks().end());
            std::sort(b.begin(), b.end());
            b.push_back(0);
            check(worksheet_set_h_pagebreaks(ws, b.data()));
        }
        if (!s.ColumnBreaks().empty()) {
            std::vector<lxw_col_t> b(s.ColumnBreaks().begin(), s.ColumnBreaks().end());
            std::sort(b.begin(), b.end());
            b.push_back(0);
            check(worksheet_set_v_pagebreaks(ws, b.data()));
        }
    }

    static int formatId(const Sheet& s, int row, int col) { return s.FormatIdAt(row, col); }
    static bool empty(const CellValue* v) { return !v || std::holds_alternative<std::monostate>(*v); }
};

namespace {

// Copies the zip `from` into `to`, every part as it is stored but the workbook part, which gets
// a <workbookProtection> element with the attributes. False when either file fails.
bool copyWithStructureLock(const QString& from, const QString& to, const QByteArray& attributes) {
    unzFile in = unzOpen64(QFile::encodeName(from).constData());
    if (!in) return false;
    zipFile out = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    if (!out) {
        unzClose(in);
        return false;
    }
    bool ok = true, locked = false;
    for (int r = unzGoToFirstFile(in); ok && r == UNZ_OK; r = unzGoToNextFile(in)) {
        char name[512];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            ok = false;
            break;
        }
        zip_fileinfo zi{};
        zi.tmz_date.tm_sec = info.tmu_date.tm_sec;
        zi.tmz_date.tm_min = info.tmu_date.tm_min;
        zi.tmz_date.tm_hour = info.tmu_date.tm_hour;
        zi.tmz_date.tm_mday = info.tmu_date.tm_mday;
        zi.tmz_date.tm_mon = info.tmu_date.tm_mon;
        zi.tmz_date.tm_year = info.tmu_date.tm_year;
        zi.dosDate = info.dosDate;
        const bool workbook = std::strcmp(name, "xl/workbook.xml") == 0;
        int method = 0, level = 0;
        // Other parts go over still compressed; the workbook part is read to be changed.
        if (unzOpenCurrentFile2(in, &method, &level, workbook ? 0 : 1) != UNZ_OK) {
            ok = false;
            break;
        }
        QByteArray bytes;
        char buf[65536];
        int n = 0;
        while ((n = unzReadCurrentFile(in, buf, sizeof buf)) > 0) bytes.append(buf, n);
        ok = n == 0 && unzCloseCurrentFile(in) == UNZ_OK;
        if (!ok) break;
        if (workbook) {
            // The element's place in the workbook part: after workbookPr, before bookViews.
            qsizetype at = bytes.indexOf("<bookViews");
            if (at < 0) at = bytes.indexOf("<sheets");
            if (at < 0 || bytes.contains("<workbookProtection")) {
                ok = false;
                break;
            }
            bytes.insert(at, "<workbookProtection " + attributes + "/>");
            locked = true;
            ok = zipOpenNewFileInZip64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
                 zipWriteInFileInZip(out, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
                 zipCloseFileInZip(out) == ZIP_OK;
        } else {
            ok = zipOpenNewFileInZip2_64(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method,
                                         level, 1,
                                         info.uncompressed_size >= 0xffffffffu) == ZIP_OK &&
                 zipWriteInFileInZip(out, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
                 zipCloseFileInZipRaw64(out, info.uncompressed_size, info.crc) == ZIP_OK;
        }
    }
    unzClose(in);
    if (zipClose(out, nullptr) != ZIP_OK) ok = false;
    return ok && locked;
}

[[noreturn]] void fail(const QString& fileName, const QString& why) {
    throw FileWriteError(fileName, why);
}

// Why the workbook could not be put at fileName, as far as its folder and the error tell.
QString whyNotWritten(const QString& fileName, int err) {
    const QFileInfo target(fileName);
    const QFileInfo folder(target.absolutePath());
    if (target.isDir()) return u"同じ名前のフォルダがあります。"_s;
    if (!folder.isDir()) return u"保存先のフォルダが見つかりません。"_s;
    if (!folder.isWritable() || err == EROFS) return WhyNotCreated(EACCES);
    return WhyNotCreated(err);
}

// The writer's own error: the file's ones by their cause, the others by their number.
QString whyNotWritten(const QString& fileName, lxw_error e) {
    switch (e) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return u"メモリが足りません。"_s;
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return whyNotWritten(fileName, errno);
        default:
            return u"ブックの内容を書き出せません（エラー %1）。"_s.arg(int(e));
    }
}

}  // namespace

// The file being written: the workbook on the replacement of the target, or first on a scratch
// file when its structure is locked in a second pass.
struct Book::Output {
    Output(const Book& book, const QString& fileName) : target(fileName), file(fileName), w(book) {}
    QString target;
    ReplacingFile file;
    QTemporaryFile unlocked;
    BookEmitter w;
    SaveOptions options;
};

void Book::OutputEnd::operator()(Output* out) const {
    if (out && out->w.wb) workbook_close(out->w.wb);  // frees it; the temporary file goes too
    delete out;
}

void Book::check(const Sheet& s, const QString& fileName, const SaveOptions& options) {
    // The writer would keep the first breaks and drop the rest without a word.
    if (s.RowBreaks().size() > size_t(kMaxBreaks) || s.ColumnBreaks().size() > size_t(kMaxBreaks))
        fail(fileName, u"シート \"%1\" の改ページが %2 個を超えています。"_s.arg(
                           s.Name(), QString::number(kMaxBreaks)));
    if (options.constantMemory && !s.Merges().empty())
        fail(fileName,
             u"シート \"%1\" に結合したセルがあるため、省メモリの書き出しができません。"_s.arg(
                 s.Name()));
}

std::unique_ptr<Book::Output, Book::OutputEnd> Book::open(const QString& fileName,
                                                          const SaveOptions& options) const {
    std::unique_ptr<Output, OutputEnd> out(new Output(*this, fileName));
    out->options = options;
    if (!out->file.isOpen()) fail(fileName, out->file.why());
    QString written = out->file.workName();
    if (mStructurePassword) {
        if (!out->unlocked.open()) fail(fileName, whyNotWritten(fileName, errno));
        out->unlocked.close();
        written = out->unlocked.fileName();
    }
    lxw_workbook_options o{};
    o.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
    out->w.wb = workbook_new_opt(QFile::encodeName(written).constData(), &o);
    if (!out->w.wb) fail(fileName, whyNotWritten(fileName, errno));
    return out;
}

void Book::write(Output& out, size_t index, int count, bool release) const {
    Sheet& s = *mSheets[index];
    check(s, out.target, out.options);
    out.w.sheet(s, release ? &s : nullptr);
    if (release) s.release();
    if (out.w.failure != LXW_NO_ERROR) fail(out.target, whyNotWritten(out.target, out.w.failure));
    if (out.options.progress) out.options.progress(int(index + 1), count);
}

void Book::close(Output& out) const {
    const lxw_error closed = workbook_close(out.w.wb);  // also frees the workbook
    out.w.wb = nullptr;
    out.w.check(closed);
    if (out.w.failure != LXW_NO_ERROR) fail(out.target, whyNotWritten(out.target, out.w.failure));
    if (mStructurePassword) {
        QByteArray salt(16, Qt::Uninitialized);
        for (char& c : salt) c = char(QRandomGenerator::system()->bounded(256));
        if (!copyWithStructureLock(out.unlocked.fileName(), out.file.workName(),
                                   StructureProtectionAttributes(*mStructurePassword, salt)))
            fail(out.target, u"ブックの構成を保護できませんでした。"_s);
    }
    if (!out.file.commit()) fail(out.target, out.file.why());
}

void Book::Save(const QString& fileName, const SaveOptions& options) const {
    save(fileName, options, false);
}

void Book::SaveAndRelease(const QString& fileName, const SaveOptions& options) {
    save(fileName, options, true);
}

void Book::save(const QString& fileName, const SaveOptions& options, bool release) const {
    if (mStream || mStreamed > 0)
        throw AppError(u"順に書き出すブックは Finish で終えてください。"_s);
    for (const auto& s : mSheets) check(*s, fileName, options);
    auto out = open(fileName, options);
    for (size_t i = 0; i < mSheets.size(); ++i) write(*out, i, int(mSheets.size()), release);
    close(*out);
}

void Book::Stream(const QString& fileName, const SaveOptions& options) {
    if (!mSheets.empty())
        throw AppError(u"順に書き出すブックはシートのない状態から始めてください。"_s);
    mStream = open(fileName, options);
    mStreamed = 0;
}

void Book::drain() {
    for (; mStreamed < mSheets.size(); ++mStreamed) {
        write(*mStream, mStreamed, int(mStreamed + 1), true);
    }
}

void Book::Finish() {
    if (!mStream) throw AppError(u"このブックは順に書き出されていません。"_s);
    drain();
    close(*mStream);
    mStream.reset();
}

QByteArray StructureProtectionAttributes(const QString& password, const QByteArray& salt,
                                         int spinCount) {
    if (password.isEmpty()) return QByteArrayLiteral("lockStructure=\"1\"");
    QByteArray utf16le;
    for (const QChar c : password) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    QCryptographicHash h(QCryptographicHash::Sha512);
    h.addData(salt);
    h.addData(utf16le);
    QByteArray hash = h.result();
    for (int i = 0; i < spinCount; ++i) {
        const char iterator[4] = {char(i & 0xFF), char((i >> 8) & 0xFF), char((i >> 16) & 0xFF),
                                  char((i >> 24) & 0xFF)};
        h.reset();
        h.addData(hash);
        h.addData(QByteArrayView(iterator, 4));
        hash = h.result();
    }
    return "workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"" + hash.toBase64() +
           "\" workbookSaltValue=\"" + salt.toBase64() + "\" workbookSpinCount=\"" +
           QByteArray::number(spinCount) + "\" lockStructure=\"1\"";
}

}  // namespace qe::xls
