// The cover page of the estimate window: the header's edits, the rule of every header field,
// eras, the customer/person/group lookups with registration of new codes, the header's posting
// and SetLabel.
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

#include "data/EstimateRows.h"
#include "data/LineFields.h"
#include "data/QETbl.h"
#include "data/myLib50.h"
#include "editor/QE50Mis.h"
#include "editor/QE50Mis_p.h"
#include "platform/Choosers.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"
#include "platform/FloatFormat.h"
#include "platform/Msg.h"
#include "widgets/ImeMode.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

constexpr const char* kMoneyGreen = "background-color: #C0DCC0;";

// The message is shown here and the SilentAbort that follows only unwinds the caller, so a setter
// that calls refuse stores nothing after that point. Checks placed before editMode() also leave a
// browsing header out of edit mode when they refuse.
[[noreturn]] void refuse(const QString& message) {
    Msg::warning(message);
    throw SilentAbort{};
}

// True when the text is exactly one digit from lo to hi.
bool oneDigitIn(const QString& text, char16_t lo, char16_t hi) {
    // The text is compared as typed, without trimming: with the range 1 to 3, "2" passes, while
    // "10", " 2" and an empty text fail.
    return text.size() == 1 && text[0] >= QChar(lo) && text[0] <= QChar(hi);
}

// A typed number outside its field's range is refused by the field, as the engine did.
void checkRange(const db::Field& f, const QString& text, int lo, int hi) {
    // An empty text passes, and the caller decides what it stores. With the range 0 to 12 of fMM2,
    // "12" passes, "13" is refused with the field's label and limits in the text, and "1a" fails
    // earlier as no integer.
    const QString t = text.trimmed();
    if (t.isEmpty()) return;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw AppError(InvalidIntegerText(t));
    if (v < lo || v > hi)
        throw AppError(InvalidFieldValueText(
            t, f.DisplayLabel(), u"。値の範囲は %1 から %2 です"_s.arg(lo).arg(hi)));
}

// A code typed on the cover page that its master lacked, registered when the header is posted.
struct NewCode {
    // The struct holds a reference to the master table and is built as a temporary in
    // registerCodes, so it must not outlive that call.
    db::Table& master;
    int guideList;  // the code guide's list of the master
    QString keyField;
    int code;
    QString takenMessage;  // shown when another user registered the code meanwhile
    // Master field and the header field it takes; no header field: 0.
    std::vector<std::pair<const char16_t*, const char16_t*>> fields;
};

// Runs after the header has been posted and copies from the header into a new master row. Code 0
// stands for no code and registers nothing; a code text that does not convert to a number also
// arrives here as 0.
void registerNewCode(db::Table& header, const NewCode& c) {
    if (c.code == 0) return;
    const db::TableScope master(c.master);
    // The user agreed to the registration while typing, but the row is added only after the post.
    // The key is therefore looked up again: if the row exists by now it is kept as it is, and the
    // caller's message, when there is one, is shown.
    if (master->FindKey({c.code})) {
        if (!c.takenMessage.isEmpty()) Msg::warning(c.takenMessage);
        return;
    }
    master->Append();
    master->FieldByName(c.keyField).SetAsInteger(c.code);
    for (const auto& [to, from] : c.fields) {
        db::Field& f = master->FieldByName(QString::fromUtf16(to));
        // A pair without a header field starts the master field at 0, as fCD2 of a new customer
        // does. The other pairs carry the value over as it stands in the posted header.
        if (from)
            f.SetValue(header.FieldByName(QString::fromUtf16(from)).Value());
        else
            f.SetAsInteger(0);
    }
    master->Post();
    // A guide that shows the master has read it before the row was there.
    misHost().CodeRegistered(c.guideList, c.code);
}

// Only the ASCII digits 0 to 9 count. Full-width digits from Japanese input lie outside that
// range, so a text holding them is treated as plain text and not as a remark number.
bool isDigits(const QString& t) {
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The order is part of the meaning: entry i belongs to the caption fJyo(i+1), to the edit and help
// code at index i in buildConditionRows, and to the default text fDMei(i+1) in the rule of fPHyo.
// Moving an entry here means moving it there too.
const QStringList kConditionFields = {u"fKMei"_s,  u"fKBasyo"_s, u"fKigen"_s,
                                      u"fBikou"_s, u"fGaiyo"_s,  u"fHarai"_s};

}  // namespace

qe::TDBEdit* TFrmMis::Edit(const QString& name) const {
    // Gives null for an unknown name. attachFieldRules uses the result without a check, so the
    // names it asks for must have been created by the cover page builders first.
    const auto it = mEdits.find(name);
    return it == mEdits.end() ? nullptr : it->second;
}

QLineEdit* TFrmMis::Display(const QString& name) const {
    const auto it = mDisplays.find(name);
    return it == mDisplays.end() ? nullptr : it->second;
}

void TFrmMis::setDisplay(const QString& name, const QString& text) {
    // A name without a display is ignored, so a rule may set its text without checking that the
    // control was built.
    if (QLineEdit* d = Display(name)) d->setText(text);
}

void TFrmMis::focusEdit(const QString& name) {
    // The focus moves only to an edit that is visible at the moment. While another page covers the
    // edit, the call does nothing.
    if (TDBEdit* e = Edit(name); e && e->isVisible()) e->setFocus();
}

void TFrmMis::showFieldHelp(int code) {
    // The line fields offer adding and inserting while the grid waits in edit mode on a line
    // not being edited.
    const bool lineBrowse = mTblMei.State() == db::DataSetState::Browse;
    misHost().SetPanelText(0, FieldHelpText(code));
    misHost().SetPanelText(1, FieldKeyHelp(code, wEditFLG == 1, lineBrowse));
}

void TFrmMis::RefreshHeader() {
    // A header being edited or inserted is left alone, so values typed but not yet posted are not
    // disturbed by the refresh.
    if (mTblKen.State() == db::DataSetState::Browse) mTblKen.Refresh();
}

void TFrmMis::editMode() {
    // The field setters call this before their first write, because a field can be changed only
    // while its table is in an edit state. Calling it again during an edit changes nothing.
    if (mTblKen.State() == db::DataSetState::Browse) mTblKen.Edit();
}

// ---- the page ----

// The cover page's grid while it is built: numbered rows of a caption and a line of controls.
struct TFrmMis::CoverBuilder {
    // A short-lived helper: buildCoverPage creates it as a local and passes it from one area
    // builder to the next, and the shared row counter places each area below the previous one.
    // Nothing that runs later may keep a pointer to it.
    TFrmMis& w;
    QGridLayout* grid;
    int charWidth;
    int row = 0;

    QWidget* page() const { return w.PaBase1; }
    // Widths of edits and displays are set from the font by sizeCoverControls.
    TDBEdit* edit(const QString& name, const QString& field, int bytes,
                  KeyFilter filter = KeyFilter::Any, int helpCode = -1, bool right = false,
                  const QString& refusal = {}) {
        // Besides creating the control, this enters it in two window lists: mCoverWidths, from
        // which sizeCoverControls sets the width, and mEdits, through which Edit() finds it by
        // name. An edit created without this helper would be missed by both.
        auto* e = new TDBEdit(&w.DsrKen, field, page());
        e->setObjectName(name);
        // The field's size is passed on as a limit only for digit edits; the other filters get 0
        // here.
        e->SetKeyFilter(filter, filter == KeyFilter::Digits ? bytes : 0, refusal);
        // The width is capped at 40 characters, so a 64-byte name gets the room of 40 digits,
        // while a 4-digit code gets the room of 4.
        w.mCoverWidths.push_back({e, std::min(bytes, 40), {}});
        if (right) e->setAlignment(Qt::AlignRight);
        // The lambda captures the window and not the builder, because the builder is gone once the
        // page is built and the edit is entered only afterwards.
        TFrmMis* window = &w;
        if (helpCode >= 0) e->OnEnter = [window, helpCode] { window->showFieldHelp(helpCode); };
        w.mEdits[name] = e;
        return e;
    }
    // A read-only name beside a code: wide enough for each name the code can give.
    QLineEdit* display(const QString& name, int chars, QString (*nameOf)(int) = nullptr,
                       int codes = 0) {
        auto* d = new QLineEdit(page());
        d->setObjectName(name);
        d->setReadOnly(true);
        d->setFocusPolicy(Qt::NoFocus);
        d->setStyleSheet(QString::fromLatin1(kMoneyGreen));
        QStringList texts;
        // The names of codes 1 to codes are collected so that sizeCoverControls can make room for
        // the longest. With the default of 0 the loop does not run, so a null nameOf is not
        // called.
        for (int code = 1; code <= codes; ++code) texts << nameOf(code);
        w.mCoverWidths.push_back({d, chars, texts});
        w.mDisplays[name] = d;
        return d;
    }
    QLabel* label(const QString& text) { return new QLabel(text, page()); }
    QPushButton* button(const QString& text) { return new QPushButton(text, page()); }
    void addRow(const QString& number, QWidget* caption, const QList<QWidget*>& widgets) {
        // An empty number or a null caption leaves its grid column blank, which is how the further
        // rows of an area line up under its first one. The row counter moves on in either case.
        if (!number.isEmpty()) {
            auto* n = label(number);
            n->setAlignment(Qt::AlignCenter);
            n->setFrameShape(QFrame::Box);
            n->setMinimumWidth(2 * charWidth + 8);
            grid->addWidget(n, row, 0);
        }
        if (caption) grid->addWidget(caption, row, 1);
        auto* line = new QHBoxLayout;
        for (QWidget* widget : widgets) line->addWidget(widget);
        line->addStretch();
        grid->addLayout(line, row, 2);
        ++row;
    }
};

void TFrmMis::buildCoverPage() {
    Tbs1 = new QWidget;
    auto* outer = new QHBoxLayout(Tbs1);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* splitter = new QSplitter(Qt::Horizontal, Tbs1);
    outer->addWidget(splitter);

    PaScroll1 = new QScrollArea(splitter);
    PaScroll1->setWidgetResizable(true);
    PaBase1 = new QWidget;
    PaBase1->setObjectName(u"PaBase1"_s);
    PaScroll1->setWidget(PaBase1);
    auto* grid = new QGridLayout(PaBase1);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    CoverBuilder b{*this, grid, fontMetrics().horizontalAdvance(u'0')};
    // The list holds plain pointers to widgets, so entries of an earlier page must be gone before
    // the area builders add their own. The sizing below needs the full list, and the tab order
    // needs the buttons and radio group those builders create.
    mCoverWidths.clear();
    buildDateRows(b);
    buildCustomerRows(b);
    buildPersonAndTitleRows(b);
    buildConditionRows(b);
    buildPriceAndTaxRows(b);
    buildCompanyRows(b);
    // The empty row below the last one takes the spare height, so the rows keep together at the
    // top of a tall window.
    grid->setRowStretch(b.row, 1);
    sizeCoverControls();
    setCoverTabOrder();
    // The era list and the two detail buttons show their input help as the edits do.
    for (QWidget* w : {static_cast<QWidget*>(CbGengo1), static_cast<QWidget*>(BtTis),
                       static_cast<QWidget*>(BtTnt)})
        w->installEventFilter(this);

    buildMemoPages(splitter);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    // Comes after the area builders, since it connects BtTis, BtTnt, BtSei, BtMisDrv and BtMLog,
    // which they create.
    connectCoverButtons();
}

// Areas 1 and 2: the estimate number and the date with its era.
void TFrmMis::buildDateRows(CoverBuilder& b) {
    b.addRow(u"1"_s, b.label(u"見積No."_s),
             {b.edit(u"EditMisNo2"_s, u"fMisNo2"_s, 25, KeyFilter::Any, 1)});
    SetImeMode(Edit(u"EditMisNo2"_s), ImeMode::Off);

    CbGengo1 = new QComboBox(PaBase1);
    CbGengo1->setObjectName(u"CbGengo1"_s);
    // QComboBox emits activated only when the user picks an entry. SetRekiComboBox can therefore
    // clear, fill and select the list in code without CbGengo1Change writing to the header.
    connect(CbGengo1, &QComboBox::activated, this,
            [this] { runGuarded([this] { CbGengo1Change(); }); });
    b.addRow(u"2"_s, b.label(u"日付"_s),
             {CbGengo1, b.edit(u"EditTeiNengou"_s, u"fNengo2"_s, 4, KeyFilter::Any, 22),
              b.edit(u"EditTeiYY"_s, u"fYY2"_s, 4, KeyFilter::Digits, 2, true), b.label(u"年"_s),
              b.edit(u"EditTeiMM"_s, u"fMM2"_s, 2, KeyFilter::Digits, 2, true), b.label(u"月"_s),
              b.edit(u"EditTeiDD"_s, u"fDD2"_s, 2, KeyFilter::Digits, 2, true), b.label(u"日"_s)});
}

// Area 3: the customer with its group, names, honorific, unit-price kind, rate and rounding.
void TFrmMis::buildCustomerRows(CoverBuilder& b) {
    auto* grpCD = b.edit(u"EdGrpCD"_s, u"fGrpCD"_s, 4, KeyFilter::Digits, 60, true);
    auto* grpMei = b.edit(u"EdGrpMei"_s, u"fGrpMei"_s, 30, KeyFilter::Any, 61);
    for (TDBEdit* e : {grpCD, grpMei}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus);  // shown, never typed into: Tab passes them by
        e->setStyleSheet(QString::fromLatin1(kMoneyGreen));
    }
    b.addRow(u"3"_s, b.label(u"提出先No."_s),
             {b.edit(u"EditTeiCD"_s, u"fTeiCD"_s, 4, KeyFilter::Digits, 3, true),
              b.label(u"グループ"_s), grpCD, grpMei});
    Edit(u"EditTeiCD"_s)->setToolTip(u"提出先ｺｰﾄﾞ"_s);
    b.addRow({}, b.label(u"名称（上）"_s),
             {b.edit(u"EditTeiSaki"_s, u"fTei1"_s, 64, KeyFilter::Any, 4)});
    auto* keisyo = b.edit(u"EditKeisyo"_s, u"fKeisyo"_s, 6, KeyFilter::Any, 21);
    b.addRow({}, b.label(u"名称（下）"_s),
             {b.edit(u"EditTeiSaki2"_s, u"fTei2"_s, 64, KeyFilter::Any, 5), b.label(u" 敬称"_s),
              b.edit(u"EditKeiCD"_s, u"fKeiCD"_s, 1, KeyFilter::Digits, 6), keisyo});
    // The honorific starts locked, because codes 1 to 3 fix its text. The rule of fKeiCD opens it
    // for code 4 and locks it again for the others.
    keisyo->setReadOnly(true);
    keisyo->setFocusPolicy(Qt::ClickFocus);
    BtTis = b.button(u"提出先　詳細"_s);
    b.addRow(
        {}, b.label(u"見積単価"_s),
        {b.edit(u"EditTanKu"_s, u"fTanKu"_s, 1, KeyFilter::Digits, 64),
         b.display(u"EditTankaMei"_s, 4, mis::TankaName, 3), b.label(u"単価率"_s),
         b.edit(u"EditTanRistu"_s, u"fTRitsu"_s, 3, KeyFilter::Digits, 7, true), b.label(u"％"_s),
         b.label(u" 端数"_s), b.edit(u"EditHasu"_s, u"fHasu"_s, 2, KeyFilter::Digits, 8),
         b.display(u"EditTanHa"_s, 8, mis::HasuName, 3), BtTis});
}

// Areas 4 and 5: the person in charge and the print title.
void TFrmMis::buildPersonAndTitleRows(CoverBuilder& b) {
    BtTnt = b.button(u"担当者　詳細"_s);
    b.addRow(u"4"_s, b.label(u"担当者"_s),
             {b.edit(u"EditTanCD"_s, u"fTanCD"_s, 3, KeyFilter::Digits, 9, true),
              b.edit(u"EditTanMei"_s, u"fTMei"_s, 20, KeyFilter::Any, 10), BtTnt});
    Edit(u"EditTanCD"_s)->setToolTip(u"担当者ｺｰﾄﾞ"_s);

    BtSei = b.button(u"請求項目"_s);
    b.addRow(u"5"_s, b.label(u"印刷表題"_s),
             {b.edit(u"EditInsHyoudai"_s, u"fPHyo"_s, 1, KeyFilter::Digits, 15),
              b.display(u"EdHyodai2"_s, 6, mis::HyodaiName, 3), b.label(u"表題文字"_s),
              b.edit(u"EditHyodai"_s, u"fHyodai"_s, 14, KeyFilter::Any, 16), BtSei});
}

// Areas 6 to 11: the six condition texts under their captions fJyo1 to fJyo6.
void TFrmMis::buildConditionRows(CoverBuilder& b) {
    const char16_t* condEdits[] = {u"EditKouMei", u"EditKouBasyo", u"EditYuuKigen",
                                   u"EditBikou",  u"EdGaiyo",      u"EdHarai"};
    const int condHelp[] = {11, 12, 13, 14, 44, 45};
    for (int i = 0; i < 6; ++i) {
        auto* caption = b.label({});
        caption->setObjectName(u"DBJyo"_s + QString::number(i + 1));
        const QString field = u"fJyo"_s + QString::number(i + 1);
        // The caption is a plain label and has no binding of its own, so it is filled again on
        // each change the header's data source reports. A closed table or a missing field gives an
        // empty caption. The label is also the context of the connections, which end when it is
        // destroyed.
        auto refresh = [this, caption, field] {
            const db::Field* f = mTblKen.Active() ? mTblKen.FindField(field) : nullptr;
            caption->setText(f ? f->AsString() : QString());
        };
        connect(&DsrKen, &db::DataSource::dataChanged, caption, refresh);
        connect(&DsrKen, &db::DataSource::dataSetChanged, caption, refresh);
        b.addRow(QString::number(6 + i), caption,
                 {b.edit(QString::fromUtf16(condEdits[i]), kConditionFields[i], 64, KeyFilter::Any,
                         condHelp[i])});
    }
}

// Areas 12 to 15: order status, labour prices, tax and the memo line.
void TFrmMis::buildPriceAndTaxRows(CoverBuilder& b) {
    auto* jyuKu = b.edit(u"EditJyuKu"_s, u"fJyuKu"_s, 1, KeyFilter::Digits);
    // No help code is given to edit() above, because the right one depends on the print title at
    // the moment of entry: title 2 shows help 67, title 3 shows 68, and the rest 17.
    jyuKu->OnEnter = [this] {
        const QString title = mTblKen.FieldByName(u"fPHyo"_s).AsString().trimmed();
        showFieldHelp(title == u"2"_s ? 67 : title == u"3"_s ? 68 : 17);
    };
    jyuKu->OnExit = [this] { EditJyuKuExit(); };
    b.addRow(u"12"_s, b.label(u"受注区分"_s), {jyuKu, b.display(u"EditJMei"_s, 6, mis::JyuKuName, 5)});

    const char16_t* rouBoxes[] = {u"Ａ", u"B", u"C", u"D", u"E"};
    QList<QWidget*> rou;
    for (int i = 1; i <= 5; ++i)
        rou << b.label(QString::fromUtf16(rouBoxes[i - 1]))
            << b.edit(u"EditRou"_s + QString::number(i), u"fRoumu"_s + QString::number(i), 8,
                      KeyFilter::Formula, 18, true, u"\r\n労務単価入力の誤り"_s);
    b.addRow(u"13"_s, b.label(u"労務単価"_s), rou);

    b.addRow(u"14"_s, b.label(u"消費税"_s),
             {b.edit(u"EditSyoSyori"_s, u"fZSyori"_s, 1, KeyFilter::Digits, 19),
              b.display(u"EditZei"_s, 8, mis::ZeiName, 3), b.label(u"率"_s),
              b.edit(u"EditSyoZei"_s, u"fZRitsu"_s, 3, KeyFilter::Digits, 50, true),
              b.label(u"％"_s), b.edit(u"EditSyoHasu"_s, u"fZHasu"_s, 1, KeyFilter::Digits, 51),
              b.display(u"EditHaName"_s, 8, mis::HasuName, 3)});
    b.addRow(u"15"_s, b.label(u"メ　モ"_s),
             {b.edit(u"EditMemo"_s, u"fMemo"_s, 64, KeyFilter::Any, 20)});
}

// Area 16, the own company with its looked-up name; the first lines-page choice; the buttons.
void TFrmMis::buildCompanyRows(CoverBuilder& b) {
    auto* syaMei = b.display(u"DbSyaMei"_s, 30);
    auto refreshSya = [this, syaMei] {
        QString name;
        if (mTblKen.Active() && FrmDbm && !mTblKen.FieldByName(u"fSyaCD"_s).IsNull()) {
            // A failed lookup shows an empty name. The function is called from signals of the data
            // source, and an exception must not travel through Qt's signal delivery.
            try {
                const db::TableScope sya(FrmDbm->TblSya);
                if (sya->FindKey({mTblKen.FieldByName(u"fSyaCD"_s).AsInteger()}))
                    name = sya->FieldByName(u"fMei1"_s).AsString();
            } catch (...) {
            }
        }
        syaMei->setText(name);
    };
    connect(&DsrKen, &db::DataSource::dataChanged, syaMei, [refreshSya](db::Field* f) {
        // A null field means that more than one field may have changed, so the name is looked up
        // again. A change of some other single field skips the lookup in the master.
        if (!f || f->FieldName() == u"fSyaCD"_s) refreshSya();
    });
    connect(&DsrKen, &db::DataSource::dataSetChanged, syaMei, refreshSya);
    b.addRow(u"16"_s, b.label(u"自社名"_s),
             {b.edit(u"DbSyaCD"_s, u"fSyaCD"_s, 4, KeyFilter::Digits, 41, true), syaMei});

    DBRadioGroup1 = new TDBRadioGroup(&DsrKen, u"fYusen"_s, u"明細第１画面"_s,
                                      {u"項目優先"_s, u"品名優先"_s}, {u"1"_s, u"2"_s}, PaBase1);
    DBRadioGroup1->setMaximumWidth(40 * b.charWidth);
    // The radio group spans the caption and control columns and does not go through addRow, so the
    // row counter is advanced by hand. Without that the buttons would land in the same grid row.
    b.grid->addWidget(DBRadioGroup1, b.row++, 1, 1, 2);

    BtJyo = b.button(u"条件名変更"_s);
    BtMisDrv = b.button(u"計算設定"_s);
    BtMLog = b.button(u"保存履歴表示"_s);
    b.addRow({}, nullptr, {BtJyo, BtMisDrv, BtMLog});
}

// Tab and Enter go through the areas in their numbered order, each button after the fields it
// belongs to; the shown-only group and a fixed honorific are passed by.
void TFrmMis::setCoverTabOrder() {
    const char16_t* edits[] = {
        u"EditMisNo2",   u"EditTeiNengou", u"EditTeiYY",    u"EditTeiMM",    u"EditTeiDD",
        u"EditTeiCD",    u"EditTeiSaki",   u"EditTeiSaki2", u"EditKeiCD",    u"EditKeisyo",
        u"EditTanKu",    u"EditTanRistu",  u"EditHasu",     u"EditTanCD",    u"EditTanMei",
        u"EditInsHyoudai", u"EditHyodai",  u"EditKouMei",   u"EditKouBasyo", u"EditYuuKigen",
        u"EditBikou",    u"EdGaiyo",       u"EdHarai",      u"EditJyuKu",    u"EditRou1",
        u"EditRou2",     u"EditRou3",      u"EditRou4",     u"EditRou5",     u"EditSyoSyori",
        u"EditSyoZei",   u"EditSyoHasu",   u"EditMemo",     u"DbSyaCD"};
    // The list is built first and linked afterwards, so a button is put in place simply by
    // appending it behind the edit just added. The start becomes EditMisNo2, CbGengo1,
    // EditTeiNengou.
    QList<QWidget*> order;
    for (const char16_t* name : edits) {
        order << Edit(QString::fromUtf16(name));
        // The era list stands before the era's name, each button after its area's fields.
        if (order.back() == Edit(u"EditMisNo2"_s)) order << CbGengo1;
        if (order.back() == Edit(u"EditHasu"_s)) order << BtTis;
        if (order.back() == Edit(u"EditTanMei"_s)) order << BtTnt;
        if (order.back() == Edit(u"EditHyodai"_s)) order << BtSei;
    }
    for (QRadioButton* r : DBRadioGroup1->findChildren<QRadioButton*>()) order << r;
    order << BtJyo << BtMisDrv << BtMLog;
    // setTabOrder links one pair at a time, so the pairs have to be set from the front to the
    // back: the first with the second, then the second with the third. In another order, later
    // calls would break links already made.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Right of the splitter: the two memo pages.
void TFrmMis::buildMemoPages(QSplitter* splitter) {
    auto* paBase2 = new QWidget(splitter);
    paBase2->setObjectName(u"PaBase2"_s);
    auto* v = new QVBoxLayout(paBase2);
    v->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QHBoxLayout;
    TabCtl1 = new QTabBar(paBase2);
    TabCtl1->setObjectName(u"TabCtl1"_s);
    // The tabs are added before currentChanged is connected. The first tab added becomes the
    // current one and emits that signal, which would otherwise run the page change while the page
    // is still being built.
    TabCtl1->addTab(mMemoTitles[0]);
    TabCtl1->addTab(mMemoTitles[1]);
    SpTabMei = new QPushButton(u"タイトル名入力"_s, paBase2);
    tabs->addWidget(TabCtl1);
    tabs->addStretch();
    tabs->addWidget(SpTabMei);
    v->addLayout(tabs);
    DBMemo1 = new TDBMemo(&DsrMem, u"fMemo"_s, paBase2);
    DBMemo1->setObjectName(u"DBMemo1"_s);
    v->addWidget(DBMemo1, 1);
    connect(TabCtl1, &QTabBar::currentChanged, this, [this](int index) {
        // mCurrentMemoTab is the page whose change was last completed. It still names the old page
        // while TabCtl1Changing and TabCtl1Change run, and it moves on only if neither fails.
        // After a failure, choosing the old tab again therefore does nothing.
        if (index == mCurrentMemoTab) return;
        const bool ok = runGuarded([this] {
            TabCtl1Changing();
            TabCtl1Change();
        });
        if (ok) mCurrentMemoTab = index;
    });
    connect(SpTabMei, &QPushButton::clicked, this,
            [this] { runGuarded([this] { SpTabMeiClick(); }); });
}

// ---- field rules ----

void TFrmMis::attachFieldRules() {
    // Each field has one slot per event, and a second assignment replaces the first. The groups
    // share fields but not slots: fTeiCD takes OnSetText from the plain rules and OnValidate from
    // the customer rules, and fHasu the other way round. Before adding a handler, check that no
    // other group already fills that slot.
    attachPlainRules();
    attachDateRules();
    attachCustomerRules();
    attachPersonRules();
    attachTitleRules();
    attachTaxRules();
    attachLabourRules();
    attachCompanyRules();

    mTblKen.BeforePost = [this](db::Table&) { TblKenBeforePost(); };
    mTblKen.AfterPost = [this](db::Table&) { TblKenAfterPost(); };

    // Keys remembered for the honorific and print-title rules.
    for (const char16_t* name : {u"EditKeiCD", u"EditInsHyoudai"})
        Edit(QString::fromUtf16(name))->OnKeyDown = [this](int key, Qt::KeyboardModifiers m) {
            // The rule of fKeiCD runs when the edit hands over its text and no longer sees which
            // key caused that, so the last key is kept here. ShiftFLG is set for Shift alone;
            // Shift together with Ctrl or Alt does not count.
            LastKey = key;
            ShiftFLG = (m & Qt::ShiftModifier) && !(m & (Qt::ControlModifier | Qt::AltModifier));
        };
}

// Fields stored as typed (numbers within their field's range); most of them mark the cover page
// edited when validated.
void TFrmMis::attachPlainRules() {
    struct Plain {
        const char16_t* name;
        int lo, hi;  // lo > hi: no range
        bool marks;
    };
    const Plain plain[] = {
        // Every typed text is an edit of the header; the two codes mark it in their own rules.
        {u"fMisNo", 1, 0, true},  {u"fNengo2", 1, 0, true},   {u"fMM2", 0, 12, true},
        {u"fDD2", 0, 31, true},   {u"fTeiCD", 1, 0, false},   {u"fTei1", 1, 0, true},
        {u"fTei2", 1, 0, true},   {u"fTRitsu", 0, 500, true}, {u"fTanCD", 1, 0, false},
        {u"fTMei", 1, 0, true},   {u"fHyodai", 1, 0, true},   {u"fKeisyo", 1, 0, true},
        {u"fMemo", 1, 0, true},
    };
    // Shown in the form "#": a 0 is shown as nothing, so that no code 0 stands to be typed over.
    for (const char16_t* name : {u"fMM2", u"fDD2", u"fSyaCD"})
        kenField(QString::fromUtf16(name)).OnGetText = [](db::Field& f, QString& text, bool) {
            text = f.IsNull() || f.AsInteger() == 0 ? QString() : QString::number(f.AsInteger());
        };
    for (const Plain& p : plain) {
        db::Field& f = kenField(QString::fromUtf16(p.name));
        // Both limits are copied out of the row because the handler outlives the local table
        // plain. A reference to p would dangle as soon as this method returns.
        const int lo = p.lo, hi = p.hi;
        f.OnSetText = [this, lo, hi](db::Field& fld, const QString& text) {
            editMode();
            if (lo <= hi) checkRange(fld, text, lo, hi);
            fld.SetAsString(text);
        };
        // fTeiCD and fTanCD have no mark here, since their OnValidate is assigned by the customer
        // and person rules, which call MarkChanged themselves.
        if (p.marks) f.OnValidate = [this](db::Field&) { MarkChanged(Changed::Header); };
    }
    // These fields get only the edited mark here. How most of them take typed text is set by the
    // other rule groups through OnSetText, which leaves this handler in place.
    for (const char16_t* name :
         {u"fMisNo2", u"fJyuKu", u"fKeiCD", u"fTanKu", u"fHasu", u"fZSyori", u"fSyaCD", u"fRoumu1",
          u"fRoumu2", u"fRoumu3", u"fRoumu4", u"fRoumu5", u"fKMei", u"fKBasyo", u"fKigen",
          u"fBikou", u"fGaiyo", u"fHarai", u"fYY2"})
        kenField(QString::fromUtf16(name)).OnValidate = [this](db::Field&) {
            MarkChanged(Changed::Header);
        };
}

// The estimate date's year, typed and shown as the year of its era.
void TFrmMis::attachDateRules() {
    kenField(u"fYY2"_s).OnSetText = [this](db::Field& f, const QString& text) {
        editMode();
        const QString t = text.trimmed();
        int year = 0;
        if (!t.isEmpty()) {
            bool ok = false;
            year = t.toInt(&ok);
            if (!ok) throw AppError(InvalidIntegerText(t));
        }
        // The field stores the full year, and fWa2 holds the offset of the era. With an offset of
        // 2018, a typed 7 is stored as 2025; with the western calendar the offset is 0 and 2025 is
        // typed in full.
        if (year != 0) {
            f.SetAsInteger(mTblKen.FieldByName(u"fWa2"_s).AsInteger() + year);
        } else {
            f.SetAsInteger(0);
            // An empty or zero year also returns the offset to the default setting, so the next
            // year typed counts from the default era's offset and not from the one chosen before.
            mTblKen.FieldByName(u"fWa2"_s).SetAsInteger(mis::TextToInt(mis::DrvText(u"fWa"_s)));
        }
    };
    kenField(u"fYY2"_s).OnGetText = [this](db::Field& f, QString& text, bool) {
        text.clear();
        if (f.IsNull() || f.AsInteger() == 0) return;
        const QString s =
            QString::number(f.AsInteger() - mTblKen.FieldByName(u"fWa2"_s).AsInteger());
        // The reverse of the setter: 2025 with an offset of 2018 shows as 7. A stored year equal
        // to the offset would be year 0 of the era, and it is shown as nothing.
        if (s != u"0"_s) text = s;
    };
}

// The customer: its code fills names, address, rate, rounding and group; the honorific, the
// unit-price kind and the rounding of prices.
void TFrmMis::attachCustomerRules() {
    // Rounding of prices: the numeric value must be 1 to 3 (a text compare would let "10" in).
    kenField(u"fHasu"_s).OnSetText = [this](db::Field& f, const QString& text) {
        const int v = mis::TextToInt(text, -1);
        if (v < 1 || v > 3) refuse(u"\r\n端数入力の誤り"_s);
        editMode();
        f.SetAsInteger(v);
        setDisplay(u"EditTanHa"_s, mis::HasuName(v));
    };

    kenField(u"fKeiCD"_s).OnSetText = [this](db::Field& f, const QString& text) {
        if (!oneDigitIn(text, u'1', u'4')) refuse(u"\r\n敬称コードの誤り"_s);
        editMode();
        f.SetAsString(text);
        TDBEdit* keisyo = Edit(u"EditKeisyo"_s);
        // The honorific is locked first for each code and then opened again for 4, so going from 4
        // back to 1, 2 or 3 closes it. For 4 the present text stays as the starting point for
        // typing.
        keisyo->setReadOnly(true);
        keisyo->setFocusPolicy(Qt::ClickFocus);
        if (text == u"1"_s) mTblKen.FieldByName(u"fKeisyo"_s).SetAsString(u"御中"_s);
        if (text == u"2"_s) mTblKen.FieldByName(u"fKeisyo"_s).SetAsString(u"様"_s);
        if (text == u"3"_s) mTblKen.FieldByName(u"fKeisyo"_s).SetAsString(u"殿"_s);
        if (text == u"4"_s) {
            keisyo->setReadOnly(false);
            keisyo->setFocusPolicy(Qt::StrongFocus);
        }
        // The focus is moved only when the code was left forwards with Tab or Enter. After
        // Shift+Tab the user is going back, and a jump ahead would work against that. Code 4 leads
        // to the honorific now open for typing, the others to the price rate.
        if ((LastKey == Qt::Key_Tab || LastKey == Qt::Key_Return || LastKey == Qt::Key_Enter) &&
            !ShiftFLG)
            focusEdit(text == u"4"_s ? u"EditKeisyo"_s : u"EditTanRistu"_s);
    };

    kenField(u"fTanKu"_s).OnSetText = [this](db::Field& f, const QString& text) {
        // An empty text counts as kind 1 for the check and for the name shown beside it. Text that
        // is no number becomes -1 and fails the range check like 0 or 4.
        const int v = text.trimmed().isEmpty() ? 1 : mis::TextToInt(text, -1);
        if (v < 1 || v > 3) {
            Msg::warning(u"\r\n単価区分の誤り"_s);
            focusEdit(u"EditTanKu"_s);
            throw SilentAbort{};
        }
        editMode();
        f.SetAsString(text);
        setDisplay(u"EditTankaMei"_s, mis::TankaName(v));
    };

    kenField(u"fTeiCD"_s).OnValidate = [this](db::Field& f) {
        MarkChanged(Changed::Header);
        // TeiCDTag carries the answer from here to registerCodes, which runs after the header is
        // posted. It is cleared first, so a Yes given for an earlier unknown code does not
        // register the code typed now.
        TeiCDTag = 0;
        const QString code = f.AsString().trimmed();
        // An empty code clears names, addresses, telephones and postal code. The rate, the
        // rounding and the group keep their values.
        if (code.isEmpty()) {
            for (const char16_t* n :
                 {u"fTei1", u"fTei2", u"fTAdd1", u"fTAdd2", u"fTTel1", u"fTTel2", u"fTYubin"})
                mTblKen.FieldByName(QString::fromUtf16(n)).SetAsString(QString());
            return;
        }
        const db::TableScope tis(FrmDbm->TblTis);
        const int value = mis::TextToInt(code, -1);
        if (value >= 0 && tis->FindKey({value})) {
            auto copy = [&](const char16_t* to, const char16_t* from) {
                mTblKen.FieldByName(QString::fromUtf16(to))
                    .SetAsString(tis->FieldByName(QString::fromUtf16(from)).AsString());
            };
            copy(u"fTei1", u"fTei1");
            copy(u"fTei2", u"fTei2");
            copy(u"fTAdd1", u"fAdd1");
            copy(u"fTAdd2", u"fAdd2");
            copy(u"fTTel1", u"fTel1");
            copy(u"fTTel2", u"fTel2");
            copy(u"fTYubin", u"fYubin");
            mTblKen.FieldByName(u"fTRitsu"_s)
                .SetAsInteger(tis->FieldByName(u"fTRitsu"_s).AsInteger());
            // Rounding codes run from 1 to 3, so a customer stored with 0 or with nothing is taken
            // as 1. Otherwise the header would receive a code that its own field refuses when
            // typed.
            const int hasu = std::max(1, tis->FieldByName(u"fHasu"_s).AsInteger());
            mTblKen.FieldByName(u"fHasu"_s).SetAsInteger(hasu);
            const int group = tis->FieldByName(u"fCD2"_s).AsInteger();
            // Only the code is copied from the customer. The group's name is the task of the rule
            // of fGrpCD below, which looks it up in the group master.
            mTblKen.FieldByName(u"fGrpCD"_s).SetAsInteger(group);
            setDisplay(u"EditTanHa"_s, mis::HasuName(hasu));
        } else if (value != 0) {
            // The typed code stays in the header whatever the answer is; Yes only asks for a
            // master row once the header is posted. Code 0 does not lead to this question.
            if (Msg::confirm(u"提出先コードがありません！追加登録しますか？"_s) == MsgResult::Yes)
                TeiCDTag = 1;
        }
    };

    kenField(u"fGrpCD"_s).OnValidate = [this](db::Field& f) {
        GrpCDTag = 0;
        const int code = f.AsInteger();
        // Code 0 means no group: the name is emptied, and no lookup or question follows. GrpCDTag
        // has been cleared above, so an earlier request is dropped as well.
        if (code == 0) {
            mTblKen.FieldByName(u"fGrpMei"_s).SetAsString(QString());
            return;
        }
        const db::TableScope grp(FrmDbm->TblGrp);
        if (grp->FindKey({code})) {
            mTblKen.FieldByName(u"fGrpMei"_s).SetAsString(grp->FieldByName(u"fMei"_s).AsString());
            return;
        }
        // The previous group's name does not belong to this code.
        mTblKen.FieldByName(u"fGrpMei"_s).SetAsString(QString());
        if (Msg::confirm(u"グループコードがありません！追加登録しますか？"_s) == MsgResult::Yes)
            GrpCDTag = 1;
    };
}

// The person in charge: its code fills name, telephone and mail.
void TFrmMis::attachPersonRules() {
    kenField(u"fTanCD"_s).OnValidate = [this](db::Field& f) {
        MarkChanged(Changed::Header);
        TanCDTag = 0;
        const QString code = f.AsString().trimmed();
        const db::TableScope tnt(FrmDbm->TblTnt);
        // An empty or unreadable code becomes -1 and is not looked up. Unlike the customer's rule,
        // an empty code here leaves name, telephone and mail as they are, and no registration is
        // offered for it.
        const int value = mis::TextToInt(code, -1);
        if (value >= 0 && tnt->FindKey({value})) {
            mTblKen.FieldByName(u"fTMei"_s).SetAsString(tnt->FieldByName(u"fTMei"_s).AsString());
            mTblKen.FieldByName(u"fTTel"_s).SetAsString(tnt->FieldByName(u"fTel"_s).AsString());
            mTblKen.FieldByName(u"fTMail"_s).SetAsString(tnt->FieldByName(u"fMail"_s).AsString());
        } else if (!code.isEmpty() && value != 0) {
            if (Msg::confirm(u"担当者コードがありません！追加登録しますか？"_s) == MsgResult::Yes)
                TanCDTag = 1;
        }
    };
}

// The condition texts and the print title with its condition captions.
void TFrmMis::attachTitleRules() {
    // Condition texts: a number of up to three digits stands for a remark of the remark master.
    for (const QString& name : kConditionFields) {
        kenField(name).OnSetText = [this](db::Field& f, const QString& text) {
            editMode();
            if (text.isEmpty()) {
                f.SetAsString(QString());
                return;
            }
            // "12" is replaced by the text of remark 12, and by an empty text if the master has no
            // such remark. "1234" is too long for a code and "12a" is not all digits, so both are
            // stored as typed.
            if (text.size() <= 3 && isDigits(text)) {
                const db::TableScope bco(FrmDbm->TblBco);
                f.SetAsString(bco->FindKey({text.toInt()})
                                  ? bco->FieldByName(u"fBikou"_s).AsString()
                                  : QString());
                return;
            }
            f.SetAsString(text);
        };
    }

    kenField(u"fPHyo"_s).OnSetText = [this](db::Field& f, const QString& text) {
        if (!oneDigitIn(text, u'1', u'3')) refuse(u"\r\n印刷表題コードの誤り"_s);
        // Payment rows exist only on invoices.
        if (text != u"2"_s && f.AsString().trimmed() == u"2"_s &&
            mTblKen.FieldByName(u"fNyuKu"_s).AsInteger() == 0 &&
            mTblKen.FieldByName(u"fNyukin"_s).AsFloat() != 0)
            refuse(
                u"明細に入金行が入力されています。入金行を削除してから印刷表題を変更してください。"_s);
        editMode();
        // The old title is read before the new one overwrites it, because PrintTitleGrid needs
        // both. The refusals stand above editMode(), so a refused title changes neither the header
        // nor the line grid.
        const QString oldTitle = f.AsString().trimmed();
        f.SetAsString(text);
        applyPrintTitle(text);
        PrintTitleGrid(oldTitle, text);
    };
    kenField(u"fPHyo"_s).OnValidate = [this](db::Field& f) {
        MarkChanged(Changed::Header);
        // The answer decides only about the condition captions and their default texts. On Cancel
        // the new title stays and the header is already marked as changed.
        if (Msg::confirm(u"\r\n条件名を変更しますか？"_s, MsgButtons::OkCancel) != MsgResult::Ok)
            return;
        editMode();
        const db::TableScope jme(FrmDbm->TblJMe);
        if (!jme->FindKey({mis::TextToInt(f.AsString())})) return;
        for (int i = 1; i <= 6; ++i)
            mTblKen.FieldByName(u"fJyo"_s + QString::number(i))
                .SetAsString(jme->FieldByName(u"fMei"_s + QString::number(i)).AsString());
        // A default text replaces a condition only where the master's default is not blank, so a
        // condition already typed survives a blank default. FindField is used because the master
        // table may lack these columns.
        for (int i = 1; i <= 6; ++i) {
            const db::Field* d = jme->FindField(u"fDMei"_s + QString::number(i));
            if (d && !d->AsString().trimmed().isEmpty())
                mTblKen.FieldByName(kConditionFields[i - 1]).SetAsString(d->AsString().trimmed());
        }
    };
}

// Tax processing, rate and rounding.
void TFrmMis::attachTaxRules() {
    kenField(u"fZSyori"_s).OnSetText = [this](db::Field& f, const QString& text) {
        if (!oneDigitIn(text, u'1', u'3')) refuse(u"\r\n消費税処理区分の誤り"_s);
        // Tax computed by itself and tax entered in the lines exclude each other, so processing 1
        // is refused while the tax total of the header is not 0.
        if (text == u"1"_s && mTblKen.FieldByName(u"fZei"_s).AsFloat() != 0)
            refuse(u"明細に消費税が入力されています。自動計算設定できません"_s);
        // A header without a value counts as 3. Setting 3 on it is then no change, and
        // onZSyoriChange does not ask about recalculating.
        const QString old = f.IsNull() ? u"3"_s : f.AsString().trimmed();
        editMode();
        f.SetAsString(text);
        setDisplay(u"EditZei"_s, mis::ZeiName(text.toInt()));
        onZSyoriChange(old, text);
    };

    kenField(u"fZRitsu"_s).OnSetText = [this](db::Field& f, const QString& text) {
        editMode();
        // An empty rate takes the default from the settings and does not stay empty. A typed rate
        // must lie between 1 and 100, so a typed 0 is refused.
        if (text.trimmed().isEmpty()) {
            f.SetAsInteger(mis::TextToInt(mis::DrvText(u"fZRitsu"_s)));
            return;
        }
        checkRange(f, text, 1, 100);
        f.SetAsInteger(text.trimmed().toInt());
    };
    kenField(u"fZHasu"_s).OnSetText = [this](db::Field& f, const QString& text) {
        if (!oneDigitIn(text, u'1', u'3')) refuse(u"\r\n端数入力の誤り"_s);
        editMode();
        setDisplay(u"EditHaName"_s, mis::HasuName(text.toInt()));
        f.SetAsString(text);
    };
    for (const char16_t* name : {u"fZRitsu", u"fZHasu"})
        kenField(QString::fromUtf16(name)).OnValidate = [this](db::Field& f) {
            MarkChanged(Changed::Header);
            // A new rate also gives the tax rows a label with it.
            checkTaxRowsAfterRateChange(f.FieldName() == u"fZRitsu"_s);
        };
}

// The five labour prices: formulas, relative to the current value when they begin with an
// operator.
void TFrmMis::attachLabourRules() {
    for (int i = 1; i <= 5; ++i) {
        db::Field& f = kenField(u"fRoumu"_s + QString::number(i));
        f.SetStoredAsTyped(false);
        f.OnSetText = [this](db::Field& fld, const QString& typed) {
            editMode();
            const QString text = typed.trimmed();
            if (text.isEmpty()) {
                fld.SetAsString(u"0"_s);
                return;
            }
            // Anything but a formula (a pasted word) is refused, never taken as 0.
            double value = 0;
            // The present value is passed along so that a text beginning with an operator can be
            // worked out from it. The result goes to a separate variable and reaches the field
            // only after success, so a refused text leaves the old price.
            if (!EvalTypedNumber(text, fld.AsString().trimmed(), true, value)) {
                errIX = 13;
                refuse(u"\r\n労務単価入力の誤り"_s);
            }
            fld.SetAsFloat(value);
            errIX = 999;
        };
        f.OnGetText = [](db::Field& fld, QString& text, bool) {
            const QString s = fld.AsString().trimmed();
            // A null, blank or "0" price is shown as an empty box. Others get thousands separators
            // and up to three decimals: 12500 appears as 12,500 and 12500.5 as 12,500.5.
            text = fld.IsNull() || s.isEmpty() || s == u"0"_s
                       ? QString()
                       : FormatFloat(u"#,##0.###", s.toDouble());
        };
    }
}

// The own company: a code the master lacks is refused.
void TFrmMis::attachCompanyRules() {
    kenField(u"fSyaCD"_s).OnSetText = [this](db::Field& f, const QString& text) {
        const db::TableScope sya(FrmDbm->TblSya);
        editMode();
        if (text.trimmed().isEmpty()) {
            f.SetAsInteger(0);
            return;
        }
        // The limits are those of a signed 16-bit integer. The range is checked before the lookup,
        // so a number that is too large gets the range message and not the one about a missing
        // company.
        checkRange(f, text, -32768, 32767);
        if (!sya->Locate(u"fCD"_s, {text.trimmed().toInt()})) {
            Msg::error(u"自社名コードがありません！"_s);
            throw SilentAbort{};
        }
        f.SetAsString(text);
    };
}

void TFrmMis::applyPrintTitle(const QString& title) {
    db::Field& jyuKu = mTblKen.FieldByName(u"fJyuKu"_s);
    // Keeps the order status within what EditJyuKuExit accepts for the title: 1 to 3 for an
    // estimate, 4 or 5 for an invoice. Status 2 becomes 4 when the title changes to invoice, and
    // changing back gives 1, since the former status is not remembered. Title 3 leaves the status
    // alone.
    const int status = mis::TextToInt(jyuKu.AsString(), 1);
    if (title == u"1"_s) {
        setDisplay(u"EdHyodai2"_s, u"見積書"_s);
        if (status > 3) jyuKu.SetAsString(u"1"_s);
    } else if (title == u"2"_s) {
        setDisplay(u"EdHyodai2"_s, u"請求書"_s);
        if (status < 4) jyuKu.SetAsString(u"4"_s);
    } else {
        setDisplay(u"EdHyodai2"_s, u"その他"_s);
    }
    setDisplay(u"EditJMei"_s, mis::JyuKuName(mis::TextToInt(jyuKu.AsString(), 1)));
    QString hyodai;
    if (title == u"1"_s) {
        hyodai = mis::DrvText(u"fHyodai1Str"_s).trimmed();
        if (hyodai.isEmpty()) hyodai = u"御見積書"_s;
    } else if (title == u"2"_s) {
        hyodai = mis::DrvText(u"fHyodai2Str"_s).trimmed();
        if (hyodai.isEmpty()) hyodai = u"御請求書"_s;
    } else {
        // The third title has no built-in wording, unlike the first two, so its heading stays
        // empty when the settings hold none.
        hyodai = mis::DrvText(u"fHyodai3Str"_s).trimmed();
    }
    mTblKen.FieldByName(u"fHyodai"_s).SetAsString(hyodai);
    BtSei->setEnabled(title == u"2"_s);
}

void TFrmMis::onZSyoriChange(const QString& oldValue, const QString& newValue) {
    // The tax-inclusive total of the lines page.
    LSKin->setVisible(newValue == u"3"_s);
    TaxColumnsFollow(newValue == u"3"_s);
    if (newValue == u"3"_s && oldValue != u"3"_s && mTblKen.FieldByName(u"fKin"_s).AsFloat() != 0 &&
        Msg::info(u"\r\n見積書を再計算して税込単価、税込金額を設定しますか？"_s,
                  MsgButtons::YesNo) == MsgResult::Yes) {
        editMode();
        K11Click(RecalcSender::Other);
    }
}

void TFrmMis::checkTaxRowsAfterRateChange(bool rateChanged) {
    if (mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() != u"2"_s) return;
    // A table object of its own is opened for the search, so the cursor of the window's line
    // table, and a line being edited there, are not touched. It is closed again before the
    // question is put to the user.
    db::Table lines(FrmDbm->DbPrv, u"M9MEISAI.DB"_s);
    lines.Open();
    lines.SetIndexName(u"MeiIX4"_s);
    const bool hasTaxRow = lines.Locate(u"fMisNo;fGyoKu"_s, {misNo(), 4});
    lines.Close();
    if (!hasTaxRow) return;
    if (Msg::confirm(
            u"この見積書は消費税行を含んでいます。新しい消費税の設定で見積書を再計算しますか？"_s,
            MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    {
        // The guard covers only the recalculation. The inner block ends it before editMode() is
        // called, so TblKenBeforePost is back in place for the later post of the header.
        db::HandlerGuard guard(mTblKen.BeforePost);
        K11Click(rateChanged ? RecalcSender::TaxRate : RecalcSender::Other);
    }
    editMode();
}

void TFrmMis::EditJyuKuExit() {
    const QString title = mTblKen.FieldByName(u"fPHyo"_s).AsString().trimmed();
    const QString text = mTblKen.FieldByName(u"fJyuKu"_s).AsString().trimmed();
    // Blank counts as 1 and unreadable text as -1. Blank therefore passes on an estimate but not
    // on an invoice, which takes only 4 or 5. Title 3 keeps the wide range of 1 to 5.
    const int status = text.isEmpty() ? 1 : mis::TextToInt(text, -1);
    bool allowed = status >= 1 && status <= 5;
    if (title == u"1"_s) allowed = status >= 1 && status <= 3;
    if (title == u"2"_s) allowed = status == 4 || status == 5;
    if (!allowed) {
        Msg::warning(u"\r\n受注区分コードの誤り"_s);
        focusEdit(u"EditJyuKu"_s);
        return;
    }
    setDisplay(u"EditJMei"_s, mis::JyuKuName(status));
}

// ---- eras ----

void TFrmMis::SetRekiComboBox() {
    CbGengo1->clear();
    CbGengo1->addItem(u"西暦"_s);
    const QString rekiKu = mTblKen.FieldByName(u"fRekiKu"_s).AsString().trimmed();
    // Entry 0 is the western calendar, stored in fRekiKu as "0", and the eras follow in the order
    // of the master's primary index. The first era whose fMei2 equals fRekiKu is selected. If none
    // matches, the index stays -1 and the list shows no choice.
    int selected = rekiKu == u"0"_s ? 0 : -1;
    const db::TableScope rki(FrmDbm->TblRki);
    rki->SetIndexName(QString());
    for (rki->First(); !rki->Eof(); rki->Next()) {
        CbGengo1->addItem(rki->FieldByName(u"fMei1"_s).AsString());
        if (selected < 0 && !rekiKu.isEmpty() && rki->FieldByName(u"fMei2"_s).AsString() == rekiKu)
            selected = CbGengo1->count() - 1;
    }
    CbGengo1->setCurrentIndex(selected);
}

void TFrmMis::CbGengo1Change() {
    editMode();
    const QString name = CbGengo1->currentText();
    // Name, offset and calendar code are set together, because the year shown is computed from
    // fYY2 and fWa2 and SetRekiComboBox finds the entry again by fRekiKu. Entry 0 clears the name
    // and sets the offset to 0, so full years are shown.
    if (CbGengo1->currentIndex() > 0) {
        const db::TableScope rki(FrmDbm->TblRki);
        if (rki->Locate(u"fMei1"_s, {name})) {
            mTblKen.FieldByName(u"fNengo2"_s).SetAsString(rki->FieldByName(u"fMei1"_s).AsString());
            mTblKen.FieldByName(u"fWa2"_s).SetAsInteger(rki->FieldByName(u"fSa1"_s).AsInteger());
            mTblKen.FieldByName(u"fRekiKu"_s).SetAsString(rki->FieldByName(u"fMei2"_s).AsString());
        }
    } else {
        mTblKen.FieldByName(u"fNengo2"_s).SetAsString(QString());
        mTblKen.FieldByName(u"fWa2"_s).SetAsInteger(0);
        mTblKen.FieldByName(u"fRekiKu"_s).SetAsString(u"0"_s);
    }
    db::Field& yy = mTblKen.FieldByName(u"fYY2"_s);
    // A year before the first one of the chosen era cannot be shown. With an offset of 2018, a
    // stored 2019 is year 1 and stays, while 2018 would be year 0 and is replaced by the current
    // year.
    if (yy.AsInteger() - mTblKen.FieldByName(u"fWa2"_s).AsInteger() < 1)
        yy.SetAsInteger(CurrentDate().year());
    // The year's edit shows a value that depends on fWa2 as well. When only the offset changed,
    // fYY2 itself is the same, so the edit is told to read its text again.
    if (TDBEdit* e = Edit(u"EditTeiYY"_s)) e->Refresh();
    focusEdit(u"EditTeiNengou"_s);
}

// ---- posting ----

void TFrmMis::TblKenBeforePost() {
    // The second date set (fNengo1 to fWa1) is stamped with today on each post, whereas the date
    // typed on the cover is kept in the fields ending in 2. The era name and offset of the stamp
    // come from the settings and not from the header's chosen era.
    const QDate today = CurrentDate();
    mTblKen.FieldByName(u"fNengo1"_s).SetAsString(mis::DrvText(u"fNengo"_s));
    mTblKen.FieldByName(u"fYY1"_s).SetAsInteger(today.year());
    mTblKen.FieldByName(u"fMM1"_s).SetAsInteger(today.month());
    mTblKen.FieldByName(u"fDD1"_s).SetAsInteger(today.day());
    mTblKen.FieldByName(u"fWa1"_s).SetAsInteger(mis::TextToInt(mis::DrvText(u"fWa"_s)));
    // The general filling comes first; the loop after it gives a "0" to those of the labour prices
    // and fPPatNo that are still null, so these do not reach the table as null.
    ZeroNumericNulls(mTblKen);
    for (const char16_t* name :
         {u"fRoumu1", u"fRoumu2", u"fRoumu3", u"fRoumu4", u"fRoumu5", u"fPPatNo"})
        if (db::Field& f = mTblKen.FieldByName(QString::fromUtf16(name)); f.IsNull())
            f.SetAsString(u"0"_s);
}

void TFrmMis::registerCodes() {
    // Reads a request and clears it in one step, before the registration starts. A registration
    // that fails is therefore not tried again by the next post of the header.
    auto requested = [](int& tag) {
        const bool yes = tag == 1;
        tag = 0;
        return yes;
    };
    if (requested(TeiCDTag)) {
        const QString code = mTblKen.FieldByName(u"fTeiCD"_s).AsString().trimmed();
        // The pairs reverse the copying done in the rule of fTeiCD: the master's fAdd1 takes the
        // header's fTAdd1, and so on. The values come from the posted header, so names and
        // addresses typed after the question are included. A field added to one side should be
        // added to the other.
        registerNewCode(mTblKen, {FrmDbm->TblTis,
                                  0,
                                  u"fTeiCD"_s,
                                  code.toInt(),
                                  u"他のﾕｰｻﾞｰが先に提出先ｺｰﾄﾞ "_s + code + u" を登録しています"_s,
                                  {{u"fTei1", u"fTei1"},
                                   {u"fTei2", u"fTei2"},
                                   {u"fTRitsu", u"fTRitsu"},
                                   {u"fHasu", u"fHasu"},
                                   {u"fAdd1", u"fTAdd1"},
                                   {u"fAdd2", u"fTAdd2"},
                                   {u"fTel1", u"fTTel1"},
                                   {u"fTel2", u"fTTel2"},
                                   {u"fYubin", u"fTYubin"},
                                   {u"fCD2", nullptr}}});
    }
    if (requested(TanCDTag)) {
        const QString code = mTblKen.FieldByName(u"fTanCD"_s).AsString().trimmed();
        registerNewCode(mTblKen,
                        {FrmDbm->TblTnt,
                         1,
                         u"fTanCD"_s,
                         code.toInt(),
                         u"他のﾕｰｻﾞｰが先に担当者ｺｰﾄﾞ "_s + code + u" を登録しています"_s,
                         {{u"fTMei", u"fTMei"}, {u"fTel", u"fTTel"}, {u"fMail", u"fTMail"}}});
    }
    // The group is registered without a name (the group master names it), and silently.
    if (requested(GrpCDTag))
        registerNewCode(mTblKen, {FrmDbm->TblGrp,
                                  9,
                                  u"fCD"_s,
                                  mTblKen.FieldByName(u"fGrpCD"_s).AsInteger(),
                                  QString(),
                                  {}});
}

void TFrmMis::TblKenAfterPost() {
    // The codes are registered before the backup copy is made, so an error in the registration
    // leaves this method before the copy. SaveBackupCopy is an optional hook and is skipped when
    // it is not set.
    registerCodes();
    if (!misEngine().SaveBackupCopy) return;
    misEngine().SaveBackupCopy(*this);
}

// ---- SetLabel ----

void TFrmMis::SetLabel() {
    auto code = [this](const char16_t* name) {
        // An unreadable code becomes -1. The helper below skips empty names, so where a code has
        // no name the display keeps the text it had.
        return mis::TextToInt(mTblKen.FieldByName(QString::fromUtf16(name)).AsString(), -1);
    };
    auto show = [this](const QString& display, const QString& text) {
        if (!text.isEmpty()) setDisplay(display, text);
    };
    show(u"EditTanHa"_s, mis::HasuName(code(u"fHasu")));
    show(u"EditZei"_s, mis::ZeiName(code(u"fZSyori")));
    show(u"EditHaName"_s, mis::HasuName(code(u"fZHasu")));
    show(u"EditJMei"_s, mis::JyuKuName(code(u"fJyuKu")));
    show(u"EditTankaMei"_s, mis::TankaName(code(u"fTanKu")));
    show(u"EdHyodai2"_s, mis::HyodaiName(code(u"fPHyo")));
    BtSei->setEnabled(code(u"fPHyo") == 2);
    mMenuItems.at(u"MnAuto"_s)->setChecked(misHost().AutoMasterOn());

    ApplyCoverFont();

    for (int tab = 0; tab < 2; ++tab) {
        // The title is looked for in three steps: the one held by the main window, then the one in
        // the settings, then the built-in wording, so that a tab does not end up without a
        // caption.
        QString title = misHost().MemoTitle(tab);
        if (title.isEmpty()) title = mis::DrvText(tab == 0 ? u"fMemo1Str"_s : u"fMemo2Str"_s);
        if (title.trimmed().isEmpty()) title = tab == 0 ? u"メモ1"_s : u"メモ2"_s;
        TabCtl1->setTabText(tab, title);
    }

    LSKin->setVisible(mTblKen.FieldByName(u"fZSyori"_s).AsString().trimmed() == u"3"_s);

    ShowDatePanels();
    SetRekiComboBox();
}

// Every edit and name on the cover holds its longest text in the page's own font, whatever the
// face, size and screen resolution ("自動計算しない" beside the tax code).
void TFrmMis::sizeCoverControls() {
    for (const CoverWidth& c : mCoverWidths) {
        // The width is measured in the widget's present font, so this has to run again after each
        // change of the page font. With digits 7 pixels wide, a 4-character display has 28 pixels
        // of room; a possible name of 50 pixels raises that to 50, and the fixed 12 are added to
        // give 62.
        const QFontMetrics fm = c.widget->fontMetrics();
        int room = c.chars * fm.horizontalAdvance(u'0');
        for (const QString& t : c.texts) room = std::max(room, fm.horizontalAdvance(t));
        c.widget->setFixedWidth(room + 12);
    }
}

void TFrmMis::ApplyCoverFont() {
    QFont pageFont = PaBase1->font();
    // The size starts from the window's font and not from the page's, so a setting that is empty,
    // zero or unreadable brings the window's size back and does not keep the one applied before.
    int size = font().pointSize();
    try {
        const QString name = mis::DrvText(u"fKenFont"_s);
        if (!name.isEmpty()) pageFont.setFamily(name);
        bool ok = false;
        const int s = mis::DrvText(u"fKenFSize"_s).trimmed().toInt(&ok);
        if (ok && s > 0) size = s;
    } catch (...) {
    }
    pageFont.setPointSize(size);
    // The font must be on the page before the controls are sized, since they inherit it and are
    // measured with it.
    PaBase1->setFont(pageFont);
    sizeCoverControls();
    // The status panels grow with the font size from a base of 110 pixels at 9 points: 12 points
    // give 146.67, rounded to 147.
    const int w = int(std::lround(size * 110.0 / 9));
    for (int i = 0; i < 3; ++i) StBarPanels[size_t(i)]->setMinimumWidth(w);
}

void TFrmMis::ShowDatePanels() {
    // An empty date empties its panel: a carried-over invoice has not been edited or printed.
    const std::pair<const char16_t*, const char16_t*> dates[] = {
        {u"fCrDate", u"作成　"}, {u"fEdDate", u"修正　"}, {u"fPrDate", u"印刷　"}};
    for (int i = 0; i < 3; ++i) {
        const db::Field& f = mTblKen.FieldByName(QString::fromUtf16(dates[i].first));
        // A null date is treated like 0, and 0 gives an empty text. The text is set in both cases,
        // so the date of a document shown earlier does not stay in the panel.
        const double d = f.IsNull() ? 0 : f.AsDateTime();
        StBarPanels[size_t(i)]->setText(d != 0 ? QString::fromUtf16(dates[i].second) + formatDate(d)
                                               : QString());
    }
}
