#include "app/CommandLine.h"

#include <QFileInfo>

TCommandLine ParseCommandLine(const QStringList& Arguments)
{
    TCommandLine Line;
    QStringList Files;
    bool Options = true;
    for (const QString& Argument : Arguments) {
        if (Options && Argument == "--") {
            Options = false;
        } else if (Options && (Argument == "-h" || Argument == "--help")) {
            return {TCommandLine::Help, {}, {}};
        } else if (Options && Argument == "--version") {
            return {TCommandLine::Version, {}, {}};
        } else if (Options && Argument.startsWith('-') && Argument != "-") {
            Line = {TCommandLine::Usage, {}, QStringLiteral("unknown option '%1'").arg(Argument)};
        } else {
            Files << Argument;
        }
    }
    if (Line.Action == TCommandLine::Usage)
        return Line;
    if (Files.size() > 1)
        return {TCommandLine::Usage, {}, "one FILE at most"};
    if (!Files.isEmpty())
        Line.File = QFileInfo(Files.front()).absoluteFilePath();
    return Line;
}

QString HelpText()
{
    return "Usage: veltrane [FILE]\n"
           "\n"
           "Opens the Veltrane window, which encrypts one file at a time into a .vlq file\n"
           "and decrypts it back. With FILE, selects it once the window shows: a .vlq file\n"
           "as the file to decrypt, any other file as the file to encrypt; the save dialog\n"
           "then asks for the file to write.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Qt's own options (-platform, -display, -style, ...) are taken as well.\n"
           "veltrane-cli does the same jobs from the command line.\n";
}

QString VersionText()
{
    return QStringLiteral("veltrane %1\n"
                          "Copyright (c) 2026 the Veltrane developers\n"
                          "Released under the MIT licence, without warranty of any kind.\n")
        .arg(VELTRANE_VERSION);
}
