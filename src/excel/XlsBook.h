// Workbooks are built in memory (values, formats merged from range operations in call order,
// merges, row and column sizes, page setup, breaks, pictures, protection) and written once as
// .xlsx. Keeping the whole book until the end lets a writer format a range after filling it,
// as the exports do, and lets a failed export leave no file behind.
#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace qe::xls {

enum class HAlign : uint8_t { General, Left, Center, Right, Distributed };
enum class VAlign : uint8_t { Bottom, Top, Center };

// Every attribute is optional: an operation sets what it names and keeps the rest, so formats
// of overlapping ranges add up in the order they were applied.
struct CellFormat {
    std::optional<QString> numberFormat;  // Excel's own mask ("#,##0", "yyyy/mm/dd")
    std::optional<QString> fontName;
    std::optional<double> fontSize;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<uint32_t> fontColor;  // 0xRRGGBB
    std::optional<uint32_t> fillColor;  // 0xRRGGBB
    std::optional<HAlign> hAlign;
    std::optional<VAlign> vAlign;
    std::optional<bool> wrap;
    std::optional<bool> shrink;
    // Border styles as the file numbers them (0 none, 1 thin, 2 medium, 3 dashed, 7 hair,
    // 8 medium dashed ...); BorderStyle maps an automation line style and weight.
    std::optional<uint8_t> borderTop, borderBottom, borderLeft, borderRight;
    std::optional<bool> locked;

    // The attributes later sets win over this format's.
    void MergeFrom(const CellFormat& later);
    bool operator==(const CellFormat&) const = default;
};

struct CellFormatHash {
    size_t operator()(const CellFormat& f) const;
};

// A formula in A1 form ("=LENB(B2)") with the value a reader that does not recalculate shows.
struct Formula {
    QString text;
    double cached = 0;
    bool operator==(const Formula&) const = default;
};

// A cell's value: empty, a number, a text, a truth value or a formula.
using CellValue = std::variant<std::monostate, double, QString, bool, Formula>;

// The border of an automation line style and weight (weight 1 hair, 2 thin, 3 medium and up;
// line style 2 dashed, any other style a continuous line).
uint8_t BorderStyle(int lineStyle, int weight);

struct Range {
    int firstRow, firstCol, lastRow, lastCol;  // from 0, inclusive
};

struct PageSetup {
    bool landscape = false;
    int paper = 0;  // Excel's paper number: 0 the printer's default, 9 A4, 8 A3
    double marginLeft = 0.7, marginRight = 0.7, marginTop = 0.75, marginBottom = 0.75;  // inches
    int scale = 100;                              // per cent; ignored when fitting to pages
    int fitWidth = 0, fitHeight = 0;              // pages; both 0: no fitting
    int repeatFirstRow = -1, repeatLastRow = -1;  // rows printed on every page
    QString header, footer;                       // Excel's header codes ("&P / &N")
    bool centerHorizontally = false;
};

struct Picture {
    int row = 0, col = 0;
    QByteArray bytes;              // PNG or JPEG
    int xOffset = 0, yOffset = 0;  // pixels from the cell's corner
    double xScale = 1, yScale = 1;
};

// What a protected sheet still lets the user do; the rest stays locked. Cells, objects and
// scenarios are always protected.
struct SheetProtection {
    QString password;  // empty: no password
    bool formatCells = false, formatColumns = false, formatRows = false;
    bool insertColumns = false, insertRows = false, insertHyperlinks = false;
    bool deleteColumns = false, deleteRows = false;
    bool sort = false, autoFilter = false;
    bool operator==(const SheetProtection&) const = default;
};

// A highlight: cells of the range take the format where the formula, written for the range's
// top-left cell, is true.
struct ConditionalFormat {
    Range range;
    QString formula;
    CellFormat format;
};

class Book;

class Sheet {
  public:
    const QString& Name() const { return mName; }

    void SetNumber(int row, int col, double value);
    void SetText(int row, int col, const QString& text);
    void SetBool(int row, int col, bool value);
    void SetValue(int row, int col, CellValue value);
    void SetFormula(int row, int col, const QString& formula, double cached);
    void Clear(int row, int col);  // the value only; the format stays
    // A value with a format of the book (Book::FormatId), replacing the cell's format: the
    // quick way for writers that fill many cells alike.
    void SetCell(int row, int col, CellValue value, int formatId);

    // Applies fmt to every cell of the range, over what each cell already has.
    void Format(const Range& range, const CellFormat& fmt);
    // The outer edges of the range in one border style.
    void BorderAround(const Range& range, uint8_t style);
    // A merge overlapping an earlier one raises AppError. How it shows: the top-left cell's
    // value; when that cell is empty and exactly one other cell of the range holds a value,
    // that value with its own cell's format over the top-left's.
    void Merge(const Range& range);
    void SetRowHeight(int row, double points);
    void SetColumnWidth(int firstCol, int lastCol, double characters);
    // The format of the columns' cells that hold nothing (what a user types there gets it);
    // later calls merge over earlier ones.
    void SetColumnFormat(int firstCol, int lastCol, const CellFormat& fmt);
    void AddConditionalFormat(const Range& range, const QString& formula, const CellFormat& fmt);
    void SetAutoFilter(const Range& range);
    // Rows above `row` and columns left of `col` stay in view; (0, 0) freezes nothing.
    void FreezePanes(int row, int col);
    PageSetup& Page() { return mPage; }
    void AddRowBreak(int row);  // a page begins at this row
    // Font size of every cell that names none; 0 leaves the book's default.
    void SetDefaultFontSize(double points) { mDefaultFontSize = points; }
    double DefaultFontSize() const { return mDefaultFontSize; }
    void AddColumnBreak(int col);
    void AddPicture(Picture picture);
    // Locks the sheet; cells whose format says locked = false stay editable.
    void Protect(const QString& password);
    void Protect(const SheetProtection& protection);

    // Reading back what was set (the emitter and tests).
    const CellValue* Value(int row, int col) const;
    CellFormat FormatAt(int row, int col) const;
    int FormatIdAt(int row, int col) const;  // the id in the book's format table
    int RowCount() const { return int(mRows.size()); }
    int ColumnCount(int row) const;
    const std::vector<Range>& Merges() const { return mMerges; }
    const std::map<int, double>& RowHeights() const { return mRowHeights; }
    struct ColumnWidth {
        int firstCol, lastCol;
        double width;
    };
    const std::vector<ColumnWidth>& ColumnWidths() const { return mColWidths; }
    const PageSetup& Page() const { return mPage; }
    const std::vector<int>& RowBreaks() const { return mRowBreaks; }
    const std::vector<int>& ColumnBreaks() const { return mColBreaks; }
    const std::vector<Picture>& Pictures() const { return mPictures; }
    const std::optional<SheetProtection>& Protection() const { return mProtection; }
    // The id of a column's format in the book's table; 0 when the column has none.
    int ColumnFormatId(int col) const;
    int ColumnFormatCount() const { return int(mColFormats.size()); }
    const std::vector<ConditionalFormat>& ConditionalFormats() const { return mConditional; }
    const std::optional<Range>& AutoFilter() const { return mAutoFilter; }
    std::pair<int, int> FrozenPanes() const { return mPanes; }

  private:
    friend class Book;
    friend struct BookEmitter;
    Sheet(Book& book, QString name) : mBook(book), mName(std::move(name)) {}
    // Lets go of everything but the name, once the sheet is in the file.
    void release();
    void releaseRow(int row) { std::vector<Cell>().swap(mRows[size_t(row)]); }

    struct Cell {
        CellValue value;
        int format = 0;  // index into the book's formats; 0 is the default
    };
    Cell& cell(int row, int col);
    const Cell* find(int row, int col) const;

    Book& mBook;
    QString mName;
    std::vector<std::vector<Cell>> mRows;
    std::vector<Range> mMerges;
    // Per row the merged column spans (first -> last), so that the overlap test of a merge
    // looks only at its own rows.
    std::map<int, std::map<int, int>> mMergedSpans;
    double mDefaultFontSize = 0;
    std::map<int, double> mRowHeights;
    std::vector<ColumnWidth> mColWidths;
    PageSetup mPage;
    std::vector<int> mRowBreaks, mColBreaks;
    std::vector<Picture> mPictures;
    std::optional<SheetProtection> mProtection;
    std::vector<int> mColFormats;  // per column from A, as far as one was set
    std::vector<ConditionalFormat> mConditional;
    std::optional<Range> mAutoFilter;
    std::pair<int, int> mPanes{0, 0};
};

// Manual breaks one sheet can hold in the file.
constexpr int kMaxBreaks = 1023;
// Points of a row whose height is not set.
constexpr double kDefaultRowHeight = 15;
// Points of the font of a cell that names no size on a sheet that sets none.
constexpr double kDefaultFontSize = 11;

class Book {
  public:
    Book();
    ~Book();
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;

    // A sheet name is cut to Excel's 31 characters; a name already taken or holding one of
    // []:*?/\ raises AppError.
    Sheet& AddSheet(const QString& name);
    int SheetCount() const { return int(mSheets.size()); }
    Sheet& SheetAt(int index) { return *mSheets.at(size_t(index)); }
    const Sheet& SheetAt(int index) const { return *mSheets.at(size_t(index)); }

    struct SaveOptions {
        // Rows go to the file as they are emitted instead of being held until the end: far
        // less memory for a large book. A book with merges is refused, since the library
        // cannot merge in this mode.
        bool constantMemory = false;
        // After each sheet is emitted: the sheets done and the sheets in all.
        std::function<void(int done, int count)> progress;
    };
    // Writes the book as .xlsx: into a temporary file in the target's folder that is then
    // renamed over the target, so a failure leaves the old file whole. AppError on failure,
    // also for a sheet of more manual row or column breaks than the file format holds.
    void Save(const QString& fileName) const { Save(fileName, SaveOptions{}); }
    void Save(const QString& fileName, const SaveOptions& options) const;
    // Save for a book that is done with: each row's cells are let go once the writer holds
    // them, so that the book and the writer's copy are never both whole. Afterwards the
    // sheets keep their names only.
    void SaveAndRelease(const QString& fileName) { SaveAndRelease(fileName, SaveOptions{}); }
    void SaveAndRelease(const QString& fileName, const SaveOptions& options);

    // A book too large to hold whole goes to the file sheet by sheet: after Stream, adding a
    // sheet writes the one before it out and lets go of its cells, so a sheet must be whole
    // before the next is added; Finish writes the last one and puts the file in place. A book
    // dropped before Finish leaves no file and the old one as it was. The options' progress
    // is called with the sheets written so far as the count.
    void Stream(const QString& fileName, const SaveOptions& options);
    void Finish();

    // Locks the workbook's structure (sheets cannot be added, removed, renamed or moved) under
    // the password; empty: no password. The writer cannot do this, so Save adds it to the file
    // it wrote.
    void ProtectStructure(const QString& password) { mStructurePassword = password; }
    const std::optional<QString>& StructurePassword() const { return mStructurePassword; }

    // The id of a format in the book-wide table (added when new); 0 is the empty format.
    int FormatId(const CellFormat& fmt) { return intern(fmt); }
    const CellFormat& FormatById(int id) const { return mFormats.at(size_t(id)); }
    int FormatCount() const { return int(mFormats.size()); }

  private:
    friend class Sheet;
    int intern(const CellFormat& fmt);
    int merged(int base, int op);

    struct Output;
    struct OutputEnd {
        void operator()(Output* out) const;
    };
    static void check(const Sheet& sheet, const QString& fileName, const SaveOptions& options);
    std::unique_ptr<Output, OutputEnd> open(const QString& fileName,
                                            const SaveOptions& options) const;
    // release (from SaveAndRelease and the stream only): each sheet is let go of row by row
    // as it is written, and whole after.
    void save(const QString& fileName, const SaveOptions& options, bool release) const;
    void write(Output& out, size_t index, int count, bool release) const;
    void close(Output& out) const;
    void drain();  // writes out the sheets not yet streamed

    std::vector<std::unique_ptr<Sheet>> mSheets;
    std::vector<CellFormat> mFormats;
    std::unordered_map<CellFormat, int, CellFormatHash> mFormatIds;
    std::unordered_map<uint64_t, int> mMergeCache;  // (base, applied) -> result
    std::optional<QString> mStructurePassword;
    std::unique_ptr<Output, OutputEnd> mStream;
    size_t mStreamed = 0;  // sheets already in the streamed file
};

// The attributes of a structure lock: the password's salted SHA-512 hash, spun as Excel spins
// it ("workbookAlgorithmName" ... "lockStructure"), ready to go into <workbookProtection>.
QByteArray StructureProtectionAttributes(const QString& password, const QByteArray& salt,
                                         int spinCount = 100000);

// The name a workbook is written under: always .xlsx, so a name without an extension gets
// ".xlsx" and one ending in ".xls" (any case) has it replaced.
QString WorkbookFileName(const QString& chosen);

}  // namespace qe::xls
