// Writes the program's default report layouts into the report folder again, asking before it
// replaces a file of the same name.
//   layoutdefaults [FOLDER]
// FOLDER: where to write; without it the report folder of the settings ([Path] RepDir of
// QE130.ini in the program folder, QEVO_HOME). A question is answered on standard input:
// "y" or "yes" replaces the file, anything else keeps it.
// Exit status 0 done, 1 no report folder or a file could not be written, 2 usage.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "print/DefaultLayouts.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

void say(const QString& text) {
    const QByteArray utf8 = (text + u'\n').toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
}

// Questions go to the terminal; a file is only replaced on an explicit yes.
MsgResult askOnTerminal(MsgKind kind, const QString& text, MsgButtons buttons) {
    say(text.trimmed());
    if (kind != MsgKind::Confirmation || buttons == MsgButtons::Ok) return MsgResult::Ok;
    std::fputs("[y/N] ", stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return MsgResult::No;
    const QString a = QString::fromStdString(answer).trimmed().toLower();
    return a == u"y"_s || a == u"yes"_s ? MsgResult::Yes : MsgResult::No;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(u'-'))) {
        say(u"usage: layoutdefaults [FOLDER]"_s);
        return 2;
    }
    QString folder = args.value(0);
    if (folder.isEmpty()) {
        folder = IniFile(programFile(u"QE130.ini"_s)).ReadString(u"Path"_s, u"RepDir"_s, {});
        folder.replace(u'\\', u'/');
    }
    if (folder.trimmed().isEmpty()) {
        say(u"no report folder: [Path] RepDir of QE130.ini is empty"_s);
        return 1;
    }
    setMessagePresenter(askOnTerminal);
    try {
        for (const QString& f : RestoreDefaultLayouts(folder))
            std::printf("%s\n", QDir(folder).filePath(f).toUtf8().constData());
    } catch (const AppError& e) {
        say(e.message());
        return 1;
    }
    return 0;
}
