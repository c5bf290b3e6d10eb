/*
 * Paints a fixed-size frameless window that serves both as splash screen and as About box, and
 * decides whether the environment lets the program run. CheckAlias asks its questions through the
 * functions in AliasCheckEnv, which defaultAliasCheckEnv ties to the printer list, the INI file
 * and the alias list. The window has one state, mModal: execAbout sets it around exec, and a mouse
 * press reads it to know whether it may close the window.
 */
#include "shell/QESpr.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/AliasList.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"

using namespace Qt::Literals::StringLiterals;

TFrmSpr* FrmSpr = nullptr;

namespace qe {

bool printingPossible() {
    // One installed printer settles the question; the QPrinter below is built only when the list
    // is empty.
    if (!QPrinterInfo::availablePrinters().isEmpty()) return true;
    // Output to a PDF file needs no installed printer.
    QPrinter pdf;
    pdf.setOutputFormat(QPrinter::PdfFormat);
    return pdf.isValid();
}

}  // namespace qe

TFrmSpr::TFrmSpr(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog) {
    // paintEvent draws at absolute pixel positions, so the size must not change.
    setFixedSize(568, 266);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    QFont f(u"IPAPGothic"_s);
    f.setPointSize(9);
    setFont(f);

    auto* label5 = new QLabel(u"Tivrel for Windows "_s, this);
    label5->setObjectName(u"Label5"_s);
    label5->move(168, 24);
    label5->adjustSize();
    auto* version = new QLabel(u"Version 9.0.3"_s, this);
    version->setObjectName(u"LVersion"_s);
    version->move(304, 24);
    version->adjustSize();
}

// Tests run in a fixed order and the first failure shows its box and returns. The aliases are
// looked up only while the INI entry is empty: with both present the result is then 5, without
// QEVOINI8 it is 2. A filled entry gives 0 with no alias lookup.
quint16 TFrmSpr::CheckAlias(const qe::AliasCheckEnv& env) {
    quint16 result = 0;
    if (!env.printingPossible()) {
        qe::Msg::error(u"プリンタが見つかりません。プリンタドライバをインストールしてください。"_s);
        return 4;
    }
    if (env.aliasIni().isEmpty()) result = 5;
    if (result == 5) {
        const QString missing =
            u"Tivrelのエリアスが見つかりません。\r\nアップデートを行う場合はTivrelを管理者としで実行してください。"_s;
        if (!env.aliasExists(u"QEVOINI8"_s)) {
            qe::Msg::error(missing);
            return 2;
        }
        if (!env.aliasExists(u"QEVOTBL8"_s)) {
            qe::Msg::error(missing);
            return 3;
        }
    }
    return result;
}

// mModal is true just while exec runs, so a click can close the box but not the splash screen.
int TFrmSpr::execAbout() {
    mModal = true;
    const int r = exec();
    mModal = false;
    return r;
}

void TFrmSpr::Shape1MouseDown() {
    // During start-up the window is not modal and a click must not hide it.
    if (mModal) accept();
}

void TFrmSpr::mousePressEvent(QMouseEvent* event) {
    Shape1MouseDown();
    event->accept();
}

void TFrmSpr::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Product panel in the picture frame.
    const QRect image(8, 8, 148, 250);
    QLinearGradient g(image.topLeft(), image.bottomLeft());
    g.setColorAt(0, QColor(0x1F, 0x3A, 0x68));
    g.setColorAt(1, QColor(0x4A, 0x7A, 0xB8));
    p.fillRect(image, g);
    p.setPen(Qt::white);
    QFont big = font();
    big.setPointSize(20);
    big.setBold(true);
    p.setFont(big);
    // Both texts are centred in shifted rectangles. The panel's middle is at y 133; cutting 60 off
    // the bottom puts the name at about 103, cutting 40 off the top puts the digit at about 153.
    p.drawText(image.adjusted(0, 0, 0, -60), Qt::AlignCenter, u"Tivrel"_s);
    QFont mid = font();
    mid.setPointSize(14);
    p.setFont(mid);
    p.drawText(image.adjusted(0, 40, 0, 0), Qt::AlignCenter, u"9"_s);

    // Bevel3 (lowered box) round the picture.
    const QColor shadow(0x80, 0x80, 0x80), light(Qt::white);
    // Dark top and left edges with light bottom and right ones look sunken. The light lines come
    // last and so own the two corners they share with the dark ones.
    auto lowered = [&](const QRect& r) {
        p.setPen(shadow);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(light);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    lowered(QRect(8, 8, 148, 250));
    // Bevel1 (frame) round the text area: an etched double line.
    const QRect text(160, 8, 401, 250);
    p.setPen(shadow);
    p.drawRect(text.adjusted(0, 0, -1, -1));
    p.setPen(light);
    p.drawRect(text.adjusted(1, 1, 0, 0));
    // Bevel2: top line of the separator.
    p.setPen(shadow);
    p.drawLine(168, 80, 168 + 384, 80);
    p.setPen(light);
    p.drawLine(168, 81, 168 + 384, 81);
    // Shape2, Shape3: thin light top and left edges.
    p.fillRect(0, 0, 600, 2, light);
    p.fillRect(0, 0, 2, 264, light);
}

namespace qe {

// The functions run when CheckAlias calls them, not when the structure is made. A missing INI
// entry reads as an empty string, which leads to the alias lookup.
AliasCheckEnv defaultAliasCheckEnv() {
    return {
        printingPossible,
        [] {
            return IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"AliasIni"_s, {});
        },
        [](const QString& alias) { return AliasList().exists(alias); }};
}

}  // namespace qe
