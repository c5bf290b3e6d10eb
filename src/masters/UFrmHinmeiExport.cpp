/*
 * Writes the class table and the item table into one protected workbook and runs the dialog that
 * asks for its file. The export button checks the typed path and passes the dialog's two tables to
 * the free ExportHinWorkbook. That opens the stream before the first sheet, writes the class
 * sheet, then one item sheet per row of the class table, and finishes the file last. THinWorkbook
 * owns the book and the format ids its sheets share; a sheet must be complete before the next is
 * added. A failure travels up as an exception, gaining the name of the step under way.
 */
#include "masters/UFrmHinmeiExport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "data/QETbl.h"
#include "db/ReadSnapshot.h"
#include "db/TableScope.h"
#include "excel/XlsBook.h"
#include "hin/UHinmeiExcelCommon.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ScopeExit.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

constexpr int kFieldColumns = 20;  // B to U
// Column indexes count from 0 (A), so the formula sits right behind the field columns 1 to 20.
constexpr int kFormulaColumn = 21;  // V

// AppError keeps its text as a QString; any other exception offers only the bytes of what(), read
// here as UTF-8.
QString causeOf(const std::exception& e) {
    if (const auto* a = dynamic_cast<const AppError*>(&e)) return a->message();
    return QString::fromUtf8(e.what());
}

QString iniFile() {
    return programFile(u"QE130.ini"_s);
}

}  // namespace

// The item fields of columns B to U on the item table as it is (nullptr: the table lacks it).
struct THinWorkbook::Fields {
    // Entry c belongs to sheet column c + 1, because column 0 holds the code. A null entry leaves
    // its column blank below the header.
    std::array<db::Field*, kFieldColumns> at{};
    db::Field* code = nullptr;
};

THinWorkbook::THinWorkbook(db::Table& bun, db::Table& hin, QString password)
    : mBun(bun), mHin(hin), mPassword(std::move(password)), mBook(std::make_unique<xls::Book>()) {
    mUnlocked = mBook->FormatId(UnlockedFormat());
    xls::CellFormat bold;
    bold.bold = true;
    mBold = mBook->FormatId(bold);
    // Registered a second time without the lock: the header of the code column stays locked, the
    // other item headers do not.
    bold.locked = false;
    mBoldUnlocked = mBook->FormatId(bold);
    // Sheet names carry the class numbers: none may be renamed, added or removed.
    mBook->ProtectStructure(mPassword);
}

// Defined here because the header only declares xls::Book, and unique_ptr needs the complete type
// to delete it.
THinWorkbook::~THinWorkbook() = default;

xls::Sheet& THinWorkbook::NextSheet(const QString& name) {
    return mBook->AddSheet(name);
}

// Column A gets each code from 1 to kHinClassCount, whether or not the table has it. The table's
// rows then fill B and C of the row whose index equals their code: class 7 goes to row index 7, as
// index 0 is the header.
void THinWorkbook::WriteClassSheet() {
    xls::Sheet& s = NextSheet(kHinClassSheet);
    std::array<int, 3> longest{};
    // Lengths are counted in code page 932, where a full-width character takes two bytes, much as
    // it takes two columns on the sheet.
    auto note = [&](int col, const QString& text) {
        longest[size_t(col)] = std::max(longest[size_t(col)], cp932Length(text));
    };
    for (int c = 0; c < 3; ++c) {
        const QString h = QString::fromUtf16(kHinClassColumns[size_t(c)].header);
        s.SetCell(0, c, h, c == 0 ? 0 : mUnlocked);
        note(c, h);
    }
    for (int code = 1; code <= kHinClassCount; ++code) {
        s.SetCell(code, 0, double(code), 0);
        note(0, QString::number(code));
    }
    {
        db::TableScope bun(mBun, QString());
        db::Field* code = bun->FindField(u"fCD"_s);
        db::Field* kind = bun->FindField(u"fHinsyu"_s);
        db::Field* name = bun->FindField(u"fMei"_s);
        // Only the code is indispensable; without fHinsyu or fMei the sheet is still written, with
        // that column blank.
        if (!code) throw AppError(u"The class table has no field fCD"_s);
        for (bun->First(); !bun->Eof(); bun->Next()) {
            const int c = code->AsInteger();
            // The code serves as the row index, so one outside the range must be passed over: 0
            // would overwrite the header.
            if (c < 1 || c > kHinClassCount) continue;
            if (kind && !kind->IsNull()) {
                s.SetCell(c, 1, double(kind->AsInteger()), mUnlocked);
                note(1, QString::number(kind->AsInteger()));
            }
            if (name && !name->IsNull() && !name->AsString().isEmpty()) {
                // Cut before it is measured, so the column width follows the text the cell really
                // holds.
                const QString t = name->AsString().left(kHinMaxText);
                s.SetCell(c, 2, t, mUnlocked);
                note(2, t);
            }
        }
    }
    // The order is first row, first column, last row, last column: the header and all code rows.
    s.SetAutoFilter({0, 0, kHinClassCount, 2});
    for (int c = 0; c < 3; ++c) AddHighlight(s, c, kHinClassColumns[size_t(c)]);
    ProtectSheet(s, mPassword);
    // The library cannot fit columns to their texts; two characters more leave room for the
    // filter button of the header.
    for (int c = 0; c < 3; ++c) s.SetColumnWidth(c, c, longest[size_t(c)] + 2);
}

// The variable step always names the part under way, so the catch can tell where this class
// failed. Called from ExportHinWorkbook, the message is wrapped once more there.
void THinWorkbook::WriteItemSheet(int hinClass) {
    QString step = u"(start)"_s;
    try {
        step = u"シート名設定"_s;
        xls::Sheet& s = NextSheet(QString::number(hinClass));

        step = u"ヘッダ出力"_s;
        for (int c = 0; c < int(kHinItemColumns.size()); ++c) {
            const HinSheetColumn& col = kHinItemColumns[size_t(c)];
            s.SetCell(0, c, QString::fromUtf16(col.header), c == 0 ? mBold : mBoldUnlocked);
            s.SetColumnWidth(c, c, col.width);
        }
        s.FreezePanes(1, 1);

        step = u"全コード行データ構築（Variant配列）"_s;
        {
            db::TableScope hin(mHin, QString());
            Fields f;
            f.code = hin->FindField(u"fCD"_s);
            if (!f.code) throw AppError(u"The item table has no field fCD"_s);
            // The column table starts with the code, hence c + 1. A field the table lacks stays
            // null here and is skipped by BuildItemRow.
            for (int c = 0; c < kFieldColumns; ++c)
                f.at[size_t(c)] = hin->FindField(QString::fromUtf16(kHinItemColumns[size_t(c + 1)].field));
            hin->SetRange({MakeHinCD(hinClass, 1)}, {MakeHinCD(hinClass, kHinItemsPerClass)});
            // Walks the item numbers and the range side by side, moving the cursor only forward;
            // this relies on the range coming in ascending code order. With items 2 and 5 in the
            // table, numbers 1, 3 and 4 get nullptr, while 2 and 5 get the fields.
            for (int n = 1; n <= kHinItemsPerClass; ++n) {
                const int code = MakeHinCD(hinClass, n);
                while (!hin->Eof() && f.code->AsInteger() < code) hin->Next();
                const bool found = !hin->Eof() && f.code->AsInteger() == code;
                // The fields read the row the cursor stands on, so the row must be built before
                // the cursor moves again.
                BuildItemRow(s, hinClass, n, found ? &f : nullptr);
            }
        }
        s.SetAutoFilter({0, 0, kHinLastRow - 1, int(kHinItemColumns.size()) - 1});

        step = u"シート保護"_s;
        ProtectSheet(s, mPassword);
        for (int c = 0; c < int(kHinItemColumns.size()); ++c)
            AddHighlight(s, c, kHinItemColumns[size_t(c)]);
    } catch (const std::exception& e) {
        throw AppError(u"分類別シート出力エラー（分類=%1 工程=%2）: %3"_s.arg(hinClass).arg(step, causeOf(e)));
    }
}

// A number without an item still gets its code and the length formula, so each class sheet has the
// same rows and an item can be typed into a blank one.
void THinWorkbook::BuildItemRow(xls::Sheet& s, int hinClass, int number, const Fields* found) {
    // Index 0 is the header, so item number 1 has index 1 and is row 2 to the spreadsheet; its
    // formula therefore reads B2, from row + 1.
    const int row = number;
    s.SetCell(row, 0, double(MakeHinCD(hinClass, number)), 0);
    int nameBytes = 0;
    if (found) {
        for (int c = 0; c < kFieldColumns; ++c) {
            const db::Field* f = found->at[size_t(c)];
            if (!f || f->IsNull()) continue;
            switch (f->DataType()) {
                case db::FieldType::Alpha:
                case db::FieldType::Memo: {
                    const QString t = f->AsString().left(kHinMaxText);
                    // Index 0 is column B, the name. It is measured after the cut, so the cached
                    // result of the formula agrees with the text in the cell.
                    if (c == 0) nameBytes = cp932Length(t);
                    if (!t.isEmpty()) s.SetCell(row, c + 1, t, mUnlocked);
                    break;
                }
                case db::FieldType::Short:
                case db::FieldType::LongInt:
                case db::FieldType::AutoInc:
                    s.SetCell(row, c + 1, double(f->AsInteger()), mUnlocked);
                    break;
                default:
                    // Whatever is neither text nor a whole number goes out as a floating-point
                    // value.
                    s.SetCell(row, c + 1, f->AsFloat(), mUnlocked);
                    break;
            }
        }
    }
    // The name's byte length, cached for readers that do not recalculate.
    s.SetCell(row, kFormulaColumn, xls::Formula{u"=LENB(B%1)"_s.arg(row + 1), double(nameBytes)},
              mUnlocked);
}

void ExportHinWorkbook(db::Table& bun, db::Table& hin, const QString& fileName,
                       const HinExportOptions& o) {
    // The callback is optional, and calling an empty std::function would throw.
    auto progress = [&o](int percent) {
        if (o.progress) o.progress(percent);
    };
    // Reports 100 on a failure too, so the bar does not stop half way. Exceptions of the callback
    // are swallowed because this may run while another one unwinds, and a second would end the
    // program.
    const ScopeExit done([&progress] {
        try {
            progress(100);
        } catch (...) {
        }
    });
    progress(0);
    // Declared outside the try so that the catch can still read it.
    QString step = u"(start)"_s;
    try {
        THinWorkbook w(bun, hin, o.password);
        // Each sheet goes to the file once the next begins: the book is never held whole.
        step = u"保存"_s;
        xls::Book::SaveOptions so;
        so.constantMemory = o.constantMemory;
        w.Book().Stream(fileName, so);
        {
            // The workbook shows the master as of one moment, and each class is one scan of
            // its code range instead of a seek per batch of rows.
            const db::ReadSnapshot once({&bun, &hin});
            step = u"分類登録シート出力"_s;
            w.WriteClassSheet();

            step = u"分類別シート出力"_s;
            // WriteItemSheet reads only the item table, so this cursor keeps its place in the
            // class table between sheets.
            db::TableScope classes(bun, QString());
            db::Field* code = classes->FindField(u"fCD"_s);
            if (!code) throw AppError(u"The class table has no field fCD"_s);
            const int n = classes->RecordCount();
            int k = 0;
            for (classes->First(); !classes->Eof(); classes->Next()) {
                w.WriteItemSheet(code->AsInteger());
                ++k;
                // The classes share the first 50 percent: the third of 8 gives 3 * 50 / 8 = 18.75,
                // reported as 19. For an empty class table the loop body does not run, so there is
                // no division by zero.
                progress(int(std::nearbyint(k * 50.0 / n)));
            }
        }

        // The snapshot and the scope on the class table have ended by now, so completing the file
        // does not hold them.
        step = u"保存"_s;
        w.Book().Finish();
    } catch (const std::exception& e) {
        throw AppError(u"EXCEL操作エラー（"_s + step + u"）: "_s + causeOf(e));
    }
}

// ---- the dialog ----

TFrmHinmeiExport::TFrmHinmeiExport(QWidget* owner, TFrmDbm& dbm)
    : QDialog(owner), TblHin(dbm.DbHin, u"M10HINMEI.DB"_s), TblBun(dbm.DbHin, u"M9HIMST.DB"_s) {
    setWindowTitle(u"品名マスタ EXCEL出力"_s);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* column = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    Label1 = new QLabel(u"出力ファイル"_s, this);
    EdFile = new QLineEdit(this);
    EdFile->setMinimumWidth(420);
    BtnBrowse = new QPushButton(u"参照..."_s, this);
    fileRow->addWidget(Label1);
    fileRow->addWidget(EdFile, 1);
    fileRow->addWidget(BtnBrowse);
    column->addLayout(fileRow);
    Label2 = new QLabel(
        u"※ 開いているEXCELファイルがある場合は、EXCELを閉じてから出力を実行して下さい。"_s, this);
    Label2->setStyleSheet(u"color: red"_s);
    column->addWidget(Label2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnExport = new QPushButton(u"EXCEL出力"_s, this);
    BtnClose = new QPushButton(u"閉じる"_s, this);
    // Qt makes the buttons of a dialog auto-default, and Enter in the file box would then press
    // one of them.
    for (QPushButton* b : {BtnBrowse, BtnExport, BtnClose}) b->setAutoDefault(false);
    buttons->addWidget(BtnExport);
    buttons->addWidget(BtnClose);
    column->addLayout(buttons);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    column->addWidget(ProgressBar);
    column->setSizeConstraint(QLayout::SetFixedSize);  // a single border: not resizable

    connect(BtnBrowse, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnBrowseClick(); }); });
    // BtnExportClick lets the export's AppError pass, so it runs inside runGuarded instead of
    // being connected directly.
    connect(BtnExport, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnExportClick(); }); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);

    const HinmeiExcelPlace place = HinmeiExcelInitialPlace();
    mInitialDir = place.dir;
    mInitialFile = place.file;
    // Prefilled only when both parts are known; otherwise the box stays empty and the user has to
    // name a file.
    if (!mInitialDir.isEmpty() && !mInitialFile.isEmpty())
        EdFile->setText(QDir(mInitialDir).filePath(mInitialFile));
    TblHin.Open();
    TblBun.Open();
}

TFrmHinmeiExport::~TFrmHinmeiExport() = default;

void TFrmHinmeiExport::BtnBrowseClick() {
    FileQuestion q;
    q.parent = this;
    q.folder = mInitialDir;
    q.proposed = mInitialFile;
    q.filter = u"Excel Workbook (*.xlsx)"_s;
    q.defaultSuffix = u"xlsx"_s;
    // What stands in the box goes before the initial place, but its folder is taken only when it
    // exists. A mistyped folder thus keeps mInitialDir and still proposes the typed name.
    const QString current = EdFile->text().trimmed();
    if (!current.isEmpty()) {
        const QFileInfo fi(current);
        if (fi.absoluteDir().exists()) q.folder = fi.absolutePath();
        q.proposed = fi.fileName();
    }
    if (!q.folder.isEmpty() && !q.proposed.isEmpty())
        q.proposed = QDir(q.folder).filePath(q.proposed);
    const QString chosen = ChooseSaveFile(q);
    // Shown with the platform's separators; BtnExportClick turns them back into '/' before it uses
    // the path. Cancelling leaves the box as it was.
    if (!chosen.isEmpty()) EdFile->setText(QDir::toNativeSeparators(chosen));
}

bool TFrmHinmeiExport::ValidateExportTarget(const QString& fileName) {
    const QFileInfo fi(fileName);
    // Expects '/' as separator, so the caller converts first. A bare file name gives an empty
    // folder and is refused, instead of ending up in the working directory.
    const QString folder = fileName.contains(u'/') ? fi.absolutePath() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        Msg::warning(u"出力先フォルダが見つかりません。"_s);
        return false;
    }
    // No program here locks a file it has open: a spreadsheet program's lock file beside it,
    // or a file or folder we may not write, is what "in use" means.
    const bool locked = QFileInfo::exists(QDir(folder).filePath(u".~lock."_s + fi.fileName() + u'#'));
    // A file that does not exist yet passes the first half, and the rights on the folder alone
    // decide.
    const bool readOnly = (fi.exists() && (!fi.isFile() || !fi.isWritable())) ||
                          !QFileInfo(folder).isWritable();
    if (locked || readOnly) {
        Msg::warning(u"ファイルが使用中です。"_s);
        return false;
    }
    return true;
}

// Each key is written only when the path has that part, so a name without a folder leaves the
// stored HinDir alone. The folder is stored with a closing '/'.
void TFrmHinmeiExport::SaveHinmeiExcelIni(const QString& fileName) {
    const QFileInfo fi(fileName);
    IniFile ini(iniFile());
    if (fileName.contains(u'/')) ini.WriteString(u"HinmeiExcel"_s, u"HinDir"_s, fi.absolutePath() + u'/');
    if (!fi.fileName().isEmpty()) ini.WriteString(u"HinmeiExcel"_s, u"HinFile"_s, fi.fileName());
}

void TFrmHinmeiExport::ExportHinWorkbook(const QString& fileName) {
    HinExportOptions o;
    o.password = HinmeiExcelPassword();
    // Capturing this is sound because the export runs to its end within this call, while the
    // dialog exists.
    o.progress = [this](int percent) { ProgressBar->setValue(percent); };
    // The qualifier is needed: the plain name would find this member, not the free function.
    masters::ExportHinWorkbook(TblBun, TblHin, fileName, o);
}

void TFrmHinmeiExport::BtnExportClick() {
    const QString typed = EdFile->text().trimmed();
    if (typed.isEmpty()) {
        Msg::warning(u"出力ファイルを指定してください。"_s);
        return;
    }
    // The final name is settled before the check, so the file that is checked, written and
    // remembered is the same one.
    const QString target = xls::WorkbookFileName(QDir::fromNativeSeparators(typed));
    if (!ValidateExportTarget(target)) return;
    {
        WaitCursor wait;
        ExportHinWorkbook(target);
    }
    // Reached only when the export did not throw; after a failure the dialog stays open and the
    // remembered place is unchanged.
    SaveHinmeiExcelIni(target);
    Msg::info(u"EXCEL出力が完了しました。"_s);
    accept();
}

}  // namespace qe::masters
