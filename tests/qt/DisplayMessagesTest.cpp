// The one line the player reads when the display cannot be opened or goes
// away, from what Qt 6.4 and 6.8 print. Catches a branch that stops matching
// Qt's words, a line that names the wrong display, a plugin list cut short,
// and an everyday warning taken for a lost display (which would end a game).
#include "tests/game/GameFakes.h"
#include "qt/linux/DisplayMessages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const TDisplayEnvironment kPlayers{":5", "wayland-7"};

struct TMessageCase {
    const char *name;
    std::string printed;
    TDisplayEnvironment env;
    std::string line;
};

const TMessageCase kOpeningFailures[] = {
    {"stale_x_display", "qt.qpa.xcb: could not connect to display :5\n", kPlayers,
     "spindart: cannot open the X11 display \":5\": no X server answers there. Start the game "
     "from your desktop session, correct DISPLAY, or use a virtual X server: xvfb-run spindart\n"},
    {"no_compositor", "Failed to create wl_display (No such file or directory)\n", kPlayers,
     "spindart: cannot connect to the Wayland compositor \"wayland-7\": none is running there, "
     "or XDG_RUNTIME_DIR is not set. Start the game from your desktop session, or correct "
     "WAYLAND_DISPLAY\n"},
    {"no_runtime_dir_names_the_default_socket",
     "qt.qpa.wayland: XDG_RUNTIME_DIR is invalid or not set in the environment.\n", {":5", ""},
     "spindart: cannot connect to the Wayland compositor \"wayland-0\": none is running there, "
     "or XDG_RUNTIME_DIR is not set. Start the game from your desktop session, or correct "
     "WAYLAND_DISPLAY\n"},
    {"wayland_plugin_missing",
     "qt.qpa.plugin: Could not find the Qt platform plugin \"wayland\" in \"\"\n"
     "This application failed to start because no Qt platform plugin could be initialized.\n"
     "Available platform plugins are: xcb.\n",
     kPlayers,
     "spindart: Qt's Wayland platform plugin is not installed. Install the qt6-wayland "
     "package, or play on X11: QT_QPA_PLATFORM=xcb spindart\n"},
    {"unknown_plugin_lists_the_installed_ones",
     "qt.qpa.plugin: Could not find the Qt platform plugin \"nosuch\" in \"\"\n"
     "Available platform plugins are: eglfs, minimal, offscreen, wayland, xcb.\n",
     kPlayers,
     "spindart: there is no Qt platform plugin called \"nosuch\" (QT_QPA_PLATFORM or "
     "-platform). Use one of: eglfs, minimal, offscreen, wayland, xcb\n"},
    {"unknown_plugin_and_none_installed",
     "qt.qpa.plugin: Could not find the Qt platform plugin \"nosuch\" in \"\"\n", kPlayers,
     "spindart: there is no Qt platform plugin called \"nosuch\" (QT_QPA_PLATFORM or "
     "-platform). Use one of: none is installed\n"},
    {"plugin_found_but_failed",
     "qt.qpa.plugin: Could not load the Qt platform plugin \"xcb\" in \"\" even though it was "
     "found.\nThis application failed to start.\n",
     kPlayers,
     "spindart: Qt's \"xcb\" platform plugin could not open the display. Check the display "
     "settings (DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM)\n"},
    {"anything_else_gives_its_first_line", "Something new went wrong\nand more\n", kPlayers,
     "spindart: the display could not be opened: Something new went wrong\n"},
};

class OpeningFailure : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(OpeningFailure, IsOneLineNamingTheFix)
{
    const TMessageCase &c = GetParam();
    EXPECT_EQ(ExplainDisplayFailure(c.printed, c.env), c.line);
}

INSTANTIATE_TEST_SUITE_P(DisplayMessages, OpeningFailure, ::testing::ValuesIn(kOpeningFailures),
                         TCaseName{});

const std::string kLostX11 =
    "spindart: the X11 display \":5\" went away (the X server stopped, or the connection to it "
    "broke); the game has ended\n";
const std::string kLostWayland =
    "spindart: the Wayland compositor \"wayland-7\" went away (it stopped, or the connection "
    "to it broke); the game has ended\n";

const TMessageCase kLosses[] = {
    {"x11_server_died", "The X11 connection broke (error 1). Did the X11 server die?", kPlayers,
     kLostX11},
    {"x11_connection_error_other_code",
     "The X11 connection broke (error 2). Did the X11 server die?", kPlayers, kLostX11},
    {"wayland_compositor_died", "The Wayland connection broke. Did the Wayland compositor die?",
     kPlayers, kLostWayland},
    {"wayland_other_fatal_error",
     "The Wayland connection experienced a fatal error: Protocol error", kPlayers, kLostWayland},
    {"wayland_default_socket", "The Wayland connection broke. Did the Wayland compositor die?",
     {"", ""}, "spindart: the Wayland compositor \"wayland-0\" went away (it stopped, or the "
               "connection to it broke); the game has ended\n"},
    // What Qt says on an ordinary day must not end the game.
    {"wayland_warning_is_not_a_loss",
     "Wayland does not support QWindow::requestActivate()", kPlayers, ""},
    {"xcb_warning_is_not_a_loss", "QXcbConnection: XCB error: 3 (BadWindow)", kPlayers, ""},
    {"font_warning_is_not_a_loss", "QFont::setPointSize: Point size <= 0 (0)", kPlayers, ""},
};

class LostDisplay : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(LostDisplay, IsOneLineOrNothing)
{
    const TMessageCase &c = GetParam();
    EXPECT_EQ(ExplainLostDisplay(c.printed, c.env), c.line);
}

INSTANTIATE_TEST_SUITE_P(DisplayMessages, LostDisplay, ::testing::ValuesIn(kLosses), TCaseName{});

}  // namespace
