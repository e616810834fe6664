// The window program's command line: "veltrane [FILE]", with --help and --version.
#pragma once

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum TAction { Run, Help, Version, Usage };
    TAction Action = Run;
    // The file to select once the main window shows, as an absolute path; empty for none.
    QString File;
    // Why the arguments are wrong, when Action is Usage.
    QString Error;
};

// Reads the arguments after the program's name (Qt's own options already taken out).
TCommandLine ParseCommandLine(const QStringList& Arguments);

QString HelpText();
QString VersionText();
