/*
 * Turns nine flat tool buttons into commands on the table behind a data source. A click runs
 * BtnClick, which looks the table up afresh through the source, acts on it, refreshes the buttons
 * and then tells OnClick. The source's signals lead to the same refresh, so the buttons also
 * follow changes made elsewhere. Without a source, or with its table closed, all buttons are
 * disabled and BtnClick does nothing.
 */
#include "widgets/DBNavigator.h"

#include <QHBoxLayout>

#include "db/DataSource.h"
#include "db/Table.h"
#include "platform/Msg.h"

namespace qe {

namespace {

struct ButtonFace {
    const char16_t* text;
    const char16_t* hint;
};
// Indexed by the value of NavBtn, so the order must match that enum.
constexpr ButtonFace kFaces[TDBNavigator::kButtonCount] = {
    {u"|◀", u"先頭レコード"}, {u"◀", u"前レコード"}, {u"▶", u"次レコード"},
    {u"▶|", u"最終レコード"}, {u"+", u"挿入"},       {u"-", u"削除"},
    {u"▲", u"編集"},          {u"✔", u"保存"},       {u"✖", u"キャンセル"},
};

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromUtf16(kFaces[i].text));
        b->setToolTip(QString::fromUtf16(kFaces[i].hint));
        // A click leaves the keyboard with the field that has it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(25);
        row->addWidget(b);
        mButtons[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this,
                [this, i] { runGuarded([this, i] { BtnClick(NavBtn(i)); }); });
    }
    updateButtons();
}

TDBNavigator::~TDBNavigator() = default;

void TDBNavigator::SetDataSource(db::DataSource* source) {
    // Drops every connection from the old source, so that setting the same source twice does not
    // double the updates.
    if (mSource) disconnect(mSource, nullptr, this, nullptr);
    mSource = source;
    if (source) {
        connect(source, &db::DataSource::stateChanged, this, &TDBNavigator::updateButtons);
        connect(source, &db::DataSource::dataChanged, this, [this] { updateButtons(); });
        connect(source, &db::DataSource::dataSetChanged, this, &TDBNavigator::updateButtons);
        connect(source, &QObject::destroyed, this, [this] {
            // Cleared before the refresh, which would otherwise ask the dying source for its
            // table.
            mSource = nullptr;
            updateButtons();
        });
    }
    updateButtons();
}

void TDBNavigator::SetVisibleButtons(std::initializer_list<NavBtn> buttons) {
    for (QToolButton* b : mButtons) b->setVisible(false);
    for (NavBtn b : buttons) mButtons[size_t(b)]->setVisible(true);
}

void TDBNavigator::BtnClick(NavBtn b) {
    db::Table* t = mSource ? mSource->DataSet() : nullptr;
    if (!t || !t->Active()) return;
    switch (b) {
        case NavBtn::First:
            t->First();
            break;
        case NavBtn::Prior:
            t->Prior();
            break;
        case NavBtn::Next:
            t->Next();
            break;
        case NavBtn::Last:
            t->Last();
            break;
        case NavBtn::Insert:
            t->Insert();
            break;
        case NavBtn::Delete:
            // A row still being inserted is given up without a question.
            if (t->State() == db::DataSetState::Insert) {
                t->Cancel();
                break;
            }
            if (t->IsEmpty()) return;
            // A refusal returns early, so OnClick does not run.
            if (mConfirmDelete && Msg::confirm(u"レコードを削除しますか？"_s) != MsgResult::Yes)
                return;
            if (t->Editing()) t->Cancel();
            t->Delete();
            break;
        case NavBtn::Edit:
            t->Edit();
            break;
        case NavBtn::Post:
            if (t->Editing()) t->Post();
            break;
        case NavBtn::Cancel:
            if (t->Editing()) t->Cancel();
            break;
    }
    updateButtons();
    // Not reached when the table call throws.
    if (OnClick) OnClick(b);
}

void TDBNavigator::updateButtons() {
    db::Table* t = mSource ? mSource->DataSet() : nullptr;
    const bool active = t && t->Active() && isEnabled();
    const bool editing = active && t->Editing();
    const bool up = active && !t->Bof();
    const bool down = active && !t->Eof();
    // Bof and Eof together mean no rows: an empty table gives false, but a row being inserted into
    // it gives true, so Delete can cancel it.
    const bool any = active && (editing || !(t->Bof() && t->Eof()));
    // In NavBtn order, as the loop below pairs them by index.
    const bool state[kButtonCount] = {up, up, down, down, active, any, active && !editing,
                                      editing, editing};
    for (int i = 0; i < kButtonCount; ++i) mButtons[size_t(i)]->setEnabled(state[i]);
}

}  // namespace qe
