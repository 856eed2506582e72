#include "web/KeyMap.h"

#include <array>
#include <utility>

namespace {

using TNamed = std::pair<std::string_view, std::uint16_t>;

// Both the `key` values and the `code` values of the keys that have a name
// rather than a character; `code` spells Space, Enter and the keypad.
constexpr std::array kNamed{
    TNamed{"Backspace", 0x08}, TNamed{"Tab", 0x09},         TNamed{"Enter", 0x0D},
    TNamed{"NumpadEnter", 0x0D}, TNamed{"Shift", 0x10},     TNamed{"ShiftLeft", 0x10},
    TNamed{"ShiftRight", 0x10}, TNamed{"Control", 0x11},    TNamed{"ControlLeft", 0x11},
    TNamed{"ControlRight", 0x11}, TNamed{"Alt", 0x12},      TNamed{"AltLeft", 0x12},
    TNamed{"AltRight", 0x12},  TNamed{"Escape", 0x1B},      TNamed{"Esc", 0x1B},
    TNamed{" ", 0x20},         TNamed{"Space", 0x20},       TNamed{"Spacebar", 0x20},
    TNamed{"PageUp", 0x21},    TNamed{"PageDown", 0x22},    TNamed{"End", 0x23},
    TNamed{"Home", 0x24},      TNamed{"ArrowLeft", 0x25},   TNamed{"Left", 0x25},
    TNamed{"ArrowUp", 0x26},   TNamed{"Up", 0x26},          TNamed{"ArrowRight", 0x27},
    TNamed{"Right", 0x27},     TNamed{"ArrowDown", 0x28},   TNamed{"Down", 0x28},
    TNamed{"Insert", 0x2D},    TNamed{"Delete", 0x2E},
};

// A letter, a digit or a function key by itself.
std::uint16_t fromCharacters(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z')
            return static_cast<std::uint16_t>(0x41 + (c - 'a'));
        if (c >= 'A' && c <= 'Z')
            return static_cast<std::uint16_t>(0x41 + (c - 'A'));
        if (c >= '0' && c <= '9')
            return static_cast<std::uint16_t>(0x30 + (c - '0'));
        return 0;
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return 0;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 24)
            return static_cast<std::uint16_t>(0x70 + n - 1);
    }
    return 0;
}

// `code` names letters and digits as KeyA and Digit1.
std::uint16_t fromCode(std::string_view code)
{
    for (std::string_view prefix : {"Key", "Digit"})
        if (code.size() == prefix.size() + 1 && code.starts_with(prefix))
            return fromCharacters(code.substr(prefix.size()));
    return fromCharacters(code);
}

std::uint16_t fromName(std::string_view name)
{
    for (const auto &[named, vk] : kNamed)
        if (named == name)
            return vk;
    return 0;
}

}  // namespace

std::uint16_t ToVirtualKey(std::string_view key, std::string_view code)
{
    if (const std::uint16_t vk = fromName(key))
        return vk;
    if (const std::uint16_t vk = fromCharacters(key))
        return vk;
    if (const std::uint16_t vk = fromName(code))
        return vk;
    return fromCode(code);
}
