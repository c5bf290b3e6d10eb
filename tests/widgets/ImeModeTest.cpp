// The input method's part in fields: half-width fields take their keys past it whatever mode
// the user's input method is in, number fields take what it makes of number keys as numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

#include "support/InputMethod.h"
#include "widgets/ImeMode.h"
#include "widgets/NumberEntry.h"
#include "widgets/SaNumEdit.h"

using namespace Qt::Literals::StringLiterals;

namespace qe::test {

TEST(ImeMode, EachModeAnswersTheInputMethodsQueryOfEveryKindOfField) {
    const std::function<std::unique_ptr<QWidget>()> kinds[] = {
        [] { return std::make_unique<QLineEdit>(); },
        [] { return std::make_unique<TSaNumEdit>(); },
        [] { return std::make_unique<QPlainTextEdit>(); },
    };
    for (const auto& make : kinds) {
        std::unique_ptr<QWidget> field = make();
        const char* kind = field->metaObject()->className();
        EXPECT_TRUE(TakesInputMethod(field.get())) << kind;
        // Switched back and forth, as a grid's editor follows its columns.
        for (const auto& [mode, takes] :
             {std::pair{ImeMode::Off, false}, std::pair{ImeMode::Hiragana, true},
              std::pair{ImeMode::Off, false}, std::pair{ImeMode::DontCare, true}}) {
            SetImeMode(field.get(), mode);
            EXPECT_EQ(TakesInputMethod(field.get()), takes) << kind << " " << int(mode);
            EXPECT_EQ(ImeModeOf(field.get()), mode) << kind;
        }
    }
}

// Only the one answer changes: the input method still reads the text around the cursor.
TEST(ImeMode, AFieldWithTheInputMethodOffAnswersItsOtherQueriesAsBefore) {
    QLineEdit field(u"abc"_s);
    SetImeMode(&field, ImeMode::Off);
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText);
    QCoreApplication::sendEvent(&field, &query);
    EXPECT_FALSE(query.value(Qt::ImEnabled).toBool());
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), u"abc"_s);
}

// A number field takes full-width digits and signs, committed by an input method or pasted,
// as the ASCII its rules read; a pattern keeps what it allows, and other text stays.
TEST(NumberEntry, TakesFullWidthNumbersAsTheirAsciiFormsAndKeepsToItsPattern) {
    const struct {
        const char16_t* pattern;  // empty: any text
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {
        {u"[0-9]*", u"１２３", u"123"},
        {u"[0-9]*", u"１２ａ", u""},
        {u"[-0-9.]*", u"−１．５", u"-1.5"},
        {u"", u"（１＋２）＊３・４", u"(1+2)*3/4"},
        {u"", u"あ１", u"あ1"},
        {u"", u"１\t２", u"1 2"},
    };
    for (const auto& c : cases) {
        for (bool pasted : {false, true}) {
            QLineEdit field;
            TakeNumbers(&field, QString::fromUtf16(c.pattern));
            if (pasted) {
                QApplication::clipboard()->setText(QString::fromUtf16(c.typed));
                field.paste();
            } else {
                ComposeAndCommit(&field, QString::fromUtf16(c.typed));
            }
            EXPECT_EQ(field.text(), QString::fromUtf16(c.kept))
                << QString::fromUtf16(c.typed).toStdString() << (pasted ? " pasted" : " committed");
        }
    }
}

TEST(NumberEntry, TheNumericEditTakesPastedFullWidthDigits) {
    TSaNumEdit edit;
    QApplication::clipboard()->setText(u"１，２３４．５"_s);
    edit.PasteFromClipboard();
    EXPECT_EQ(edit.Text(), u"1234.5"_s);
}

}  // namespace qe::test
