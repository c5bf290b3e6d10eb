// The list of choices a grid cell offers, as a closed drop-down: it opens only when the user asks
// for it (the button at the cell's right end, Alt+Down, F4), never by entering the cell, typing,
// a post or a move. While open it takes Up, Down, Enter and Esc; a click elsewhere closes it and
// then acts as it would have without the list. The cell keeps the keyboard throughout, so its
// input method and its rules stay the cell's.
#pragma once
#include <QObject>
#include <QPointer>
#include <QListWidget>
#include <QStringList>

#include "widgets/ImeMode.h"

class QAction;
class QKeyEvent;
class QLineEdit;

namespace qe {

class ChoiceList : public QObject {
    Q_OBJECT
  public:
    // Belongs to the editor and goes with it.
    ChoiceList(QLineEdit* editor, QStringList choices, ImeMode ime);
    ~ChoiceList() override;
    // The list the editor offers; null when it offers none.
    static ChoiceList* Of(const QLineEdit* editor);

    const QStringList& Choices() const { return mChoices; }
    // The shown list; null while it is closed.
    QListWidget* List() const { return mList; }
    bool IsOpen() const { return mList != nullptr; }
    void Open();
    void Close();
    // A key the list takes where it reaches the editor: one that opens it, or one it uses while
    // open.
    bool Wants(const QKeyEvent& event) const;
    // A key that reaches the editor: true when the list took it.
    bool Key(const QKeyEvent& event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void choose(int row);
    void place();
    bool isOwnButton(const QObject* o) const;

    QLineEdit* mEditor;
    QStringList mChoices;
    ImeMode mIme;
    QAction* mButton;
    QPointer<QListWidget> mList;
};

}  // namespace qe
