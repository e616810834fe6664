// TkorUrl: a link component that opens its address with the browser of the ".htm" association,
// or else as the desktop opens web pages.
#pragma once

#include "desktop/Shell.h"

#include <QObject>

#include <cstdint>
#include <string>

enum TUrlShowCmd {
    ssHide,
    ssMaximize,
    ssMinimize,
    ssRestore,
    ssShow,
    ssShowDefault,
    ssShowMaximized,
    ssShowMinimized,
    ssShowMinNoActivate,
    ssShowNA,
    ssShowNoActivate,
    ssShowNormal
};

// The Windows show command (SW_...) each value stands for.
uint32_t ShowCommandOf(TUrlShowCmd Value);

class TkorUrl : public QObject {
    Q_OBJECT

public:
    explicit TkorUrl(QObject* Owner);

    TUrlShowCmd UrlShowCommand = ssShowDefault;
    std::string Url;

    // Reads the default value of Root\SubKey into Value: 0, or the error code with Value unchanged.
    long ReadRegDefault(THKey Root, const std::string& SubKey, std::string& Value) const;
    // Runs the association's open command with Url; raises "Couldn't launch default browser".
    // Without an association the page opens as the desktop opens it, through xdg-open; when
    // nothing can open it, the standard error box says so.
    void LaunchUrl();

private:
    void OpenOnDesktop();
};
