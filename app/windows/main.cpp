/*
 * Reports and exits, or plays until the message loop ends.
 */
#include "win32/CommandLine.h"
#include "win32/Dpi.h"
#include "win32/Form1.h"
#include "win32/MessageLoop.h"

int wmain(int argc, wchar_t *argv[])
{
    const TCommandLine command = ReadCommandLine(argc, argv);
    if (!command.play) {
        Report(command);
        return command.exitCode;
    }
    // Comes before the form, as Windows wants DPI awareness set before windows exist.
    BecomeDpiAware();
    TForm1 Form1;
    Form1.Show();
    return RunMessageLoop(Form1);
}
