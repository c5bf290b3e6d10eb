/*
 * Reads and edits an INI file as a list of lines, each classified as a section, an entry or
 * something else. Queries load the whole file and search that list; writes load it again, change
 * one key and save the whole list. Only the file name is kept between calls. A missing file loads
 * as empty and is created by the first write, while one that exists but cannot be opened is marked
 * unreadable, which makes save refuse it.
 */
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FileReplace.h"
#include "platform/Msg.h"
#include "platform/ReadableFile.h"

namespace qe {

using namespace Qt::Literals::StringLiterals;

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a value would start a new line with a key of the caller's choosing.
QString oneLine(const QString& value) {
    QString v = value;
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

// A link whose target is gone (a share not mounted) is a file someone meant, not a missing one.
bool missing(const QFile& file) {
    return !file.exists() && !QFileInfo(file.fileName()).isSymLink();
}

}  // namespace

IniFile::IniFile(const QString& fileName) : mFileName(fileName) {}

// Makes the same checks with the same size limit as load, so a reason here means that load would
// mark the content unreadable.
std::optional<QString> IniFile::Refusal() const {
    CheckedFile file(mFileName);
    if (missing(file)) return std::nullopt;
    QString why;
    if (!OpenToRead(file, kMaxSettingsFile, &why)) return why;
    return std::nullopt;
}

IniFile::Content IniFile::load() const {
    Content c;
    CheckedFile file(mFileName);
    if (missing(file)) return c;
    if (!OpenToRead(file, kMaxSettingsFile)) {
        c.unreadable = true;
        return c;
    }
    QByteArray bytes = file.readAll();
    // The mark is taken off so that the first line starts with its own text, and remembered so
    // that save can put it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        c.bom = true;
        bytes.remove(0, 3);
    }
    const QString text = QString::fromUtf8(bytes);
    QStringList rows = text.split(u'\n');
    // A final line break leaves an empty last piece: "a\nb\n" splits into "a", "b" and "". Kept,
    // it would add a blank line on every save.
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    c.lines.reserve(rows.size());
    for (QString& row : rows) {
        if (row.endsWith(u'\r')) {
            row.chop(1);
            // One CR LF is enough for save to end every line of the file with CR LF.
            c.crlf = true;
        }
        Line line;
        // The untrimmed text is what save writes, so lines that are not edited keep their
        // indentation and spacing.
        line.text = row;
        const QString t = row.trimmed();
        // "[ Main ] x" is the section "Main". A line with nothing before its "=" stays Other: it
        // is never found as a key but is still written back.
        if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, t.indexOf(u']') - 1).trimmed();
        } else if (!t.startsWith(u';') && !t.startsWith(u'#') && t.indexOf(u'=') > 0) {
            // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c".
            const qsizetype eq = t.indexOf(u'=');
            line.kind = Line::Entry;
            line.name = t.left(eq).trimmed();
            line.value = t.mid(eq + 1).trimmed();
        }
        c.lines.push_back(std::move(line));
    }
    return c;
}

void IniFile::save(const Content& content) const {
    // Unreadable content has no lines of its own; writing it would replace the whole file with
    // just the new key.
    if (content.unreadable)
        throw AppError(u"\"%1\" を読み込めないため書き込みません。"_s.arg(mFileName));
    QDir().mkpath(QFileInfo(mFileName).absolutePath());
    QByteArray bytes;
    if (content.bom) bytes = "\xEF\xBB\xBF";
    const char* eol = content.crlf ? "\r\n" : "\n";
    for (const Line& line : content.lines) {
        bytes += line.text.toUtf8();
        bytes += eol;
    }
    ReplacingFile file(mFileName);
    if (!file.write(bytes) || !file.commit())
        throw AppError(u"\"%1\" に書き込めません。\r\n%2"_s.arg(mFileName, file.why()));
}

int IniFile::findSection(const Content& content, const QString& section) {
    for (size_t i = 0; i < content.lines.size(); ++i) {
        const Line& l = content.lines[i];
        // When a section name occurs twice, the first one is used and the later one is not
        // searched.
        if (l.kind == Line::Section && sameName(l.name, section)) return int(i);
    }
    return -1;
}

int IniFile::findKey(const Content& content, int sectionLine, const QString& key) {
    // Accepts the -1 of findSection, so callers can pass its result on without a check.
    if (sectionLine < 0) return -1;
    for (size_t i = sectionLine + 1; i < content.lines.size(); ++i) {
        const Line& l = content.lines[i];
        if (l.kind == Line::Section) break;
        if (l.kind == Line::Entry && sameName(l.name, key)) return int(i);
    }
    return -1;
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Content c = load();
    const int k = findKey(c, findSection(c, section), key);
    return k < 0 ? defaultValue : c.lines[k].value;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    // A missing key reads as empty text, which fails to convert and so ends in defaultValue too.
    // "$1F" gives 31; "1F" without a prefix gives the default.
    const QString text = ReadString(section, key, QString()).trimmed();
    bool ok = false;
    int v = 0;
    if (text.startsWith(u"0x"_s, Qt::CaseInsensitive))
        v = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith(u'$'))
        v = text.mid(1).toInt(&ok, 16);
    else
        v = text.toInt(&ok, 10);
    return ok ? v : defaultValue;
}

bool IniFile::SectionExists(const QString& section) const {
    return findSection(load(), section) >= 0;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const Content c = load();
    return findKey(c, findSection(c, section), key) >= 0;
}

QStringList IniFile::ReadSection(const QString& section) const {
    const Content c = load();
    QStringList keys;
    const int s = findSection(c, section);
    if (s < 0) return keys;
    for (size_t i = s + 1; i < c.lines.size(); ++i) {
        const Line& l = c.lines[i];
        if (l.kind == Line::Section) break;
        if (l.kind == Line::Entry) keys << l.name;
    }
    return keys;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    Content c = load();
    const QString v = oneLine(value);
    const int s = findSection(c, section);
    if (s < 0) {
        c.lines.push_back({Line::Section, u'[' + section + u']', section, {}});
        c.lines.push_back({Line::Entry, key + u'=' + v, key, v});
        save(c);
        return;
    }
    const int k = findKey(c, s, key);
    if (k >= 0) {
        Line& l = c.lines[k];
        // An unchanged value leaves the file untouched on disk.
        if (l.value == v) return;
        l.value = v;
        // The key keeps the spelling found in the file, not the caller's.
        l.text = l.name + u'=' + v;
    } else {
        // After the section's last entry, so that blank lines and comments before the next
        // section stay where they are.
        size_t at = s + 1;
        for (size_t i = s + 1; i < c.lines.size() && c.lines[i].kind != Line::Section; ++i)
            if (c.lines[i].kind == Line::Entry) at = i + 1;
        c.lines.insert(c.lines.begin() + at, {Line::Entry, key + u'=' + v, key, v});
    }
    save(c);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    Content c = load();
    const int k = findKey(c, findSection(c, section), key);
    // Nothing to delete means no save, so a missing file is not created.
    if (k < 0) return;
    c.lines.erase(c.lines.begin() + k);
    save(c);
}

}  // namespace qe
