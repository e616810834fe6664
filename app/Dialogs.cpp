#include "Dialogs.h"

#include "SysUtils.h"

#include <QFileDialog>
#include <QMessageBox>

#include <memory>
#include <new>
#include <utility>

namespace {

QString& TitleStore()
{
    static QString Value;
    return Value;
}

TModalHandler& Handler()
{
    static TModalHandler Value;
    return Value;
}

std::unique_ptr<QMessageBox> MakeMessageBox(TMessageKind Kind, const QString& Text)
{
    // No parent, so it is centred on the screen; on top, so the always-on-top main window cannot
    // cover it.
    auto Box = std::make_unique<QMessageBox>(Kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                                             ApplicationTitle(), Text, QMessageBox::Ok);
    Box->setObjectName(Kind == TMessageKind::Error ? "ErrorBox" : "MessageBox");
    Box->setTextFormat(Qt::PlainText);  // paths are shown as they are, never as markup
    Box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return Box;
}

void Show(TMessageKind Kind, const QString& Text)
{
    if (Handler().MessageBox) {
        Handler().MessageBox(Kind, ApplicationTitle(), Text);
        return;
    }
    MakeMessageBox(Kind, Text)->exec();
}

}  // namespace

void SetApplicationTitle(const QString& Title) { TitleStore() = Title; }

QString ApplicationTitle() { return TitleStore(); }

void ShowMessage(const QString& Text) { Show(TMessageKind::Plain, Text); }

QString ErrorBoxText(const QString& Message)
{
    if (!Message.isEmpty() && Message.back() > QChar('.'))
        return Message + '.';
    return Message;
}

void ShowErrorBox(const QString& Message) { Show(TMessageKind::Error, ErrorBoxText(Message)); }

std::optional<QString> ExecuteFileDialog(QFileDialog& Dialog)
{
    if (Handler().FileDialog)
        return Handler().FileDialog(Dialog);
    if (Dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList Files = Dialog.selectedFiles();
    if (Files.isEmpty())
        return std::nullopt;
    return Files.front();
}

TModalHandler SetModalHandler(TModalHandler NewHandler) { return std::exchange(Handler(), std::move(NewHandler)); }

void Guarded(const std::function<void()>& EventHandler)
{
    try {
        EventHandler();
    } catch (const Exception& E) {
        ShowErrorBox(QString::fromStdString(E.Message()));
    } catch (const std::bad_alloc&) {
        ShowErrorBox(QString::fromStdString(EOutOfMemory().Message()));
    } catch (const std::exception& E) {
        ShowErrorBox(QString::fromLocal8Bit(E.what()));
    }
}
