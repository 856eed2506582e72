// What the command line says back, the same on every platform: the help
// (each front end adds its own window system's options), the version, and
// the form of a complaint.
#pragma once

#include <string>
#include <string_view>

// "Usage: spindart [OPTION]", what the game is, the game's own options,
// then `platformOptions` (lines of the same layout, may be empty).
std::string HelpText(std::string_view platformOptions);

// "spindart 1.2.0": the project's version.
std::string VersionText();

// "spindart: WHAT Try 'spindart --help'." and a line break.
std::string UsageError(std::string_view what);
