#include "qt/CommandLine.h"

#include "midend/CommandLineText.h"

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

// Beside the game's own options, the Qt ones a player is likely to want.
constexpr const char *kQtHelp =
    "  -platform NAME      use Qt's NAME platform (xcb, wayland, ...)\n"
    "  -style NAME         use Qt's NAME widget style\n"
    "\n"
    "Other Qt options, such as -reverse, are accepted too.\n";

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
        result.output = UsageError(parser.errorText().toStdString());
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
        result.output = HelpText(kQtHelp);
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
