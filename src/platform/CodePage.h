// Texts in files and fixed record slots are Shift-JIS (code page 932); this unit converts
// them to and from Unicode, measures and cuts them in bytes, and decodes the other Japanese
// encodings that imported text files arrive in.
#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string_view>

namespace qe {

// Unicode -> CP932, as the system's converter writes it (also the second code point of a
// character: U+301C 〜 as 81 60, U+00A5 ¥ as 5C). A character that CP932 cannot hold
// becomes '?': fields that reach a file refuse it at entry (fitsCp932).
QByteArray toCp932(QStringView text);
QString fromCp932(QByteArrayView bytes);
// fromCp932, written at the end of out.
void appendCp932(QString& out, QByteArrayView bytes);

// True when CP932 holds every character of the text, so that nothing of it becomes '?'.
bool fitsCp932(QStringView text);
// The characters of the text that CP932 cannot hold, each once, in the order they first
// appear; a character outside the BMP is one entry, so is a lone surrogate.
QStringList unfitCp932(QStringView text);
// How CP932 holds a UTF-8 text: as it is; as other characters (a second code point of a
// character, 〜 read back as ～); or not whole (a character written as '?').
enum class Cp932Fit { Whole, Changed, Unfit };
Cp932Fit cp932FitUtf8(std::string_view utf8);
// Characters as messages name them, each with its code point, which says what an invisible
// one (a combining mark) is: 「한」(U+D55C)、「😀」(U+1F600).
QString nameCharacters(const QStringList& characters);
// "に使用できない文字があります：" and the characters named, for a text CP932 cannot hold
// whole, as an import's result says it after the field's name; empty when CP932 holds it.
QString unfitNote(QStringView text);
// The text as a CP932 file gives it back once written: 〜 as ～, what it cannot hold as '?'.
QString cp932Form(QStringView text);

// Byte length of the text once written in CP932.
int cp932Length(QStringView text);

// The longest head of the bytes of at most maxBytes that does not split a double-byte
// character.
QByteArray cutCp932(QByteArrayView bytes, int maxBytes);
// The longest head of the text whose CP932 form fits maxBytes.
QString cutToCp932Bytes(const QString& text, int maxBytes);

// True when the byte starts a double-byte CP932 character.
inline bool isCp932Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Compares two UTF-8 texts in the byte order of their CP932 forms (the order of the original
// table engine). With foldCase, ASCII letters compare as upper case.
int compareCp932Utf8(const char* a, int lenA, const char* b, int lenB, bool foldCase);
int compareCp932(QStringView a, QStringView b, bool foldCase = false);

// Decoding through iconv by encoding name ("EUC-JP", "ISO-2022-JP", "UTF-16LE" ...).
// Undecodable bytes become U+FFFD.
QString decodeWith(const char* encoding, QByteArrayView bytes);
QByteArray encodeWith(const char* encoding, QStringView text);

}  // namespace qe
