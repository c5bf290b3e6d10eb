// Every record kind lists its fields once, in one function over a visitor; the encoder, the
// decoder and the dump are three visitors, so an offset is never written down twice.
#include "store/Qeio8Records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/CodePage.h"
#include "platform/DumpText.h"
#include "platform/FixedSlot.h"
#include "platform/NumberText.h"

namespace qe {
namespace {

using namespace Qt::Literals::StringLiterals;

// The member's own type picks the accessor, so the width read at an offset follows from the record
// struct: changing a member from int16_t to int32_t would make its read run into the next field.
// The static_assert depends on T, so it only fires for a type that is really used.
template <class T>
T load(const FixedRecord& r, int off) {
    if constexpr (std::is_same_v<T, int8_t>)
        return r.i8(off);
    else if constexpr (std::is_same_v<T, uint8_t>)
        return r.u8(off);
    else if constexpr (std::is_same_v<T, int16_t>)
        return r.i16(off);
    else if constexpr (std::is_same_v<T, uint16_t>)
        return r.u16(off);
    else if constexpr (std::is_same_v<T, int32_t>)
        return r.i32(off);
    else if constexpr (std::is_same_v<T, double>)
        return r.f64(off);
    else
        static_assert(sizeof(T) == 0, "no slot type");
}

// The counterpart of load(), with the same list of types. A type added to one has to be added to
// the other, or the encoder and the decoder no longer both compile for the shared field lists.
template <class T>
void store(FixedRecord& r, int off, T v) {
    if constexpr (std::is_same_v<T, int8_t>)
        r.putI8(off, v);
    else if constexpr (std::is_same_v<T, uint8_t>)
        r.putU8(off, v);
    else if constexpr (std::is_same_v<T, int16_t>)
        r.putI16(off, v);
    else if constexpr (std::is_same_v<T, uint16_t>)
        r.putU16(off, v);
    else if constexpr (std::is_same_v<T, int32_t>)
        r.putI32(off, v);
    else if constexpr (std::is_same_v<T, double>)
        r.putF64(off, v);
    else
        static_assert(sizeof(T) == 0, "no slot type");
}

// A rule-bearing field: what a null writes, and whether a stored 0 reads as null.
template <class T>
struct Rule {
    // Written when the optional is empty. It need not be 0: fYusen uses Rule<int8_t>{1, false}, so
    // an unset value is stored as 1 and comes back as a set 1.
    T nullAs;
    // When true, a stored 0 empties the optional again, so a field that was really set to 0 comes
    // back unset.
    bool readNonZero;
};
// Null is written as 0 and read back as a set 0: the difference between unset and zero does not
// survive the file.
template <class T>
constexpr Rule<T> kWhenSet{T(0), false};
// Null is written as 0 and 0 is read as null, so null survives the round trip. For fields in which
// 0 is no value of its own.
template <class T>
constexpr Rule<T> kNonZero{T(0), true};

// A byte of 0 gives a null string rather than a character U+0000. The other values are converted
// as a one-byte CP932 text.
QString charText(uint8_t b) {
    return b ? fromCp932(QByteArrayView(reinterpret_cast<const char*>(&b), 1)) : QString();
}

// The visitor that fills a record struct from the stored bytes. It ignores the names. The view is
// const because the decode functions cast the const away from the caller's buffer to build it, and
// that buffer must not be written.
struct Decoder {
    const FixedRecord r;
    template <class T>
    void num(const char*, int off, T& x) {
        x = load<T>(r, off);
    }
    template <class T>
    void opt(const char*, int off, std::optional<T>& x, Rule<T> rule) {
        const T v = load<T>(r, off);
        // Only a rule with readNonZero turns 0 into null. With kWhenSet even a 0 leaves the
        // optional set.
        if (rule.readNonZero && v == T(0))
            x.reset();
        else
            x = v;
    }
    void flag(const char*, int off, bool& x) { x = r.boolean(off); }
    void text(const char*, int off, int width, QString& x) {
        // Most slots are empty: empty, not null, as the decoding gives it.
        if (width > 0 && r.u8(off) == 0)
            x = QStringLiteral("");
        else
            x = r.text(off, width);
    }
    // An unset character comes back as a null string, while text() gives an empty one. Test such
    // fields with isEmpty(), which holds for both.
    void chr(const char*, int off, QString& x) { x = charText(r.u8(off)); }
    void raw(const char*, int off, int width, QByteArray& x) { x = r.bytes(off, width); }
};

// The visitor that writes a struct into a record. It relies on startRecord() having zeroed the
// record, since empty texts and characters write nothing and leave what is there.
struct Encoder {
    FixedRecord r;
    template <class T>
    void num(const char*, int off, const T& x) {
        store<T>(r, off, x);
    }
    template <class T>
    void opt(const char*, int off, const std::optional<T>& x, Rule<T> rule) {
        // This is where null is lost or kept: an empty optional becomes the rule's nullAs, and the
        // decoder sees only that number.
        store<T>(r, off, x ? *x : rule.nullAs);
    }
    void flag(const char*, int off, bool x) { r.putBool(off, x); }
    void text(const char*, int off, int width, const QString& x) {
        if (x.isEmpty()) return;  // the slot is already zero
        const QByteArray b = toCp932(x);
        // The width counts CP932 bytes, not characters: 40 kanji take 80 bytes and are cut for a
        // 65-byte slot although x.size() is only 40. The cut goes through cutCp932() instead of a
        // plain byte cut because a character can take two bytes.
        r.putBytes(off, width, b.size() > width ? cutCp932(b, width) : b);
    }
    void chr(const char*, int off, const QString& x) {
        // Only the first character counts, and of its CP932 form only the first byte: "AB" stores
        // 0x41. An empty string leaves the slot at 0, which charText() turns back into an unset
        // one.
        if (!x.isEmpty()) r.putU8(off, uint8_t(toCp932(QStringView(x).left(1)).at(0)));
    }
    void raw(const char*, int off, int width, const QByteArray& x) { r.putBytes(off, width, x); }
};

QString printable(double v) {
    return GeneralText15(v);
}
template <class T>
QString printable(T v) {
    // The longest number the integer slots can hold is -2147483648 with 11 characters, so 12 are
    // enough. A wider slot type would need a larger buffer. std::to_chars prints int8_t and
    // uint8_t as numbers, not as characters.
    char buf[12];
    return QString::fromLatin1(buf, std::to_chars(buf, buf + sizeof buf, v).ptr - buf);
}

// The field lists name their fields with literals: each name is converted once per thread and
// then shared, since converting it for every field of every record was most of a dump's cost.
const QString& fieldName(const char* literal) {
    // A direct-mapped cache before the map: a dump asks for the same names record after record.
    struct Recent {
        // The key is the address of the name, not its text. That holds only for names with static
        // storage; a name built in a reused buffer would find the entry of an earlier name.
        const char* literal = nullptr;
        const QString* name = nullptr;
    };
    // Thread-local like the map below, so dumps on several threads need no lock. The returned
    // reference belongs to the calling thread's map and is good until that thread ends.
    thread_local std::array<Recent, 256> recent;
    // Two addresses that fall on the same entry only push each other out: the loser is found again
    // in the map, so a collision costs time but never gives a wrong name.
    Recent& r = recent[(reinterpret_cast<uintptr_t>(literal) >> 2) % recent.size()];
    if (r.literal == literal) return *r.name;
    thread_local std::unordered_map<const char*, QString> names;  // its nodes never move
    QString& name = names[literal];
    // A null string marks an entry the map has just created. The conversion of a literal is never
    // null, so it is done once for each address.
    if (name.isNull()) name = QString::fromLatin1(literal);
    r = {literal, &name};
    return name;
}

// The dump's two forms: the fields one by one, or the lines the dump tool prints, appended to
// one text without a string of their own.
struct FieldList {
    // The sink that gathers name and value pairs for DumpRecord(). Like DumpLines it offers add()
    // and number(), the two calls Dumper makes.
    std::vector<DumpField>& out;
    void add(const char* name, const QString& prefix, QString value) {
        // Without a prefix the entry shares the cached name's characters. Only slots and entries,
        // such as "fTKin[1]", pay for a string of their own.
        out.push_back({prefix.isEmpty() ? fieldName(name) : fieldName(name) + prefix, std::move(value)});
    }
    template <class T>
    void number(const char* name, const QString& prefix, T v) {
        add(name, prefix, printable(v));
    }
};

// "  name = " of a field name widened once, in a block copied whole: a dump writes the same
// names record after record. A name too long for the block is written the general way.
struct NameHead {
    // Five characters go to the two leading blanks and the " = ", so names of up to 19 characters
    // fit. Raising this also raises the room each line has to reserve, because the block is copied
    // whole.
    static constexpr int kChars = 24;
    const char* literal = nullptr;
    qsizetype size = 0;  // 0: too long for the block
    std::array<char16_t, kChars> text{};

    bool fits() const { return size > 0; }
    void set(const char* name) {
        // The name is noted and the size set to 0 before the length is checked, so a name that is
        // too long stays recorded as such and is not measured again at the next dump.
        literal = name;
        size = 0;
        const size_t n = std::strlen(name);
        if (n + 5 > size_t(kChars)) return;
        char16_t* p = text.data();
        *p++ = u' ';
        *p++ = u' ';
        // Widens each char to a char16_t by its value, which is right because the field names are
        // plain ASCII.
        p = std::copy_n(name, n, p);
        *p++ = u' ';
        *p++ = u'=';
        *p++ = u' ';
        // For "fMisNo2" with its 7 characters this is 12, the length of "  fMisNo2 = ". The value
        // is written from there on.
        size = qsizetype(n + 5);
    }
};

// The heads of a record kind's names, in the order its fields are dumped, per thread: the
// n-th name of a dump is the n-th head of its kind, checked by its literal.
std::vector<NameHead>& nameHeadsOf(uint8_t kind) {
    // One list for each value a kind byte can take, so the kind of an unknown record is a valid
    // index too. The lists start empty and are filled by startSlowly() as names are met.
    thread_local std::array<std::vector<NameHead>, 256> heads;
    return heads[kind];
}

// Writes the characters in place: QString's appends cost more than the dump's own work.
class DumpLines {
  public:
    // Appends after what the text already holds. While this object lives the text is longer than
    // what is written and its end is undefined, so nobody else may read or change it. Fetching the
    // character pointer detaches a shared string, which keeps copies of it unchanged.
    DumpLines(QString& out, uint8_t kind)
        : mOut(out), mAt(out.size()), mBase(chars(out)), mHeads(nameHeadsOf(kind)) {}
    // A copy would keep its own write position and buffer pointer for the same text, and the two
    // destructors would each cut it at a different place.
    DumpLines(const DumpLines&) = delete;
    // Cuts off the unused room. The caller's text is right only after this has run.
    ~DumpLines() { mOut.resize(mAt); }

    void add(const char* name, const QString& prefix, const QString& value) {
        // Asks for one character more than the value, for the line break. The pointer must be
        // taken from start(), since making room can move the text.
        char16_t* p = start(name, prefix, value.size() + 1);
        std::copy_n(value.constData(), value.size(), reinterpret_cast<QChar*>(p));
        p[value.size()] = u'\n';
        mAt = p + value.size() + 1 - mBase;
    }
    template <class T>
    void number(const char* name, const QString& prefix, T v) {
        // An int64_t needs at most 20 characters with its sign, so the buffer holds each number
        // that is written here.
        char buf[24];
        const char* end = nullptr;
        if constexpr (std::is_same_v<T, double>) {
            // Whole numbers below 15 digits print as their digits (as printable() prints them).
            if (!(std::abs(v) < 1e15 && v == std::trunc(v))) return add(name, prefix, printable(v));
            // The cast is exact, since the value is whole and below 1e15: 1234.0 prints as 1234. A
            // value such as 0.5, an infinity or a NaN has failed the test above and gone through
            // printable() instead.
            end = std::to_chars(buf, buf + sizeof buf, int64_t(v)).ptr;
        } else {
            end = std::to_chars(buf, buf + sizeof buf, v).ptr;
        }
        char16_t* p = start(name, prefix, end - buf + 1);
        p = std::copy(static_cast<const char*>(buf), end, p);
        *p++ = u'\n';
        mAt = p - mBase;
    }

  private:
    static char16_t* chars(QString& s) { return reinterpret_cast<char16_t*>(s.data()); }
    // need is the whole length the text must have, not an addition to it. Growth at least doubles
    // the text, so a long dump is moved only a few times: an empty text that needs 40 characters
    // gets 1024, the next step gives 3072.
    void reserve(qsizetype need) {
        if (need > mOut.size()) {
            mOut.resize(std::max(need, 2 * mOut.size() + 1024));
            // The resize may have moved the characters. Without this, the next write would go to
            // freed memory; for the same reason a pointer into the text may not be kept across a
            // call of reserve().
            mBase = chars(mOut);
        }
    }
    // "  name[prefix] = ", with room for `more` characters after it. The name where the last
    // dump of the kind had it, with room for its head, is the common case and kept small
    // enough to be inlined.
    [[gnu::always_inline]] char16_t* start(const char* name, const QString& prefix,
                                           qsizetype more) {
        // Names with a prefix bypass the heads and leave mNext alone, so mNext counts only the
        // names without one.
        if (prefix.isEmpty() && mNext < mHeads.size()) {
            const NameHead& h = mHeads[mNext];
            // The room test uses the full block size, not h.size, because the copy below writes
            // the whole block even for a short name.
            if (h.literal == name && h.fits() && mAt + NameHead::kChars + more <= mOut.size()) {
                // Advanced only on a hit. On a miss startSlowly() does it, so each name without a
                // prefix moves the position exactly once.
                ++mNext;
                // A copy of constant size is a few moves for the compiler. The characters beyond
                // h.size are rubbish for this line and are written over by the value and the next
                // line, or cut off by the destructor.
                std::memcpy(mBase + mAt, h.text.data(), sizeof h.text);
                return mBase + mAt + h.size;
            }
        }
        return startSlowly(name, prefix, more);
    }
    // Handles what start() cannot: a name not yet in the list, another name at this position, a
    // name too long for the block, a prefix, or a text without enough room.
    [[gnu::noinline]] char16_t* startSlowly(const char* name, const QString& prefix,
                                            qsizetype more) {
        if (prefix.isEmpty()) {
            // mNext never passes the end of the list, so one new head is enough. Adding one can
            // move the others, which is why the reference is taken only afterwards.
            if (mNext == mHeads.size()) mHeads.emplace_back();
            NameHead& h = mHeads[mNext++];
            // Records of one kind can differ in their names: the third name of a tagged block is
            // "records" for a picture but "name" for an embedded file. The head is then rewritten
            // for the name now at this position, and the output stays right.
            if (h.literal != name) h.set(name);
            if (h.fits()) {
                reserve(mAt + NameHead::kChars + more);
                std::memcpy(mBase + mAt, h.text.data(), sizeof h.text);
                return mBase + mAt + h.size;
            }
        }
        const qsizetype nameSize = qsizetype(std::strlen(name));
        // The exact length of the line: two blanks, name, prefix, the three characters of " = "
        // and what the caller writes after them.
        reserve(mAt + 2 + nameSize + prefix.size() + 3 + more);
        char16_t* p = mBase + mAt;
        *p++ = u' ';
        *p++ = u' ';
        p = std::copy_n(name, nameSize, p);
        p = std::copy_n(reinterpret_cast<const char16_t*>(prefix.constData()), prefix.size(), p);
        *p++ = u' ';
        *p++ = u'=';
        *p++ = u' ';
        return p;
    }

    QString& mOut;
    qsizetype mAt;  // the end of what is written; the text beyond is room
    // Start of the characters of mOut, valid until the text grows; reserve() renews it.
    char16_t* mBase;
    // The list belongs to the thread that created this object, so the object has to stay on that
    // thread.
    std::vector<NameHead>& mHeads;
    size_t mNext = 0;  // the head of the next name without a prefix
};

// Reads the stored bytes, not the struct: the dump shows the file as it is.
template <class Sink>
struct Dumper {
    const FixedRecord r;
    Sink& out;
    QString prefix;  // "[s]" of a slot or entry, appended to the names

    void add(const char* name, QString value) { out.add(name, prefix, std::move(value)); }
    template <class T>
    void num(const char* name, int off, const T&) {
        // The member is passed only for its type; its value is ignored and the number comes from
        // the record. That is why an all-default struct is enough to run a dump.
        out.number(name, prefix, load<T>(r, off));
    }
    template <class T>
    void opt(const char* name, int off, const std::optional<T>&, Rule<T>) {
        // The rule is ignored on purpose: a 0 that the decoder would turn into null is shown as 0.
        out.number(name, prefix, load<T>(r, off));
    }
    void flag(const char* name, int off, bool) { add(name, r.boolean(off) ? u"1"_s : u"0"_s); }
    void text(const char* name, int off, int width, const QString&) {
        if (width > 0 && r.u8(off) == 0)
            out.add(name, prefix, u""_s);  // an empty slot, as most are
        else
            add(name, EscapedText(r.text(off, width)));
    }
    void chr(const char* name, int off, const QString&) {
        add(name, EscapedText(charText(r.u8(off))));
    }
    void raw(const char* name, int off, int width, const QByteArray&) {
        add(name, EscapedText(fromCp932(r.bytes(off, width))));
    }
};

// Finds the first double that no amount can hold: NaN, an infinity, or a value beyond the
// range of a currency value (the engine converts every stored number to one).
struct NumberCheck {
    // A visitor like the others, so a double added to a field list is checked without further
    // work, provided UnfitNumber() visits that record kind. The integer slots are skipped, as no
    // value of theirs can leave the range.
    const FixedRecord r;
    std::optional<DumpField> bad;
    QString prefix;

    [[gnu::always_inline]] void check(const char* name, int off) {
        // Only the first hit in the order of the field list is kept; later fields are not looked
        // at.
        if (bad) return;
        const double v = load<double>(r, off);
        // NaN and the infinities fail this comparison as well, so they reach the exact test.
        if (std::abs(v) < 9e14) return;  // far inside the range: no wide arithmetic needed
        checkWide(name, v);
    }
    [[gnu::noinline]] void checkWide(const char* name, double v) {
        // Scaled as the currency conversion scales it; NaN fails both comparisons.
        const long double scaled = static_cast<long double>(v) * 10000.0L;
        // The limit is 2^63 / 10000, about 9.22e14. So 9.1e14 misses the quick test but passes
        // here, while 9.3e14 is reported. The condition is written as a negation so that NaN, for
        // which both comparisons are false, counts as unfit.
        if (!(scaled > -0x1p63L && scaled < 0x1p63L))
            bad = DumpField{QString::fromLatin1(name) + prefix, printable(v)};
    }
    template <class T>
    void num(const char* name, int off, const T&) {
        if constexpr (std::is_same_v<T, double>) check(name, off);
    }
    template <class T>
    void opt(const char* name, int off, const std::optional<T>&, Rule<T>) {
        if constexpr (std::is_same_v<T, double>) check(name, off);
    }
    void flag(const char*, int, bool) {}
    void text(const char*, int, int, const QString&) {}
    void chr(const char*, int, const QString&) {}
    void raw(const char*, int, int, const QByteArray&) {}
};

// The field lists. R is the record struct, const for the encoder and the dump.

template <class V, class R>
void fieldsOf(V& v, R& x, Header1Rec*) {
    // The unnamed third parameter only selects the list by record type; callers pass a null
    // pointer. Byte 0 holds the record kind, so fields start at 1. For texts the numbers are
    // offset and width, and they chain: 1 + 26 = 27 is where the next field begins. The order of
    // the calls is the order of the dump.
    v.text("fMisNo2", 1, 26, x.fMisNo2);
    v.text("fNengo1", 27, 5, x.fNengo1);
    v.num("fYY1", 32, x.fYY1);
    v.num("fWa1", 34, x.fWa1);
    v.num("fMM1", 36, x.fMM1);
    v.num("fDD1", 37, x.fDD1);
    v.text("fNengo2", 38, 5, x.fNengo2);
    v.num("fYY2", 43, x.fYY2);
    v.num("fWa2", 45, x.fWa2);
    v.num("fMM2", 47, x.fMM2);
    v.num("fDD2", 48, x.fDD2);
    v.opt("fTeiCD", 49, x.fTeiCD, kNonZero<int16_t>);
    v.text("fTei1", 51, 65, x.fTei1);
    v.text("fTei2", 116, 65, x.fTei2);
    v.opt("fHKu", 181, x.fHKu, kWhenSet<int8_t>);
    v.num("fTRitsu", 182, x.fTRitsu);
    v.opt("fHasu", 184, x.fHasu, kNonZero<int8_t>);
    v.text("fJyo1", 185, 11, x.fJyo1);
    v.text("fKMei", 196, 65, x.fKMei);
    v.text("fKBasyo", 261, 65, x.fKBasyo);
    v.opt("fTanCD", 326, x.fTanCD, kNonZero<int16_t>);
    v.text("fTMei", 328, 21, x.fTMei);
    v.opt("fPHyo", 349, x.fPHyo, kNonZero<int8_t>);
    // Bytes 350 and 351 before this field belong to no entry of the list. The encoder leaves them
    // 0, and neither the decoder nor the dump looks at them.
    v.num("fSyaCD", 352, x.fSyaCD);
    v.text("fTAdd1", 354, 65, x.fTAdd1);
    v.text("fTAdd2", 419, 65, x.fTAdd2);
    v.text("fTTel1", 484, 16, x.fTTel1);
    v.text("fTTel2", 500, 16, x.fTTel2);
    v.text("fTYubin", 516, 9, x.fTYubin);
    v.num("fGrpCD", 525, x.fGrpCD);
    v.text("fGrpMei", 527, 65, x.fGrpMei);
    v.num("TreeViewSW", 592, x.TreeViewSW);
    v.num("MeiPatNo", 593, x.MeiPatNo);
    // Unset is stored as 1. Since 0 is not read as null, decoding always yields a set value.
    v.opt("fYusen", 595, x.fYusen, Rule<int8_t>{1, false});
    v.num("fKinHa", 596, x.fKinHa);
    v.num("fTaniPer", 597, x.fTaniPer);
    v.text("gMem1Str", 598, 17, x.gMem1Str);
    v.text("gMem2Str", 615, 17, x.gMem2Str);
    v.chr("fRekiKu", 632, x.fRekiKu);
    v.text("fPrtOp", 633, 16, x.fPrtOp);
    // Unset is stored as kNoColor, because 0 would be a colour value. Reading gives kNoColor back
    // as a set value, not as null, so code after a load must compare with it.
    v.opt("fPrtColor1", 649, x.fPrtColor1, Rule<int32_t>{kNoColor, false});
    v.opt("fPrtColor2", 653, x.fPrtColor2, Rule<int32_t>{kNoColor, false});
}

template <class V, class R>
void fieldsOf(V& v, R& x, Header2Rec*) {
    // The numbered names are spelled out as literals, since the dump's caches go by the address of
    // a name. Names put together at run time would defeat them.
    static const char* const kRoumu[] = {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"};
    static const char* const kPPatS[] = {"fPPatS1", "fPPatS2", "fPPatS3", "fPPatS4", "fPPatS5",
                                         "fPPatS6", "fPPatS7", "fPPatS8", "fPPatS9", "fPPatS10"};
    v.text("fHyodai", 1, 15, x.fHyodai);
    v.opt("fJyuKu", 16, x.fJyuKu, kWhenSet<int8_t>);
    v.opt("fZSyori", 17, x.fZSyori, kNonZero<int8_t>);
    v.num("fZRitsu", 18, x.fZRitsu);
    v.opt("fZHasu", 20, x.fZHasu, kWhenSet<int8_t>);
    v.text("fJyo2", 21, 11, x.fJyo2);
    v.text("fJyo3", 32, 11, x.fJyo3);
    v.text("fJyo4", 43, 11, x.fJyo4);
    v.text("fJyo5", 54, 11, x.fJyo5);
    v.text("fJyo6", 65, 11, x.fJyo6);
    v.text("fKigen", 76, 65, x.fKigen);
    // Five doubles at 141, 149, 157, 165 and 173; the ten flags of the next line follow at 181 to
    // 190.
    for (int i = 0; i < 5; ++i) v.opt(kRoumu[i], 141 + 8 * i, x.fRoumu[i], kWhenSet<double>);
    for (int i = 0; i < 10; ++i) v.flag(kPPatS[i], 181 + i, x.fPPatS[i]);
    v.num("fSouKin", 191, x.fSouKin);
    v.num("fZenSei", 199, x.fZenSei);
    v.num("fNyukin", 207, x.fNyukin);
    v.opt("fCrDate", 215, x.fCrDate, kNonZero<double>);
    v.opt("fEdDate", 223, x.fEdDate, kNonZero<double>);
    v.opt("fPrDate", 231, x.fPrDate, kNonZero<double>);
    v.num("fNyuKu", 239, x.fNyuKu);
    v.num("fBuKin2", 240, x.fBuKin2);
    v.num("fBuGen2", 248, x.fBuGen2);
    v.num("fTeiKin", 256, x.fTeiKin);
    v.opt("fTanKu", 264, x.fTanKu, kWhenSet<int8_t>);
    v.text("fTTel", 265, 16, x.fTTel);
    v.text("fTMail", 281, 33, x.fTMail);
    v.num("fPrtInd", 314, x.fPrtInd);
}

template <class V, class R>
void fieldsOf(V& v, R& x, HeaderTotalsRec*) {
    v.opt("fKeiCD", 1, x.fKeiCD, kNonZero<int8_t>);
    v.text("fKeisyo", 2, 7, x.fKeisyo);
    v.opt("fKeiKu", 9, x.fKeiKu, kWhenSet<int8_t>);
    v.text("fBikou", 10, 65, x.fBikou);
    v.text("fMemo", 75, 65, x.fMemo);
    v.text("fSeiMei", 140, 43, x.fSeiMei);
    v.text("fGaiyo", 183, 65, x.fGaiyo);
    v.text("fHarai", 248, 65, x.fHarai);
    v.num("fKin", 313, x.fKin);
    v.num("fGenka", 321, x.fGenka);
    v.num("fZai", 329, x.fZai);
    v.num("fZGen", 337, x.fZGen);
    v.num("fRKin", 345, x.fRKin);
    v.num("fRGen", 353, x.fRGen);
    v.num("fKKin", 361, x.fKKin);
    v.num("fKGen", 369, x.fKGen);
    v.num("fTa0Kin", 377, x.fTa0Kin);
    v.num("fTa0Gen", 385, x.fTa0Gen);
    v.num("fTa1Kin", 393, x.fTa1Kin);
    v.num("fTa1Gen", 401, x.fTa1Gen);
    v.num("fTa2Kin", 409, x.fTa2Kin);
    v.num("fTa2Gen", 417, x.fTa2Gen);
    v.num("fZei", 425, x.fZei);
    v.num("fBuKin", 433, x.fBuKin);
    v.num("fBuGen", 441, x.fBuGen);
    // Stands apart from the totals: the bytes from 449 to 465 are not listed and are written as 0.
    v.num("FormatVersion", 466, x.FormatVersion);
    v.chr("fPPatNo", 468, x.fPPatNo);
    v.chr("fZPatNo", 469, x.fZPatNo);
    v.chr("fGPatNo", 470, x.fGPatNo);
    v.num("fTa3Kin", 471, x.fTa3Kin);
    v.num("fTa3Gen", 479, x.fTa3Gen);
    v.num("fTa4Kin", 487, x.fTa4Kin);
    v.num("fTa4Gen", 495, x.fTa4Gen);
}

template <class V, class R>
void fieldsOf(V& v, R& x, LineRec*) {
    static const char* const kKaMei[] = {"fKaMei0", "fKaMei1", "fKaMei2",
                                         "fKaMei3", "fKaMei4", "fKaMei5"};
    v.num("fKouNo", 1, x.fKouNo);
    v.num("fGyoNo", 3, x.fGyoNo);
    v.num("fHinCD", 5, x.fHinCD);
    v.num("fGyoKu", 9, x.fGyoKu);
    v.num("fHinsyu", 10, x.fHinsyu);
    v.text("fHinban", 12, 65, x.fHinban);
    v.text("fMei", 77, 81, x.fMei);
    // Quantities, prices and amounts with this rule may be unset in the struct, but come back from
    // the file as 0.
    v.opt("fMSu", 158, x.fMSu, kWhenSet<double>);
    v.opt("fGSu", 166, x.fGSu, kWhenSet<double>);
    v.text("fTani", 174, 5, x.fTani);
    v.opt("fKake", 179, x.fKake, kWhenSet<double>);
    v.opt("fMTan", 187, x.fMTan, kWhenSet<double>);
    v.num("fMasTan", 195, x.fMasTan);
    v.opt("fMGen", 203, x.fMGen, kWhenSet<double>);
    v.num("fMasGen", 211, x.fMasGen);
    v.num("fMKake1", 219, x.fMKake1);
    v.num("fMKake2", 227, x.fMKake2);
    v.opt("fKin", 235, x.fKin, kWhenSet<double>);
    v.opt("fGen", 243, x.fGen, kWhenSet<double>);
    v.num("fZai", 251, x.fZai);
    v.num("fZGen", 259, x.fZGen);
    v.num("fRoumu", 267, x.fRoumu);
    v.num("fRGen", 275, x.fRGen);
    v.num("fKeihi", 283, x.fKeihi);
    v.num("fKGen", 291, x.fKGen);
    v.num("fEKei", 299, x.fEKei);
    v.num("fEGen", 307, x.fEGen);
    v.num("fEKei1", 315, x.fEKei1);
    v.num("fEGen1", 323, x.fEGen1);
    v.num("fEKei2", 331, x.fEKei2);
    v.num("fEGen2", 339, x.fEGen2);
    v.text("fBikou", 347, 31, x.fBikou);
    v.num("fRitsu1", 378, x.fRitsu1);
    v.num("fRitsu2", 380, x.fRitsu2);
    v.num("fKake1", 382, x.fKake1);
    v.text("fTanStr", 383, 13, x.fTanStr);
    v.text("fKinStr", 396, 13, x.fKinStr);
    v.num("fHikCD", 409, x.fHikCD);
    v.num("fHatCD", 411, x.fHatCD);
    v.num("fSouTan", 413, x.fSouTan);
    v.num("fSouKin", 421, x.fSouKin);
    v.opt("fDate", 429, x.fDate, kNonZero<double>);
    v.num("fMKake3", 437, x.fMKake3);
    v.num("fMKake4", 445, x.fMKake4);
    v.num("fMKake5", 453, x.fMKake5);
    v.text("fTiiki", 461, 21, x.fTiiki);
    v.num("fHokyu", 482, x.fHokyu);
    v.text("fBikou2", 490, 31, x.fBikou2);
    // Six slots of 33 bytes from 521 on, the last at 686. They end at 719, where fExpCD1 begins.
    for (int i = 0; i < 6; ++i) v.text(kKaMei[i], 521 + 33 * i, 33, x.fKaMei[i]);
    v.text("fExpCD1", 719, 33, x.fExpCD1);
    v.text("fExpCD2", 752, 19, x.fExpCD2);
    v.num("fTeiTan", 771, x.fTeiTan);
    v.num("fTeiKin", 779, x.fTeiKin);
    v.num("fRouTan", 787, x.fRouTan);
    v.num("fRouGen", 795, x.fRouGen);
    v.num("fBuKin", 803, x.fBuKin);
    v.num("fBuGen", 811, x.fBuGen);
    v.num("fEKei3", 819, x.fEKei3);
    v.num("fEGen3", 827, x.fEGen3);
    v.num("fEKei4", 835, x.fEKei4);
    v.num("fEGen4", 843, x.fEGen4);
    v.num("fHinSu", 851, x.fHinSu);
}

// Slot s of an item record: every field is an array of three, one per slot.
template <class V, class R>
void itemSlotFields(V& v, R& x, int s) {
    // The factor of s must equal the stored width of the field. For s = 2, fKouNo lies at 5 and
    // fFLG at 9, so the next array can begin at 10. x is a single slot; the three values of an
    // array go to three different structs.
    v.num("fKouNo", 1 + 2 * s, x.fKouNo);
    v.num("fFLG", 7 + s, x.fFLG);
    v.num("fOKouNo", 10 + 2 * s, x.fOKouNo);
    v.num("fTKin", 16 + 8 * s, x.fTKin);
    v.num("fTGen", 40 + 8 * s, x.fTGen);
    v.num("fTZai", 64 + 8 * s, x.fTZai);
    v.num("fTZGen", 88 + 8 * s, x.fTZGen);
    v.num("fTRou", 112 + 8 * s, x.fTRou);
    v.num("fTRGen", 136 + 8 * s, x.fTRGen);
    v.num("fTKei", 160 + 8 * s, x.fTKei);
    v.num("fTKGen", 184 + 8 * s, x.fTKGen);
    v.num("fTEKei", 208 + 8 * s, x.fTEKei);
    v.num("fTEGen", 232 + 8 * s, x.fTEGen);
    v.num("fTEKei1", 256 + 8 * s, x.fTEKei1);
    v.num("fTEGen1", 280 + 8 * s, x.fTEGen1);
    v.num("fTEKei2", 304 + 8 * s, x.fTEKei2);
    v.num("fTEGen2", 328 + 8 * s, x.fTEGen2);
    v.num("fTKake1", 352 + 8 * s, x.fTKake1);
    v.num("fTKake2", 376 + 8 * s, x.fTKake2);
    v.num("fTZei", 400 + 8 * s, x.fTZei);
    v.num("fPNo", 424 + 2 * s, x.fPNo);
    v.num("fRouTan", 430 + 8 * s, x.fRouTan);
    v.num("fRouGen", 454 + 8 * s, x.fRouGen);
    v.num("fLayout", 478 + 2 * s, x.fLayout);
    v.num("fTSouKin", 484 + 8 * s, x.fTSouKin);
    v.num("fTNyukin", 508 + 8 * s, x.fTNyukin);
    v.num("fTKakeF1", 532 + 8 * s, x.fTKakeF1);
    v.num("fTKakeF2", 556 + 8 * s, x.fTKakeF2);
    v.num("fTTeiKin", 580 + 8 * s, x.fTTeiKin);
    v.num("fPrtFlg", 604 + s, x.fPrtFlg);
    v.num("fTEKei3", 607 + 8 * s, x.fTEKei3);
    v.num("fTEGen3", 631 + 8 * s, x.fTEGen3);
    v.num("fTEKei4", 655 + 8 * s, x.fTEKei4);
    v.num("fTEGen4", 679 + 8 * s, x.fTEGen4);
}

template <class V, class R>
void gridEntryFields(V& v, R& x, int e) {
    // Arrays of 17 elements, one after the other: fPHyo takes 1 to 17, the names of 9 bytes 18 to
    // 170, and the widths begin at 171. Entry 16 is therefore the last that fits.
    v.num("fPHyo", 1 + e, x.fPHyo);
    v.text("fFldName", 18 + 9 * e, 9, x.fFldName);
    v.num("fWidth", 171 + 2 * e, x.fWidth);
    v.flag("fRead", 205 + e, x.fRead);
    v.num("fCColor", 222 + 4 * e, x.fCColor);
    v.num("fFColor", 290 + 4 * e, x.fFColor);
    v.num("fTAlign", 358 + e, x.fTAlign);
}

// Entry i is 0 for entry 1, 1 for entry 2.
template <class V, class R>
void lineTextEntryFields(V& v, R& x, int i) {
    // Entry 0 uses the offsets 1, 5, 9 and 35, entry 1 the offsets 3, 7, 22 and 164.
    v.num("fKouNo", 1 + 2 * i, x.fKouNo);
    v.num("fGyoNo", 5 + 2 * i, x.fGyoNo);
    v.text("field", 9 + 13 * i, 13, x.field);
    v.text("text", 35 + 129 * i, 129, x.text);
}

template <class V, class R>
void fieldsOf(V& v, R& x, MemoRec*) {
    v.num("fPage", 1, x.fPage);
    // Kept as bytes rather than text: a memo is cut into pieces by byte count, so a two-byte
    // character may be split between two records. Only the joined pieces can be converted.
    v.raw("fMemo", 2, 801, x.fMemo);
}

template <class V, class R>
void fieldsOf(V& v, R& x, SaveHistoryRec*) {
    // This record has unlisted bytes too, among them 74 to 90 after fPCName. They are written as 0
    // and not shown by the dump.
    v.num("fSaveDate", 1, x.fSaveDate);
    v.text("fPCName", 9, 65, x.fPCName);
    v.text("fOldFName", 91, 129, x.fOldFName);
    v.flag("fKenEdit", 220, x.fKenEdit);
    v.flag("fMeiEdit", 221, x.fMeiEdit);
    v.chr("fNewMisKu", 223, x.fNewMisKu);
    v.text("fPrtMis", 224, 130, x.fPrtMis);
    v.text("fPrtTa", 354, 65, x.fPrtTa);
    v.num("fSaveKin", 419, x.fSaveKin);
    v.opt("fDateTime", 581, x.fDateTime, kNonZero<double>);
}

void checkSize(int size) {
    // Only a buffer that is too short is refused. A longer one is accepted, and the encoder
    // touches just its first kEstimateRecordSize bytes.
    if (size < kEstimateRecordSize)
        throw std::out_of_range("estimate record buffer of " + std::to_string(size) + " bytes");
}

template <class Rec>
void decodeFlat(Rec& x, const char* rec, int size) {
    checkSize(size);
    // The const is cast away only to build the view; the decoder reads and never writes. The kind
    // in byte 0 is not compared with Rec, so the caller must have chosen the struct by it.
    Decoder d{FixedRecord(const_cast<char*>(rec), size)};
    fieldsOf(d, x, static_cast<Rec*>(nullptr));
}

FixedRecord startRecord(char* rec, int size, uint8_t kind) {
    checkSize(size);
    FixedRecord r(rec, kEstimateRecordSize);
    // Clearing comes first: it gives empty texts, unused slots and unlisted bytes their 0, and
    // would wipe the kind if it came after it.
    r.clear();
    r.putU8(0, kind);
    return r;
}

template <class Rec>
void encodeFlat(const Rec& x, char* rec, int size, uint8_t kind) {
    Encoder e{startRecord(rec, size, kind)};
    fieldsOf(e, x, static_cast<Rec*>(nullptr));
}

// Slots, entries: how many a stored record holds.
int itemCount(const FixedRecord& r) {
    // The first slot always counts, even with fKouNo 0; a further slot counts only up to the first
    // number 0. The numbers 0, 5, 7 give three slots, but 4, 0, 7 give one. Item number 0 can
    // therefore only stand in the first slot.
    int n = 1;
    while (n < kItemsPerRecord && r.i16(1 + 2 * n) != 0) ++n;
    return n;
}
int gridCount(const FixedRecord& r) {
    // An entry exists when its field name has a first byte. A nameless entry ends the list and
    // hides those after it, and a record can hold no entry at all.
    int n = 0;
    while (n < kGridEntriesPerRecord && r.u8(18 + 9 * n) != 0) ++n;
    return n;
}
int lineTextCount(const FixedRecord& r) {
    // Here the text decides, not the field name or the line number: an entry with an empty text is
    // not read back, nor is one that follows it.
    int n = 0;
    while (n < kLineTextsPerRecord && r.u8(35 + 129 * n) != 0) ++n;
    return n;
}

void putTag(FixedRecord& r, const char* tag, int32_t size) {
    // Three letters in a slot of four, so a 0 byte ends the tag. The byte at 5, before the size,
    // stays 0.
    r.putBytes(1, 4, QByteArrayView(tag, 3));
    r.putI32(6, size);
}

int32_t checkedSize(qsizetype n) {
    // The size is stored in 32 bits. The append functions call this before their first record, so
    // a block that is too large leaves the output as it was.
    if (n > INT32_MAX) throw std::invalid_argument("tagged block above 2 GB");
    return int32_t(n);
}

char* appendBlank(QByteArray& out, uint8_t kind) {
    const qsizetype at = out.size();
    out.resize(at + kEstimateRecordSize);
    char* rec = out.data() + at;
    // QByteArray::resize() leaves the new bytes uninitialized; without this, memory contents would
    // end up in the file behind short pieces. The returned pointer is good only until the array
    // grows again.
    std::memset(rec, 0, kEstimateRecordSize);
    rec[0] = char(kind);
    return rec;
}

}  // namespace

int FormatVersion(const QString& fileName) {
    // Judged by the name alone, without regard to case; the content is not opened. Other names
    // give 0.
    if (fileName.endsWith(u".tq9"_s, Qt::CaseInsensitive)) return 900;
    if (fileName.endsWith(u".tq8"_s, Qt::CaseInsensitive)) return 801;
    return 0;
}

void Header1Rec::decode(const char* rec, int size) {
    decodeFlat(*this, rec, size);
}
void Header1Rec::encode(char* rec, int size) const {
    encodeFlat(*this, rec, size, rkHeader1);
}
void Header2Rec::decode(const char* rec, int size) {
    decodeFlat(*this, rec, size);
}
void Header2Rec::encode(char* rec, int size) const {
    encodeFlat(*this, rec, size, rkHeader2);
}
void HeaderTotalsRec::decode(const char* rec, int size) {
    decodeFlat(*this, rec, size);
}
void HeaderTotalsRec::encode(char* rec, int size) const {
    encodeFlat(*this, rec, size, rkHeaderTotals);
}
void LineRec::decode(const char* rec, int size) {
    decodeFlat(*this, rec, size);
}
void LineRec::encode(char* rec, int size) const {
    encodeFlat(*this, rec, size, rkLine);
}
void MemoRec::decode(const char* rec, int size) {
    decodeFlat(*this, rec, size);
}
void MemoRec::encode(char* rec, int size) const {
    // The piece must leave its terminator inside the 801-byte slot.
    if (fMemo.size() > kMemoPiece) throw std::invalid_argument("memo piece above 800 bytes");
    encodeFlat(*this, rec, size, rkMemo);
}
void SaveHistoryRec::decode(const char* rec, int size) {
    decodeFlat(*this, rec, size);
}
void SaveHistoryRec::encode(char* rec, int size) const {
    encodeFlat(*this, rec, size, rkSaveHistory);
}

void ItemRec::decode(const char* rec, int size) {
    checkSize(size);
    Decoder d{FixedRecord(const_cast<char*>(rec), size)};
    // Counts first, then starts with fresh slots, so nothing of an earlier decode into the same
    // object remains.
    items.assign(size_t(itemCount(d.r)), ItemSlot{});
    for (int s = 0; s < int(items.size()); ++s) itemSlotFields(d, items[size_t(s)], s);
}
void ItemRec::encode(char* rec, int size) const {
    // Must stop before writing: a fourth slot would put its fKouNo at 1 + 2 * 3 = 7, on the fFLG
    // of the first. An empty list is allowed, but reads back as one slot of zeros, since
    // itemCount() never gives less than 1.
    if (items.size() > size_t(kItemsPerRecord))
        throw std::invalid_argument("more than three items in one record");
    Encoder e{startRecord(rec, size, rkItem)};
    for (int s = 0; s < int(items.size()); ++s) itemSlotFields(e, items[size_t(s)], s);
}

void GridLayoutRec::decode(const char* rec, int size) {
    checkSize(size);
    Decoder d{FixedRecord(const_cast<char*>(rec), size)};
    entries.assign(size_t(gridCount(d.r)), GridEntry{});
    for (int e = 0; e < int(entries.size()); ++e) gridEntryFields(d, entries[size_t(e)], e);
}
void GridLayoutRec::encode(char* rec, int size) const {
    // An eighteenth column would write its fPHyo at 18, over the first field name.
    if (entries.size() > size_t(kGridEntriesPerRecord))
        throw std::invalid_argument("more than 17 grid columns in one record");
    Encoder enc{startRecord(rec, size, rkGridLayout)};
    for (int e = 0; e < int(entries.size()); ++e) gridEntryFields(enc, entries[size_t(e)], e);
}

void LineTextRec::decode(const char* rec, int size) {
    checkSize(size);
    Decoder d{FixedRecord(const_cast<char*>(rec), size)};
    entries.assign(size_t(lineTextCount(d.r)), LineTextEntry{});
    for (int i = 0; i < int(entries.size()); ++i) lineTextEntryFields(d, entries[size_t(i)], i);
}
void LineTextRec::encode(char* rec, int size) const {
    // A third text would write its fKouNo at 5, over the fGyoNo of the first.
    if (entries.size() > size_t(kLineTextsPerRecord))
        throw std::invalid_argument("more than two line texts in one record");
    Encoder e{startRecord(rec, size, rkLineText)};
    for (int i = 0; i < int(entries.size()); ++i) lineTextEntryFields(e, entries[size_t(i)], i);
}

void AppendItemRecords(QByteArray& out, const std::vector<ItemSlot>& items) {
    ItemRec rec;
    // Seven items give records of three, three and one. No items give no record, which also avoids
    // the empty one that would read back as a slot.
    for (size_t i = 0; i < items.size(); i += kItemsPerRecord) {
        rec.items.assign(items.begin() + qsizetype(i),
                         items.begin() + qsizetype(std::min(items.size(), i + kItemsPerRecord)));
        AppendRecord(out, rec);
    }
}

void AppendGridLayoutRecords(QByteArray& out, const std::vector<GridEntry>& columns) {
    GridLayoutRec rec;
    // Twenty columns give a record of 17 and one of 3; no columns give none.
    for (size_t i = 0; i < columns.size(); i += kGridEntriesPerRecord) {
        rec.entries.assign(
            columns.begin() + qsizetype(i),
            columns.begin() + qsizetype(std::min(columns.size(), i + kGridEntriesPerRecord)));
        AppendRecord(out, rec);
    }
}

void AppendMemoRecords(QByteArray& out, int8_t page, QByteArrayView memoCp932) {
    MemoRec rec;
    rec.fPage = page;
    // 1700 bytes become pieces of 800, 800 and 100, each with the same page number. Nothing in a
    // record tells its place in the memo, so the order of the records must be kept. An empty memo
    // appends nothing.
    for (qsizetype at = 0; at < memoCp932.size(); at += kMemoPiece) {
        rec.fMemo = memoCp932.sliced(at, std::min<qsizetype>(kMemoPiece, memoCp932.size() - at))
                        .toByteArray();
        AppendRecord(out, rec);
    }
}

void AppendJpgBlock(QByteArray& out, QByteArrayView picture) {
    // The size of the whole picture, repeated in each of its records. The last record is filled up
    // with zeros, so this number is what tells picture bytes from filling.
    const int32_t size = checkedSize(picture.size());
    for (qsizetype at = 0; at < picture.size(); at += kJpgPiece) {
        // The view is made anew for each record, because appending can move the whole array. An
        // empty picture never gets here and leaves no record.
        FixedRecord r(appendBlank(out, rkTagged), kEstimateRecordSize);
        putTag(r, "jpg", size);
        r.putBytes(10, kJpgPiece, picture.sliced(at, std::min<qsizetype>(kJpgPiece, size - at)));
    }
}

void AppendRenBlocks(QByteArray& out, const std::vector<ReportNameEntry>& names) {
    QByteArray text;
    auto flush = [&] {
        FixedRecord r(appendBlank(out, rkTagged), kEstimateRecordSize);
        // Size 0, because the end of the text is marked by the 0 byte behind it instead.
        putTag(r, "ren", 0);
        r.putBytes(10, kEstimateRecordSize - 11, text);  // keeps a terminator
        text.clear();
    };
    for (const ReportNameEntry& n : names) {
        // Slot 7 with the name "abc" becomes "007abc" and a line break. ParseReportNameLine()
        // counts on exactly three digits, hence the padding.
        const QByteArray entry =
            QByteArray::number(n.fGyoNo).rightJustified(3, '0') + toCp932(n.fName) + "\r\n";
        // Breaks only between entries, so that a name is not spread over two records. The test for
        // an empty text keeps a long first entry from flushing a record without content.
        if (!text.isEmpty() && text.size() + entry.size() > kRenTextMax) flush();
        text += entry;
    }
    // Writes the entries gathered since the last flush. Without any names no record is written.
    if (!text.isEmpty()) flush();
}

void AppendRepBlock(QByteArray& out, QByteArrayView fileNameCp932, QByteArrayView content) {
    const qsizetype n = fileNameCp932.size();
    // The length of the name is stored in a single byte, hence the limit of 255.
    if (n < 1 || n > 255) throw std::invalid_argument("embedded file name of 1 to 255 bytes");
    const int32_t size = checkedSize(content.size());
    qsizetype at = 0;
    bool first = true;
    while (at < content.size()) {
        FixedRecord r(appendBlank(out, rkTagged), kEstimateRecordSize);
        putTag(r, "rep", size);
        qsizetype room = kRepPiece;
        int off = 10;
        // Only the first record carries the name: its length at 10, the name from 11, then
        // content. With a name of 8 bytes the content starts at 19 and has 9 bytes less room. The
        // size in the tag counts the content alone, without the name.
        if (first) {
            r.putU8(10, uint8_t(n));
            r.putBytes(11, int(n), fileNameCp932);
            room = kRepPiece - 1 - n;
            off = 11 + int(n);
            first = false;
        }
        const qsizetype take = std::min(room, content.size() - at);
        r.putBytes(off, int(take), content.sliced(at, take));
        // Advances by what was really taken, since the first piece is shorter than the others.
        at += take;
    }
}

std::vector<QByteArray> SplitReportNameText(QByteArrayView text) {
    // CR LF, a lone CR and a lone LF all end a line, as a string list splits its text.
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line break is taken
    // too; the test below checks i before it reads the text.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
        // Empty lines are dropped, so two line breaks in a row yield nothing.
        if (i > start) lines.push_back(text.sliced(start, i - start).toByteArray());
        // Skips the LF of a CR LF pair. In "a", CR, LF, "b" the CR at 1 ends the first line, and
        // the next one starts at 3.
        if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

std::optional<ReportNameEntry> ParseReportNameLine(QByteArrayView line) {
    // Three digits are required, the name may be empty: "012" is slot 12 without a name. Lines of
    // another form give nullopt instead of an error, and the caller decides what becomes of them.
    if (line.size() < 3) return std::nullopt;
    int slot = 0;
    for (int i = 0; i < 3; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9') return std::nullopt;
        // "012" runs through 0, 1 and 12. Three digits reach at most 999, so the cast to int16_t
        // below loses nothing.
        slot = slot * 10 + (c - '0');
    }
    return ReportNameEntry{int16_t(slot), fromCp932(line.sliced(3))};
}

namespace {

template <class Sink>
void dumpInto(const EstimateBlock& b, Sink& sink) {
    // b.rec must not be null and must point to a whole record; both callers return early on null.
    Dumper<Sink> d{FixedRecord(const_cast<char*>(b.rec), kEstimateRecordSize), sink, {}};
    auto flat = [&](auto* type) {
        using Rec = std::remove_pointer_t<decltype(type)>;
        // An empty struct that lends the field list its member types. Its values are never
        // printed.
        const Rec none{};
        fieldsOf(d, none, type);
    };
    switch (b.kind) {
        case rkHeader1:
            flat(static_cast<Header1Rec*>(nullptr));
            break;
        case rkHeader2:
            flat(static_cast<Header2Rec*>(nullptr));
            break;
        case rkHeaderTotals:
            flat(static_cast<HeaderTotalsRec*>(nullptr));
            break;
        case rkLine:
            flat(static_cast<LineRec*>(nullptr));
            break;
        case rkMemo:
            flat(static_cast<MemoRec*>(nullptr));
            break;
        case rkSaveHistory:
            flat(static_cast<SaveHistoryRec*>(nullptr));
            break;
        case rkItem: {
            const ItemSlot none{};
            // The count comes from the stored bytes, by the same rule as the decoder's, so the
            // dump shows the slots that a load would take.
            for (int s = 0, n = itemCount(d.r); s < n; ++s) {
                d.prefix = u"[%1]"_s.arg(s);
                itemSlotFields(d, none, s);
            }
            break;
        }
        case rkGridLayout: {
            const GridEntry none{};
            for (int e = 0, n = gridCount(d.r); e < n; ++e) {
                d.prefix = u"[%1]"_s.arg(e);
                gridEntryFields(d, none, e);
            }
            break;
        }
        case rkLineText: {
            const LineTextEntry none{};
            for (int i = 0, n = lineTextCount(d.r); i < n; ++i) {
                // Line texts are numbered from 1, unlike items and grid columns, whose prefixes
                // start at [0].
                d.prefix = u"[%1]"_s.arg(i + 1);
                lineTextEntryFields(d, none, i);
            }
            break;
        }
        case rkTagged:
            // A tagged block is dumped from the members of b instead of through a field list,
            // since its content can extend over several records.
            d.add("tag", EscapedText(fromCp932(b.tagText)));
            d.add("size", QString::number(b.size));
            if (b.tag == BlockTag::Jpg || b.tag == BlockTag::Rep) {
                if (b.tag == BlockTag::Rep) d.add("name", EscapedText(fromCp932(b.name)));
                d.add("records", QString::number(b.records));
                // The bytes actually gathered, next to the "size" the record states, so that a
                // difference shows in the dump.
                d.add("bytes", QString::number(b.data.size()));
                if (b.truncated) d.add("truncated", u"1"_s);
            } else if (b.tag == BlockTag::Ren) {
                for (const QByteArray& line : SplitReportNameText(b.data))
                    d.add("entry", EscapedText(fromCp932(line)));
            }
            break;
        default:
            break;  // a kind no reader knows: skipped
    }
}

}  // namespace

std::vector<DumpField> DumpRecord(const EstimateBlock& b) {
    std::vector<DumpField> out;
    // A block without a record gives an empty list, not an error.
    if (!b.rec) return out;
    out.reserve(128);  // a line record has about a hundred fields
    FieldList fields{out};
    dumpInto(b, fields);
    return out;
}

void DumpRecordLines(const EstimateBlock& b, QString& out) {
    if (!b.rec) return;
    // The destructor trims the text when this function returns, so the caller sees only finished
    // lines.
    DumpLines lines(out, b.kind);
    dumpInto(b, lines);
}

std::optional<DumpField> UnfitNumber(const EstimateBlock& b) {
    if (!b.rec) return std::nullopt;
    NumberCheck c{FixedRecord(const_cast<char*>(b.rec), kEstimateRecordSize), {}, {}};
    auto flat = [&](auto* type) {
        using Rec = std::remove_pointer_t<decltype(type)>;
        const Rec none{};
        fieldsOf(c, none, type);
    };
    // Only kinds with double fields are visited. A double added to one of the other kinds goes
    // unchecked until that kind gets its case here.
    switch (b.kind) {
        case rkHeader2:
            flat(static_cast<Header2Rec*>(nullptr));
            break;
        case rkHeaderTotals:
            flat(static_cast<HeaderTotalsRec*>(nullptr));
            break;
        case rkLine:
            flat(static_cast<LineRec*>(nullptr));
            break;
        case rkSaveHistory:
            flat(static_cast<SaveHistoryRec*>(nullptr));
            break;
        case rkItem: {
            const ItemSlot none{};
            for (int s = 0, n = itemCount(c.r); s < n; ++s) {
                // Set before the fields are visited, so that a hit is named with its slot, such as
                // "fTKin[1]". Once a hit is stored, later slots no longer change it.
                c.prefix = u"[%1]"_s.arg(s);
                itemSlotFields(c, none, s);
            }
            break;
        }
        default:
            break;  // no doubles
    }
    return c.bad;
}

}  // namespace qe
