// Text files handed in by the user arrive in any of the Japanese encodings in use; this unit
// guesses the encoding from the first bytes as a Windows code-page number and decodes with it.
#pragma once
#include <QByteArrayView>
#include <QString>

namespace qe {

// Code page found by the last LoadTextFileAutoEncoding; callers read it right after the call
// and may overwrite it (65002 becomes 65001 before decoding).
extern int DetectedCodePage;

// Only this many bytes at the head of a file take part in the detection.
constexpr int kDetectBytes = 512;

// 0 binary (or nothing), 2 Shift-JIS or EUC-JP undecided, 932 Shift-JIS, 1200/1201 UTF-16
// LE/BE with mark, 1252 no multi-byte text, 20932 EUC-JP, 50220 ISO-2022-JP, 65001 UTF-8 with
// mark, 65002 UTF-8 without mark.
int DetectTextCodePage(const char* bytes, int count);

// Reads the whole file, detects over its first min(size, 512) bytes, sets DetectedCodePage and
// returns the decoded text (empty when the code page is 0). A file that cannot be opened
// raises AppError.
QString LoadTextFileAutoEncoding(const QString& fileName);

// The name the reading dialogs show for a code page ("Unknown" for any value not listed).
QString CodePageName(int codePage);

// Decodes with the encoding behind a code page; a byte-order mark of that encoding at the
// start is dropped. The undecided 2 reads as Shift-JIS; 0 and unknown code pages give empty
// text.
QString DecodeWithCodePage(int codePage, QByteArrayView bytes);

}  // namespace qe
