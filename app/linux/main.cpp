/*
 * Answers the command line first; only a request to play goes on to the display check, the
 * QApplication and the window, whose result passes through LeaveAfterWindowClosed.
 */
#include "qt/CommandLine.h"
#include "qt/linux/DisplayClosing.h"
#include "qt/linux/DisplayOpening.h"
#include "qt/Form1.h"
#include "qt/linux/WaylandRasterOnly.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

static bool hasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        // A variable set to an empty string counts as unset.
        if (value && *value)
            return true;
    }
    return false;
}

// Form1 is local here, so it is destroyed before main calls LeaveAfterWindowClosed, while app
// still exists.
static int play()
{
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}

int main(int argc, char *argv[])
{
    const TCommandLine command = ReadCommandLine(argc, argv);
    if (!command.play) {
        std::fputs(command.output.c_str(), command.exitCode == 0 ? stdout : stderr);
        return command.exitCode;
    }
    // QApplication aborts the process when it can open no platform, so this ends with a message
    // and 1 beforehand; platformGiven skips the check.
    if (!command.platformGiven && !hasDisplay()) {
        std::fputs("spindart: no display to open (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "run it from a graphical session, or under a virtual X server: "
                   "xvfb-run spindart\n",
                   stderr);
        return 1;
    }

    WatchDisplayOpening();
    KeepWaylandRasterOnly(command.platformGiven);
    QApplication app(argc, argv);
    OpenedDisplay();
    QApplication::setApplicationName(QStringLiteral("Spindart"));
    QApplication::setApplicationDisplayName(QStringLiteral("Spindart"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" SPINDART_APP_ID ".png")));
    QGuiApplication::setDesktopFileName(QStringLiteral(SPINDART_APP_ID));

    return LeaveAfterWindowClosed(play());
}
