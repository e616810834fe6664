#include "app/Dialogs.h"

#include "platform/SysUtils.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <vector>
#include <new>
#include <utility>

namespace {

// What the error box says for an exception that carries no message.
constexpr const char* UnknownError = QT_TRANSLATE_NOOP("Dialogs", "An unknown error occurred");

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
    if (Text.count('\n') >= LongMessageLines)
        MakeLongMessageBox(Kind, Text)->exec();
    else
        MakeMessageBox(Kind, Text)->exec();
}

// Enter in the name box while its list of completions shows accepts the dialog but leaves the
// list up: it is a window of its own, so hiding the dialog does not hide it, and it would take the
// user's next click or key.
void HideCompletionLists(QFileDialog& Dialog)
{
    for (QCompleter* Completer : Dialog.findChildren<QCompleter*>())
        if (QAbstractItemView* List = Completer->popup(); List->isVisible())
            List->hide();
}

}  // namespace

std::unique_ptr<QDialog> MakeLongMessageBox(TMessageKind Kind, const QString& Text)
{
    auto Box = std::make_unique<QDialog>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    Box->setObjectName(Kind == TMessageKind::Error ? "ErrorBox" : "MessageBox");
    Box->setWindowTitle(ApplicationTitle());
    auto* Layout = new QVBoxLayout(Box.get());
    const qsizetype Break = Text.indexOf('\n');
    auto* Head = new QLabel(Text.left(Break), Box.get());
    Head->setObjectName("Head");
    Head->setTextFormat(Qt::PlainText);
    auto* Rest = new QPlainTextEdit(Text.mid(Break + 1), Box.get());
    Rest->setObjectName("Rest");
    Rest->setReadOnly(true);
    Rest->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Box.get());
    QObject::connect(Buttons, &QDialogButtonBox::accepted, Box.get(), &QDialog::accept);
    if (Kind == TMessageKind::Error) {
        auto* Row = new QHBoxLayout;
        auto* Icon = new QLabel(Box.get());
        Icon->setPixmap(Box->style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
        Row->addWidget(Icon, 0, Qt::AlignTop);
        Row->addWidget(Head, 1);
        Layout->addLayout(Row);
    } else {
        Layout->addWidget(Head);
    }
    Layout->addWidget(Rest, 1);
    Layout->addWidget(Buttons);
    // As large as the text wants, but never past three quarters of the screen: the list scrolls.
    const QRect Screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    const QFontMetrics Metrics(Rest->font());
    int Widest = Metrics.horizontalAdvance(Head->text());
    for (const QString& Line : Text.split('\n'))
        Widest = std::max(Widest, Metrics.horizontalAdvance(Line));
    const int Width = std::min(Widest + 80, Screen.width() * 3 / 4);
    const int Height = std::min(static_cast<int>(Text.count('\n') + 6) * Metrics.lineSpacing() + 80, Screen.height() * 3 / 4);
    Box->resize(std::max(Width, 320), Height);
    return Box;
}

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
    const int Result = Dialog.exec();
    HideCompletionLists(Dialog);
    if (Result != QDialog::Accepted)
        return std::nullopt;
    const QStringList Files = Dialog.selectedFiles();
    if (Files.isEmpty())
        return std::nullopt;
    return Files.front();
}

int ExecuteDialog(QDialog& Dialog)
{
    if (Handler().Dialog)
        return Handler().Dialog(Dialog);
    return Dialog.exec();
}

TReply Ask(const TQuestion& Question)
{
    if (Handler().Question)
        return Handler().Question(ApplicationTitle(), Question);
    QMessageBox Box(QMessageBox::Question, ApplicationTitle(), Question.Text);
    Box.setObjectName("QuestionBox");
    Box.setTextFormat(Qt::PlainText);
    Box.setWindowFlag(Qt::WindowStaysOnTopHint);
    std::vector<QPushButton*> Buttons;
    for (const QString& Caption : Question.Buttons)
        Buttons.push_back(Box.addButton(Caption, QMessageBox::ActionRole));
    if (!Buttons.empty()) {
        Box.setDefaultButton(Buttons.front());
        // Esc answers as the last button does: the careful answer comes last.
        Box.setEscapeButton(Buttons.back());
    }
    if (!Question.ForAll.isEmpty())
        Box.setCheckBox(new QCheckBox(Question.ForAll, &Box));
    Box.exec();
    TReply Reply;
    const auto Clicked = std::find(Buttons.begin(), Buttons.end(), Box.clickedButton());
    if (Clicked != Buttons.end())
        Reply.Button = static_cast<int>(Clicked - Buttons.begin());
    Reply.ForAll = Box.checkBox() && Box.checkBox()->isChecked();
    return Reply;
}

TModalHandler SetModalHandler(TModalHandler NewHandler) { return std::exchange(Handler(), std::move(NewHandler)); }

QString ErrorMessage(const std::exception_ptr& Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const Exception& E) {
        return QString::fromStdString(E.Message());
    } catch (const std::bad_alloc&) {
        return QString::fromStdString(EOutOfMemory().Message());
    } catch (const std::exception& E) {
        return QString::fromLocal8Bit(E.what());
    } catch (...) {
        // Thrown by code that is not ours, with nothing to say; the user still learns that the
        // command failed.
        return QCoreApplication::translate("Dialogs", UnknownError);
    }
}

void Guarded(const std::function<void()>& EventHandler)
{
    try {
        EventHandler();
    } catch (...) {
        ShowErrorBox(ErrorMessage(std::current_exception()));
    }
}
