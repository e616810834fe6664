/*
 * Turns the argument list into a TCommandLine in one pass, then checks the options against the
 * files gathered. A wrong option does not end the pass: its error is held back until the loop is
 * over, so a later --help or --version still gets its answer. Nothing is printed or opened here;
 * the caller acts on the Action returned, with HelpText and VersionText supplying the texts.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <QFileInfo>

TCommandLine ParseCommandLine(const QStringList& Arguments)
{
    TCommandLine Line;
    // Cleared by the first "--", after which every argument is a file, even one that looks like an
    // option: "-- -h" selects a file called -h.
    bool Options = true;
    // Starts from a fresh TCommandLine, so files and directions gathered before the error do not
    // reach the caller.
    auto Usage = [](const QString& Error) {
        TCommandLine Wrong;
        Wrong.Action = TCommandLine::Usage;
        Wrong.Error = Error;
        return Wrong;
    };
    // Holds the first error found; the isEmpty tests below keep later ones from replacing it.
    QString Error;
    for (const QString& Argument : Arguments) {
        if (Options && Argument == "--") {
            Options = false;
        } else if (Options && (Argument == "-h" || Argument == "--help")) {
            // Returns at once, dropping an error already held: "--bogus --help" is Help, not
            // Usage.
            return {TCommandLine::Help, {}, {}, {}, {}};
        } else if (Options && Argument == "--version") {
            return {TCommandLine::Version, {}, {}, {}, {}};
        } else if (Options && (Argument == "--encrypt" || Argument == "--decrypt")) {
            const TRunDirection Direction = Argument == "--encrypt" ? TRunDirection::Encrypt : TRunDirection::Decrypt;
            // Giving the same direction twice is accepted; a conflict needs two different ones.
            if (Line.Direction != TRunDirection::ByName && Line.Direction != Direction && Error.isEmpty())
                Error = QCoreApplication::translate("CommandLine", "--encrypt and --decrypt cannot be given together");
            if (Line.Upgrade && Error.isEmpty())
                Error = QCoreApplication::translate("CommandLine", "--upgrade and %1 cannot be given together")
                            .arg(Argument);
            Line.Direction = Direction;
        } else if (Options && Argument == "--upgrade") {
            // The counterpart of the test in the branch above: each option looks for the other, so
            // the conflict is found in either order.
            if (Line.Direction != TRunDirection::ByName && Error.isEmpty())
                Error = QCoreApplication::translate("CommandLine", "--upgrade and %1 cannot be given together")
                            .arg(Line.Direction == TRunDirection::Encrypt ? "--encrypt" : "--decrypt");
            // A lone "-" is taken as a file name, not as an option or as standard input.
            Line.Upgrade = true;
        } else if (Options && Argument.startsWith('-') && Argument != "-") {
            if (Error.isEmpty())
                Error = QCoreApplication::translate("CommandLine", "unknown option '%1'").arg(Argument);
        } else {
            // Resolved against the current directory now, so a later change of directory does not
            // alter which file is meant.
            Line.Files << QFileInfo(Argument).absoluteFilePath();
        }
    }
    // Comes before the checks for missing files: "--encrypt --upgrade" without a FILE reports the
    // conflict rather than the lack of files.
    if (!Error.isEmpty())
        return Usage(Error);
    if (Line.Upgrade && Line.Files.isEmpty())
        return Usage(QCoreApplication::translate("CommandLine", "--upgrade needs at least one FILE"));
    // No direction and no files is valid and falls through as a plain Run.
    if (Line.Direction != TRunDirection::ByName && Line.Files.isEmpty())
        return Usage(Line.Direction == TRunDirection::Encrypt
                         ? QCoreApplication::translate("CommandLine", "--encrypt needs at least one FILE")
                         : QCoreApplication::translate("CommandLine", "--decrypt needs at least one FILE"));
    return Line;
}

QString HelpText()
{
    // The whole text is one translation key, so changing any line of it leaves existing
    // translations unmatched until they are updated too.
    return QCoreApplication::translate("CommandLine",
                                       "Usage: veltrane [FILE]\n"
           "  or:  veltrane [--encrypt | --decrypt] FILE...\n"
           "  or:  veltrane --upgrade FILE.vlq...\n"
           "\n"
           "Opens the Veltrane window, which encrypts one file at a time into a .vlq file\n"
           "and decrypts it back. With one FILE, selects it once the window shows: a .vlq\n"
           "file or an age file as the file to decrypt, any other file as the file to\n"
           "encrypt; the save dialog then asks for the file to write. An age file is\n"
           "decrypted with its passphrase, asked in a dialog of its own.\n"
           "\n"
           "With several FILEs (as a file manager gives them), asks for one password and\n"
           "writes each beside its source: NAME.vlq from NAME, NAME from NAME.vlq or\n"
           "NAME.age. An existing file is replaced only when you say so.\n"
           "\n"
           "Options:\n"
           "  --encrypt      encrypt every FILE into FILE.vlq, whatever its name\n"
           "  --decrypt      decrypt every FILE, each of which must end in .vlq or .age\n"
           "  --upgrade      upgrade every FILE.vlq to FILE.age beside it: asks the .vlq\n"
           "                 password and a new passphrase, checks each new file before\n"
           "                 it counts, and removes a .vlq only when asked to\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Qt's own options (-platform, -display, -style, ...) are taken as well.\n"
           "veltrane-cli does the same jobs from the command line.\n");
}

QString VersionText()
{
    return QStringLiteral("veltrane %1\n"
                          "Copyright (c) 2026 the Veltrane developers\n"
                          "Released under the MIT licence, without warranty of any kind.\n")
        .arg(VELTRANE_VERSION);
}
