#include "editor/DBControls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <atomic>

#include "db/Field.h"
#include "db/Table.h"
#include "platform/Msg.h"
#include "widgets/Cp932Entry.h"
#include "widgets/FieldFocus.h"
#include "widgets/MenuFocus.h"
#include "widgets/NumberEntry.h"

using namespace Qt::Literals::StringLiterals;

namespace qe {

namespace {

db::Field* fieldOf(db::DataSource* source, const QString& name) {
    if (!source || !source->DataSet() || !source->DataSet()->Active()) return nullptr;
    return source->DataSet()->FindField(name);
}

// Stores text through the field's handlers; a refusal is reported (a silent abort was already
// reported by the rule) and leaves the field unchanged.
bool storeText(db::DataSource* source, db::Field* field,
               const std::function<void(db::Field&)>& store) {
    if (!field) return true;
    try {
        db::Table& t = field->DataSet();
        if (!t.Editing()) {
            if (!source->AutoEdit()) return false;
            t.Edit();
        }
        store(*field);
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

}  // namespace

// A bound control follows its source: a changed row or field redisplays it, a cancel throws
// the typed text away, and a refused text stops the post.
template <class Control>
void followSource(Control* c, db::DataSource* source, const QString& fieldName) {
    if (!source) return;
    QObject::connect(source, &db::DataSource::dataChanged, c, [c, fieldName](db::Field* f) {
        if (!f || f->FieldName() == fieldName) c->Refresh();
    });
    QObject::connect(source, &db::DataSource::dataSetChanged, c, [c] { c->Refresh(); });
    QObject::connect(source, &db::DataSource::stateChanged, c, [c, source] {
        if (source->DataSet() && !source->DataSet()->Editing()) c->mPending = false;
        c->Refresh();
    });
    QObject::connect(source, &db::DataSource::updateData, c, [c] {
        if (!c->UpdateRecord()) throw SilentAbort{};
    });
}

TDBEdit::TDBEdit(db::DataSource* source, const QString& fieldName, QWidget* parent)
    : QLineEdit(parent), mSource(source), mFieldName(fieldName) {
    GuardCp932(this, room());
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::typed);
    followSource(this, source, fieldName);
    SetLeaveCheck(this, [this] { return UpdateRecord(); });
    Refresh();
}

db::Field* TDBEdit::GetField() const {
    return fieldOf(mSource, mFieldName);
}

void TDBEdit::SetKeyFilter(KeyFilter filter, int displayWidth, const QString& refusal) {
    mFilter = filter;
    mDisplayWidth = displayWidth;
    // The keys are filtered; what an input method or a paste brings comes through the validator.
    if (filter == KeyFilter::Formula)
        TakeNumbers(this, u"[0-9.,*+\\-/() ]*"_s, room(), refusal);
    else if (filter != KeyFilter::Any)
        TakeNumbers(this, {}, room());
}

void TDBEdit::SetHalfWidth() {
    GuardHalfWidth(this, room());
}

TextRoom TDBEdit::room() const {
    return [this] { return RoomOf(GetField()); };
}

void TDBEdit::Refresh() {
    if (mPending) return;
    const db::Field* f = GetField();
    mRefreshing = true;
    setText(f ? (hasFocus() ? f->Text() : f->DisplayText()) : QString());
    mRefreshing = false;
}

void TDBEdit::typed() {
    if (mRefreshing) return;
    mPending = true;
    db::Field* f = GetField();
    if (!f || !mSource->AutoEdit()) return;
    try {
        if (!f->DataSet().Editing()) f->DataSet().Edit();
    } catch (...) {
        reportCurrentException();
    }
}

bool TDBEdit::UpdateRecord() {
    if (!mPending) return true;
    const QString typedText = text();
    const bool ok = storeText(mSource, GetField(), [&](db::Field& f) { f.SetText(typedText); });
    if (ok) {
        mPending = false;
        Refresh();
    } else {
        // The refused text is selected, so the next value typed takes its place.
        selectAll();
    }
    return ok;
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Back from a menu: the field was never left.
    if (MenuFocusChange(*event)) return;
    Refresh();
    // Entered by keyboard or by a rule, the whole text is selected, so that what is typed
    // replaces it (a showing of the field's text would drop the selection Tab made).
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
        reason != Qt::ActiveWindowFocusReason)
        selectAll();
    if (OnEnter) runGuarded(OnEnter);
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!LeavesField(this, *event)) return;
    if (!UpdateRecord()) {
        // The text stays for correction and the focus comes back.
        QTimer::singleShot(0, this, [this] {
            setFocus();
            selectAll();
        });
        return;
    }
    Refresh();
    if (OnExit) runGuarded(OnExit);
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) OnKeyDown(event->key(), event->modifiers());
    const int key = event->key();
    const bool control = key == Qt::Key_Backspace || key == Qt::Key_Return ||
                         key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
                         key == Qt::Key_Backtab || key == Qt::Key_Left || key == Qt::Key_Right ||
                         key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Delete ||
                         key == Qt::Key_F1 || (event->modifiers() & Qt::ControlModifier);
    if (mFilter != KeyFilter::Any && !control && !event->text().isEmpty()) {
        const QChar c = event->text().at(0);
        const bool digit = c >= u'0' && c <= u'9';
        const bool op =
            mFilter == KeyFilter::Formula && (c == u'*' || c == u'+' || c == u'-' || c == u'/');
        if (!digit && !op) {
            QApplication::beep();
            return;
        }
        if (digit && mFilter == KeyFilter::Digits && mDisplayWidth > 0 && !hasSelectedText() &&
            text().size() >= mDisplayWidth) {
            QApplication::beep();
            return;
        }
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A rule may have moved the focus itself.
        if (UpdateRecord() && hasFocus()) focusNextChild();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool TDBEdit::event(QEvent* event) {
    // Tab never reaches keyPressEvent; the rules still want to know it was pressed. The text is
    // handed over before the keyboard moves on: a refused one keeps it here, and a rule that
    // sent the keyboard elsewhere itself has moved it already.
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & Qt::ControlModifier)) {
            if (OnKeyDown) OnKeyDown(k->key(), k->modifiers());
            if (!UpdateRecord() || !hasFocus()) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

namespace {

// What is shown at once: more than a maximised memo shows. A longer text is built whole by a
// worker in pieces, so that a newer text stops it after a piece.
constexpr qsizetype kMemoHeadBytes = 128 * 1024;
constexpr qsizetype kMemoStepBytes = 256 * 1024;

// The end of a piece of at least `bytes` from `from`: just after a line feed, so no CR LF pair
// or UTF-8 sequence is split and each piece goes on the line where the last one stopped.
qsizetype memoPieceEnd(QByteArrayView text, qsizetype from, qsizetype bytes) {
    if (text.size() - from <= bytes) return text.size();
    const qsizetype lf = text.indexOf('\n', from + bytes - 1);
    return lf < 0 ? text.size() : lf + 1;
}

// What the memo's own document is set up with, for a document built elsewhere.
struct MemoSetup {
    QFont font;
    QTextOption option;
    qreal margin = 0;
    int maximumBlockCount = 0;
    bool undo = true;
};

// The whole text in a document of its own, in the blocks setPlainText makes, not modified, with
// no undo step, under a plain-text layout. Null when `stop` was set on the way.
std::unique_ptr<QTextDocument> buildMemoDocument(const QByteArray& text, const MemoSetup& setup,
                                                 const std::atomic<bool>& stop) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(setup.font);
    doc->setDefaultTextOption(setup.option);
    doc->setDocumentMargin(setup.margin);
    doc->setMaximumBlockCount(setup.maximumBlockCount);
    {
        QTextCursor end(doc.get());
        for (qsizetype at = 0; at < text.size();) {
            if (stop.load(std::memory_order_relaxed)) return nullptr;
            const qsizetype to = memoPieceEnd(text, at, kMemoStepBytes);
            end.insertText(QString::fromUtf8(QByteArrayView(text).sliced(at, to - at)));
            at = to;
        }
    }
    doc->setUndoRedoEnabled(setup.undo);
    doc->setModified(false);
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
    return doc;
}

}  // namespace

// A worker's document; it belongs to the worker until the worker has ended.
struct TDBMemo::Build {
    std::unique_ptr<QThread> thread;
    std::atomic<bool> stop{false};
    std::unique_ptr<QTextDocument> doc;  // handed to the memo's thread by the worker
};

TDBMemo::TDBMemo(db::DataSource* source, const QString& fieldName, QWidget* parent)
    : QPlainTextEdit(parent), mSource(source), mFieldName(fieldName) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (mRefreshing) return;
        mShown.clear();  // typed: what the field holds is no longer what is shown
        mShownValid = false;
        mPending = true;
        if (db::Field* f = fieldOf(mSource, mFieldName); f && mSource->AutoEdit()) {
            try {
                if (!f->DataSet().Editing()) f->DataSet().Edit();
            } catch (...) {
                reportCurrentException();
            }
        }
    });
    followSource(this, source, fieldName);
    Refresh();
}

TDBMemo::~TDBMemo() {
    stopBuild();
}

void TDBMemo::Refresh() {
    if (mPending) return;
    const db::Field* f = fieldOf(mSource, mFieldName);
    // Read where the row holds it: every move of the memo table asks again, and a long memo
    // is built again only when its text is another.
    QByteArray copy;
    const QByteArrayView text = f ? f->BytesView(copy) : QByteArrayView();
    if (mShownValid && text == QByteArrayView(mShown)) return;
    stopBuild();
    mShown = copy.isNull() ? text.toByteArray() : copy;
    mShownValid = true;
    const qsizetype head = memoPieceEnd(mShown, 0, kMemoHeadBytes);
    // The worker first: it has the longer way to go.
    if (head < mShown.size()) startBuild();
    mRefreshing = true;
    setPlainText(QString::fromUtf8(QByteArrayView(mShown).first(head)));
    mRefreshing = false;
}

void TDBMemo::startBuild() {
    const QTextDocument* shown = document();
    MemoSetup setup{shown->defaultFont(), shown->defaultTextOption(), shown->documentMargin(),
                    shown->maximumBlockCount(), shown->isUndoRedoEnabled()};
    auto build = std::make_unique<Build>();
    build->thread.reset(
        QThread::create([b = build.get(), text = mShown, setup = std::move(setup), to = thread()] {
            try {
                b->doc = buildMemoDocument(text, setup, b->stop);
                if (b->doc) b->doc->moveToThread(to);
            } catch (...) {
                b->doc.reset();  // the memo lays the text in itself
            }
        }));
    const quint64 no = ++mBuildNo;
    connect(build->thread.get(), &QThread::finished, this, [this, no] {
        if (mBuild && mBuildNo == no) takeBuild();
    });
    build->thread->start();
    mBuild = std::move(build);
}

void TDBMemo::stopBuild() {
    if (!mBuild) return;
    mBuild->stop = true;
    mBuild->thread->wait();
    mBuild.reset();
}

void TDBMemo::takeBuild() {
    const std::unique_ptr<Build> build = std::move(mBuild);
    build->thread->wait();
    mRefreshing = true;
    if (!build->doc) {
        setPlainText(QString::fromUtf8(mShown));
        mRefreshing = false;
        return;
    }
    // Where the user was in the beginning stays: the cursor and the scrolled position.
    const QTextCursor was = textCursor();
    const int anchor = was.anchor(), position = was.position();
    const int across = horizontalScrollBar()->value(), down = verticalScrollBar()->value();
    // A document built before is the memo's to delete; the first goes with setDocument.
    std::unique_ptr<QTextDocument> old(document()->parent() == this ? document() : nullptr);
    QTextDocument* doc = build->doc.release();
    doc->setParent(this);
    setDocument(doc);
    if (anchor != 0 || position != 0) {
        QTextCursor at(doc);
        at.setPosition(anchor);
        at.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(at);
    }
    horizontalScrollBar()->setValue(across);
    verticalScrollBar()->setValue(down);
    mRefreshing = false;
}

void TDBMemo::FillAll() {
    if (mBuild) takeBuild();
}

namespace {

// Events by which the user reads or changes the memo's text.
bool touchesMemoText(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool TDBMemo::event(QEvent* event) {
    if (touchesMemoText(event->type())) FillAll();
    return QPlainTextEdit::event(event);
}

bool TDBMemo::viewportEvent(QEvent* event) {
    if (touchesMemoText(event->type())) FillAll();
    return QPlainTextEdit::viewportEvent(event);
}

// What is typed or pasted into the memo goes in only when CP932 holds it, cleaned of control
// characters; the memo stays as it was otherwise.
void TDBMemo::keyPressEvent(QKeyEvent* event) {
    if (!isReadOnly() && RefuseUnfit(this, event->text())) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TDBMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (!isReadOnly() && RefuseUnfit(this, event->commitString())) {
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void TDBMemo::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source || !source->hasText()) return;
    const QString text = source->text();
    if (RefuseUnfit(this, text)) return;
    textCursor().insertText(MemoText(text));
    ensureCursorVisible();
}

bool TDBMemo::UpdateRecord() {
    if (!mPending) return true;
    FillAll();
    const QString typedText = MemoText(toPlainText());
    const bool ok = storeText(mSource, fieldOf(mSource, mFieldName),
                              [&](db::Field& f) { f.SetAsString(typedText); });
    if (ok) mPending = false;
    return ok;
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    UpdateRecord();
}

TDBComboBox::TDBComboBox(db::DataSource* source, const QString& fieldName, const QStringList& items,
                         QWidget* parent)
    : QComboBox(parent), mSource(source), mFieldName(fieldName) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    GuardCp932(lineEdit(), [this] { return RoomOf(GetField()); });
    addItems(items);
    connect(this, &QComboBox::activated, this, [this](int index) { changed(index); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { changed(-1); });
    followSource(this, source, fieldName);
    SetLeaveCheck(this, [this] { return UpdateRecord(); });
    Refresh();
}

db::Field* TDBComboBox::GetField() const {
    return fieldOf(mSource, mFieldName);
}

void TDBComboBox::changed(int index) {
    if (mRefreshing) return;
    mPending = true;
    if (db::Field* f = GetField(); f && mSource->AutoEdit()) {
        try {
            if (!f->DataSet().Editing()) f->DataSet().Edit();
        } catch (...) {
            reportCurrentException();
        }
    }
    if (OnChange) runGuarded([&] { OnChange(index); });
}

bool TDBComboBox::UpdateRecord() {
    if (!mPending) return true;
    const QString typedText = currentText();
    const bool ok = storeText(mSource, GetField(), [&](db::Field& f) { f.SetText(typedText); });
    if (ok) {
        mPending = false;
        Refresh();
    }
    return ok;
}

void TDBComboBox::Refresh() {
    if (mPending) return;
    const db::Field* f = GetField();
    mRefreshing = true;
    const QString text = f ? f->Text() : QString();
    setCurrentIndex(findText(text));
    setEditText(text);
    mRefreshing = false;
}

void TDBComboBox::Reset() {
    mPending = false;
    Refresh();
}

void TDBComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    if (OnEnter && !MenuFocusChange(*event)) runGuarded(OnEnter);
}

void TDBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The list's own pop-up or a menu takes the focus for a moment: that is no leaving.
    if ((view() && view()->isVisible()) || !LeavesField(this, *event)) return;
    if (!UpdateRecord()) QTimer::singleShot(0, this, [this] { setFocus(); });
}

void TDBComboBox::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown) OnKeyDown(event->key(), event->modifiers());
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        Reset();
        event->accept();  // the list's own undo, not the dialog's cancel
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (UpdateRecord() && hasFocus()) focusNextChild();
        return;
    }
    QComboBox::keyPressEvent(event);
}

TDBRadioGroup::TDBRadioGroup(db::DataSource* source, const QString& fieldName,
                             const QString& caption, const QStringList& items,
                             const QStringList& values, QWidget* parent)
    : QGroupBox(caption, parent), mSource(source), mFieldName(fieldName), mValues(values) {
    auto* row = new QHBoxLayout(this);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        row->addWidget(b);
        mButtons << b;
        connect(b, &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on || mRefreshing) return;
            const QString value = mValues.value(i);
            storeText(mSource, fieldOf(mSource, mFieldName),
                      [&](db::Field& f) { f.SetText(value); });
        });
    }
    if (source) {
        connect(source, &db::DataSource::dataChanged, this, [this](db::Field* f) {
            if (!f || f->FieldName() == mFieldName) Refresh();
        });
        connect(source, &db::DataSource::dataSetChanged, this, [this] { Refresh(); });
    }
    Refresh();
}

int TDBRadioGroup::ItemIndex() const {
    for (qsizetype i = 0; i < mButtons.size(); ++i)
        if (mButtons[i]->isChecked()) return int(i);
    return -1;
}

void TDBRadioGroup::Refresh() {
    const db::Field* f = fieldOf(mSource, mFieldName);
    const qsizetype index = f ? mValues.indexOf(f->AsString().trimmed()) : -1;
    mRefreshing = true;
    for (qsizetype i = 0; i < mButtons.size(); ++i) {
        mButtons[i]->setAutoExclusive(false);
        mButtons[i]->setChecked(i == index);
        mButtons[i]->setAutoExclusive(true);
    }
    mRefreshing = false;
}

}  // namespace qe
