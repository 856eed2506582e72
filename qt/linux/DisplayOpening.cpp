#include "qt/linux/DisplayOpening.h"

#include "qt/linux/DisplayMessages.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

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

TDisplayEnvironment playersDisplay()
{
    const auto env = [](const char *name) {
        const char *value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return {env("DISPLAY"), env("WAYLAND_DISPLAY")};
}

[[noreturn]] void failLoudly(const std::string &line)
{
    // Qt's Wayland event thread and the main thread can find the display
    // gone at the same moment: the first says so and ends the process, the
    // other waits for that.
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (said.test_and_set())
        for (;;)
            ::pause();
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    // No exit handlers: Qt is half built, or its display is gone, and its
    // clean-up would crash or hang. This may run on Qt's Wayland event thread.
    std::_Exit(1);
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const std::string text = message.toStdString();
    // Qt 6.4 reports a lost Wayland compositor as a fatal error, Qt 6.8 as
    // a warning before it leaves with status 255; X11 as a warning before
    // exit(1). Caught here, all of them end the same way.
    if (const std::string lost = ExplainLostDisplay(text, playersDisplay()); !lost.empty()) {
        restoreStderr();
        failLoudly(lost);
    }
    if (type != QtFatalMsg) {
        qtHandler(type, context, message);
        return;
    }
    if (heldBack) {
        const std::string printed = readHeldBack() + text + "\n";
        restoreStderr();
        failLoudly(ExplainDisplayFailure(printed, playersDisplay()));
    }
    // Later on, too, a failure of the window system is a line, not a core dump.
    failLoudly("spindart: " + text.substr(0, text.find('\n')) + "\n");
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
