// The estimate window's fields and dialogs as an input method meets them: half-width fields take
// their keys past it, and what it makes of number keys in kana mode is taken as digits.
#include <QApplication>
#include <QClipboard>

#include "EditorFixture.h"
#include "editor/KinSetDialog.h"
#include "editor/QEEdHat.h"
#include "editor/QETan.h"
#include "editor/TisInfo.h"
#include "editor/TntInfo.h"
#include "support/InputMethod.h"

namespace qe::test {

namespace {

using FieldInputMethodTest = EditorTest;

}  // namespace

TEST_F(FieldInputMethodTest, HalfWidthFieldsTakeTheirKeysPastTheInputMethod) {
    TFrmMis* w = NewEstimate();
    TFrTisInfo customer(*w);
    TFrTntInfo person(*w);
    TFrmTan1 prices(*w, TFrmTan1::Target::UnitPrice);
    TFrEdHat suppliers(*w);
    TFrHinFnd find(*w);
    const struct {
        const char* name;
        QWidget* field;
        bool takes;
    } cases[] = {
        {"estimate number", w->Edit(u"EditMisNo2"_s), false},
        {"construction name", w->Edit(u"EditKouMei"_s), true},
        {"customer telephone", customer.Edit(u"DbTel1"_s), false},
        {"customer address", customer.Edit(u"DbAdd1"_s), true},
        {"person telephone", person.Edit(u"DbTel"_s), false},
        {"price range from", prices.Edit1, false},
        {"price range to", prices.Edit2, false},
        {"supplier range from", suppliers.Edit1, false},
        {"supplier range to", suppliers.Edit2, false},
        {"find text", find.EdMei, true},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.field, nullptr) << c.name;
        EXPECT_EQ(TakesInputMethod(c.field), c.takes) << c.name;
    }
}

// Digits composed or pasted in full width reach the fields' rules as digits.
TEST_F(FieldInputMethodTest, NumbersComposedOrPastedInFullWidthAreTakenAsDigits) {
    TFrmMis* w = NewEstimate();
    TFrmTan1 prices(*w, TFrmTan1::Target::UnitPrice);
    ComposeAndCommit(prices.Edit1, u"１２"_s);
    EXPECT_EQ(prices.Edit1->text(), u"12"_s);
    QApplication::clipboard()->setText(u"１５"_s);
    prices.Edit2->paste();
    EXPECT_EQ(prices.Edit2->text(), u"15"_s);
    prices.Edit3->clear();
    ComposeAndCommit(prices.Edit3, u"−１．５"_s);
    EXPECT_EQ(prices.Edit3->text(), u"-1.5"_s);
    TFrEdHat suppliers(*w);
    ComposeAndCommit(suppliers.EdHatCD, u"５"_s);
    EXPECT_EQ(suppliers.EdHatCD->text(), u"5"_s);
    // A cover field that takes digits: the month, stored as the number.
    TDBEdit* month = w->Edit(u"EditTeiMM"_s);
    month->setFocus();
    month->selectAll();
    ComposeAndCommit(month, u"１２"_s);
    EXPECT_EQ(month->text(), u"12"_s);
    ASSERT_TRUE(month->UpdateRecord());
    EXPECT_EQ(w->TblKen().FieldByName(u"fMM2"_s).AsInteger(), 12);
}

}  // namespace qe::test
