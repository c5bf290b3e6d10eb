// Every message of the estimate window that is about one field calls the field by its caption
// on the cover or its column's title in the line grid, never by the field's name.
#include <QRegularExpression>
#include <functional>

#include "EditorFixture.h"
#include "data/QETbl.h"

namespace qe::test {

namespace {

class FieldMessagesTest : public EditorTest {
  protected:
    // What the action says: its messages, or the text of the error it raises.
    static QStringList said(const std::function<void()>& action) {
        MessageScript script;
        QStringList texts;
        try {
            action();
        } catch (const SilentAbort&) {
        } catch (const AppError& e) {
            texts << e.message();
        }
        return script.texts() + texts;
    }
    // A new line of item code 2001 on the top item, being typed.
    static db::Table& newLine(TFrmMis& w) {
        db::Table& mei = w.TblMei();
        if (mei.Editing()) mei.Cancel();
        w.errIX = 999;
        w.InsGyoNo = 1;
        mei.Append();
        w.KouFLG = 2;
        mei.FieldByName(u"fHinCD"_s).SetAsString(u"2001"_s);
        return mei;
    }
};

struct FieldMessage {
    const char* what;
    std::function<void(TFrmMis&, TFrmDbm&)> action;
    const char16_t* caption;  // what the message calls the field
};

void typeIn(TFrmMis& w, const char16_t* edit, const QString& text) {
    TDBEdit* e = w.Edit(QString::fromUtf16(edit));
    e->selectAll();
    e->insert(text);
    if (!e->UpdateRecord()) w.TblKen().Cancel();
    e->Refresh();
}

void typeCell(TFrmMis& w, const char16_t* field, const QString& text) {
    w.TblMei().FieldByName(QString::fromUtf16(field)).SetText(text);
}

}  // namespace

TEST_F(FieldMessagesTest, NoMessageOfTheEstimateWindowNamesAField) {
    const FieldMessage cases[] = {
        // The cover's numbers out of their field's range.
        {"month", [](TFrmMis& w, TFrmDbm&) { typeIn(w, u"EditTeiMM", u"13"_s); }, u"月"},
        {"day", [](TFrmMis& w, TFrmDbm&) { typeIn(w, u"EditTeiDD", u"32"_s); }, u"日"},
        {"price rate", [](TFrmMis& w, TFrmDbm&) { typeIn(w, u"EditTanRistu", u"600"_s); },
         u"単価率"},
        {"tax rate", [](TFrmMis& w, TFrmDbm&) { typeIn(w, u"EditSyoZei", u"200"_s); },
         u"消費税率"},
        {"labour price beyond its places",
         [](TFrmMis& w, TFrmDbm&) {
             typeIn(w, u"EditRou2", u"300"_s);
             typeIn(w, u"EditRou2", u"*10000"_s);
         },
         u"労務単価B"},
        // The line grid's cells.
        {"quantity",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fMSu", u"1234567"_s);
         },
         u"見積数"},
        {"unit price",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fMTan", u"12345678901"_s);
         },
         u"単価"},
        {"factor",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fKake", u"2**"_s);
         },
         u"歩掛"},
        {"item kind",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fHinsyu", u"99999"_s);
         },
         u"品種"},
        {"rate",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fRitsu1", u"1000"_s);
         },
         u"率１"},
        {"supplier",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fHatCD", u"1000"_s);
         },
         u"発注先ｺｰﾄﾞ"},
        {"amount beyond its places",
         [](TFrmMis& w, TFrmDbm&) {
             newLine(w);
             typeCell(w, u"fMSu", u"-20000"_s);  // sixteen characters, within a currency
             typeCell(w, u"fMTan", u"9999999999"_s);
         },
         u"金額"},
        // What the window's commands write through the data module's own cursors.
        {"price written by a command",
         [](TFrmMis& w, TFrmDbm& dbm) {
             if (w.TblMei().Editing()) w.TblMei().Cancel();
             db::Table& mei = dbm.TblMei;
             mei.Open();
             mei.Append();
             mei.FieldByName(u"fMTan"_s).SetAsFloat(1e14);
         },
         u"単価"},
    };
    TFrmMis* w = NewEstimate();
    w->SetMeisai(0);
    const QRegularExpression fieldName(u"\\bf[A-Z][A-Za-z0-9]*"_s);
    for (const FieldMessage& c : cases) {
        const QStringList texts = said([&] { c.action(*w, dbm()); });
        ASSERT_EQ(texts.size(), 1) << c.what;
        EXPECT_FALSE(texts[0].contains(fieldName)) << c.what << ": " << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf16(c.caption)))
            << c.what << ": " << texts[0].toStdString();
    }
    if (dbm().TblMei.Editing()) dbm().TblMei.Cancel();
}

}  // namespace qe::test
