/*
 * Equips a list's print dialog and opens the output its run draws on. The info strings that
 * FillLayoutList returns feed ShowLayoutChoice, which sets the buttons, the paper text and the
 * pixel choice; ListLayoutPixels reads that choice back as a resolution. Two checks stop a run
 * with a message and SilentAbort, and OpenListOutput picks the image file, the preview spool or
 * the printer.
 */
#include "lists/ListRun.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QVBoxLayout>
#include <algorithm>

#include "lists/LayoutList.h"
#include "platform/Choosers.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/PrintDevices.h"
#include "print/PrintRun.h"
#include "print/QEQr0.h"
#include "print/ReportSlots.h"
#include "printui/QEPg1.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

int ListScreenDpi(int pixels) {
    return pixels > 0 ? pixels : ScreenPixelsPerInch();
}

int ListLayoutPixels(int screenPixels, const QCheckBox& fPixel) {
    const int dpi = ListScreenDpi(screenPixels);
    // A tick left on a disabled box is ignored, so a layout with fixed resolution keeps the
    // screen's. With the box enabled and ticked, 96 gives 120 and 120 gives 96.
    if (fPixel.isEnabled() && fPixel.isChecked() && (dpi == 96 || dpi == 120))
        return dpi == 96 ? 120 : 96;
    return dpi;
}

LayoutChooserWidgets AddLayoutChooser(QWidget& dialog, QVBoxLayout& box, int screenPixels) {
    LayoutChooserWidgets w;
    w.files = new QGroupBox(u"レポートファイル"_s, &dialog);
    auto* files = new QVBoxLayout(w.files);
    w.list = new QListWidget(w.files);
    files->addWidget(w.list);
    auto* paper = new QHBoxLayout;
    paper->addWidget(new QLabel(u"用紙サイズ"_s, w.files));
    w.paper = new QLabel(w.files);
    paper->addWidget(w.paper, 1);
    files->addLayout(paper);
    box.addWidget(w.files);

    w.options = new QGroupBox(u"オプション"_s, &dialog);
    auto* options = new QVBoxLayout(w.options);
    w.fitPaper = new QCheckBox(u"プリンタの用紙設定に合わせて印刷する"_s, w.options);
    options->addWidget(w.fitPaper);
    box.addWidget(w.options);

    w.grid = new QGroupBox(u"罫線（グリッド）オプション"_s, &dialog);
    auto* grid = new QVBoxLayout(w.grid);
    w.fPixel = new QCheckBox(w.grid);
    grid->addWidget(w.fPixel);
    box.addWidget(w.grid);
    const int dpi = ListScreenDpi(screenPixels);
    if (dpi == 96)
        w.fPixel->setText(u"大きいﾌｫﾝﾄ(120dpi)で設計したﾚﾎﾟｰﾄ"_s);
    else if (dpi == 120)
        w.fPixel->setText(u"小さいﾌｫﾝﾄ(96dpi)で設計したﾚﾎﾟｰﾄ"_s);
    else
        w.fPixel->setEnabled(false);
    return w;
}

QCheckBox* AddImageFileChoice(QWidget& dialog, QVBoxLayout& box, QPushButton& print,
                              QPushButton& preview) {
    auto* choice = new QCheckBox(u"ｲﾒｰｼﾞﾌｧｲﾙに出力"_s, &dialog);
    box.addWidget(choice);
    // The lambda holds references to both buttons, so they must live as long as the connection.
    // Unticking brings the preview back only if print is enabled, which keeps it off for an
    // unusable layout.
    QObject::connect(choice, &QCheckBox::toggled, &dialog, [&print, &preview](bool on) {
        print.setText(on ? u"出力(&P)"_s : u"印刷(&P)"_s);
        preview.setEnabled(!on && print.isEnabled());
    });
    return choice;
}

QString ListImageFile(QWidget* dialog, const QCheckBox& choice, const QString& docTitle,
                      bool& cancelled) {
    cancelled = false;
    if (!choice.isChecked()) return {};
    const QString file = ChooseImageFile(dialog, {}, docTitle + u".pdf"_s);
    // An empty name alone is ambiguous: it also means that no file was asked for, so callers must
    // test cancelled before they go on to the printer.
    cancelled = file.isEmpty();
    return file;
}

QStringList FillLayoutList(QListWidget& list, int kind, QPushButton& print, QPushButton& preview) {
    QStringList info;
    for (const LayoutListEntry& e : ListLayoutFiles(ReportFolder(), kind)) {
        // Constructing the item with the list as parent appends it, so row n of a list that was
        // empty at the start belongs to info[n].
        auto* item = new QListWidgetItem(e.fileName, &list);
        if (!e.usable)
            item->setForeground(list.palette().color(QPalette::Disabled, QPalette::Text));
        info << e.info();
    }
    if (list.count() == 0) {
        print.setEnabled(false);
        preview.setEnabled(false);
    }
    return info;
}

void ShowLayoutChoice(const QString& info, int screenPixels, QPushButton& print,
                      QPushButton& preview, QLabel& paper, QCheckBox& fPixel,
                      const QCheckBox* imageFile) {
    const bool usable = info.startsWith(u'1');
    print.setEnabled(usable);
    // The image-file choice also holds the preview off, so selecting another layout must not turn
    // it back on while that box is ticked.
    preview.setEnabled(usable && !(imageFile && imageFile->isChecked()));
    if (!usable) {
        paper.clear();
        return;
    }
    const int dpi = ListScreenDpi(screenPixels);
    // The second character is '1' for a fixed resolution: "10" plus the paper text enables the box
    // at 96 or 120 dpi, "11" plus the text disables it. The paper text starts at index 2.
    fPixel.setEnabled(info.size() > 1 && info[1] != u'1' && (dpi == 96 || dpi == 120));
    paper.setText(info.mid(2));
}

QPageLayout::Orientation ListPageOrientation(QrOrientation orientation) {
    return orientation == QrOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void CheckListPatternRows(const TFrmQr0& form, const QString& fileName) {
    // Both entries must be above 0, even for a list that might fit on its first page.
    if (form.PgGyo[1] > 0 && form.PgGyo[2] > 0) return;
    Msg::warning(u"\r\n明細の行数が0のページがあるため印刷できません\r\n"_s + fileName);
    throw SilentAbort{};
}

void RefuseWithoutPrinter(const QPrinter* printer, bool preview, const QString& imageFile,
                          bool canvasGiven) {
    // Any one of these lets the run pass: a preview, an image file, a printer or a canvas from the
    // caller.
    if (preview || !imageFile.isEmpty() || printer || canvasGiven) return;
    Msg::warning(u"\r\nプリンタが見つかりません"_s);
    throw SilentAbort{};
}

std::unique_ptr<PrintCanvas> OpenListOutput(QPrinter* printer, bool preview, int copies,
                                            const QString& docName, const DeviceValues& device,
                                            const QString& imageFile, QrOrientation orientation) {
    // Tested before preview, so a named file wins when both are given; the printer is passed along
    // and may be null here.
    if (!imageFile.isEmpty()) return OpenImageFile(imageFile, printer, orientation, device);
    if (preview) {
        auto p = std::make_unique<PictureCanvas>(device, programFile(u"prv.dat"_s));
        // The spool is opened on construction, so a file that cannot be written shows here, before
        // any page is drawn.
        if (!p->isActive())
            throw AppError(u"\"%1\" に書き込めません。"_s.arg(programFile(u"prv.dat"_s)));
        return p;
    }
    // This path dereferences printer, so it must not be null; RefuseWithoutPrinter tests for that
    // case.
    return OpenPrinterCanvas(*printer, copies, docName);
}

}  // namespace qe
