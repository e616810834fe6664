// The program's modal boxes and dialogs, and the guard every event handler runs in. Everything
// modal goes through here, so a test can answer it instead of a person.
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;

// The application title; it captions every message box.
void SetApplicationTitle(const QString& Title);
QString ApplicationTitle();

// A modal box centred on the screen with the text, an "OK" button and no icon.
void ShowMessage(const QString& Text);

// The standard error box: error icon, "OK", the message and a full stop when its last character
// sorts after ".".
void ShowErrorBox(const QString& Message);
QString ErrorBoxText(const QString& Message);

// Runs a file dialog modally; the chosen path, or nothing when it was cancelled.
std::optional<QString> ExecuteFileDialog(QFileDialog& Dialog);

enum class TMessageKind { Plain, Error };

// Who answers the modal boxes and dialogs. An empty member means a person does.
struct TModalHandler {
    // Sees each box as it would be shown: its kind, caption and text.
    std::function<void(TMessageKind Kind, const QString& Caption, const QString& Text)> MessageBox;
    // Sees the real, fully set-up dialog and answers it instead of a person.
    std::function<std::optional<QString>(QFileDialog& Dialog)> FileDialog;
};

// Installs Handler and returns the one it replaces.
TModalHandler SetModalHandler(TModalHandler Handler);

// Runs an event handler; an exception it raises is shown in the standard error box, and the
// program goes on. Exceptions must never cross Qt's event loop.
void Guarded(const std::function<void()>& Handler);
