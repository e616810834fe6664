// The program's modal boxes and dialogs, and the guard every event handler runs in. Everything
// modal goes through here, so a test can answer it instead of a person.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <QStringList>

#include <exception>

class QDialog;
class QFileDialog;

enum class TMessageKind { Plain, Error };

// The application title; it captions every message box.
void SetApplicationTitle(const QString& Title);
QString ApplicationTitle();

// A modal box centred on the screen with the text, an "OK" button and no icon.
void ShowMessage(const QString& Text);

// The box a message of more lines than a box can show takes: its first line above, the rest in a
// list that scrolls, the whole no larger than three quarters of the screen. ShowMessage and
// ShowErrorBox use it for such messages; made here so that it can be looked at.
std::unique_ptr<QDialog> MakeLongMessageBox(TMessageKind Kind, const QString& Text);
inline constexpr int LongMessageLines = 24;

// The standard error box: error icon, "OK", the message and a full stop when its last character
// sorts after ".".
void ShowErrorBox(const QString& Message);
QString ErrorBoxText(const QString& Message);

// Runs a file dialog modally; the chosen path, or nothing when it was cancelled.
std::optional<QString> ExecuteFileDialog(QFileDialog& Dialog);

// A question with buttons of its own, the first one the default; ForAll, when not empty, is a
// check box under the text ("do the same for the rest").
struct TQuestion {
    QString Text;
    QStringList Buttons;
    QString ForAll;
};

struct TReply {
    int Button = -1;  // the index of the button clicked; -1 when the box was closed
    bool ForAll = false;
};

// Asks Question in a modal box centred on the screen.
TReply Ask(const TQuestion& Question);

// Who answers the modal boxes and dialogs. An empty member means a person does.
struct TModalHandler {
    // Sees each box as it would be shown: its kind, caption and text.
    std::function<void(TMessageKind Kind, const QString& Caption, const QString& Text)> MessageBox;
    // Sees the real, fully set-up dialog and answers it instead of a person.
    std::function<std::optional<QString>(QFileDialog& Dialog)> FileDialog;
    // Sees each question and answers it.
    std::function<TReply(const QString& Caption, const TQuestion& Question)> Question;
    // Sees any other dialog, fully set up, fills it in as a person would and returns its result
    // (QDialog::Accepted or Rejected).
    std::function<int(QDialog& Dialog)> Dialog;
};

// Runs a dialog of the program's own modally; its result.
int ExecuteDialog(QDialog& Dialog);

// Installs Handler and returns the one it replaces.
TModalHandler SetModalHandler(TModalHandler Handler);

// What the error box says for the exception Error.
QString ErrorMessage(const std::exception_ptr& Error);

// Runs an event handler; an exception it raises is shown in the standard error box, and the
// program goes on. Exceptions must never cross Qt's event loop.
void Guarded(const std::function<void()>& Handler);
