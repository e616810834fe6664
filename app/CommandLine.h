// The window program's command line: "veltrane [--encrypt|--decrypt|--upgrade] [FILE]...", with
// --help and --version.
#pragma once

#include "jobs/Run.h"

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum TAction { Run, Help, Version, Usage };
    TAction Action = Run;
    // The files to take once the main window shows, as absolute paths: one without a direction
    // is selected; more, or any with a direction, are each written beside their source.
    QStringList Files;
    TRunDirection Direction = TRunDirection::ByName;
    // --upgrade: the Files, .vlq files, are each upgraded to an age file beside them.
    bool Upgrade = false;
    // Why the arguments are wrong, when Action is Usage.
    QString Error;
};

// Reads the arguments after the program's name (Qt's own options already taken out).
TCommandLine ParseCommandLine(const QStringList& Arguments);

QString HelpText();
QString VersionText();
