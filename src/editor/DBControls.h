// Data-aware controls of the estimate window: an edit, a memo and a radio group bound to a data
// source and a field name. A typed text goes to the field through its set-text handler when the
// control is left or the table posts; a refused text stays in the control for correction. What
// is typed or pasted is held to what the estimate file holds (widgets/Cp932Entry): the memo
// stores its line breaks as CR LF.
#pragma once
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/DataSource.h"
#include "widgets/Cp932Entry.h"

class QRadioButton;

namespace qe {

namespace db {
class Field;
class Table;
}  // namespace db

// Connects a bound control to its source's notifications.
template <class Control>
void followSource(Control* control, db::DataSource* source, const QString& fieldName);

// Which keys an edit lets through.
enum class KeyFilter {
    Any,
    Digits,   // Backspace, Enter, Escape and 0-9; digits only up to the display width
    Formula,  // also * + - /
};

class TDBEdit : public QLineEdit {
    Q_OBJECT
  public:
    TDBEdit(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);

    const QString& FieldName() const { return mFieldName; }
    db::Field* GetField() const;
    // A formula edit also refuses a paste or a composition that brings other characters than
    // its keys, the grouping commas and points it shows, blanks and brackets, with `refusal`.
    void SetKeyFilter(KeyFilter filter, int displayWidth = 0, const QString& refusal = {});
    // The field is half-width: letters, digits and signs come in as ASCII (GuardHalfWidth).
    void SetHalfWidth();
    // Hands a typed text over to the field; false when it was refused (it stays in the edit).
    bool UpdateRecord();
    // Re-reads the field unless a typed text is pending.
    void Refresh();
    bool Pending() const { return mPending; }

    std::function<void()> OnEnter;
    std::function<void()> OnExit;
    // Every key with its modifiers, before the filter.
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void typed();
    TextRoom room() const;

    QPointer<db::DataSource> mSource;
    QString mFieldName;
    KeyFilter mFilter = KeyFilter::Any;
    int mDisplayWidth = 0;
    bool mPending = false;
    template <class Control>
    friend void followSource(Control*, db::DataSource*, const QString&);
    bool mRefreshing = false;
    QString mShown;  // the field's text as last shown
    bool mShownValid = false;
};

// A long text is shown from its beginning at once while a worker thread builds the whole of it
// in a document of its own, which takes the beginning's place when it is done; so a memo of
// megabytes does not hold up the opening. Whatever reads or changes the text waits for the
// whole first.
class TDBMemo : public QPlainTextEdit {
    Q_OBJECT
  public:
    TDBMemo(db::DataSource* source, const QString& fieldName, QWidget* parent = nullptr);
    ~TDBMemo() override;
    bool UpdateRecord();
    void Refresh();
    // Puts in at once the whole of the shown text, when only its beginning is in.
    void FillAll();
    bool Filling() const { return mBuild != nullptr; }

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    struct Build;
    void startBuild();
    void stopBuild();
    void takeBuild();

    std::unique_ptr<Build> mBuild;  // the whole text being built; null: all of it is in
    quint64 mBuildNo = 0;           // which build a finished worker reports
    QPointer<db::DataSource> mSource;
    QString mFieldName;
    bool mPending = false;
    template <class Control>
    friend void followSource(Control*, db::DataSource*, const QString&);
    bool mRefreshing = false;
    QByteArray mShown;  // the field's text (UTF-8, as stored) as last shown
    bool mShownValid = false;
};

// A list of values whose text is the field's: a chosen item or a typed text waits, as an edit's
// text does, until the control is left or the table posts; Escape throws it away.
class TDBComboBox : public QComboBox {
    Q_OBJECT
  public:
    TDBComboBox(db::DataSource* source, const QString& fieldName, const QStringList& items,
                QWidget* parent = nullptr);

    db::Field* GetField() const;
    bool UpdateRecord();
    void Refresh();
    // Drops a pending text and shows the field again.
    void Reset();
    bool Pending() const { return mPending; }

    std::function<void()> OnEnter;
    // The user chose item index (from 0) or typed a text (index -1).
    std::function<void(int index)> OnChange;
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void changed(int index);

    QPointer<db::DataSource> mSource;
    QString mFieldName;
    bool mPending = false;
    bool mRefreshing = false;
    template <class Control>
    friend void followSource(Control*, db::DataSource*, const QString&);
};

// One button per value; choosing a button stores its value.
class TDBRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TDBRadioGroup(db::DataSource* source, const QString& fieldName, const QString& caption,
                  const QStringList& items, const QStringList& values, QWidget* parent = nullptr);
    void Refresh();
    int ItemIndex() const;

  private:
    QPointer<db::DataSource> mSource;
    QString mFieldName;
    QStringList mValues;
    QList<QRadioButton*> mButtons;
    bool mRefreshing = false;
};

}  // namespace qe
