// Every way the user changes the cover page marks the header changed (the save flag and the
// header's edited flag together), and what is no edit of a part marks only the save flag.
#include <QApplication>

#include "EditorFixture.h"

namespace qe::test {

TEST_F(EditorTest, EveryCoverEditMarksTheHeaderChanged) {
    TFrmMis* w = NewEstimate();
    MessageScript script;  // every question answered with its first button
    QStringList unmarked, refused;
    int typed = 0;
    for (TDBEdit* e : w->PaBase1->findChildren<TDBEdit*>()) {
        if (e->isReadOnly() || !e->isEnabled()) continue;
        if (w->TblKen().Editing()) w->TblKen().Post();
        w->MarkSaved();
        w->ClearEditFlags();
        const QString text = e->text().trimmed() == u"1"_s ? u"2"_s : u"1"_s;
        bool took = false;
        try {
            took = Type(e, text);
        } catch (const SilentAbort&) {
            // A rule refused the text after its message: no edit.
        }
        if (!took) {
            refused << e->objectName();
            if (w->TblKen().Editing()) w->TblKen().Cancel();
            continue;
        }
        ++typed;
        if (!w->SaveFlg() || !w->EditKenFlg() || w->EditMeiFlg())
            unmarked << e->objectName() + u" ("_s + e->FieldName() + u')';
    }
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join(u", ").toStdString();
    // The cover page has some forty edits; each took its text.
    EXPECT_GE(typed, 30) << "refused: " << refused.join(u", ").toStdString();
    if (w->TblKen().Editing()) w->TblKen().Post();
    w->MarkSaved();
}

TEST_F(EditorTest, AMemoOrAHeaderStateChangeMarksOnlyTheSaveFlag) {
    TFrmMis* w = NewEstimate();
    w->MarkSaved();
    w->ClearEditFlags();
    w->TblKen().Edit();  // the header's data source changes state
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_FALSE(w->EditKenFlg());
    EXPECT_FALSE(w->EditMeiFlg());
    w->TblKen().Cancel();
    w->MarkSaved();

    w->MarkChanged(TFrmMis::Changed::Lines);
    EXPECT_TRUE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());
    EXPECT_FALSE(w->EditKenFlg());
    w->MarkSaved();
    EXPECT_FALSE(w->SaveFlg());
    EXPECT_TRUE(w->EditMeiFlg());  // kept for the save history
}

}  // namespace qe::test
