// The program's resources read back the way Explorer, the taskbar and the
// loader read them, from the exe a player downloads (SPINDART_EXE). Catches
// an icon size gone missing, a version that no longer follows the
// project's, and a manifest that lost its DPI awareness or its Windows ids.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace {

// Each byte becomes one wide character with no code-page conversion, so this suits ASCII text. A
// null pointer gives an empty string, which lets callers pass getenv's result straight in and test
// for empty.
std::wstring widen(const char *text)
{
    return text ? std::wstring(text, text + std::strlen(text)) : std::wstring();
}

std::wstring exePath()
{
    return widen(std::getenv("SPINDART_EXE"));
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body, but TearDown still runs, which is why it
        // checks module for null.
        ASSERT_FALSE(exePath().empty()) << "SPINDART_EXE names no program";
        // Mapped as data, the exe runs no code and resolves no imports, while the image layout
        // lets the resource functions follow its offsets.
        module = LoadLibraryExW(exePath().c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr) << "cannot open " << std::string(exePath().begin(), exePath().end());
    }
    void TearDown() override
    {
        if (module)
            FreeLibrary(module);
    }
    // The view points into the mapped module without copying, so it is valid only until TearDown
    // frees it. A resource that isn't found gives an empty view, which callers must check before
    // indexing.
    std::string_view resource(const wchar_t *name, const wchar_t *type) const
    {
        HRSRC found = FindResourceW(module, name, type);
        if (!found)
            return {};
        const auto *data = static_cast<const char *>(LockResource(LoadResource(module, found)));
        return {data, SizeofResource(module, found)};
    }

    HMODULE module = nullptr;
};

// An icon group's directory: a six-byte header, then 14 bytes an image.
constexpr std::size_t kGroupHeader = 6;
constexpr std::size_t kGroupEntry = 14;

TEST_F(Resources, MainIconHasEverySizeWindowsAsksFor)
{
    const std::string_view group = resource(L"MAINICON", MAKEINTRESOURCEW(14));
    ASSERT_GE(group.size(), kGroupHeader) << "no icon group named MAINICON";
    std::set<int> sizes;
    // The count is a little-endian 16-bit field at offset 4; its low byte is enough up to 255
    // images.
    const int count = static_cast<unsigned char>(group[4]);
    // Five images need exactly 6 + 5 * 14 = 76 bytes. This also keeps the loop's reads inside the
    // group.
    ASSERT_EQ(group.size(), kGroupHeader + count * kGroupEntry);
    for (int i = 0; i < count; ++i) {
        const auto width = static_cast<unsigned char>(group[kGroupHeader + i * kGroupEntry]);
        sizes.insert(width == 0 ? 256 : width);  // 0 stands for 256
    }
    // A set, so the same size at several colour depths counts once, but an extra size fails as
    // surely as a missing one.
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));

    // The directory only lists images; loading them shows that the image data behind it can be
    // used too.
    for (int size : {16, 32, 256}) {
        HANDLE icon = LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, 0);
        EXPECT_NE(icon, nullptr) << size << " px does not load";
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
}

struct TVersionCase {
    const char *name;
    const wchar_t *key;
    std::wstring value;
};

// Built during static initialisation, so SPINDART_VERSION must be set before the process starts.
// If it is unset, the first two cases hold an empty value and fail in the test body.
const TVersionCase kVersionCases[] = {
    {"file_version", L"FileVersion", widen(std::getenv("SPINDART_VERSION"))},
    {"product_version", L"ProductVersion", widen(std::getenv("SPINDART_VERSION"))},
    {"product_name", L"ProductName", L"Spindart"},
    {"original_filename", L"OriginalFilename", L"spindart.exe"},
    {"file_description", L"FileDescription", L"Spindart"},
};

class VersionInformation : public ::testing::TestWithParam<TVersionCase> {};

TEST_P(VersionInformation, ReadsAsExplorerShowsIt)
{
    const std::wstring path = exePath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    // The string table's key is the language, 0409 for US English, followed by the code page, 04B0
    // or 1200 for Unicode.
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + GetParam().key;
    wchar_t *value = nullptr;
    UINT length = 0;
    // The returned pointer refers into block, which must outlive it.
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length));
    ASSERT_FALSE(GetParam().value.empty());
    EXPECT_EQ(std::wstring(value), GetParam().value);
}

// The name becomes part of the test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Each, VersionInformation, ::testing::ValuesIn(kVersionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(VersionNumbers, FollowTheProjectsVersion)
{
    const std::wstring path = exePath();
    DWORD ignored = 0;
    std::string block(GetFileVersionInfoSizeW(path.c_str(), &ignored), '\0');
    ASSERT_FALSE(block.empty());
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data()));
    // The root block holds binary numbers stored apart from the strings, so the two can disagree
    // and need separate tests.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    const std::wstring version = widen(std::getenv("SPINDART_VERSION"));
    // Each half packs two 16-bit numbers: 1.2.3 is stored as 0x00010002 and 0x00030000. The fourth
    // number is not compared, so SPINDART_VERSION must have exactly three parts.
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"."
        + std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"."
        + std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

struct TManifestCase {
    const char *name;
    const char *text;
};

// Matched as exact substrings, so attribute order, quotes and spacing in the manifest matter.
const TManifestCase kManifestCases[] = {
    {"per_monitor_v2", "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>"},
    {"per_monitor_before_1703", ">true/pm</dpiAware>"},
    {"windows_10_and_11", "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"},
    {"common_controls_6", "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""},
    {"no_administrator", "<requestedExecutionLevel level=\"asInvoker\""},
};

// Resources already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Manifest : public Resources, public ::testing::WithParamInterface<TManifestCase> {};

TEST_P(Manifest, SaysWhatTheLoaderReads)
{
    const std::string_view manifest = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty()) << "no manifest where the loader looks";
    EXPECT_NE(manifest.find(GetParam().text), std::string_view::npos) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Each, Manifest, ::testing::ValuesIn(kManifestCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
