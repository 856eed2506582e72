// The end-of-game message: "時間切れ～", two carriage returns, "Your Score:"
// and the score, and in code page 932 exactly the bytes the player's box
// shows. Catches a line feed for a carriage return, a look-alike character
// (another tilde or dash) that code page 932 stores as other bytes, and a
// score in other digits.
#include "game/GameClock.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace {

#ifdef _WIN32
// The text in code page 932, through Windows' own converter: the bytes a
// box of the system the game was written for would hold.
std::string ToCodePage932(std::u16string_view text)
{
    const auto *wide = reinterpret_cast<const wchar_t *>(text.data());
    const int n = static_cast<int>(text.size());
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(932, 0, wide, n, nullptr, 0, nullptr, &lossy);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(932, 0, wide, n, out.data(), size, nullptr, &lossy);
    if (size == 0 || lossy) {
        ADD_FAILURE() << "conversion to CP932 failed, error " << GetLastError();
        return {};
    }
    return out;
}
#else
// The text in code page 932, through the C library's converter.
std::string ToCodePage932(std::u16string_view text)
{
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no CP932 converter, errno " << errno;
        return {};
    }
    std::string in;
    for (char16_t c : text) {  // little-endian bytes, whatever the host
        in.push_back(static_cast<char>(c & 0xFF));
        in.push_back(static_cast<char>(c >> 8));
    }
    std::string out(in.size() * 2, '\0');
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) {
        ADD_FAILURE() << "conversion to CP932 failed, errno " << errno;
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}
#endif

std::string Hex(const std::string &bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) {
        if (!s.empty())
            s.push_back(' ');
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 0xF]);
    }
    return s;
}

struct TMessageCase {
    const char *name;
    std::int32_t score;
    const char *digits;
};

class EndMessage : public ::testing::TestWithParam<TMessageCase> {};

TEST_P(EndMessage, IsTheTimeUpTextWithTwoCarriageReturnsAndTheScore)
{
    const TMessageCase &c = GetParam();
    const std::u16string text = EndOfGameMessage(c.score);

    EXPECT_EQ(text, TimeUpMessage(c.digits)) << Escaped(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), u'\r'), 2);
    EXPECT_EQ(text.find(u'\n'), std::u16string::npos);
}

TEST_P(EndMessage, HoldsTheFixedBytesInCodePage932)
{
    const TMessageCase &c = GetParam();
    const std::string fixed = "\x8E\x9E\x8A\xD4\x90\xD8\x82\xEA\x81\x60\r\rYour Score:";
    ASSERT_EQ(fixed.size(), 23u);

    const std::string bytes = ToCodePage932(EndOfGameMessage(c.score));

    EXPECT_EQ(bytes, fixed + c.digits) << Hex(bytes);
}

const TMessageCase kScores[] = {
    // name                   score  digits
    {"no_points",             0,     "0"},
    {"one_digit",             7,     "7"},
    {"three_digits",          123,   "123"},
};

INSTANTIATE_TEST_SUITE_P(GameClock, EndMessage, ::testing::ValuesIn(kScores), TCaseName{});

}  // namespace
