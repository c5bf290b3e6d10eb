#include "printui/PrtDlg1.h"

#include <QChildEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QRadioButton>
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

using namespace Qt::Literals::StringLiterals;

// Qt's printer dialog puts its page setup at the queue's default paper, not at the printer's,
// and writes it into the printer when confirmed. This watch learns which of paper and
// orientation the user chose there, so that the others go back to what the printer had. The
// page setup is a dialog of its own that Qt makes when the user opens it or confirms the
// printer dialog and drops when the user picks another queue; its controls are found by Qt's
// own names, and without them nothing counts as chosen.
class PageSetupWatch : public QObject {
  public:
    PageSetupWatch(QDialog& dialog, const QPageLayout& kept) : mDialog(dialog), mKept(kept) {
        mDialog.installEventFilter(this);
    }
    ~PageSetupWatch() override {
        mDialog.removeEventFilter(this);
        for (const QPointer<QObject>& child : mChildren)
            if (child) child->removeEventFilter(this);
    }

    // The layout for the printer once the dialog is confirmed with chosen in it.
    QPageLayout Result(const QPageLayout& chosen) const {
        QPageLayout result = mChosen.paper ? chosen : mKept;
        result.setOrientation(mChosen.orientation ? chosen.orientation() : mKept.orientation());
        return result;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &mDialog && event->type() == QEvent::ChildAdded) {
            // Still being built: it is looked at when it shows.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                child->installEventFilter(this);
                mChildren.append(child);
            }
        } else if (watched != &mDialog && event->type() == QEvent::Show) {
            if (auto* setup = qobject_cast<QDialog*>(watched)) shown(*setup);
        }
        return false;
    }

  private:
    struct Choice {
        bool paper = false, orientation = false;
    };

    void shown(QDialog& setup) {
        auto* sizes = setup.findChild<QComboBox*>(u"pageSizeCombo"_s);
        if (!sizes) return;
        if (!mSetups.contains(&setup)) {
            mSetups.append(&setup);
            connect(sizes, &QComboBox::activated, this, [this] { mShown.paper = true; });
            for (const QString& name : {u"portrait"_s, u"landscape"_s})
                if (auto* b = setup.findChild<QRadioButton*>(name))
                    connect(b, &QAbstractButton::clicked, this,
                            [this] { mShown.orientation = true; });
            // Cancel puts Qt's page setup back, a new one starts again from the queue.
            connect(&setup, &QDialog::accepted, this, [this] {
                mChosen.paper |= mShown.paper;
                mChosen.orientation |= mShown.orientation;
            });
            connect(&setup, &QObject::destroyed, this, [this] { mChosen = {}; });
        }
        mShown = {};
        // What the user sees there is what the printer has until the user picks a paper.
        if (!mChosen.paper)
            for (int i = 0; i < sizes->count(); ++i)
                if (sizes->itemData(i).value<QPageSize>().isEquivalentTo(mKept.pageSize())) {
                    sizes->setCurrentIndex(i);
                    break;
                }
    }

    QDialog& mDialog;
    const QPageLayout mKept;
    QList<QPointer<QObject>> mChildren;
    QList<QPointer<QDialog>> mSetups;
    Choice mChosen, mShown;
};

// The printer dialog unless the choosers answer it; true when confirmed.
bool askPrinter(QPrinter& printer, QWidget* parent) {
    if (const auto& f = choosers().printer) return f(printer, parent);
    const QPageLayout kept = printer.pageLayout();
    QPrintDialog d(&printer, parent);
    d.setMinMax(1, 999);
    PageSetupWatch watch(d, kept);
    if (RunModal(d) != QDialog::Accepted) return false;
    const QPageLayout result = watch.Result(printer.pageLayout());
    if (result != printer.pageLayout()) printer.setPageLayout(result);
    return true;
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
