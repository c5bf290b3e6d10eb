/*
 * Edits the print headings for detail sheets, protects codes 98 and 99, and lets a caller choose a
 * heading. Deleting either heading or changing its code ends in refuseSystemHeading, whose
 * exception stops the operation, while their texts can still be edited. In choosing mode the
 * result is left in mChosen: Confirm stores the code of the current row, and the extra button
 * stores 0 instead.
 */
#include "masters/QEPrh.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>

#include "db/Table.h"
#include "platform/Msg.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::masters {

namespace {

bool systemHeading(int code) {
    return code == 98 || code == 99;
}

// Does not return, so the callers need no exit of their own after it. The two uses differ only in
// the end of the message.
[[noreturn]] void refuseSystemHeading(int code, const QString& why) {
    QApplication::beep();
    Msg::warning(u"\r\nｺｰﾄﾞ "_s + QString::number(code) + why);
    throw SilentAbort{};
}

}  // namespace

TFrmPrh::TFrmPrh(QWidget* owner, db::Database& db, MasterMode mode)
    : TFrmMaster(owner, db, u"M8PRH.db"_s, CountAt::Panel) {
    setWindowTitle(u"明細印刷ﾍｯﾀﾞ設定"_s);
    resize(780, 380);
    SetColumns({
        {u"fCD"_s, u"ｺｰﾄﾞ"_s, u"ｺｰﾄﾞ番号（数字２桁以内 重複はできません。）"_s, 40, true},
        {u"fMei"_s, u"名 称"_s, u"名称 入力（全角１０文字以内）"_s, 120},
        {u"fHinM"_s, u"品 名 欄"_s, u"品名欄 入力（全角３２文字以内）"_s, 160},
        {u"fSuM"_s, u"数量欄"_s, u"数量欄 入力（全角３文字以内）"_s, 50},
        {u"fTaniM"_s, u"単位欄"_s, u"単位欄 入力（全角２文字以内）"_s, 50},
        {u"fTanM"_s, u"単価欄"_s, u"単価欄 入力（全角６文字以内）"_s, 70, false, 2},
        {u"fKinM"_s, u"金額欄"_s, u"金額欄 入力（全角６文字以内）"_s, 70, false, 2},
        {u"fBiM"_s, u"備 考 欄"_s, u"備考欄 入力（全角１５文字以内）"_s, 120},
        {u"fHBanM"_s, u"品番欄"_s, u"品番欄 入力（全角８文字以内）"_s, 80, false, 2},
        {u"fGyoM"_s, u"行欄"_s, u"行番号欄 入力（半角３文字以内）"_s, 40, true},
        {u"fHyoM"_s, u"印刷表題"_s, u"印刷表題 入力（全角６文字以内）"_s, 80, false, 2},
        {u"fImgM"_s, u"画像欄"_s, u"画像欄 入力（全角６文字以内）"_s, 70, false, 2},
        {u"fMoji1"_s, u"次葉繰越文字"_s, u"次葉繰越文字 入力（全角１５文字以内）"_s, 120},
        {u"fMoji2"_s, u"合計文字"_s, u"合計文字 入力（全角１５文字以内）"_s, 120},
        {u"fYMDM"_s, u"日付欄"_s, u"日付欄 入力（全角６文字以内）"_s, 70, false, 2},
        {u"fKaMeiM"_s, u"歩掛名称欄"_s, u"歩掛名称欄 入力（全角１５文字以内）"_s, 120},
        {u"fHin2M"_s, u"品名２欄"_s, u"品名２欄 入力（全角１５文字以内）"_s, 120},
        {u"fHin3M"_s, u"品名３欄"_s, u"品名３欄 入力（全角１５文字以内）"_s, 120},
        {u"fURLM"_s, u"URL欄"_s, u"ＵＲＬ欄 入力（全角１５文字以内）"_s, 120},
        {u"fExpCD1M"_s, u"外部コード１欄"_s, u"外部コード１欄 入力（全角１５文字以内）"_s, 120},
        {u"fExpCD2M"_s, u"外部コード２欄"_s, u"外部コード２欄 入力（全角１５文字以内）"_s, 120},
        {u"fBi2M"_s, u"備考２欄"_s, u"備考２欄 入力（全角１５文字以内）"_s, 120},
        {u"fTeiTanM"_s, u"定価欄"_s, u"定価欄 入力（全角６文字以内）"_s, 70},
        {u"fTeiKinM"_s, u"定価金額欄"_s, u"定価金額欄 入力（全角６文字以内）"_s, 70},
    });
    OpenTable();
    SetCodeRule(u"fCD"_s, 1, 99, true);
    // The check runs before the row is removed, so throwing here keeps it.
    Tbl().BeforeDelete = [](db::Table& t) {
        const int code = t.FieldByName(u"fCD"_s).AsInteger();
        if (systemHeading(code))
            refuseSystemHeading(code, u"はｼｽﾃﾑで使用されています。削除できません。"_s);
    };
    // The print engine finds the system headings by their codes: they keep them.
    Tbl().BeforeEdit = [this](db::Table& t) { mEditCode = t.FieldByName(u"fCD"_s).AsInteger(); };
    // Only an edited row is held to its code. mEditCode may still be 98 from an earlier edit when
    // a row is inserted, and the state test keeps that from blocking the new code. Emptying the
    // code counts as a change too.
    Tbl().FieldByName(u"fCD"_s).OnValidate = [this](db::Field& f) {
        if (f.DataSet().State() != db::DataSetState::Edit || !systemHeading(mEditCode)) return;
        if (f.IsNull() || f.AsInteger() != mEditCode)
            refuseSystemHeading(mEditCode, u"はｼｽﾃﾑで使用されています。変更できません。"_s);
    };
    BtnAuto = new QPushButton(u"自動"_s, buttonRow());
    // Without this, Enter in the dialog could press the button when it has the focus.
    BtnAuto->setAutoDefault(false);
    BtnAuto->hide();
    // The button goes to the second place in the row. The cast holds only as long as the button
    // row uses a box layout.
    static_cast<QBoxLayout*>(buttonRow()->layout())->insertWidget(1, BtnAuto);
    connect(BtnAuto, &QPushButton::clicked, this, [this] {
        // Heading codes start at 1, so 0 cannot be mistaken for a chosen row. It is set before
        // accept() so that the result is ready when the dialog closes.
        mChosen = 0;
        accept();
    });
    if (mode == MasterMode::Choose) {
        SetChoosing(u"明細印刷ﾍｯﾀﾞ選択"_s);
        // The button is created in both modes but shown only here, since plain editing has no
        // choice to return.
        BtnAuto->show();
    }
}

void TFrmPrh::Confirm() {
    // With no row there is no code to return, and the exception ends the confirmation before
    // mChosen is changed.
    if (Tbl().IsEmpty()) throw SilentAbort{};
    mChosen = Tbl().FieldByName(u"fCD"_s).AsInteger();
}

}  // namespace qe::masters
