#include "midend/CommandLineText.h"

namespace {

constexpr std::string_view kHelpHead =
    "Usage: spindart [OPTION]\n"
    "Steer the ship over the playfield and collect the targets: F2 starts a\n"
    "30-second game, Left and Right turn, Space thrusts. A game controller\n"
    "works too.\n"
    "\n"
    "Options:\n"
    "  -h, --help          show this help and exit\n"
    "  -v, --version       show the version and exit\n";

}  // namespace

std::string HelpText(std::string_view platformOptions)
{
    return std::string(kHelpHead).append(platformOptions);
}

std::string VersionText()
{
    return std::string("spindart ") + SPINDART_VERSION;
}

std::string UsageError(std::string_view what)
{
    return std::string("spindart: ").append(what).append(" Try 'spindart --help'.\n");
}
