#include "ui/DisplayOpening.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include <unistd.h>

namespace {

int savedStderr = -1;         // the real standard error while it is held back
std::FILE *heldBack = nullptr;  // what was printed meanwhile
QtMessageHandler qtHandler = nullptr;

std::string readHeldBack()
{
    std::string text;
    if (!heldBack)
        return text;
    std::fflush(stderr);
    std::rewind(heldBack);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, heldBack)) > 0;)
        text.append(buffer, n);
    return text;
}

void restoreStderr()
{
    if (savedStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(savedStderr, STDERR_FILENO);
    ::close(savedStderr);
    savedStderr = -1;
}

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

[[noreturn]] void failLoudly(const std::string &line)
{
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // No exit handlers: Qt is half built and its clean-up would crash.
    std::_Exit(1);
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        qtHandler(type, context, message);
        return;
    }
    if (heldBack) {
        std::string printed = readHeldBack() + message.toStdString() + "\n";
        restoreStderr();
        failLoudly(ExplainDisplayFailure(printed, {env("DISPLAY"), env("WAYLAND_DISPLAY")}));
    }
    // Later on, too, a failure of the window system is a line, not a core dump.
    const std::string text = message.toStdString();
    failLoudly("spindart: " + text.substr(0, text.find('\n')) + "\n");
}

std::string firstMatch(const std::string &text, const std::regex &pattern)
{
    std::smatch match;
    return std::regex_search(text, match, pattern) ? match[1].str() : std::string();
}

}  // namespace

void WatchDisplayOpening()
{
    qtHandler = qInstallMessageHandler(onQtMessage);
    // Held back in a file of its own: libwayland and xcb write to the
    // descriptor directly, past Qt's message handler.
    std::fflush(stderr);
    heldBack = std::tmpfile();
    savedStderr = heldBack ? ::dup(STDERR_FILENO) : -1;
    if (savedStderr < 0 || ::dup2(::fileno(heldBack), STDERR_FILENO) < 0) {
        if (savedStderr >= 0)
            ::close(savedStderr);
        savedStderr = -1;
        if (heldBack)
            std::fclose(heldBack);
        heldBack = nullptr;
    }
}

void OpenedDisplay()
{
    const std::string printed = readHeldBack();
    restoreStderr();
    if (heldBack) {
        std::fclose(heldBack);
        heldBack = nullptr;
    }
    std::fputs(printed.c_str(), stderr);
}

int CloseDisplay(int status)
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

std::string ExplainDisplayFailure(const std::string &printed, const TDisplayEnvironment &env)
{
    const std::string wayland = env.waylandDisplay.empty() ? "wayland-0" : env.waylandDisplay;
    if (printed.find("could not connect to display") != std::string::npos)
        return "spindart: cannot open the X11 display \"" + env.display
               + "\": no X server answers there. Start the game from your desktop session, "
                 "correct DISPLAY, or use a virtual X server: xvfb-run spindart\n";
    if (printed.find("Failed to create wl_display") != std::string::npos
        || printed.find("XDG_RUNTIME_DIR is invalid") != std::string::npos)
        return "spindart: cannot connect to the Wayland compositor \"" + wayland
               + "\": none is running there, or XDG_RUNTIME_DIR is not set. Start the game "
                 "from your desktop session, or correct WAYLAND_DISPLAY\n";

    const std::string missing =
        firstMatch(printed, std::regex(R"(Could not find the Qt platform plugin \"([^\"]*)\")"));
    if (missing.starts_with("wayland"))
        return "spindart: Qt's Wayland platform plugin is not installed. Install the "
               "qt6-wayland package, or play on X11: QT_QPA_PLATFORM=xcb spindart\n";
    if (!missing.empty()) {
        const std::string installed =
            firstMatch(printed, std::regex(R"(Available platform plugins are: ([^\n]*?)\.?\n)"));
        return "spindart: there is no Qt platform plugin called \"" + missing
               + "\" (QT_QPA_PLATFORM or -platform). Use one of: "
               + (installed.empty() ? std::string("none is installed") : installed) + "\n";
    }

    const std::string failed = firstMatch(
        printed, std::regex(R"(Could not load the Qt platform plugin \"([^\"]*)\")"));
    if (!failed.empty())
        return "spindart: Qt's \"" + failed
               + "\" platform plugin could not open the display. Check the display settings "
                 "(DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM)\n";
    const std::string first = printed.substr(0, printed.find('\n'));
    return "spindart: the display could not be opened: " + first + "\n";
}
