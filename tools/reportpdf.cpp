// Renders a report of one estimate file through the program's print engine, headless: the
// image-file route of the print dialog into a PDF, and optionally a list of every text drawn.
//   reportpdf [--kind KIND] [--texts OUT.tsv] ESTIMATE LAYOUT OUT.pdf
// Exit status 0 written, 1 estimate or layout refused (message and file name on standard
// error), 2 usage.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QString>
#include <memory>

#include "ToolSession.h"
#include "data/Globals.h"
#include "data/IEstimateContext.h"
#include "data/QETbl.h"
#include "data/ZaiSummary.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "platform/ProgramStart.h"
#include "platform/SafeTextFile.h"
#include "print/PrintRun.h"
#include "print/RecordingCanvas.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using qe::tools::Say;

// Returns the exit status as well, so that main can leave with "return usage()".
int usage() {
    Say(u"usage: reportpdf [--kind KIND] [--texts OUT.tsv] ESTIMATE LAYOUT OUT.pdf"_s);
    return 2;
}

// Keeps a text within one field of one line of the list. The backslash is doubled too, so the
// result stays unambiguous: a tab becomes \t, while a backslash followed by a t becomes \\t.
QString escaped(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c == u'\t')
            out += u"\\t"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\\')
            out += u"\\\\"_s;
        else
            out += c;
    }
    return out;
}

// One line per text: page, frame in dots from the sheet's corner, face, points, flags, text.
QByteArray textLines(const qe::RecordingCanvas& canvas) {
    const qe::DeviceValues d = canvas.device();
    QByteArray out;
    for (const qe::DrawnItem& t : canvas.texts()) {
        // A text put at a point takes its own extent, cut by its clip.
        QRect frame = t.rect;
        if (!t.inFrame) {
            QFont f(t.fontFamily);
            // Qt accepts only pixel sizes above 0, hence the lower bound of 1.
            f.setPixelSize(std::max(t.fontPixelSize, 1));
            f.setBold(t.bold);
            f.setItalic(t.italic);
            const QFontMetrics fm(f);
            // The width is the font's advance plus the extra spacing for each character: an
            // advance of 100 with 5 characters and an extra of 2 gives 110, and a clip ending 60
            // dots after the start cuts that to 60. A null clip is replaced by a very large
            // rectangle, so nothing is cut. A text wholly outside its clip ends as an empty frame
            // with width and height 0.
            frame =
                QRect(t.from,
                      QSize(fm.horizontalAdvance(t.text) + t.characterExtra * int(t.text.size()),
                            fm.height()))
                    .intersected(t.rect.isNull() ? QRect(t.from, QSize(1 << 20, 1 << 20)) : t.rect);
        }
        const QPoint at = frame.topLeft();
        // Letters are joined, so bold text aligned right reads "BR". Text with none of these gets
        // "-", which keeps the column from being empty.
        QString flags;
        if (t.bold) flags += u'B';
        if (t.italic) flags += u'I';
        if (t.underline) flags += u'U';
        if (t.flags & Qt::AlignRight) flags += u'R';
        if (t.flags & Qt::AlignHCenter) flags += u'C';
        if (flags.isEmpty()) flags = u"-"_s;
        // Turns pixels into points of 1/72 inch: 50 pixels at 300 dots per inch give 12.0. The
        // lower bound of 1 prevents a division by zero.
        const double points = double(t.fontPixelSize) * 72 / std::max(d.dpiY, 1);
        // Pages are counted from 0 in the canvas and from 1 in the list.
        const QStringList fields = {QString::number(t.page + 1),
                                    QString::number(at.x() + d.offsetX),
                                    QString::number(at.y() + d.offsetY),
                                    QString::number(frame.width()),
                                    QString::number(frame.height()),
                                    t.fontFamily,
                                    QString::number(points, 'f', 1),
                                    flags,
                                    escaped(t.text)};
        out += fields.join(u'\t').toUtf8() + '\n';
    }
    return out;
}

// "tree" falls through to Estimate on purpose: main tells the two apart by options.Tree. Any
// unknown word would end there too, so main checks the word against its list first.
qe::ReportKind kindOf(const QString& kind) {
    if (kind == u"cost"_s) return qe::ReportKind::Cost;
    if (kind == u"summary"_s) return qe::ReportKind::Material;
    if (kind == u"order"_s) return qe::ReportKind::Order;
    return qe::ReportKind::Estimate;
}

// The first supplier, in the supplier table's order, that a line of the estimate names, as
// the summary page's supplier choice lists it: code, a blank, the name.
QString firstSupplier(qe::TFrmDbm& dbm, const QString& misNo) {
    // The suppliers form the outer loop, so their table decides which one is first, not the order
    // of the lines. With suppliers 3, 7 and 9 and lines naming 9 and then 7, the result is 7. The
    // result is empty if no line of this estimate names a listed supplier, and main refuses the
    // order in that case.
    qe::db::Table hat(dbm.DbTbl, u"M6HAT.db"_s);
    qe::db::Table mei(dbm.DbPrv, u"M9MEISAI.DB"_s);
    hat.Open();
    mei.Open();
    for (hat.First(); !hat.Eof(); hat.Next()) {
        const int code = hat.FieldByName(u"fCD"_s).AsInteger();
        if (mei.Locate(u"fMisNo;fHatCD"_s, {misNo, code}))
            return QString::number(code) + u' ' + hat.FieldByName(u"fMei"_s).AsString();
    }
    return {};
}

// Turns each summary row into display cells, keeping the order of the rows.
qe::ZaiGridView gridOf(const qe::ZaiSummaryResult& summary) {
    qe::ZaiGridView g;
    for (const qe::ZaiRow& row : summary.rows) g.rows.push_back(qe::ZaiRowCells(row));
    return g;
}

// The estimate as the header codes of the summary reports ask for it, without a window.
class SummaryWindow : public qe::IEstimateContext {
  public:
    // Keeps a reference to the data module, which must outlive this object, but holds the number
    // and the grid itself.
    SummaryWindow(qe::TFrmDbm& dbm, QString misNo, qe::ZaiGridView grid)
        : mDbm(dbm), mMisNo(std::move(misNo)), mGrid(std::move(grid)) {}
    QString misNo() const override { return mMisNo; }
    // The tables are the data module's own, not fresh cursors, so moving one of them moves it for
    // every other user of that module too.
    qe::db::Table& TblKen() override { return mDbm.TblKen; }
    qe::db::Table& TblMei() override { return mDbm.TblMei; }
    qe::db::Table& TblKbn() override { return mDbm.TblKbn; }
    qe::db::Table& TblMLog() override { return mDbm.TblMLog; }
    // What only a real window could tell, such as editor state and column layout, is answered with
    // empty values.
    QStringList ZaiKNos() const override { return {}; }
    qe::EstimateEditorState editorState() const override { return {}; }
    std::vector<qe::GridColumnState> gridColumns() const override { return {}; }
    QString BackUpFName() const override { return mMisNo; }
    qe::ZaiGridView ZaiGridShown() const override { return mGrid; }

  private:
    qe::TFrmDbm& mDbm;
    QString mMisNo;
    qe::ZaiGridView mGrid;
};

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform when it is constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qe::UseCNumbers();
    const QStringList args = app.arguments().mid(1);

    QString kind = u"estimate"_s, texts;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--kind"_s) {
            // The option takes the next argument whatever it looks like, and only its absence is
            // an error here.
            if (i + 1 >= args.size()) return usage();
            kind = args[++i];
        } else if (a == u"--texts"_s) {
            if (i + 1 >= args.size()) return usage();
            texts = QFileInfo(args[++i]).absoluteFilePath();
        } else if (a.startsWith(u"--"_s)) {
            return usage();
        } else {
            files << a;
        }
    }
    static const QStringList kKinds = {u"estimate"_s, u"cost"_s, u"summary"_s, u"order"_s,
                                       u"tree"_s};
    // The kind is checked here because kindOf would quietly turn a misspelt one into an estimate.
    if (files.size() != 3 || !kKinds.contains(kind)) return usage();
    const QString estimate = QFileInfo(files[0]).absoluteFilePath();
    const QString layout = QFileInfo(files[1]).absoluteFilePath();
    const QString out = QFileInfo(files[2]).absoluteFilePath();

    // Names the file that a failure is reported against. It moves on with the work, from the
    // estimate to the layout and then to the text list, and must be set before the step it covers.
    // The lambda and the catch block below read its value at the time of the failure.
    QString refusedFile = estimate;
    qe::tools::SayMessages();
    auto refuse = [&](const QString& why) { return qe::tools::Refuse(why, refusedFile); };

    try {
        qe::tools::EstimateSession session;
        const QString key = u"FrmMis"_s;
        if (const auto refused = session.Open(estimate, key)) {
            // The session may name another file than the estimate as the cause.
            refusedFile = refused->file;
            return refuse(refused->why);
        }
        qe::TFrmDbm* dbm = &session.dbm();
        qe::ReportOptions options;
        int kinHa = 1;
        {
            // The block ends the table's life before the report runs; only the options and kinHa
            // are carried out of it.
            qe::db::Table ken(dbm->DbPrv, u"M10KENMEI.DB"_s);
            ken.Open();
            if (!ken.FindKey({key})) return refuse({});
            options = qe::ReportOptionsOf(ken.FieldByName(u"fPrtOp"_s).AsString(),
                                          ken.FieldByName(u"fPrtColor1"_s).Value(),
                                          ken.FieldByName(u"fPrtColor2"_s).Value());
            const qe::db::Field& indent = ken.FieldByName(u"fPrtInd"_s);
            // The stored number is scaled by 1000 into the raw value, so 5 becomes raw 5000. A
            // null field leaves the indent that ReportOptionsOf gave.
            if (!indent.IsNull()) options.Indent = qe::Currency::fromRaw(indent.AsInteger() * 1000);
            kinHa = ken.FieldByName(u"fKinHa"_s).AsInteger();
        }

        refusedFile = layout;
        qe::PrintRequest request;
        request.kind = kindOf(kind);
        // Set after the stored print options are read, since the kind given on the command line
        // overrides what the estimate holds.
        options.Tree = kind == u"tree"_s;
        if (!options.Tree) options.SouBold = false;
        // The summary and the order print the summary page as it first shows: by item, over
        // every construction item; the order for the first supplier the lines name.
        if (request.kind == qe::ReportKind::Material || request.kind == qe::ReportKind::Order) {
            qe::ZaiRequest zai;
            zai.misNo = key;
            zai.kinHa = kinHa;
            zai.taniPer = qe::gTaniPer;
            zai.gSyori = qe::gGSyori;
            if (request.kind == qe::ReportKind::Order) {
                request.supplier = firstSupplier(*dbm, key);
                if (request.supplier.isEmpty())
                    return refuse(u"発注先が指定された明細がありません"_s);
                // The supplier text is a code, a blank and the name; the part before the first
                // blank gives the code, so blanks in the name do no harm.
                zai.hatCD = request.supplier.section(u' ', 0, 0).toInt();
            }
            request.grid = gridOf(qe::BuildZaiSummary(*dbm, zai));
        }
        request.route = qe::PrintRoute::ImageFile;
        request.layoutFile = layout;
        request.outputFile = out;
        request.options = options;
        // Gets its own copy of the grid, which is empty unless the kind is a summary or an order.
        // The request keeps only a pointer to this object, so it must live until the last run
        // below is over.
        SummaryWindow window(*dbm, key, request.grid);
        request.estimate = &window;
        if (qe::RunEstimateReport(*dbm, key, nullptr, request) != qe::RunState::Running)
            return refuse({});
        // The list comes from a second run of the same request, in which the hook supplies a
        // canvas that records the texts instead of the usual one.
        if (!texts.isEmpty()) {
            std::unique_ptr<qe::RecordingCanvas> recording;
            qe::PrintRunHooks hooks;
            hooks.canvas = [&](const qe::DeviceValues& device) {
                // The recording is owned out here and the run gets a bare pointer, so it can still
                // be read after the run. A further call of the hook would replace the earlier
                // recording.
                recording = std::make_unique<qe::RecordingCanvas>(device);
                return recording.get();
            };
            qe::RunEstimateReport(*dbm, key, nullptr, request, hooks);
            // If the run never asked for a canvas, the list is written as an empty file.
            const QByteArray lines = recording ? textLines(*recording) : QByteArray();
            if (QString why; !qe::ReplaceFileBytes(texts, lines, &why)) {
                // From here the failure concerns the list and no longer the layout; the PDF run
                // has already succeeded by then.
                refusedFile = texts;
                return refuse(u"\"%1\" に書き込めません。%2"_s.arg(texts, why));
            }
        }
    } catch (...) {
        return qe::tools::RefuseCurrentException(refusedFile);
    }
    return 0;
}
