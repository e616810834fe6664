#include "app/korUrl.h"

#include "app/Dialogs.h"
#include "platform/SysUtils.h"

#include <QSocketNotifier>

#include <array>
#include <memory>

uint32_t ShowCommandOf(TUrlShowCmd Value)
{
    static constexpr std::array<uint32_t, 12> Commands = {
        0,   // ssHide: SW_HIDE
        3,   // ssMaximize: SW_MAXIMIZE
        6,   // ssMinimize: SW_MINIMIZE
        9,   // ssRestore: SW_RESTORE
        5,   // ssShow: SW_SHOW
        10,  // ssShowDefault: SW_SHOWDEFAULT
        3,   // ssShowMaximized: SW_SHOWMAXIMIZED
        2,   // ssShowMinimized: SW_SHOWMINIMIZED
        7,   // ssShowMinNoActivate: SW_SHOWMINNOACTIVE
        8,   // ssShowNA: SW_SHOWNA
        4,   // ssShowNoActivate: SW_SHOWNOACTIVATE
        1,   // ssShowNormal: SW_SHOWNORMAL
    };
    return Commands.at(static_cast<size_t>(Value));
}

TkorUrl::TkorUrl(QObject* Owner) : QObject(Owner) { UrlShowCommand = ssShowDefault; }

long TkorUrl::ReadRegDefault(THKey Root, const std::string& SubKey, std::string& Value) const
{
    TRegKey Key;
    const long Error = RegOpenKeyEx(Root, SubKey, Key);
    if (Error != ERROR_SUCCESS)
        return Error;
    // A value that does not fit the buffer reads as empty.
    std::array<uint8_t, 260> Buffer{};
    uint32_t Type = 0;
    uint32_t Size = Buffer.size();
    if (RegQueryValueEx(Key, "", Type, Buffer.data(), Size) != ERROR_SUCCESS)
        Buffer.fill(0);
    Buffer.back() = 0;
    Value = reinterpret_cast<const char*>(Buffer.data());
    return ERROR_SUCCESS;
}

void TkorUrl::LaunchUrl()
{
    const uint32_t ShowCmd = ShowCommandOf(UrlShowCommand);
    std::string C;
    if (ReadRegDefault(THKey::ClassesRoot, ".htm", C) != ERROR_SUCCESS) {
        OpenOnDesktop();
        return;
    }
    if (ReadRegDefault(THKey::ClassesRoot, C + "\\shell\\open\\command", C) != ERROR_SUCCESS)
        return;
    if (WinExec(CommandWithUrl(C, Url), ShowCmd) < 32)
        throw Exception(tr("Couldn't launch default browser").toStdString());
}

void TkorUrl::OpenOnDesktop()
{
    auto Open = std::make_shared<TDesktopOpen>(Url);
    // xdg-open soon ends, having handed the page on or found nothing to take it; its end comes
    // through the event loop, so the window never waits for it.
    auto* Ended = new QSocketNotifier(Open->Descriptor(), QSocketNotifier::Read, this);
    connect(Ended, &QSocketNotifier::activated, this, [Ended, Open] {
        Ended->setEnabled(false);
        Ended->deleteLater();
        Guarded([&Open] { Open->Finish(); });
    });
}
