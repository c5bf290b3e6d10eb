/*
 * Passes records held in memory through the loader, the dialog's reload and the single-field
 * reader, and checks the values and defaults that come out. A load works from the record alone,
 * while a reload also takes the current settings and fetches fields through a callback. Applying
 * is the separate step that writes settings to process-wide variables. The single-field reader has
 * defaults of its own: a missing fTaniPer is 1 there but loads as 0.
 */
#include <gtest/gtest.h>

#include "data/DrvSettings.h"
#include "data/Globals.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(DrvSettings, EmptyRecordGivesUsableDefaults) {
    const auto s = qe::LoadDrvSettings(QVariantMap{});
    EXPECT_EQ(s.suSyo, 3);
    EXPECT_EQ(s.tanSyo, 1);
    EXPECT_EQ(s.suHa, 1);
    EXPECT_EQ(s.souTanSyo, 1);
    EXPECT_EQ(s.kinHa, 1);
    EXPECT_EQ(s.gSyori, 1);
    EXPECT_EQ(s.iniFName, 0);
    EXPECT_EQ(s.dEdit, 0);
    EXPECT_EQ(s.kakeKu, 0);  // ask for the labour factor every time
    EXPECT_EQ(s.taniPer, 0);
    EXPECT_TRUE(s.offHin.isEmpty());
}

// A field may arrive as text or as an integer, and a leading space is accepted. The zeros matter:
// a stored 0 must win over the defaults 3 and 1, not count as empty.
TEST(DrvSettings, DigitTextsAndIntegersGiveTheirValues) {
    const QVariantMap record{
        {u"fSuSyo"_s, u"0"_s},  {u"fTanSyo"_s, u"0"_s}, {u"fSuHa"_s, u"2"_s},
        {u"fKinHa"_s, u"3"_s},  {u"fGSyori"_s, u"2"_s}, {u"fIniFName"_s, 4},
        {u"fDEdit"_s, u" 1"_s}, {u"fKakeKu"_s, 5},      {u"fTaniPer"_s, 1},
    };
    const auto s = qe::LoadDrvSettings(record);
    EXPECT_EQ(s.suSyo, 0);
    EXPECT_EQ(s.tanSyo, 0);
    EXPECT_EQ(s.suHa, 2);
    EXPECT_EQ(s.kinHa, 3);
    EXPECT_EQ(s.gSyori, 2);
    EXPECT_EQ(s.iniFName, 4);
    EXPECT_EQ(s.dEdit, 1);
    EXPECT_EQ(s.kakeKu, 5);
    EXPECT_EQ(s.taniPer, 1);
}

// 300 is refused as a whole and gives the default 1; it is not wrapped to 44, its low byte.
TEST(DrvSettings, UnreadableFieldFallsBackToTheDefault) {
    const auto s = qe::LoadDrvSettings(
        QVariantMap{{u"fSuSyo"_s, u"x"_s}, {u"fKinHa"_s, 300}, {u"fTanSyo"_s, u" "_s}});
    EXPECT_EQ(s.suSyo, 3);
    EXPECT_EQ(s.kinHa, 1);
    EXPECT_EQ(s.tanSyo, 1);
}

// With fOffHSW at 0 a load leaves offHin empty although the list is stored. A reload from the same
// record ignores the switch and returns the list.
TEST(DrvSettings, KeptItemFieldsOnlyWithTheSwitchAtStartButAlwaysAfterTheDialog) {
    const QVariantMap off{{u"fOffHin"_s, u"fHinban,fMTan"_s}, {u"fOffHSW"_s, 0}};
    EXPECT_TRUE(qe::LoadDrvSettings(off).offHin.isEmpty());
    QVariantMap on = off;
    on[u"fOffHSW"_s] = 1;
    EXPECT_EQ(qe::LoadDrvSettings(on).offHin, u"fHinban,fMTan"_s);

    const auto get = [&off](const QString& f) { return off.value(f); };
    EXPECT_EQ(qe::ReloadDrvSettings(qe::DrvSettings{}, get).offHin, u"fHinban,fMTan"_s);
}

// The record says 0 for fDEdit, yet the current 1 stays; fSuSyo shows that other fields are read
// anew.
TEST(DrvSettings, DialogReloadKeepsTheLineInputMode) {
    qe::DrvSettings current;
    current.dEdit = 1;
    const QVariantMap record{{u"fDEdit"_s, u"0"_s}, {u"fSuSyo"_s, u"2"_s}};
    const auto s =
        qe::ReloadDrvSettings(current, [&](const QString& f) { return record.value(f); });
    EXPECT_EQ(s.dEdit, 1);
    EXPECT_EQ(s.suSyo, 2);
}

TEST(DrvSettings, ApplySetsTheProcessWideBytes) {
    qe::DrvSettings s;
    s.suSyo = 2;
    s.kakeKu = 4;
    s.taniPer = 1;
    qe::ApplyDrvSettings(s);
    EXPECT_EQ(qe::gSuSyo, 2);
    EXPECT_EQ(qe::gKakeKu, 4);
    EXPECT_EQ(qe::gTaniPer, 1);
    EXPECT_EQ(qe::gSouTanSyo, 1);
    // The variables outlive the test, so the defaults are applied again for whatever runs next in
    // the process.
    qe::ApplyDrvSettings(qe::DrvSettings{});
}

// An empty text, a null value and a field the record lacks are treated alike. A field without a
// default comes back as an invalid QVariant.
TEST(DrvSettings, EmptyFieldsReadAsTheirDefaults) {
    const QVariantMap record{
        {u"fHyodai1Str"_s, u""_s}, {u"fMCol3"_s, QVariant()}, {u"fZRitsu"_s, 10}};
    const auto get = [&record](const QString& f) { return record.value(f); };
    struct Case {
        QString field;
        QVariant value;
    };
    // The expected values carry the type as well as the number: some defaults are digit texts,
    // others integers or a bool. The value for fMCol3 does not fit a positive 32-bit integer,
    // hence the cast to a negative qint32.
    const Case cases[] = {
        {u"fHyodai1Str"_s, u"御見積書"_s},
        {u"fHyodai2Str"_s, u"御請求書"_s},
        {u"fMemo2Str"_s, u"メモ2"_s},
        {u"fSuSyo"_s, u"3"_s},
        {u"fTaniMd"_s, u"2"_s},
        {u"fJyun"_s, u"1"_s},
        {u"fTaniPer"_s, 1},  // new estimates and the dialog; the process-wide rule starts at 0
        {u"fBkDay"_s, 10},
        {u"fHinUBFlg"_s, true},
        {u"fMCol3"_s, qint32(0x80000008u)},
        {u"fGyoBColor"_s, 0x000080},
        {u"fMeiPat5"_s, u"ユーザーパターン5"_s},
        {u"fZRitsu"_s, 10},         // a stored value wins
        {u"fHikCD"_s, QVariant()},  // no default
    };
    for (const auto& c : cases)
        EXPECT_EQ(qe::DrvValue(get, c.field), c.value) << c.field.toStdString();
}

}  // namespace
