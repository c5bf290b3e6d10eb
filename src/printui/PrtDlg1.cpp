#include "printui/PrtDlg1.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <algorithm>

#include "platform/Msg.h"
#include "print/PrintJob.h"
#include "widgets/Choosers.h"

namespace qe {

TPrtDlg1& PrtDlg1() {
    static TPrtDlg1 dialog;
    return dialog;
}

QPrinter* TPrtDlg1::Printer() {
    if (!mPrinter) mPrinter = FindDefaultPrinter();
    return mPrinter.get();
}

namespace {

// The printer dialog unless the choosers answer it; true when confirmed.
bool askPrinter(QPrinter& printer, QWidget* parent) {
    if (const auto& f = choosers().printer) return f(printer, parent);
    QPrintDialog d(&printer, parent);
    d.setMinMax(1, 999);
    return RunModal(d) == QDialog::Accepted;
}

}  // namespace

bool TPrtDlg1::Execute(QWidget* parent) {
    QPrinter* p = Printer();
    if (!p) {
        using namespace Qt::Literals::StringLiterals;
        Msg::error(u"プリンタが見つかりません。プリンタドライバをインストールしてください。"_s);
        return false;
    }
    p->setFromTo(std::clamp(FromPage, 0, 999), std::clamp(ToPage, 0, 999));
    p->setCopyCount(std::clamp(Copies, 1, 999));
    p->setPrintRange(AllPages ? QPrinter::AllPages : QPrinter::PageRange);
    if (!askPrinter(*p, parent)) return false;
    AllPages = p->printRange() != QPrinter::PageRange;
    FromPage = std::clamp(p->fromPage(), 0, 999);
    ToPage = std::clamp(p->toPage(), 0, 999);
    Copies = std::clamp(p->copyCount(), 1, 999);
    return true;
}

void TPrtDlg1::Reset() {
    FromPage = ToPage = 0;
    Copies = 1;
    AllPages = true;
    if (mPrinter) {
        mPrinter->setFromTo(0, 0);
        mPrinter->setCopyCount(1);
        mPrinter->setPrintRange(QPrinter::AllPages);
    }
}

void ShowPrinterPapers(QLabel* printerName, QComboBox* papers) {
    papers->clear();
    QPrinter* printer = PrtDlg1().Printer();
    if (!printer) {
        printerName->clear();
        return;
    }
    printerName->setText(printer->printerName());
    const QPrinterInfo info(*printer);
    QList<QPageSize> sizes = info.supportedPageSizes();
    if (sizes.isEmpty())
        sizes = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A3), QPageSize(QPageSize::B5),
                 QPageSize(QPageSize::B4)};
    const QPageSize current = printer->pageLayout().pageSize();
    int at = -1;
    for (const QPageSize& s : sizes) {
        papers->addItem(s.name(), QVariant::fromValue(s));
        if (at < 0 && s.isEquivalentTo(current)) at = papers->count() - 1;
    }
    papers->setCurrentIndex(at >= 0 ? at : papers->count() - 1);
}

void ChoosePrinterPaper(QComboBox* papers, int index) {
    QPrinter* printer = PrtDlg1().Printer();
    if (!printer || index < 0) return;
    printer->setPageSize(papers->itemData(index).value<QPageSize>());
}

QPrinter* PrinterShownIn(QLabel* printerName, QComboBox* papers) {
    QPrinter* printer = PrtDlg1().Printer();
    if (printer && printerName->text() != printer->printerName())
        ShowPrinterPapers(printerName, papers);
    return printer;
}

PrinterBox MakePrinterBox(QWidget& parent) {
    using namespace Qt::Literals::StringLiterals;
    PrinterBox p;
    p.box = new QGroupBox(u"プリンタ"_s, &parent);
    p.grid = new QGridLayout(p.box);
    p.grid->addWidget(new QLabel(u"プリンタ名"_s, p.box), 0, 0);
    p.name = new QLabel(p.box);
    p.grid->addWidget(p.name, 0, 1);
    p.grid->addWidget(new QLabel(u"用紙サイズ"_s, p.box), 1, 0);
    p.papers = new QComboBox(p.box);
    p.grid->addWidget(p.papers, 1, 1);
    return p;
}

}  // namespace qe
