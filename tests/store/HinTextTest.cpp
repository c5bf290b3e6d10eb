// The item text export and import below their dialogs: record bytes, CSV quoting, settings
// files, code numbering, name joining, unit names and the all-or-nothing run.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/CodePage.h"
#include "platform/CommaText.h"
#include "platform/TextEncoding.h"
#include "store/HinText.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Drives the item export and import against a real item table and compares bytes, files and stored
// rows with expected text. A test usually adds items or writes a small file, runs the export or
// import, and reads the table back through rows() or codes(). The fixture empties the item table
// before each test, so the expected lists are complete contents, not extracts. Tests that run
// several cases either call clear() between them or count on an import changing the item that is
// already there.
struct Item {
    int code;
    QString name;
    QString unit = {};
    double price = 0;
};

// Gives the index that the positions and widths of HLdSettings share with HLdFields(). The -1 for
// an unknown name is used as an index without a check, so tests have to pass names that are in
// that list.
int hldRow(const QString& field) {
    const auto& f = HLdFields();
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].field == field) return int(i);
    return -1;
}

// Import settings with the given positions (and widths for fixed-length files).
HLdSettings hld(std::initializer_list<std::tuple<const char16_t*, int, int>> map) {
    HLdSettings s = DefaultHLdSettings();
    for (const auto& [f, p, w] : map) {
        s.positions[hldRow(QString::fromUtf16(f))] = QString::number(p);
        // A width of 0 leaves the default in place, which is what the delimited files use, as
        // there only the column number counts.
        if (w) s.widths[hldRow(QString::fromUtf16(f))] = QString::number(w);
    }
    return s;
}

class HinTextTest : public DataModuleTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because clear() already works on the item table reached
        // through dbm().
        DataModuleTest::SetUp();
        clear();
    }
    void clear() {
        db::TableScope hin(dbm().TblHin, QString());
        // Deletes from the front until nothing is left, so no position has to be kept while
        // records disappear.
        while (!hin->IsEmpty()) {
            hin->First();
            hin->Delete();
        }
    }
    void add(const Item& it) {
        db::TableScope hin(dbm().TblHin, QString());
        hin->Append();
        hin->FieldByName(u"fCD"_s).SetAsInteger(it.code);
        hin->FieldByName(u"fMei"_s).SetAsString(it.name);
        hin->FieldByName(u"fTani"_s).SetAsString(it.unit);
        hin->FieldByName(u"fTanka"_s).SetAsFloat(it.price);
        hin->Post();
    }
    // code -> "name|unit|price" of every item.
    QStringList rows() {
        // Prices are taken as the field's own text, so 0 reads "0" and an empty unit leaves
        // nothing between its bars, as in "1001||ｍ３|0".
        QStringList r;
        db::TableScope hin(dbm().TblHin, QString());
        for (hin->First(); !hin->Eof(); hin->Next())
            r << hin->FieldByName(u"fCD"_s).AsString() + u"|"_s +
                     hin->FieldByName(u"fMei"_s).AsString() + u"|"_s +
                     hin->FieldByName(u"fTani"_s).AsString() + u"|"_s +
                     hin->FieldByName(u"fTanka"_s).AsString();
        return r;
    }
    QStringList codes() {
        QStringList r;
        for (const QString& row : rows()) r << row.section(u'|', 0, 0);
        return r;
    }
    QString file(const QString& name, const QByteArray& bytes) {
        // The extension in the name matters, since the preview derives the file kind from it.
        // Tests reuse one name for several cases and count on the new bytes replacing the old.
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }
    HLdResult import(const QString& path, const HLdSettings& s) {
        int sep = 0;
        // Kind and code page come from the preview, so a test using this helper also depends on
        // the preview's detection, not only on the settings it passes.
        const HLdPreview p = PreviewHinText(path, sep);
        return ImportHinText(dbm(), path, p.kind, p.codePage, s);
    }
    HOutSettings oneField(const QString& field, int width) {
        HOutSettings s = DefaultHOutSettings();
        for (const auto& r : s.rows)
            if (r.field == field) s.rows = {{r.label, QString::number(width), r.field}};
        return s;
    }
    MessageScript messages;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(HinTextTest, FixedLengthRecordsCountBytesOfTheFile) {
    add({1001, u"漢字名"_s});
    add({1002, u"AB"_s});
    // Four bytes hold two of the three characters, and six blanks fill the record to 10. With
    // gyoKu at 1 no line end is written, so the two records run together as 20 bytes.
    HOutSettings s = oneField(u"fMei"_s, 4);
    s.gyoKu = 1;
    s.recLen = u"10"_s;
    EXPECT_EQ(HOutBytes(dbm(), s, {0, 99999}), QByteArray("\x8a\xbf\x8e\x9a      AB        "));

    // A fifth byte cannot hold half of the third character, so it becomes a blank. The record
    // length includes the line end: 5 + 2 = 7.
    s = oneField(u"fMei"_s, 5);
    s.recLen = u"7"_s;  // CR LF: 5 bytes of field, no padding
    EXPECT_EQ(HOutBytes(dbm(), s, {1001, 1001}), toCp932(u"漢字 \r\n"_s));

    // The default layout is 491 bytes whatever the names hold.
    add({1003, u"全角の名前で八十バイトを超えるほどに長い名称をここに書いておきます。まだまだ続きます。ここまで"_s,
         u"ｍ２"_s, 12.5});
    const QByteArray all = HOutBytes(dbm(), DefaultHOutSettings(), {0, 99999});
    ASSERT_EQ(all.size(), 3 * 491);
    // Finding the line end at byte 489 of each record shows that no long or full-width name has
    // shifted the records after it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all.mid(i * 491 + 489, 2), "\r\n") << i;
}

TEST_F(HinTextTest, CsvAndTabValuesKeepEachItemOnOneLineWithItsColumns) {
    add({1001, u"A,\"B\""_s, u"m,2"_s});
    add({1002, u"plain\tname"_s, u"m"_s, 1.5});
    HOutSettings s = DefaultHOutSettings();
    s.rows = {s.rows[0], s.rows[1], s.rows[2], s.rows[3]};
    s.kind = 2;
    // CSV quotes a value holding a comma or a quote and doubles the quotes inside. A tab within a
    // name becomes a blank, here and in the tab-separated form below, which adds no quotes.
    EXPECT_EQ(fromCp932(HOutBytes(dbm(), s, {0, 99999})),
              u"1001,\"A,\"\"B\"\"\",\"m,2\",0\r\n1002,plain name,m,1.5\r\n"_s);
    s.kind = 1;
    EXPECT_EQ(fromCp932(HOutBytes(dbm(), s, {0, 99999})),
              u"1001\tA,\"B\"\tm,2\t0\r\n1002\tplain name\tm\t1.5\r\n"_s);
}

TEST_F(HinTextTest, CodeRangeAndNumberChecksComeBeforeAnyFile) {
    HOutSettings s = DefaultHOutSettings();
    auto r = HOutRange(s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->start, 0);
    EXPECT_EQ(r->end, 99999);
    // Only the start is filled in and the end keeps its default; this is refused with a message
    // instead of being read as "from 1001 on".
    s.start = u"1001"_s;
    EXPECT_FALSE(HOutRange(s));
    ASSERT_EQ(messages.texts(), QStringList{u"品ｺｰﾄﾞ範囲設定の誤り"_s});
    EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::YesOnly);

    messages.clear();
    s.rows[1].width = u"ab"_s;
    EXPECT_FALSE(CheckHOutNumbers(s));
    EXPECT_EQ(messages.texts(), QStringList{u"\r\n'ab' は整数ではありません"_s});
    s.kind = 2;  // widths do not matter for delimited files
    EXPECT_TRUE(CheckHOutNumbers(s));
}

TEST_F(HinTextTest, ExportSettingsFileRoundTripsAndDropsUnknownFields) {
    const QString path = dir.filePath(u"hinstrV6.dat"_s);
    HOutSettings s = DefaultHOutSettings();
    s.start = u"1001"_s;
    s.end = u"2000"_s;
    s.kind = 2;
    s.gyoKu = 1;
    // The braces copy both rows before the vector is replaced, so this swaps them; the file has to
    // keep the order of the rows as well as their contents.
    s.rows = {s.rows[1], s.rows[0]};
    s.rows[0].width = u"12"_s;
    WriteHOut(path, s);
    const HOutSettings back = ReadHOut(path);
    EXPECT_EQ(back.start, s.start);
    EXPECT_EQ(back.kind, 2);
    EXPECT_EQ(back.gyoKu, 1);
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.rows[0].field, u"fMei"_s);
    EXPECT_EQ(back.rows[0].width, u"12"_s);

    // Label, width and field name belong together by column. The column with fSecret is dropped
    // whole, so fTani moves up to second place, and the width 5000 is cut to 999.
    writeFile(path, toCp932(u"1,2,0,100,0\r\n項目名,品名,秘密,単位\r\nﾊﾞｲﾄ数,5000,3,4\r\n,fMei,fSecret,fTani\r\n"_s));
    const HOutSettings dropped = ReadHOut(path);
    ASSERT_EQ(dropped.rows.size(), 2u);
    EXPECT_EQ(dropped.rows[0].width, u"999"_s);
    EXPECT_EQ(dropped.rows[1].field, u"fTani"_s);

    // A file that makes no sense as settings still yields a layout of 23 rows, not an empty one.
    writeFile(path, "garbage,\"\r\n");
    EXPECT_EQ(ReadHOut(path).rows.size(), 23u);
}

TEST_F(HinTextTest, ExportsOfEveryKindImportBackAsEqualRows) {
    // The names and units hold quotes, commas and full-width characters, so a slip in quoting or
    // byte counting would show up as a changed row.
    const std::vector<Item> items = {{1001, u"鉄筋 \"D13\", 加工"_s, u"ｔ"_s, 98000.5},
                                     {1002, u"型枠"_s, u"m2"_s, 4200},
                                     {2001, u"Ａ，Ｂ"_s, u"m,2"_s, 0.25}};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        clear();
        for (const auto& it : items) add(it);
        const QStringList before = rows();
        HOutSettings out = DefaultHOutSettings();
        out.rows = {out.rows[0], out.rows[1], out.rows[2], out.rows[3]};
        out.kind = kind;
        // The four fields take 5 + 80 + 4 + 10 = 99 bytes and the line end 2, giving 101. The
        // import positions below follow from the same widths: 1, 6, 86 and 90.
        out.recLen = u"101"_s;
        const QString path =
            dir.filePath(QStringList{u"a.dat"_s, u"a.txt"_s, u"a.csv"_s}[kind]);
        ExportHinText(dbm(), out, {0, 99999}, path);
        clear();
        HLdSettings s = kind == 0 ? hld({{u"fCD", 1, 5}, {u"fMei", 6, 80}, {u"fTani", 86, 4},
                                         {u"fTanka", 90, 10}})
                                  : hld({{u"fCD", 1, 0}, {u"fMei", 2, 0}, {u"fTani", 3, 0},
                                         {u"fTanka", 4, 0}});
        s.codeMode = 1;
        // Quotes have to group fields here, otherwise the comma in the first name would split it
        // in the CSV pass.
        s.csvKind = 1;
        s.recLen = u"101"_s;
        const HLdResult r = import(path, s);
        EXPECT_EQ(r.posted, 3);
        EXPECT_EQ(rows(), before);
    }
}

TEST_F(HinTextTest, NumberedCodesStepOverThousandsAndStayInTheItemRange) {
    // Six records meet five usable codes, as 2000 is stepped over between 1998 and 2003; the sixth
    // is not posted.
    const QString path = file(u"n.csv"_s, "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
    HLdSettings s = hld({{u"fMei", 1, 0}});
    s.hinCD1 = u"1998"_s;
    s.hinCD2 = u"2003"_s;
    ASSERT_TRUE(CheckHLdSettings(s));
    EXPECT_EQ(import(path, s).posted, 5);
    EXPECT_EQ(codes(), (QStringList{u"1998"_s, u"1999"_s, u"2001"_s, u"2002"_s, u"2003"_s}));

    clear();
    // A start that is itself a multiple of 1000 moves on to 3001. The end may stay empty, and
    // recEnd stops the run after one record.
    s.hinCD1 = u"3000"_s;
    s.hinCD2 = QString();
    s.recEnd = u"1"_s;
    import(path, s);
    EXPECT_EQ(codes(), QStringList{u"3001"_s});

    for (const char16_t* end : {u"95000", u"999"}) {
        messages.clear();
        s.hinCD2 = QString::fromUtf16(end);
        int focus = -1;
        EXPECT_FALSE(CheckHLdSettings(s, &focus));
        EXPECT_EQ(focus, 2);  // the code end
        EXPECT_EQ(messages.texts(), QStringList{u"品ｺｰﾄﾞは 1001 から 90999 の値が許されます"_s});
    }
}

TEST_F(HinTextTest, CodesFromTheFileSkipAndListBadOnes) {
    // The three bad codes fail in different ways: ABC is no number, 95000 lies above 90999, and
    // 5000 is a multiple of 1000. Each skipped line is listed whole and in file order, and read
    // equals posted plus skipped.
    const QString path = file(u"c.csv"_s, "ABC,x\r\n1005,a\r\n95000,y\r\n5000,z\r\n1006,b\r\n");
    HLdSettings s = hld({{u"fCD", 1, 0}, {u"fMei", 2, 0}});
    s.codeMode = 1;
    const HLdResult r = import(path, s);
    EXPECT_EQ(r.read, 5);
    EXPECT_EQ(r.posted, 2);
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(r.skippedLines, (QStringList{u"ABC,x"_s, u"95000,y"_s, u"5000,z"_s}));
    EXPECT_EQ(codes(), (QStringList{u"1005"_s, u"1006"_s}));
}

// A UTF-8 file may hold what the item master must not: each such text is named, and its record
// stored no part of.
TEST_F(HinTextTest, TextsCp932CannotHoldAreNamedAndTheirRecordsPassedOver) {
    const QString path =
        file(u"h.txt"_s, u"鉄筋\tkg\r\n配管한\tm\r\n〜継手\t個😀\r\n"_s.toUtf8());
    const HLdResult r = import(path, hld({{u"fMei", 1, 0}, {u"fTani", 2, 0}}));
    EXPECT_EQ(r.read, 3);
    EXPECT_EQ(r.posted, 1);
    EXPECT_EQ(r.skipped, 2);
    // The number in each message is the record's line in the file, counted from 1. The emoji is
    // reported as the single code point U+1F600, although a QString holds it as two units.
    EXPECT_EQ(r.skippedLines,
              (QStringList{u"2行目 品名に使用できない文字があります：「한」(U+D55C)"_s,
                           u"3行目 単位に使用できない文字があります：「😀」(U+1F600)"_s}));
    EXPECT_EQ(rows(), QStringList{u"1001|鉄筋|kg|0"_s});
}

TEST_F(HinTextTest, NamePartsJoinWithTheSeparator) {
    struct Case {
        const char* line;
        std::vector<std::tuple<const char16_t*, int, int>> map;
        const char16_t* name;
    };
    // An empty part between two filled ones keeps its separator, an empty part at the end adds
    // none, and a second part without a mapped first one starts with the separator.
    const Case cases[] = {
        {"1001,A,,C", {{u"fCD", 1, 0}, {u"fMei", 2, 0}, {u"fMei2", 3, 0}, {u"fMei3", 4, 0}}, u"A__C"},
        {"1001,A,B,", {{u"fCD", 1, 0}, {u"fMei", 2, 0}, {u"fMei2", 3, 0}, {u"fMei3", 4, 0}}, u"A_B"},
        {"1001,B", {{u"fCD", 1, 0}, {u"fMei2", 2, 0}}, u"_B"},
    };
    for (const auto& c : cases) {
        clear();
        HLdSettings s = DefaultHLdSettings();
        for (const auto& [f, p, w] : c.map)
            s.positions[hldRow(QString::fromUtf16(f))] = QString::number(p);
        s.codeMode = 1;
        import(file(u"j.csv"_s, c.line), s);
        EXPECT_EQ(rows().value(0).section(u'|', 1, 1), QString::fromUtf16(c.name)) << c.line;
    }
}

TEST_F(HinTextTest, CsvKindDecidesWhetherQuotesGroupAField) {
    const QByteArray line = "1001,\"a,b\",c\r\n";
    HLdSettings s = hld({{u"fCD", 1, 0}, {u"fMei", 2, 0}, {u"fTani", 3, 0}});
    s.codeMode = 1;
    s.csvKind = 1;
    import(file(u"q.csv"_s, line), s);
    EXPECT_EQ(rows().value(0), u"1001|a,b|c|0"_s);
    // Without grouping the line splits at each comma and the quotes stay in the text, so the unit
    // becomes b" and c falls into an unmapped fourth column. The second run changes item 1001 in
    // place, so no clear() is needed.
    s.csvKind = 0;
    import(file(u"q.csv"_s, line), s);
    EXPECT_EQ(rows().value(0), u"1001|\"a|b\"|0"_s);
}

TEST_F(HinTextTest, KindFollowsTheExtensionCaseSensitively) {
    EXPECT_EQ(HLdKindOf(u"x.txt"_s), 1);
    EXPECT_EQ(HLdKindOf(u"x.csv"_s), 2);
    EXPECT_EQ(HLdKindOf(u"x.TXT"_s), 0);
    EXPECT_EQ(HLdKindOf(u"x.dat"_s), 0);
    int sep = 0;
    // An upper-case extension counts as fixed length. The record length covers 5 digits, 4 bytes
    // of name and the line end, which makes 11.
    const HLdPreview p = PreviewHinText(file(u"F.TXT"_s, toCp932(u"01001鉄筋\r\n"_s)), sep);
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.recLen, 11);
    EXPECT_EQ(p.recordCount, 1);
}

TEST_F(HinTextTest, AnExistingItemChangesOnlyInItsMappedFields) {
    add({1001, u"旧名"_s, u"本"_s, 500});
    HLdSettings s = hld({{u"fCD", 1, 0}, {u"fTanka", 2, 0}});
    s.codeMode = 1;
    import(file(u"u.csv"_s, "1001,750\r\n"), s);
    EXPECT_EQ(rows(), QStringList{u"1001|旧名|本|750"_s});
}

TEST_F(HinTextTest, UnitCodesBecomeNamesFromTheUnitTable) {
    {
        db::Table tani(dbm().DbIni, u"TaniTbl.db"_s);
        db::TableScope t(tani, QString());
        t->Append();
        t->FieldByName(u"fCD"_s).SetAsInteger(12);
        t->FieldByName(u"fTan"_s).SetAsString(u"ｍ３"_s);
        t->Post();
    }
    HLdSettings s = hld({{u"fCD", 1, 0}, {u"fTani", 2, 0}});
    s.codeMode = 1;
    // The unit column is now looked up as a code. 12 gives its name, while 13, which has no entry,
    // leaves the unit empty and does not store the digits.
    s.tani = true;
    import(file(u"t.csv"_s, "1001,12\r\n1002,13\r\n"), s);
    EXPECT_EQ(rows(), (QStringList{u"1001||ｍ３|0"_s, u"1002|||0"_s}));
}

TEST_F(HinTextTest, ABadNumberLeavesTheMasterAsItWas) {
    add({1001, u"元"_s});
    const QStringList before = rows();
    HLdSettings s = hld({{u"fCD", 1, 0}, {u"fMei", 2, 0}, {u"fTanka", 3, 0}});
    s.codeMode = 1;
    // The first two records are good and would change item 1001 and add 1002; the third stops the
    // run. Comparing with the earlier rows proves that their work is undone too. Tabs separate the
    // columns so that 1,234 stays one value.
    const QString path = file(u"b.txt"_s, "1001\tx\t1\r\n1002\ty\t2\r\n1003\tz\t1,234\r\n");
    try {
        import(path, s);
        ADD_FAILURE() << "the run went through";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(u"'1,234'"_s)) << e.message().toStdString();
    }
    EXPECT_EQ(rows(), before);
}

TEST_F(HinTextTest, TheSameCsvInEachEncodingGivesTheSameRows) {
    const QString text = u"1001,鉄筋ＳＤ３４５,ｔ\r\n1002,型枠,ｍ２\r\n"_s;
    struct Case {
        QByteArray bytes;
        const char16_t* page;
    };
    const Case cases[] = {{toCp932(text), u"Shift-JIS"},
                          {encodeWith("EUC-JP", text), u"EUC-JP"},
                          {text.toUtf8(), u"UTF-8"}};
    QStringList first;
    for (const auto& c : cases) {
        clear();
        const QString path = file(u"e.csv"_s, c.bytes);
        int sep = 0;
        const HLdPreview p = PreviewHinText(path, sep);
        EXPECT_TRUE(CodePageName(p.codePage).contains(QString::fromUtf16(c.page)))
            << CodePageName(p.codePage).toStdString();
        HLdSettings s = hld({{u"fCD", 1, 0}, {u"fMei", 2, 0}, {u"fTani", 3, 0}});
        s.codeMode = 1;
        ImportHinText(dbm(), path, p.kind, p.codePage, s);
        // The first encoding sets the rows that the later ones are compared with. Its own
        // comparison proves nothing, so the row count below guards against every import being
        // empty.
        if (first.isEmpty()) first = rows();
        EXPECT_EQ(rows(), first);
        EXPECT_EQ(rows().size(), 2);
    }
}

TEST_F(HinTextTest, ImportSettingsFileRoundTripsAndClamps) {
    const QString path = dir.filePath(u"hinload.dat"_s);
    HLdSettings s = hld({{u"fCD", 1, 5}, {u"fMei", 6, 80}});
    s.codeMode = 1;
    s.tani = true;
    s.join = 1;
    s.joinText = u"・"_s;
    WriteHLd(path, s, true);
    const HLdSettings back = ReadHLd(path);
    EXPECT_EQ(back.positions, s.positions);
    EXPECT_EQ(back.widths, s.widths);
    EXPECT_EQ(back.joinText, s.joinText);
    EXPECT_TRUE(back.tani);

    // The second position, 5000, is cut to 999.
    writeFile(path, "1,2,0,,,0,0,0,x\r\n位置,1,5000\r\n");
    EXPECT_EQ(ReadHLd(path).positions.value(1), u"999"_s);
    // With 7 as the third item of the first line, where the file above has 0, the position line is
    // not taken over: the first position stays empty although the line gives 1.
    writeFile(path, "1,2,7,,,0,0,0,x\r\n位置,1\r\n");
    EXPECT_EQ(ReadHLd(path).positions.value(0), QString());
}
