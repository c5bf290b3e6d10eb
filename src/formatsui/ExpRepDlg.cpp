/*
 * Lists the report files found in an estimate file and writes the ticked ones, either all into one
 * folder or each under a name of its own. FormCreate fills the list with every entry ticked, and
 * from then on List1ClickCheck keeps the two writing buttons enabled only while something is
 * ticked. Both writing handlers read the files from mPass again and use the list just to look up
 * ticks by name. While myVerNo is 0 the list stays empty and both handlers return at once.
 */
#include "formatsui/ExpRepDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "formats/ExpRep.h"
#include "formatsui/FormatDialogs.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "widgets/Choosers.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::formats {

TFrExpRep::TFrExpRep(QWidget* owner, const QString& fPass) : QDialog(owner), mPass(fPass) {
    setWindowTitle(u"レポートファイル展開"_s);
    setFixedSize(548, 275);
    auto* l1 = new QLabel(u"展開先フォルダ"_s, this);
    l1->setGeometry(8, 8, 200, 16);
    EdFld = new QLineEdit(this);
    EdFld->setReadOnly(true);
    EdFld->setGeometry(8, 26, 396, 22);
    auto* Button1 = new QPushButton(u"参照..."_s, this);
    Button1->setGeometry(412, 25, 128, 24);
    auto* l2 = new QLabel(u"レポートファイル"_s, this);
    l2->setGeometry(8, 56, 200, 16);
    List1 = new QListWidget(this);
    List1->setGeometry(8, 74, 396, 193);
    BtOk = new QPushButton(u"展開"_s, this);
    BtOk->setGeometry(412, 74, 128, 24);
    BtOk->setDefault(true);
    BtOk->setEnabled(false);
    BtSaveAs = new QPushButton(u"名前を付けて保存"_s, this);
    BtSaveAs->setGeometry(412, 104, 128, 24);
    BtSaveAs->setEnabled(false);
    auto* Button2 = new QPushButton(u"ｷｬﾝｾﾙ"_s, this);
    Button2->setGeometry(412, 243, 128, 24);
    connect(Button1, &QPushButton::clicked, this,
            [this] { runGuarded([this] { Button1Click(); }); });
    connect(BtOk, &QPushButton::clicked, this, [this] { runGuarded([this] { BtOkClick(); }); });
    connect(BtSaveAs, &QPushButton::clicked, this,
            [this] { runGuarded([this] { BtSaveAsClick(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before FormCreate fills the list, which is why the filling has to block the list's
    // signals.
    connect(List1, &QListWidget::itemChanged, this, [this] { List1ClickCheck(); });
    FormCreate();
}

void TFrExpRep::FormCreate() {
    EdFld->setText(IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {}));
    if (mPass.isEmpty()) return;
    myVerNo = qint16(ReportSourceFor(mPass).myVerNo);
    if (myVerNo == 0) return;
    // Setting flags and check state emits itemChanged for each item; without the blocker
    // List1ClickCheck would run again and again on a half-filled list.
    const QSignalBlocker quiet(List1);
    for (const EmbeddedReportFile& f : ReadReportFiles(mPass)) {
        auto* item = new QListWidgetItem(f.name, List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // The blocked signals leave the buttons untouched, so they are set here. Each entry starts
    // ticked, so a non-empty list is enough.
    BtOk->setEnabled(List1->count() > 0);
    BtSaveAs->setEnabled(BtOk->isEnabled());
}

void TFrExpRep::List1ClickCheck() {
    bool any = false;
    for (int i = 0; i < List1->count() && !any; ++i)
        any = List1->item(i)->checkState() == Qt::Checked;
    BtOk->setEnabled(any);
    BtSaveAs->setEnabled(any);
}

bool TFrExpRep::IsFileChecked(const QString& name) const {
    // A name that is not in the list counts as unticked, so a file that appears only on the second
    // reading of mPass is not written by BtSaveAsClick.
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->text() == name) return List1->item(i)->checkState() == Qt::Checked;
    return false;
}

QString TFrExpRep::folder() const {
    return EdFld->text().trimmed();
}

void TFrExpRep::Button1Click() {
    // A stored folder that no longer exists is not passed on as the starting point.
    const QString start = QFileInfo(folder()).isDir() ? folder() : QString();
    const QString chosen = ChooseFolder(this, u"フォルダを選択して下さい。"_s, start);
    if (!chosen.isEmpty()) EdFld->setText(QDir::toNativeSeparators(chosen));
}

void TFrExpRep::BtOkClick() {
    if (myVerNo == 0) return;
    // The layout folder of a fresh installation may not be there yet; the root never is meant.
    if (folder().isEmpty() || !QFileInfo(folder()).isDir()) {
        Msg::warning(u"\r\n展開先フォルダを選択して下さい。"_s);
        return;
    }
    // The first callback selects by tick, the second answers whether an existing file may be
    // replaced; any reply other than Yes counts as no.
    ExtractReportFiles(
        ReadReportFiles(mPass), folder(),
        [this](const QString& name) { return IsFileChecked(name); },
        [](const QString& path) {
            return Msg::confirm(QDir::toNativeSeparators(path) +
                                u"は既に存在します。上書きしますか？"_s) == MsgResult::Yes;
        });
    accept();
}

void TFrExpRep::BtSaveAsClick() {
    if (myVerNo == 0) return;
    QString initial = folder();
    for (const EmbeddedReportFile& f : ReadReportFiles(mPass)) {
        if (!IsFileChecked(f.name)) continue;
        const QString proposed = PathInFolder(folder().isEmpty() ? u"."_s : folder(), f.name);
        // The default suffix is cut to three characters, so "a.html" offers "htm".
        const QString chosen =
            ChooseSaveFile({.parent = this,
                            .folder = initial,
                            .proposed = proposed,
                            .filter = QtFilter(ReportSaveFilter(myVerNo, f.name)),
                            .defaultSuffix = QFileInfo(f.name).suffix().left(3)});
        // Cancelling skips this one file; the loop goes on with the next ticked one.
        if (chosen.isEmpty()) continue;
        // The start folder is handed over until the first file has been chosen; later dialogs get
        // an empty one, though the proposed path still begins with the target folder.
        initial.clear();
        WriteReportFile(chosen, f.content);
    }
    // Reached once each ticked file has been offered, so the dialog also closes when every save
    // was cancelled.
    accept();
}

}  // namespace qe::formats
