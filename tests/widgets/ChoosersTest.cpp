/*
 * Checks the replaceable choosers that stand between the program and its dialogs. The first tests
 * put lambdas into the shared set that choosers() returns and call the ordinary functions, which
 * then answer without showing a dialog. The last runs the real dialogs and looks at where the
 * keyboard goes afterwards. As the set is shared by the whole process, each test restores it, by a
 * ChoosersScope or by resetChoosers().
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

#include "widgets/Choosers.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// The extra member is there so that the handler can show it was given the dialog as its own type,
// not just as a QDialog.
class NamedDialog : public QDialog {
  public:
    QString name = u"named"_s;
};

}  // namespace

TEST(Choosers, AScopePutsBackTheChoosersItFound) {
    resetChoosers();
    choosers().inputText = [](QWidget*, const QString&, const QString&, QString& text) {
        text = u"outer"_s;
        return true;
    };
    {
        const ChoosersScope scope;
        // Replaces the outer answer until the block ends; the scope's destructor then brings it
        // back, which the second InputText call shows.
        choosers().inputText = [](QWidget*, const QString&, const QString&, QString&) {
            return false;
        };
        QString text;
        EXPECT_FALSE(InputText(nullptr, u"t"_s, u"p"_s, text));
    }
    QString text;
    EXPECT_TRUE(InputText(nullptr, u"t"_s, u"p"_s, text));
    EXPECT_EQ(text, u"outer"_s);
    // The outer chooser was set without a scope, so it is taken out by hand before the next test.
    resetChoosers();
}

TEST(Choosers, AnsweredDialogsAreHandedOverAndOthersCancelled) {
    const ChoosersScope scope;
    QStringList seen;
    choosers().runModal = AnswerDialogs<NamedDialog>([&](NamedDialog& d) {
        seen << d.name;
        return QDialog::Accepted;
    });
    NamedDialog named;
    QDialog other;
    EXPECT_EQ(RunModal(named), int(QDialog::Accepted));
    // A plain QDialog is not a NamedDialog, so it is rejected without reaching the handler, and
    // seen keeps its single entry.
    EXPECT_EQ(RunModal(other), int(QDialog::Rejected));
    EXPECT_EQ(seen, QStringList{u"named"_s});
}

TEST(Choosers, FileQuestionsCarryWhatTheCallerAsked) {
    const ChoosersScope scope;
    FileQuestion asked;
    choosers().saveFile = [&](const FileQuestion& q) {
        // Copied, because the checks run after the call that owns the question has returned.
        asked = q;
        return u"/tmp/x.csv"_s;
    };
    EXPECT_EQ(ChooseSaveFile({.title = u"t"_s,
                              .folder = u"/tmp"_s,
                              .proposed = u"一覧.csv"_s,
                              .filter = u"CSV (*.csv)"_s,
                              .defaultSuffix = u"csv"_s}),
              u"/tmp/x.csv"_s);
    EXPECT_EQ(asked.proposed, u"一覧.csv"_s);
    EXPECT_EQ(asked.filter, u"CSV (*.csv)"_s);
    EXPECT_EQ(asked.defaultSuffix, u"csv"_s);
    EXPECT_EQ(asked.folder, u"/tmp"_s);
}

// The program's own dialogs, each cancelled as soon as it is up: the window that asked is the
// active one again and its focused widget has the keyboard, so that its shortcuts work.
TEST(Choosers, TheRealDialogsGiveTheKeyboardBackToTheWindowThatAsked) {
    resetChoosers();
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    QApplication::processEvents();
    // An assertion, not an expectation: if the edit lacks the focus to begin with, the checks
    // after the dialogs prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        // Each ask blocks in its dialog's own event loop, where this timer still fires. It
        // repeats, so one timer serves all four dialogs, and it does nothing while no modal dialog
        // is up.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    cancel.start(10);
    const std::function<void()> asks[] = {
        [] { ChooseSaveFile({.title = u"保存"_s, .folder = u"/tmp"_s}); },
        [] { ChooseOpenFile({.title = u"開く"_s, .folder = u"/tmp"_s}); },
        [] { ChooseFolder(nullptr, u"フォルダ"_s, u"/tmp"_s); },
        [] {
            QString text;
            InputText(nullptr, u"名前"_s, u"名前"_s, text);
        },
    };
    int i = 0;
    for (const auto& ask : asks) {
        ask();
        QApplication::processEvents();
        // The number printed on failure is the position in asks: 0 save, 1 open, 2 folder, 3 text.
        EXPECT_EQ(QApplication::activeWindow(), &window) << i;
        EXPECT_EQ(QApplication::focusWidget(), edit) << i;
        ++i;
    }
}
