#include "win32/CommandLine.h"

#include "midend/CommandLineText.h"

#include <windows.h>

#include <string_view>

namespace {

std::string utf8(std::wstring_view text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// A console takes UTF-16 as it is; a file or a pipe takes the UTF-8 bytes.
bool writeTo(HANDLE out, std::string_view text)
{
    if (!out || out == INVALID_HANDLE_VALUE || GetFileType(out) == FILE_TYPE_UNKNOWN)
        return false;
    DWORD mode = 0, written = 0;
    if (GetConsoleMode(out, &mode)) {
        const std::wstring w = wide(text);
        return WriteConsoleW(out, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
    }
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

TCommandLine ReadCommandLine(int argc, wchar_t *argv[])
{
    TCommandLine result;
    if (argc < 2)
        return result;
    const std::wstring_view first = argv[1];
    result.play = false;
    if (argc == 2 && (first == L"-h" || first == L"--help")) {
        result.output = HelpText({});
    } else if (argc == 2 && (first == L"-v" || first == L"--version")) {
        result.output = VersionText() + "\n";
    } else {
        // The first word that is neither, named as the player typed it.
        std::wstring_view wrong = first;
        for (int i = 1; i < argc; ++i) {
            const std::wstring_view word = argv[i];
            if (word != L"-h" && word != L"--help" && word != L"-v" && word != L"--version") {
                wrong = word;
                break;
            }
        }
        const bool option = wrong.starts_with(L'-');
        result.exitCode = 2;
        result.output = UsageError((option ? "unknown option '" : "unexpected argument '")
                                   + utf8(wrong) + "'.");
    }
    return result;
}

void Report(const TCommandLine &command)
{
    // Started with its output redirected, or from a console Wine or a
    // shell gave it.
    if (writeTo(GetStdHandle(command.exitCode == 0 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE),
                command.output))
        return;
    // A program of the window subsystem gets no console of its own: the one
    // it was started from takes the text.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        const bool written = writeTo(console, command.output);
        if (console != INVALID_HANDLE_VALUE)
            CloseHandle(console);
        FreeConsole();
        if (written)
            return;
    }
    // Started from Explorer: no console anywhere.
    MessageBoxW(nullptr, wide(command.output).c_str(), L"Spindart",
                MB_OK | (command.exitCode == 0 ? 0 : MB_ICONERROR));
}
