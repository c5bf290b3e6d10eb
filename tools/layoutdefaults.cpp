// Writes the program's default report layouts into the report folder again, asking before it
// replaces a file of the same name.
//   layoutdefaults [FOLDER]
// FOLDER: where to write; without it the report folder of the settings ([Path] RepDir of
// QE130.ini in the program folder, QEVO_HOME). A question is answered on standard input:
// "y" or "yes" replaces the file, anything else keeps it.
// Exit status 0 done, 1 no report folder, settings that cannot be read or a file that could not
// be written (the message, then the file's name, on standard error), 2 usage.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <cstdio>
#include <iostream>
#include <string>

#include "ToolSession.h"
#include "platform/IniFile.h"
#include "platform/Msg.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramStart.h"
#include "print/DefaultLayouts.h"

using namespace Qt::Literals::StringLiterals;
using namespace qe;

namespace {

using tools::Say;

// Questions go to the terminal; a file is only replaced on an explicit yes.
MsgResult askOnTerminal(MsgKind kind, const QString& text, MsgButtons buttons) {
    Say(text.trimmed());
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
    qe::UseCNumbers();
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(u'-'))) {
        Say(u"usage: layoutdefaults [FOLDER]"_s);
        return 2;
    }
    QString folder = args.value(0);
    try {
        if (folder.isEmpty()) {
            // The settings as the program reads them at its start.
            if (const int refused = tools::RefuseUnreadableSettings()) return refused;
            const QString settings = programFile(u"QE130.ini"_s);
            folder = IniFile(settings).ReadString(u"Path"_s, u"RepDir"_s, {});
            folder.replace(u'\\', u'/');
            if (folder.trimmed().isEmpty())
                return tools::Refuse(u"レポートファイルフォルダが設定されていません。"_s, settings);
        }
        setMessagePresenter(askOnTerminal);
        for (const QString& f : RestoreDefaultLayouts(folder))
            std::printf("%s\n", QDir(folder).filePath(f).toUtf8().constData());
    } catch (...) {
        return tools::RefuseCurrentException(folder);
    }
    return 0;
}
