// Kept item fields: the settings text of the chosen keys and which line fields each key keeps.
#include <gtest/gtest.h>

#include "data/KeptFields.h"
#include "support/QtPrint.h"

using namespace qe;
using namespace Qt::Literals::StringLiterals;

namespace {

// Every line field a re-entered item code may write.
const char16_t* const kLineFields[] = {
    u"fHinban", u"fMei",   u"fMSu",    u"fGSu",    u"fTani",   u"fMTan",   u"fSouTan", u"fMGen",
    u"fTeiTan", u"fKake",  u"fKake1",  u"fHinsyu", u"fRitsu1", u"fRitsu2", u"fHokyu",  u"fURL",
    u"fImage",  u"fTiiki", u"fExpCD1", u"fExpCD2", u"fMasTan", u"fMasGen", u"fKaMei0", u"fHinSu",
};

// One offered key and the line fields it must keep. The list is only a view of its names; they
// live as long as kKeep because each entry is brace-initialised there.
struct KeepCase {
    const char16_t* key;
    std::initializer_list<const char16_t*> kept;
};
// The order must be that of OfferedKeptFields(), since the test compares the two by index. A key
// need not be a field name: fTeika keeps fTeiTan. Fields such as fMasTan and fHinSu stand in no
// entry, so every key must leave them unkept.
const KeepCase kKeep[] = {
    {u"fHinban", {u"fHinban"}},
    {u"fMei", {u"fMei"}},
    {u"fMSu,fGSu", {u"fMSu", u"fGSu"}},
    {u"fTani", {u"fTani"}},
    {u"fMTan,fSouTan", {u"fMTan", u"fSouTan"}},
    {u"fMGen", {u"fMGen"}},
    {u"fTeika", {u"fTeiTan"}},
    {u"fKake1", {u"fKake", u"fKake1"}},
    {u"fHinsyu", {u"fHinsyu"}},
    {u"fRi1", {u"fRitsu1"}},
    {u"fRi2", {u"fRitsu2"}},
    {u"fHokyu", {u"fHokyu"}},
    {u"fURL", {u"fURL"}},
    {u"fImage", {u"fImage"}},
    {u"fTiiki", {u"fTiiki"}},
    {u"fExpCD1", {u"fExpCD1"}},
    {u"fExpCD2", {u"fExpCD2"}},
};

TEST(KeptFields, EachOfferedKeyKeepsExactlyItsLineFields) {
    // Stops the test on a different size, because the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(OfferedKeptFields().size(), std::size(kKeep));
    for (size_t i = 0; i < std::size(kKeep); ++i) {
        const KeepCase& c = kKeep[i];
        ASSERT_EQ(OfferedKeptFields()[i].key, QString::fromUtf16(c.key));
        const QString text = KeptFieldsToText({QString::fromUtf16(c.key)});
        for (const char16_t* field : kLineFields) {
            bool expected = false;
            // The views compare the characters; comparing the bare pointers would compare
            // addresses.
            for (const char16_t* k : c.kept)
                expected = expected || QStringView(k) == QStringView(field);
            EXPECT_EQ(CheckJyogaiHin(text, QString::fromUtf16(field)), expected)
                << text.toStdString() << " " << QString::fromUtf16(field).toStdString();
        }
    }
}

TEST(KeptFields, TheTextQuotesKeysWithACommaAndReadsBackTheSameKeys) {
    const QStringList keys{u"fHinban"_s, u"fMSu,fGSu"_s, u"fMTan,fSouTan"_s};
    const QString text = KeptFieldsToText(keys);
    // A comma both separates keys and occurs inside some of them, so such a key is quoted to stay
    // one key when read back.
    EXPECT_EQ(text, u"fHinban,\"fMSu,fGSu\",\"fMTan,fSouTan\""_s);
    EXPECT_EQ(KeptFieldsFromText(text), keys);
}

TEST(KeptFields, AnEmptyChoiceIsAQuotePairThatKeepsNothing) {
    EXPECT_EQ(KeptFieldsToText({}), u"\"\""_s);
    for (const char16_t* field : kLineFields) {
        EXPECT_FALSE(CheckJyogaiHin(u"\"\""_s, QString::fromUtf16(field)));
        // A null settings text must also keep nothing, just like the written quote pair.
        EXPECT_FALSE(CheckJyogaiHin(QString(), QString::fromUtf16(field)));
    }
}

TEST(KeptFields, AKeyIsNoSubstringMatch) {
    // Parts of a key, unknown keys and a field name inside a longer key keep nothing.
    EXPECT_FALSE(CheckJyogaiHin(u"fKake1"_s, u"fMKake1"_s));
    // The offered key is the whole "fMSu,fGSu"; fMSu alone is no key, though it is a real line
    // field.
    EXPECT_FALSE(CheckJyogaiHin(u"fMSu"_s, u"fMSu"_s));
    EXPECT_FALSE(CheckJyogaiHin(u"fMTan,fSouTan"_s, u"fMTan"_s));  // unquoted: two unknown keys
    EXPECT_TRUE(CheckJyogaiHin(u"fMei,\"fMTan,fSouTan\""_s, u"fSouTan"_s));
}

}  // namespace
