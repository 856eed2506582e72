#include "qt/linux/DisplayClosing.h"

#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

int LeaveAfterWindowClosed(int status)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return status;
    // This also skips the leak check a sanitizer build makes at exit. Made
    // any earlier, while Qt still runs, that check takes fontconfig's caches
    // for leaks. Leaks are still checked on X11 and in every window test.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
