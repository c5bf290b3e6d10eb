// An INI file read and written as the Windows profile functions did: sections and keys found
// without regard to case, values kept as written (a folder's trailing "\" included), and the
// rest of the file (order, other sections, comments) left alone on every write.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qe {

class IniFile {
  public:
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return mFileName; }
    // Why the file is there but cannot be read (a pipe, a device, a folder, no permission, too
    // large, a link to nothing), naming it; nothing when it is missing or can be read. Such a
    // file reads as empty and is never written.
    std::optional<QString> Refusal() const;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // The keys of the section in file order.
    QStringList ReadSection(const QString& section) const;

    // Each write goes to disk at once through a temporary file renamed over the old one;
    // a failure raises AppError and leaves the old file as it was.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void DeleteKey(const QString& section, const QString& key);

  private:
    struct Line {
        enum Kind { Other, Section, Entry };
        Kind kind = Other;
        QString text;   // as read, without the line break
        QString name;   // section name or key
        QString value;  // entries only
    };
    struct Content {
        std::vector<Line> lines;
        bool crlf = false;
        bool bom = false;
        bool unreadable = false;
    };

    // The file is read on every call so that several objects on one file never disagree.
    Content load() const;
    void save(const Content& content) const;
    static int findSection(const Content& content, const QString& section);
    // Index of the key's line in the section starting at sectionLine, or -1.
    static int findKey(const Content& content, int sectionLine, const QString& key);

    QString mFileName;
};

}  // namespace qe
