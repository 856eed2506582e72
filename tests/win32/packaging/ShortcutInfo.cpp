// Reads a shortcut (.lnk) the way Explorer and the Start menu do, through
// the shell's own IShellLink, and prints what it points at:
//
//   shortcut_info.exe PATH.lnk
//   target=C:\Program Files\Spindart\spindart.exe
//   icon=C:\Program Files\Spindart\spindart.exe,0
//
// Exit code 1 when the shortcut cannot be read.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>

namespace {

int read(const wchar_t *path)
{
    IShellLinkW *link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))))
        return 1;
    IPersistFile *file = nullptr;
    int status = 1;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
        if (SUCCEEDED(file->Load(path, STGM_READ))) {
            wchar_t target[MAX_PATH] = L"";
            wchar_t icon[MAX_PATH] = L"";
            int index = -1;
            link->GetPath(target, MAX_PATH, nullptr, 0);
            link->GetIconLocation(icon, MAX_PATH, &index);
            std::printf("target=%ls\nicon=%ls,%d\n", target, icon, index);
            status = 0;
        }
        file->Release();
    }
    link->Release();
    return status;
}

}  // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fputs("usage: shortcut_info PATH.lnk\n", stderr);
        return 2;
    }
    CoInitialize(nullptr);
    const int status = read(argv[1]);
    CoUninitialize();
    return status;
}
