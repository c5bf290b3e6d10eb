/*
 * Asks for a source and a destination folder and copies the item master files from one to the
 * other. The browse buttons only fill the two edits and warn early; since a path can also be
 * typed, copy() checks everything again before it touches a file. The folder in use, given to the
 * constructor, is refused as a destination. The copy button closes the dialog whatever came of the
 * copy.
 */
#include "masters/QEFld3.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/HinMasterFiles.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "widgets/Choosers.h"
#include "widgets/WaitCursor.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

TFrmFld3::TFrmFld3(QWidget* owner, const QString& currentFolder)
    : QDialog(owner), mCurrent(currentFolder) {
    setWindowTitle(u"品名マスタコピー"_s);
    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    LaSrc = new QLineEdit(this);
    LaDis = new QLineEdit(this);
    LaSrc->setMinimumWidth(360);
    BtnPath1 = new QPushButton(u"ﾊﾟｽ参照..."_s, this);
    BtnPath2 = new QPushButton(u"ﾊﾟｽ参照..."_s, this);
    grid->addWidget(new QLabel(u"コピー元　品名マスタ"_s, this), 0, 0, 1, 2);
    grid->addWidget(LaSrc, 1, 0);
    grid->addWidget(BtnPath1, 1, 1);
    auto* arrow = new QLabel(u"▼"_s, this);
    arrow->setAlignment(Qt::AlignCenter);
    grid->addWidget(arrow, 2, 0);
    grid->addWidget(new QLabel(u"コピー先　品名マスタ"_s, this), 3, 0, 1, 2);
    grid->addWidget(LaDis, 4, 0);
    grid->addWidget(BtnPath2, 4, 1);
    column->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnHCopy = new QPushButton(u"コピー"_s, this);
    BtnCancel = new QPushButton(u"キャンセル"_s, this);
    BtnHCopy->setDefault(true);
    buttons->addWidget(BtnHCopy);
    buttons->addWidget(BtnCancel);
    column->addLayout(buttons);
    for (QPushButton* b : {BtnPath1, BtnPath2, BtnCancel}) b->setAutoDefault(false);
    connect(BtnPath1, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnPath1Click(); }); });
    connect(BtnPath2, &QPushButton::clicked, this, [this] { runGuarded([this] { BtnPath2Click(); }); });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Not wrapped in runGuarded here: BtnHCopyClick guards copy() itself and must still reach
    // accept() after an error.
    connect(BtnHCopy, &QPushButton::clicked, this, [this] { BtnHCopyClick(); });
}

void TFrmFld3::BtnPath1Click() {
    const QString chosen =
        ChooseFolder(this, u"コピー元の品名マスタのフォルダを選択して下さい。"_s, programFolder());
    if (chosen.isEmpty()) return;
    LaSrc->setText(NormalizeFolder(chosen));
    // The chosen path stays in the edit even when it holds no master; copy() then refuses it.
    if (!HasFile(chosen, u"M10HINMEI.DB"_s))
        Msg::error(u"選択したコピー元のフォルダには品名マスタが存在しません"_s);
}

void TFrmFld3::BtnPath2Click() {
    const QString chosen =
        ChooseFolder(this, u"コピー先の品名マスタのフォルダを選択して下さい。"_s, programFolder());
    if (chosen.isEmpty()) return;
    LaDis->setText(NormalizeFolder(chosen));
    // A folder without a master is a plain new destination and needs no message.
    if (!HasFile(chosen, u"M10HINMEI.DB"_s)) return;
    if (SameFolder(chosen, mCurrent))
        Msg::error(u"選択したコピー先のフォルダの品名マスタは現在使用中です。使用中の品名マスタは入れ替えできません。"_s);
    else
        Msg::warning(u"選択したコピー先のフォルダには品名マスタが既に存在します。コピー元の品名マスタに上書きされます。"_s);
}

bool TFrmFld3::BtnHCopyClick() {
    bool copied = false;
    // copied stays false when copy() throws, because the assignment is never reached.
    runGuarded([&] { copied = copy(); });
    accept();
    return copied;
}

// Returns false on each refusal, after its message, except that a declined overwrite is silent.
// Nothing is written until all the checks have passed.
bool TFrmFld3::copy() {
    const QString src = NormalizeFolder(LaSrc->text());
    const QString dst = NormalizeFolder(LaDis->text());
    if (!HasFile(src, u"M10HINMEI.DB"_s)) {
        Msg::error(u"コピー元のフォルダには品名マスタが存在しません"_s);
        return false;
    }
    if (dst.isEmpty()) {
        Msg::error(u"コピー先のフォルダを指定してください。"_s);
        return false;
    }
    // The source would be deleted before it is read.
    if (SameFolder(src, dst)) {
        Msg::error(u"コピー元とコピー先が同じフォルダです。"_s);
        return false;
    }
    if (SameFolder(dst, mCurrent)) {
        Msg::error(u"コピー先のフォルダの品名マスタは現在使用中です。使用中の品名マスタは入れ替えできません。"_s);
        return false;
    }
    // Asked last, so the user confirms an overwrite only when nothing else stands against it; any
    // answer but OK stops the copy.
    if (HasFile(dst, u"M10HINMEI.DB"_s) &&
        showMessage(MsgKind::Confirmation,
                    u"コピー先のフォルダには品名マスタが既に存在します。上書きしますか?"_s,
                    MsgButtons::OkCancel) != MsgResult::Ok)
        return false;
    const WaitCursor wait;
    CopyHinMaster(src, dst);
    return true;
}

}  // namespace qe::masters
