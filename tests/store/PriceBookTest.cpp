// The price-book imports below their dialogs: repricing by code, new items numbered into the
// mapped classes, units, the CSV and fixed-length readers, names made half-width, the logs,
// the settings files and the all-or-nothing run.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

#include "data/QETbl.h"
#include "db/TableScope.h"
#include "platform/CodePage.h"
#include "store/PriceBook.h"
#include "support/DataModuleFixture.h"
#include "support/MessageScript.h"
#include "support/TestFiles.h"

using namespace qe;
using namespace qe::test;
using namespace Qt::Literals::StringLiterals;

namespace {

struct BookItem {
    int code;
    QString name;
    QString exp1 = {};
    QString exp2 = {};
    QString unit = {};
    double price = 0;
};

const char* const kBookHeader = "code,name1,name2,a,b,c,unit,d,e,price,f,g\r\n";

class PriceBookTest : public DataModuleTest {
  protected:
    void SetUp() override {
        DataModuleTest::SetUp();
        dbm().TblHin.Close();
        for (const char16_t* t : {u"M10HINMEI.DB", u"M9HIMST.DB"}) {
            db::Table tbl(dbm().DbHin, QString::fromUtf16(t));
            tbl.Open();
            tbl.DeleteRange();
        }
        classes({5, 6});
    }
    void clearItems() {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        t.DeleteRange();
    }
    void classes(std::initializer_list<int> codes) {
        db::Table t(dbm().DbHin, u"M9HIMST.DB"_s);
        t.Open();
        for (int c : codes) {
            t.Append();
            t.FieldByName(u"fCD"_s).SetAsInteger(c);
            t.FieldByName(u"fHinsyu"_s).SetAsInteger(1);
            t.FieldByName(u"fMei"_s).SetAsString(u"分類"_s + QString::number(c));
            t.Post();
        }
    }
    void add(const BookItem& it) {
        db::TableScope hin(dbm().TblHin, QString());
        hin->Append();
        hin->FieldByName(u"fCD"_s).SetAsInteger(it.code);
        hin->FieldByName(u"fMei"_s).SetAsString(it.name);
        hin->FieldByName(u"fExpCD1"_s).SetAsString(it.exp1);
        hin->FieldByName(u"fExpCD2"_s).SetAsString(it.exp2);
        hin->FieldByName(u"fTani"_s).SetAsString(it.unit);
        hin->FieldByName(u"fTanka"_s).SetAsFloat(it.price);
        hin->Post();
    }
    // Items first..last of a class, all with an external code of their own.
    void fill(int first, int last) {
        db::TableScope hin(dbm().TblHin, QString());
        db::Transaction tx(dbm().DbHin);
        for (int c = first; c <= last; ++c) {
            hin->Append();
            hin->FieldByName(u"fCD"_s).SetAsInteger(c);
            hin->FieldByName(u"fExpCD1"_s).SetAsString(u"X"_s + QString::number(c));
            hin->Post();
        }
        tx.Commit();
    }
    // "code|name|unit|price|exp" of every item.
    QStringList rows(const QString& exp = u"fExpCD1"_s) {
        QStringList r;
        db::TableScope hin(dbm().TblHin, QString());
        for (hin->First(); !hin->Eof(); hin->Next())
            r << QStringList{hin->FieldByName(u"fCD"_s).AsString(),
                             hin->FieldByName(u"fMei"_s).AsString(),
                             hin->FieldByName(u"fTani"_s).AsString(),
                             hin->FieldByName(u"fTanka"_s).AsString(),
                             hin->FieldByName(exp).AsString()}
                     .join(u'|');
        return r;
    }
    QString row(int code, const QString& exp = u"fExpCD1"_s) {
        for (const QString& r : rows(exp))
            if (r.section(u'|', 0, 0) == QString::number(code)) return r;
        return {};
    }
    QString file(const QByteArray& bytes) {
        const QString path = dir.filePath(u"book%1.csv"_s.arg(++files));
        writeFile(path, bytes);
        return path;
    }
    PriceBookCounts run(PriceBook book, const QByteArray& bytes, PriceBookSettings& s) {
        PriceBookCounts c;
        ImportPriceBook(book, dbm(), file(bytes), s, c);
        return c;
    }
    static QStringList logLines(const QString& fileName) {
        QStringList l = fromCp932(readAll(fileName)).split(u"\r\n"_s);
        if (!l.isEmpty() && l.back().isEmpty()) l.removeLast();
        return l;
    }
    static PriceBookSettings mapping(std::initializer_list<PriceMapRow> rows, int kind = 0) {
        PriceBookSettings s;
        s.kind = kind;
        s.rows = rows;
        return s;
    }
    MessageScript messages;
    QTemporaryDir dir;
    int files = 0;
};

// A 積算資料 record of 19 items with the given ones filled.
QByteArray sekisanLine(std::initializer_list<std::pair<int, QString>> items) {
    QStringList v(19);
    for (const auto& [n, text] : items) v[n - 1] = text;
    return toCp932(v.join(u',') + u"\r\n"_s);
}

std::tuple<int, int, int, int, int> countsOf(const PriceBookCounts& c) {
    return {c.read, c.updated, c.added, c.unprocessed, c.over};
}

}  // namespace

TEST_F(PriceBookTest, AnExistingCodeIsOnlyRepricedAndRenamedInTheLongLayout) {
    struct Case {
        QString file;
        int hinmei;
        QString after;
    };
    const QString longFile = u"code,name1,name2,a,b,c,unit,d,e,price,f,g\r\n"
                             u"0102030001,異形棒鋼,SD345,,,,01,,,123456,,\r\n"_s;
    const Case cases[] = {
        {longFile, 0, u"1001|異形棒鋼_SD345|本|1234.56|0102030001"_s},
        {longFile, 1, u"1001|元の名前|本|1234.56|0102030001"_s},
        // The short layout has no names to give.
        {u"code,a,b,c,unit,d,e,price\r\n0102030001,,,,01,,,5\r\n"_s, 0,
         u"1001|元の名前|本|0.05|0102030001"_s},
    };
    for (const Case& c : cases) {
        clearItems();
        add({1001, u"元の名前"_s, u"0102030001"_s, {}, u"本"_s, 1});
        PriceBookSettings s = mapping({});
        s.hinmei = c.hinmei;
        EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, toCp932(c.file), s)),
                  std::make_tuple(1, 1, 0, 0, 0))
            << c.hinmei;
        EXPECT_EQ(rows(), QStringList{c.after}) << c.hinmei;
    }

    // 積算資料 prices are taken as they stand, and the lowest code carrying the code answers.
    clearItems();
    add({6001, u"後"_s, {}, u"S1"_s, u"m"_s, 1});
    add({5001, u"前"_s, {}, u"S1"_s, u"m"_s, 1});
    PriceBookSettings s = mapping({}, 2);
    EXPECT_EQ(countsOf(run(PriceBook::Sekisan, toCp932(u",,S1,品目,規格,m,1234\r\n"_s), s)),
              std::make_tuple(1, 1, 0, 0, 0));
    EXPECT_EQ(rows(u"fExpCD2"_s),
              (QStringList{u"5001|品目_規格|m|1234|S1"_s, u"6001|後|m|1|S1"_s}));
}

// Many records reprice many items, some items twice: each item ends with the last record that
// carries its code, whether the two records stand side by side or far apart in the file.
TEST_F(PriceBookTest, AnItemRepricedTwiceKeepsItsLastRecord) {
    constexpr int kItems = 40;
    auto code = [](int k) { return u"02000000%1"_s.arg(k, 2, 10, QChar(u'0')); };
    for (int k = 1; k <= kItems; ++k) add({1000 + k, u"元"_s, code(k), {}, u"本"_s, 1});
    QByteArray book = kBookHeader;
    auto line = [&](int k, int price, const QString& name) {
        book += toCp932(code(k) + u","_s + name + u",x,,,,01,,,"_s + QString::number(price) +
                        u",,\r\n"_s);
    };
    for (int k = 1; k <= kItems; ++k) line(k, 100 * k, u"初"_s);
    // Items 3 and 4 again at once, the even items again after every other record.
    line(3, 7, u"次"_s);
    line(4, 8, u"次"_s);
    for (int k = 2; k <= kItems; k += 2) line(k, 9, u"後"_s);
    PriceBookSettings s = mapping({});
    const int again = 2 + kItems / 2;
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, book, s)),
              std::make_tuple(kItems + again, kItems + again, 0, 0, 0));
    for (int k = 1; k <= kItems; ++k) {
        const QString expected = k % 2 == 0 ? u"後_x|本|0.09"_s
                                 : k == 3   ? u"次_x|本|0.07"_s
                                            : u"初_x|本|"_s + QString::number(k);
        EXPECT_EQ(row(1000 + k).section(u'|', 1, 3), expected) << k;
    }
}

TEST_F(PriceBookTest, NewRecordsFillTheMappedClassesInOrderThenGoToTheLog) {
    fill(5001, 5997);
    fill(6001, 6998);
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"6"_s}});
    QByteArray csv = kBookHeader;
    for (int i = 0; i < 5; ++i)
        csv += toCp932(u"01020300%1,名%2,規格,,,,BQ,,,100,,\r\n"_s.arg(10 + i).arg(i));
    csv += toCp932(u"0203040001,他,規格,,,,BQ,,,100,,\r\n"_s);  // no entry covers class 02
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, csv, s)), std::make_tuple(6, 0, 3, 3, 0));
    EXPECT_EQ(row(5998), u"5998|名0_規格|10ha|1|0102030010"_s);
    EXPECT_EQ(row(5999), u"5999|名1_規格|10ha|1|0102030011"_s);
    EXPECT_EQ(row(6999), u"6999|名2_規格|10ha|1|0102030012"_s);
    // A full class never gives C000 or the next class's first code.
    EXPECT_EQ(row(6000), QString());
    EXPECT_EQ(row(7000), QString());
    const QStringList log = logLines(PriceBookLogFile(PriceBook::Kensetsu));
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[0].startsWith(u"更新開始　"_s + QDate::currentDate().toString(u"yyyy/MM/dd"_s)))
        << log[0].toStdString();
    EXPECT_EQ(log[1], u"0102030013,名3,規格,,,,BQ,,,100,,"_s);
    EXPECT_EQ(log[3], u"0203040001,他,規格,,,,BQ,,,100,,"_s);

    // An empty mapping logs every new record.
    PriceBookSettings none = mapping({});
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, QByteArray(kBookHeader) + "0102030099,a,b,,,,1,,,1,,\r\n", none)),
              std::make_tuple(1, 0, 0, 1, 0));
    EXPECT_EQ(logLines(PriceBookLogFile(PriceBook::Kensetsu)).size(), 2);
}

// Bytes that are no CP932 character would be written to the estimate files as "?": the record
// goes to the log with its text named, repriced or added nowhere, and takes no code.
TEST_F(PriceBookTest, ARecordWithBytesThatAreNoCharacterGoesToTheLogByName) {
    add({1001, u"元の名前"_s, u"0102030001"_s, {}, u"本"_s, 1});
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"5"_s}});
    QByteArray csv = kBookHeader;
    csv += "0102030001,\x88\xd9\x85\x40,SD345,,,,01,,,500,,\r\n";  // known code, bad name
    csv += "0102030002,\x88\xd9\x8c\x60\x96\x5f,SD\xa0,,,,01,,,600,,\r\n";  // new, bad name
    csv += toCp932(u"0102030003,異形棒鋼,SD390,,,,01,,,700,,\r\n"_s);
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, csv, s)), std::make_tuple(3, 0, 1, 2, 0));
    EXPECT_EQ(row(1001), u"1001|元の名前|本|1|0102030001"_s);
    EXPECT_EQ(row(5001), u"5001|異形棒鋼_SD390||7|0102030003"_s);
    const QStringList log = logLines(PriceBookLogFile(PriceBook::Kensetsu));
    ASSERT_EQ(log.size(), 3);
    // The log is a CP932 file too: the code point says what "?" stands for.
    EXPECT_TRUE(log[1].endsWith(u"\t品名に使用できない文字があります：「?」(U+FFFD)"_s))
        << log[1].toStdString();
    EXPECT_TRUE(log[2].startsWith(u"0102030002,"_s)) << log[2].toStdString();
}

TEST_F(PriceBookTest, UnitCodesBecomeUnitNames) {
    {
        db::Table tani(dbm().DbIni, u"TaniTbl.db"_s);
        tani.Open();
        tani.DeleteRange();
        tani.Append();
        tani.FieldByName(u"fCD"_s).SetAsInteger(7);
        tani.FieldByName(u"fTan"_s).SetAsString(u"ｍ３"_s);
        tani.Post();
    }
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"5"_s}});
    QByteArray csv = kBookHeader;
    for (const char* unit : {"12", "ZZ", "BQ", "7", "07", "Y7"})
        csv += QByteArray("0100000001,n,s,,,,") + unit + ",,,100,,\r\n";
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, csv, s)), std::make_tuple(6, 0, 6, 0, 0));
    QStringList units;
    for (const QString& r : rows()) units << r.section(u'|', 2, 2);
    EXPECT_EQ(units, (QStringList{u""_s, u"ZZ"_s, u"10ha"_s, u"ｍ３"_s, u"ｍ３"_s, u"ﾎﾟｯﾄ"_s}));
}

TEST_F(PriceBookTest, ItemsStayInTheirColumnsInBothReaders) {
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"5"_s}});
    // CSV: an unquoted name with a blank, blanks around items, a quoted item with a comma.
    const QByteArray csv = QByteArray(kBookHeader) +
                           toCp932(u"0100000001,異形棒鋼 SD345, D13 ,,,,BQ,,, 250 ,,\r\n"
                                   u"0100000002,\"管, 継手\",\"\"\"A\"\"\",,,,BR,,,300,,\r\n"_s);
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, csv, s)), std::make_tuple(2, 0, 2, 0, 0));
    EXPECT_EQ(rows(), (QStringList{u"5001|異形棒鋼 SD345_D13|10ha|2.5|0100000001"_s,
                                   u"5002|管, 継手_\"A\"|20ha|3|0100000002"_s}));

    // Fixed length, long layout: positions count bytes, full-width names keep their place.
    auto fixed = [](const QString& code, const QString& n1, const QString& n2, const char* unit,
                    const char* price) {
        QByteArray line(92, ' ');
        auto put = [&](int pos, const QByteArray& b) { line.replace(pos - 1, b.size(), b); };
        put(1, toCp932(code));
        // Name fields are padded with full-width blanks, as the publisher's records are.
        auto padded = [](const QString& n) {
            QByteArray b = toCp932(n);
            while (b.size() < 30) b += toCp932(u"　"_s);
            return b;
        };
        put(11, padded(n1));
        put(41, padded(n2));
        put(74, unit);
        put(82, price);
        return line + "\r\n";
    };
    clearItems();
    s.kind = 1;
    const QByteArray fix = QByteArray(70, 'H') + "\r\n" +
                           fixed(u"0100000003"_s, u"全角の名前"_s, u"規格"_s, "BS", "00000012345") +
                           fixed(u"0100000004"_s, u"十五文字ちょうどの全角名前です"_s, u"ｘ"_s, "P6", "1");
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, fix, s)), std::make_tuple(2, 0, 2, 0, 0));
    EXPECT_EQ(rows(), (QStringList{u"5001|全角の名前_規格|30ha|123.45|0100000003"_s,
                                   u"5002|十五文字ちょうどの全角名前です_ｘ|mm|0.01|0100000004"_s}));
    // A header of at most 60 bytes is the short layout: no names, unit at 14, price at 22.
    clearItems();
    QByteArray shortLine(32, ' ');
    shortLine.replace(0, 10, "0100000005");
    shortLine.replace(13, 2, "X6");
    shortLine.replace(21, 11, "00000000700");
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, QByteArray(60, 'H') + "\r\n" + shortLine + "\r\n", s)),
              std::make_tuple(1, 0, 1, 0, 0));
    EXPECT_EQ(rows(), QStringList{u"5001||灯|7|0100000005"_s});
}

// Records are split in their CP932 bytes: what they give has to be what their text gives,
// also where a double-byte character's first byte stands before a comma, and names are cut at
// the item master's 80 bytes without splitting a character.
TEST_F(PriceBookTest, RecordsReadAsBytesGiveWhatTheirTextGives) {
    const QString kan39(39, u'漢');
    struct Case {
        const char* what;
        QByteArray line;
        QString after;  // the item's row; one repriced when it is 1001's
    };
    const Case cases[] = {
        // The first byte of a double-byte character takes the comma after it into one
        // (unknown) character, as the text reading does: the items after it move up one. (In
        // an item the import keeps, the unknown character would send the record to the log.)
        {"lead byte before a comma",
         "0100000001," + toCp932(u"異形"_s) + ",SD345,\x82,,,BQ,m,,250,300,\r\n",
         u"5001|異形_SD345|m|3|0100000001"_s},
        {"quoted, with quotes and second bytes in ASCII",
         "0100000002,\"" + toCp932(u"表ソ,\"\"能\"\""_s) + "\" , x ,,,,BQ,,,100,,\r\n",
         u"5001|表ソ,\"能\"_x|10ha|1|0100000002"_s},
        {"new name cut at 80 bytes",
         toCp932(u"0100000003,%1,字字,,,,BQ,,,100,,\r\n"_s.arg(kan39)),
         u"5001|%1_|10ha|1|0100000003"_s.arg(kan39)},
        {"repriced name cut at 80 bytes",
         toCp932(u"0100000009,%1,字字,,,,BQ,,,100,,\r\n"_s.arg(kan39)),
         u"1001|%1_|本|1|0100000009"_s.arg(kan39)},
        {"a code of full-width characters",
         toCp932(u"ＡＢ１２,品,規格,,,,BQ,,,100,,\r\n"_s), u"1002|品_規格|m|1|ＡＢ１２"_s},
    };
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"5"_s}});
    for (const Case& c : cases) {
        clearItems();
        add({1001, u"元"_s, u"0100000009"_s, {}, u"本"_s, 1});
        add({1002, u"元"_s, u"ＡＢ１２"_s, {}, u"m"_s, 1});
        run(PriceBook::Kensetsu, QByteArray(kBookHeader) + c.line, s);
        EXPECT_EQ(row(c.after.section(u'|', 0, 0).toInt()), c.after) << c.what;
    }

    // Conversion errors name the item's text, whatever its bytes.
    const std::pair<QByteArray, QString> errors[] = {
        {toCp932(u"0100000001,n,s,,,,1,,,１００,,\r\n"_s), u"'１００' は浮動小数点数ではありません"_s},
        {toCp932(u"０１0000001,n,s,,,,1,,,100,,\r\n"_s), u"'０１0000' は整数ではありません"_s},
    };
    for (const auto& [line, message] : errors) {
        PriceBookCounts counts;
        try {
            ImportPriceBook(PriceBook::Kensetsu, dbm(), file(QByteArray(kBookHeader) + line), s,
                            counts);
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// A new item holds the record's fields, 0 in its other number fields (the colour aside) and
// nothing in its other fields.
TEST_F(PriceBookTest, ANewItemHoldsZerosInItsOtherNumbersAndNothingElse) {
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"5"_s}});
    run(PriceBook::Kensetsu, QByteArray(kBookHeader) + toCp932(u"0100000001,名,規格,,,,BQ,,,12345,,\r\n"_s), s);
    db::TableScope hin(dbm().TblHin, QString());
    ASSERT_TRUE(hin->FindKey({5001}));
    const QMap<QString, QString> given{{u"fCD"_s, u"5001"_s},       {u"fMei"_s, u"名_規格"_s},
                                       {u"fTani"_s, u"10ha"_s},     {u"fTanka"_s, u"123.45"_s},
                                       {u"fExpCD1"_s, u"0100000001"_s}};
    for (int i = 0; i < hin->FieldCount(); ++i) {
        const db::Field& f = hin->Fields(i);
        const QString name = f.FieldName();
        const bool number = f.DataType() == db::FieldType::Number ||
                            f.DataType() == db::FieldType::Short ||
                            f.DataType() == db::FieldType::LongInt ||
                            f.DataType() == db::FieldType::Money;
        if (given.contains(name)) {
            EXPECT_EQ(f.AsString(), given[name]) << name.toStdString();
        } else if (number && name != u"fColor"_s) {
            EXPECT_FALSE(f.IsNull()) << name.toStdString();
            EXPECT_EQ(f.AsString(), u"0"_s) << name.toStdString();
        } else {
            EXPECT_TRUE(f.IsNull()) << name.toStdString();
        }
    }
}

TEST_F(PriceBookTest, ABadEntryIsNamedOncePerRunAndSkipped) {
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"0"_s, u"5"_s},
                                   {u"010000"_s, u"019999"_s, u"6"_s, u"x"_s},
                                   {u"01x000"_s, u"019999"_s, u"5"_s, u"5"_s},
                                   {u"010000"_s, u"019999"_s, u"6"_s, u"5"_s},
                                   {u"010000"_s, u"019999"_s, u"6"_s, u"6"_s}});
    const QStringList once{u"start Hme error"_s, u"end Hme error"_s,
                           u"\r\n'01x000' は整数ではありません"_s, u"start Hme > end Hme error"_s};
    for (int runNo = 0; runNo < 2; ++runNo) {
        QByteArray csv = kBookHeader;
        for (int i = 0; i < 3; ++i)
            csv += "01000000" + QByteArray::number(runNo) + QByteArray::number(i) + ",n,s,,,,1,,,1,,\r\n";
        messages.clear();
        EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, csv, s)), std::make_tuple(3, 0, 3, 0, 0));
        EXPECT_EQ(messages.texts(), once) << runNo;
    }
    EXPECT_EQ(row(6006).section(u'|', 0, 0), u"6006"_s);

    // The same check refuses an entry before it is written.
    const struct {
        const char* s;
        const char* e;
        QString error;
    } entries[] = {{"0", "5", u"start Hme error"_s},    {"100", "5", u"start Hme error"_s},
                   {"5", "", u"end Hme error"_s},       {"5", "A", u"end Hme error"_s},
                   {"7", "6", u"start Hme > end Hme error"_s}, {"5", "99", QString()}};
    for (const auto& e : entries)
        EXPECT_EQ(PriceMapClassError(QString::fromUtf8(e.s), QString::fromUtf8(e.e)), e.error) << e.s;
}

TEST_F(PriceBookTest, SekisanKeysCompareAsTextWithinTheEntry) {
    PriceMapRow entry{SekisanKey(u"0012"_s, u"XY"_s), SekisanKey(u"0012"_s, u"XZ"_s), u"5"_s, u"6"_s};
    EXPECT_EQ(entry.start, u"0012XY000"_s);
    EXPECT_EQ(entry.end, u"0012XZ000"_s);
    PriceBookSettings s = mapping({entry}, 2);
    auto line = [](const char* code, const char* c2, const char* table) {
        return sekisanLine({{3, QString::fromUtf8(code)}, {4, u"品目"_s}, {5, u"規格"_s},
                            {6, u"m"_s}, {7, u"10"_s}, {10, u"地域"_s},
                            {18, QString::fromUtf8(c2)}, {19, QString::fromUtf8(table)}});
    };
    const QByteArray csv = line("A", "0012", "XY") + line("B", "0012", "XY000") +
                           line("C", "0012", "XY5") + line("D", "0012", "XZ5");
    EXPECT_EQ(countsOf(run(PriceBook::Sekisan, csv, s)), std::make_tuple(4, 0, 2, 2, 0));
    EXPECT_EQ(rows(u"fExpCD2"_s), (QStringList{u"5001|品目_規格|m|10|B"_s, u"5002|品目_規格|m|10|C"_s}));
    {
        db::Table hin(dbm().DbHin, u"M10HINMEI.DB"_s);
        hin.Open();
        ASSERT_TRUE(hin.FindKey({5001}));
        EXPECT_EQ(hin.FieldByName(u"fTiiki"_s).AsString(), u"地域"_s);
        // The entry's own codes go; a second run in the same dialog goes on after them.
        hin.First();
        while (!hin.Eof()) hin.Delete();
    }
    EXPECT_EQ(s.rows[0].last, 5002);
    EXPECT_EQ(countsOf(run(PriceBook::Sekisan, line("E", "0012", "XY1"), s)),
              std::make_tuple(1, 0, 1, 0, 0));
    EXPECT_EQ(rows(u"fExpCD2"_s), QStringList{u"5003|品目_規格|m|10|E"_s});
    // Reopened, the entry starts again from the first free number of its first class.
    WritePriceBookSettings(PriceBook::Sekisan, PriceBookSettingsFile(PriceBook::Sekisan), s);
    PriceBookSettings reopened =
        ReadPriceBookSettings(PriceBook::Sekisan, PriceBookSettingsFile(PriceBook::Sekisan));
    EXPECT_EQ(reopened.rows[0].last, 0);
    run(PriceBook::Sekisan, line("F", "0012", "XY1"), reopened);
    EXPECT_EQ(row(5001, u"fExpCD2"_s), u"5001|品目_規格|m|10|F"_s);
}

TEST_F(PriceBookTest, SekisanNamesTurnHalfWidthAsChosenAndTooLongOnesAreListed) {
    PriceBookSettings s = mapping({{u"000000000"_s, u"999999999"_s, u"5"_s, u"5"_s}});
    auto line = [](const QString& n1, const QString& n2, const QString& unit) {
        return sekisanLine({{3, u"K"_s}, {4, n1}, {5, n2}, {6, unit}, {7, u"1"_s},
                            {18, u"0001"_s}, {19, u"A"_s}});
    };
    const QString a39 = QString(39, u'ア'), a40 = QString(40, u'ア'), k41 = QString(41, u'漢');
    struct Case {
        int kind;
        QString n1, n2;
        QString stored;
        int over;
    };
    const Case cases[] = {
        {1, a39, u"a"_s, a39 + u"_a"_s, 0},                  // 80 bytes: as it is
        {1, a40, u""_s, QString(40, u'ｱ') + u"_"_s, 0},      // 81 bytes: converted
        {0, u"ＡＢＣ"_s, u"ガ"_s, u"ABC_ｶﾞ"_s, 0},
        {2, a40, u""_s, a40, 1},                              // cut by the table, listed
        {1, k41, u""_s, QString(40, u'漢'), 1},
    };
    for (const Case& c : cases) {
        clearItems();
        s.kind = c.kind;
        s.rows[0].last = 0;
        const QByteArray bytes = line(c.n1, c.n2, u"ｍ３"_s);
        const PriceBookCounts n = run(PriceBook::Sekisan, bytes, s);
        EXPECT_EQ(n.over, c.over) << c.kind << " " << c.n1.toStdString();
        EXPECT_EQ(row(5001, u"fExpCD2"_s).section(u'|', 1, 1), c.stored) << c.kind;
        const QStringList over = logLines(SekisanOverFile());
        ASSERT_EQ(over.size(), 1 + c.over);
        EXPECT_EQ(over[0], u"品名ｺｰﾄﾞ        読込データ"_s);
        if (c.over) {
            EXPECT_EQ(over[1], u"5001\t"_s + fromCp932(bytes).chopped(2));
        }
    }
    // A unit longer than the field is made half-width first.
    clearItems();
    s.rows[0].last = 0;
    run(PriceBook::Sekisan, line(u"n"_s, u"s"_s, u"ｍ３ｍ"_s) + line(u"n"_s, u"s"_s, u"ｍ２"_s), s);
    EXPECT_EQ(row(5001, u"fExpCD2"_s).section(u'|', 2, 2), u"m3m"_s);
    EXPECT_EQ(row(5002, u"fExpCD2"_s).section(u'|', 2, 2), u"ｍ２"_s);
}

TEST_F(PriceBookTest, AMalformedPriceStopsTheRunAndStoresNothing) {
    add({1001, u"元"_s, u"0100000001"_s, {}, u"m"_s, 1});
    PriceBookSettings s = mapping({{u"010000"_s, u"019999"_s, u"5"_s, u"5"_s}});
    QByteArray csv = kBookHeader;
    csv += "0100000001,n,s,,,,1,,,500,,\r\n";
    for (int i = 2; i < 50; ++i)
        csv += "01000001" + QByteArray::number(i).rightJustified(2, '0') + ",n,s,,,,1,,,100,,\r\n";
    csv += "0100000150,n,s,,,,1,,,12a,,\r\n";  // line 50 of the data
    csv += "0100000151,n,s,,,,1,,,100,,\r\n";
    csv += "ZZ,n,s,,,,1,,,100,,\r\n";
    const QStringList before = rows();
    PriceBookCounts counts;
    try {
        ImportPriceBook(PriceBook::Kensetsu, dbm(), file(csv), s, counts);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"'12a' は浮動小数点数ではありません"_s);
    }
    EXPECT_EQ(countsOf(counts), std::make_tuple(52, 1, 48, 0, 0));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(logLines(PriceBookLogFile(PriceBook::Kensetsu)).size(), 1);

    // A code that is no classification stops the run the same way.
    QByteArray badCode = QByteArray(kBookHeader) + "AB0000001,n,s,,,,1,,,100,,\r\n";
    try {
        ImportPriceBook(PriceBook::Kensetsu, dbm(), file(badCode), s, counts);
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), u"'AB0000' は整数ではありません"_s);
    }
    EXPECT_EQ(rows(), before);

    // Nothing like a work file is left anywhere.
    for (const QString& folder : {GetAliasPath(u"QEVOINI8"_s), GetAliasPath(u"QEVOHIN8"_s),
                                  PrivateWorkFolder(), dir.path()}) {
        QDirIterator it(folder, {u"work.dat"_s}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << folder.toStdString();
    }
    // An empty file is a run of nothing.
    EXPECT_EQ(countsOf(run(PriceBook::Kensetsu, "", s)), std::make_tuple(0, 0, 0, 0, 0));
}

TEST_F(PriceBookTest, SettingsFilesKeepOptionsAndEntries) {
    const QString name = dir.filePath(u"hinload_KB.dat"_s);
    PriceBookSettings s = mapping({{u"010203"_s, u"019999"_s, u"5"_s, u"6"_s},
                                   {u"020000"_s, u"020000"_s, u"7"_s, u"7"_s}},
                                  1);
    s.hinmei = 1;
    s.join = 1;
    s.joinText = u"a\"b, c"_s;
    WritePriceBookSettings(PriceBook::Kensetsu, name, s);
    EXPECT_EQ(fromCp932(readAll(name)),
              u"1,1,1,\"a\"\"b, c\"\r\n"
              u"1,\"01-02-03 ～ 01-99-99\",→,\"5 ～ 6\",010203,019999,5,6\r\n"
              u"2,\"02-00-00 ～ 02-00-00\",→,\"7 ～ 7\",020000,020000,7,7\r\n"_s);
    const PriceBookSettings back = ReadPriceBookSettings(PriceBook::Kensetsu, name);
    EXPECT_EQ(std::make_tuple(back.kind, back.hinmei, back.join, back.joinText),
              std::make_tuple(1, 1, 1, s.joinText));
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(PriceMapCells(PriceBook::Kensetsu, back.rows[1], 2),
              PriceMapCells(PriceBook::Kensetsu, s.rows[1], 2));

    // A first line without its four items leaves the options at their defaults.
    writeFile(name, toCp932(u"1,1\r\n1,x,→,y,010000,019999,5,6\r\n"_s));
    const PriceBookSettings partial = ReadPriceBookSettings(PriceBook::Kensetsu, name);
    EXPECT_EQ(std::make_tuple(partial.kind, partial.hinmei, partial.join), std::make_tuple(0, 0, 0));
    ASSERT_EQ(partial.rows.size(), 1u);
    EXPECT_EQ(partial.rows[0].start, u"010000"_s);

    PriceMapRow sk{u"0012XY000"_s, u"0012XZ000"_s, u"5"_s, u"6"_s, 5003};
    EXPECT_EQ(PriceMapCells(PriceBook::Sekisan, sk, 1),
              (QStringList{u"1"_s, u"0012-XY000 ～ 0012-XZ000"_s, u"→"_s, u"5 ～ 6"_s,
                           u"0012XY000"_s, u"0012XZ000"_s, u"5"_s, u"6"_s, u"5003"_s}));
}
