/*
 * Runs one import of a Vantor file per dialog and shows its log. BtOpenClick asks for the file,
 * lets the import object read it, copies the log into the memo and then hands the dialog and the
 * result to the OpenVantorFile callback. The log itself lives in the import object; the memo is a
 * view of it that showLog rebuilds. The owner has to set both callbacks, since an unset one is
 * skipped silently.
 */
#include "formatsui/ReadVantorDlg.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "formatsui/FormatDialogs.h"
#include "platform/Msg.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

TFrReadVantor::TFrReadVantor(QWidget* owner)
    : QDialog(owner), OpenDlg2InitialDir(QDir::currentPath()) {
    // Closing deletes the dialog, so it must be created with new, and pointers to it end with the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Vantorのファイルを開く"_s);
    resize(817, 337);
    auto* row = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* Memo2 = new QPlainTextEdit(this);
    Memo2->setReadOnly(true);
    Memo2->setPlainText(
        u"Vantorファイルの読み込みについて。\n"
        u"Vantorの品名と仕様を結合してTivrelの品名に転送します。この時、文字数（漢字約４０文字）を"
        u"オーバーした部分は切り取られます。\n"
        u"Vantorの経費は品種コードで設定されています。これはTivrelの経費と互換はありません。"
        u"経費コード変換設定を使用してTivrelの経費に振り分けてください。\n"
        u"Vantor（バージョン２以前）の金額端数設定について。ファイル読込後の端数設定はTivrelの初期"
        u"設定"
        u"になります。たとえばVantorのファイルが端数切り捨てで\n"
        u"作成されていても読込後の設定は初期設定の値になります。\n"
        u"展開していないセット品番は工事項目に変換されます。"_s);
    Memo2->setMaximumHeight(110);
    MeLog1 = new QPlainTextEdit(this);
    MeLog1->setReadOnly(true);
    left->addWidget(Memo2);
    left->addWidget(MeLog1, 1);
    row->addLayout(left, 1);
    auto* Panel1 = new QVBoxLayout;
    BtOpen = new QPushButton(u"ファイルを開く"_s, this);
    auto* BtKeihi = new QPushButton(u"経費コード変換設定"_s, this);
    auto* Button1 = new QPushButton(u"閉じる"_s, this);
    auto* BtCopy = new QPushButton(u"クリップボードにコピー"_s, this);
    BtCopy->hide();
    for (QPushButton* b : {BtOpen, BtKeihi, Button1, BtCopy}) Panel1->addWidget(b);
    Panel1->addStretch();
    row->addLayout(Panel1);
    connect(BtOpen, &QPushButton::clicked, this, [this] { runGuarded([this] { BtOpenClick(); }); });
    connect(BtKeihi, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtKeihiClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TFrReadVantor::BtOpenClick() {
    const QString chosen = ChooseOpenFile(
        {.parent = this,
         .folder = OpenDlg2InitialDir,
         .filter = QtFilter(
             u"Vantor ファイル (*.vr3;*.vr2;*.vr1)|*.vr3;*.vr2;*.vr1|Vantor 3 (*.vr3)|*.vr3|"
             u"Vantor 2 (*.vr2)|*.vr2|Vantor 1 (*.vr1)|*.vr1"_s),
         .defaultSuffix = u"vr2"_s});
    if (chosen.isEmpty()) return;
    BtOpen->setEnabled(false);  // one import per dialog
    bool ok = false;
    {
        // Runs when the block is left, also by an exception, so the log of a failed import is
        // still shown. Being declared before the wait cursor, it runs after that one is destroyed.
        const auto restore = qScopeGuard([this] { showLog(); });
        const WaitCursor wait;
        ok = import.ImportVantorFile(chosen);
    }
    // Called for a failed import as well, with ok false; only a stopped import is not passed on.
    // By now the memo already holds the log.
    if (!import.Stopped() && OpenVantorFile) OpenVantorFile(*this, ok);
}

void TFrReadVantor::BtKeihiClick() {
    if (ShowVtoT) ShowVtoT();
}

// The line goes into both places because showLog replaces the whole memo with the import's log; a
// line put in the memo alone would vanish there.
void TFrReadVantor::AddLog(const QString& line) {
    import.log << line;
    MeLog1->appendPlainText(line);
}

void TFrReadVantor::showLog() {
    MeLog1->setPlainText(import.log.join(u'\n'));
}

}  // namespace qe::formats
