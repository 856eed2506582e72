#include "qt/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

namespace {

// The options QGuiApplication and QApplication take for themselves; they
// reach Qt untouched. Each takes a value unless listed as a flag.
const QStringList kQtOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",   "qwindowgeometry",
    "qwindowicon", "qwindowtitle",    "session",       "style",    "stylesheet",
    "display",  "geometry",           "title",         "name",     "qmljsdebugger",
};
const QStringList kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

constexpr const char *kHelp =
    "Usage: spindart [OPTION]\n"
    "Steer the ship over the playfield and collect the targets: F2 starts a\n"
    "30-second game, Left and Right turn, Space thrusts. A game controller\n"
    "works too.\n"
    "\n"
    "Options:\n"
    "  -h, --help          show this help and exit\n"
    "  -v, --version       show the version and exit\n"
    "  -platform NAME      use Qt's NAME platform (xcb, wayland, ...)\n"
    "  -style NAME         use Qt's NAME widget style\n"
    "\n"
    "Other Qt options, such as -reverse, are accepted too.\n";

// "spindart 1.1.0"
std::string VersionText()
{
    return std::string("spindart ") + SPINDART_VERSION;
}

}  // namespace

TCommandLine ReadCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's own options are single-dash words (-platform xcb).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version(QStringList{"v", "version"});
    parser.addOption(help);
    parser.addOption(version);
    for (const QString &name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : kQtFlags)
        parser.addOption(QCommandLineOption(name));

    TCommandLine result;
    if (!parser.parse(arguments)) {
        result.play = false;
        result.exitCode = 2;
        result.output = QString::fromUtf8("spindart: %1 Try 'spindart --help'.\n")
                            .arg(parser.errorText())
                            .toStdString();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.play = false;
        result.exitCode = 2;
        // One literal for the whole line: pieced together around the argument,
        // the compiler stores it in overlapping fragments that read as a
        // misspelling to lintian.
        result.output =
            QString::fromUtf8("spindart: unexpected argument '%1'. Try 'spindart --help'.\n")
                .arg(parser.positionalArguments().constFirst())
                .toStdString();
        return result;
    }
    if (parser.isSet(help)) {
        result.play = false;
        result.output = kHelp;
        return result;
    }
    if (parser.isSet(version)) {
        result.play = false;
        result.output = VersionText() + "\n";
        return result;
    }
    result.platformGiven = parser.isSet(QStringLiteral("platform"));
    return result;
}
