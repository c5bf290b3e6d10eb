// One item master built by code for the tests of the item-master engine, its screen, its
// dialogs and its workbooks: classes, items and set rows, the engine on them, and readers of
// the master's state and of the clipboard and undo files.
#pragma once
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "data/QETbl.h"
#include "db/Database.h"
#include "db/Table.h"
#include "hin/HinClip.h"
#include "hin/HinMaster.h"
#include "platform/DateTime.h"
#include "support/DataModuleFixture.h"

namespace qe::test {

using namespace Qt::Literals::StringLiterals;

// Field values by name: a null value or no bytes empty the field, bytes go to a blob.
using HinFields = std::initializer_list<std::pair<const char16_t*, QVariant>>;

inline void SetHinFields(db::Table& t, HinFields fields) {
    for (const auto& [name, value] : fields) {
        db::Field& f = t.FieldByName(QString::fromUtf16(name));
        if (value.isNull() ||
            (value.typeId() == QMetaType::QByteArray && value.toByteArray().isEmpty()))
            f.Clear();
        else if (value.typeId() == QMetaType::QByteArray)
            f.SetAsBytes(value.toByteArray());
        else
            f.SetValue(value);
    }
}

// A class of the kind, named "分類<cls>" unless named.
inline void AddHinClass(db::Table& classes, int cls, int kind = 100, const QString& name = {}) {
    classes.Append();
    classes.FieldByName(u"fCD"_s).SetAsInteger(cls);
    classes.FieldByName(u"fHinsyu"_s).SetAsInteger(kind);
    classes.FieldByName(u"fMei"_s).SetAsString(name.isEmpty() ? u"分類"_s + QString::number(cls)
                                                              : name);
    classes.Post();
}
// The same in the item master of the database hin; a class already there stays as it is.
inline void AddHinClass(db::Database& hin, int cls, int kind = 100, const QString& name = {}) {
    db::Table t(hin, u"M9HIMST.DB"_s);
    t.Open();
    if (!t.FindKey({cls})) AddHinClass(t, cls, kind, name);
}

// A new item row "品<code>" with the item number "P<code>" and the set flag, not yet posted.
inline void AppendHinItem(db::Table& items, int code, const QString& flag) {
    items.Append();
    items.FieldByName(u"fCD"_s).SetAsInteger(code);
    items.FieldByName(u"fSetFlg"_s).SetAsString(flag);
    items.FieldByName(u"fHinban"_s).SetAsString(u"P"_s + QString::number(code));
    items.FieldByName(u"fMei"_s).SetAsString(u"品"_s + QString::number(code));
}
// The item, then the fields, posted into the item master of the database hin.
inline void AddHinItem(db::Database& hin, int code, const QString& flag = {},
                       HinFields fields = {}) {
    db::Table t(hin, u"M10HINMEI.DB"_s);
    t.Open();
    AppendHinItem(t, code, flag);
    SetHinFields(t, fields);
    t.Post();
}

class HinMasterTest : public DataModuleTest {
  protected:
    using SetRow = std::tuple<int, int, int>;  // fCD, fGyo, fHinCD
    using Fields = HinFields;

    void TearDown() override {
        mMaster.reset();
        DataModuleTest::TearDown();
    }

    // Items, classes and set rows of the data module's item master emptied.
    void emptyHinMaster() {
        for (const char16_t* name : {u"M10HINMEI.DB", u"M9HIMST.DB", u"M9HINSET.DB"})
            db::Table(dbm().DbHin, QString::fromUtf16(name)).EmptyTable();
    }

    // The engine on the data module's item master, its cursors open with their rules.
    masters::HinMaster& master() {
        if (!mMaster) {
            mMaster = std::make_unique<masters::HinMaster>(dbm(), &notes);
            mMaster->Open();
        }
        return *mMaster;
    }
    // What the engine told its screen, one word a call, in order.
    struct Notes : masters::HinNotifier {
        QStringList heard;
        int chosenClass = 0;
        int busy = 0;  // open busy scopes
        void Busy(bool on) override { busy += on ? 1 : -1; }
        void ItemsReloaded() override { heard << u"items"_s; }
        void CountChanged() override { heard << u"count"_s; }
        void SetRowsChanged() override { heard << u"sets"_s; }
        void SetCreated() override { heard << u"newset"_s; }
        int ChosenClass() const override { return chosenClass; }
    } notes;

    // Every item added from here on also gets the unit "個" and its code as unit price.
    bool pricedItems = false;
    // The master quantity of every item added from here on; 0 leaves it empty.
    double itemQuantity = 0;

    // A class of the kind, named "分類<cls>" unless named.
    static void addClassTo(db::Table& classes, int cls, int kind = 100, const QString& name = {}) {
        AddHinClass(classes, cls, kind, name);
    }
    static void addClassTo(db::Database& db, int cls, int kind = 100, const QString& name = {}) {
        AddHinClass(db, cls, kind, name);
    }
    void addClass(int cls, int kind = 100, const QString& name = {}) {
        addClassTo(dbm().DbHin, cls, kind, name);
    }

    // An item "品<code>" with the item number "P<code>" and the set flag, then the fields.
    void addItemTo(db::Table& items, int code, const QString& flag = {}, Fields fields = {}) {
        AppendHinItem(items, code, flag);
        if (pricedItems) {
            items.FieldByName(u"fTani"_s).SetAsString(u"個"_s);
            items.FieldByName(u"fTanka"_s).SetAsFloat(code);
        }
        if (itemQuantity != 0) items.FieldByName(u"fHinSu1"_s).SetAsFloat(itemQuantity);
        SetHinFields(items, fields);
        items.Post();
    }
    void addItemTo(db::Database& db, int code, const QString& flag = {}, Fields fields = {}) {
        db::Table t(db, u"M10HINMEI.DB"_s);
        t.Open();
        addItemTo(t, code, flag, fields);
    }
    void addItem(int code, const QString& flag = {}, Fields fields = {}) {
        addItemTo(dbm().DbHin, code, flag, fields);
    }

    void setField(int code, const QString& field, const QVariant& value) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        ASSERT_TRUE(t.FindKey({code})) << code;
        t.Edit();
        if (value.isNull())
            t.FieldByName(field).Clear();
        else
            t.FieldByName(field).SetAsString(value.toString());
        t.Post();
    }
    void setDate(int code, const QDate& date) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        ASSERT_TRUE(t.FindKey({code})) << code;
        t.Edit();
        t.FieldByName(u"fDate1"_s).SetAsDateTime(toTDateTime(date));
        t.Post();
    }
    QString field(int code, const QString& name) {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        if (!t.FindKey({code})) return u"<none>"_s;
        const db::Field& f = t.FieldByName(name);
        return f.IsNull() ? u"<null>"_s : f.AsString();
    }
    // A set's rows numbered from 1, each carrying its codes as old codes too; the first row's
    // quantity first, the others' rest.
    void addSet(int set, std::initializer_list<int> children, double first = 0.5, double rest = 2) {
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        int gyo = 0;
        for (int child : children) {
            s.Append();
            s.FieldByName(u"fCD"_s).SetAsInteger(set);
            s.FieldByName(u"fGyo"_s).SetAsInteger(++gyo);
            s.FieldByName(u"fHinCD"_s).SetAsInteger(child);
            s.FieldByName(u"fbai"_s).SetAsFloat(gyo == 1 ? first : rest);
            s.FieldByName(u"foCD"_s).SetAsInteger(set);
            s.FieldByName(u"foHinCD"_s).SetAsInteger(child);
            s.Post();
        }
    }
    std::vector<SetRow> setRows() {
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        std::vector<SetRow> rows;
        for (s.First(); !s.Eof(); s.Next())
            rows.emplace_back(s.FieldByName(u"fCD"_s).AsInteger(), s.FieldByName(u"fGyo"_s).AsInteger(),
                              s.FieldByName(u"fHinCD"_s).AsInteger());
        return rows;
    }
    // A value as the files keep it: a null number travels as 0 and a null text as empty.
    static QString plain(const db::Field& f) {
        using db::FieldType;
        const FieldType t = f.DataType();
        const bool number = t == FieldType::Number || t == FieldType::Short || t == FieldType::LongInt ||
                            t == FieldType::Money;
        if (f.IsNull()) return number ? u"0"_s : QString();
        return f.AsString();
    }
    // Every set row with every field, for comparing whole states.
    QStringList setDump() {
        db::Table s(dbm().DbHin, u"M9HINSET.DB"_s);
        s.Open();
        QStringList out;
        for (s.First(); !s.Eof(); s.Next()) {
            QStringList f;
            for (int i = 0; i < s.FieldCount(); ++i) f << plain(s.Fields(i));
            out << f.join(u'|');
        }
        return out;
    }
    // Every item as "code:flag".
    QStringList items() {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        QStringList out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(u"fCD"_s).AsString() + u":"_s + t.FieldByName(u"fSetFlg"_s).AsString();
        return out;
    }
    // Every item with every field (pictures by size and checksum).
    QStringList itemDump() {
        db::Table t(dbm().DbHin, u"M10HINMEI.DB"_s);
        t.Open();
        QStringList out;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList f;
            for (int i = 0; i < t.FieldCount(); ++i) {
                const db::Field& x = t.Fields(i);
                if (x.IsNull())
                    f << plain(x);
                else if (x.FieldName() == u"fImage"_s)
                    f << QString::number(x.AsBytes().size()) + u"/"_s + QString::number(qChecksum(x.AsBytes()));
                else
                    f << x.AsString();
            }
            out << f.join(u'|');
        }
        return out;
    }
    // Two long lists: the first line that differs, or the sizes.
    static ::testing::AssertionResult sameLines(const QStringList& a, const QStringList& b) {
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return ::testing::AssertionFailure() << "line " << i << ": " << a[i].toStdString()
                                                     << " <> " << b[i].toStdString();
        if (a.size() != b.size())
            return ::testing::AssertionFailure() << a.size() << " lines <> " << b.size();
        return ::testing::AssertionSuccess();
    }
    // The records of an item file as "kind:code".
    static QStringList records(const QString& name) {
        masters::HinClipReader r(masters::HinWorkFile(name));
        QStringList out;
        for (int i = 0; i < r.count(); ++i) {
            const masters::HinClipRec rec = r.record(i);
            out << QString(QChar(rec.kind())) + u":"_s + QString::number(rec.code());
        }
        return out;
    }
    // The records of a set-row file as "kind:fCD/fGyo/fHinCD".
    static QStringList setRecords(const QString& name) {
        QStringList out;
        for (const TSetRowRec& r : masters::ReadSetRowFile(masters::HinWorkFile(name)))
            out << u"%1:%2/%3/%4"_s.arg(r.kind).arg(r.fCD).arg(r.fGyo).arg(r.fHinCD);
        return out;
    }
    static QByteArray fileBytes(const QString& name) {
        QFile f(masters::HinWorkFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

  private:
    std::unique_ptr<masters::HinMaster> mMaster;
};

}  // namespace qe::test
