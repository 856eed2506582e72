// The one home of what the game tests share: doubles for the two things the
// rules reach outside the state (the display, recorded in call order, and the
// random source, scripted), the expected start values and end-of-game text,
// and the fixtures that several behaviours start from. The window tests build
// on these too (tests/qt/UiFakes.h).
#pragma once

#include "game/DisplayEffects.h"
#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "game/RandomSource.h"
#include "game/ShipOutline.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <tuple>
#include <utility>
#include <vector>

// One call on the display, whichever of the three it was.
struct TDisplayEvent {
    enum class TKind { Caption, Enabled, Message };
    TKind kind = TKind::Caption;
    TStatusItem item = TStatusItem::N01;  // Caption
    std::string text;                     // Caption
    TSwitch what = TSwitch::New1;         // Enabled
    bool enabled = false;                 // Enabled
    std::u16string message;               // Message

    bool operator==(const TDisplayEvent &) const = default;
};

inline TDisplayEvent Caption(TStatusItem item, std::string text)
{
    TDisplayEvent e;
    e.kind = TDisplayEvent::TKind::Caption;
    e.item = item;
    e.text = std::move(text);
    return e;
}

inline TDisplayEvent Enabled(TSwitch what, bool enabled)
{
    TDisplayEvent e;
    e.kind = TDisplayEvent::TKind::Enabled;
    e.what = what;
    e.enabled = enabled;
    return e;
}

inline TDisplayEvent Message(std::u16string text)
{
    TDisplayEvent e;
    e.kind = TDisplayEvent::TKind::Message;
    e.message = std::move(text);
    return e;
}

// Readable failure output: ASCII as is, everything else as \uXXXX.
inline std::string Escaped(std::u16string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(kHex[(c >> shift) & 0xF]);
        }
    }
    return out;
}

inline void PrintTo(const TDisplayEvent &e, std::ostream *os)
{
    static const char *const kItems[] = {"N01", "N02", "N03"};
    static const char *const kSwitches[] = {"New1", "Timer1", "Timer2"};
    switch (e.kind) {
    case TDisplayEvent::TKind::Caption:
        *os << "Caption(" << kItems[static_cast<int>(e.item)] << ", \"" << e.text << "\")";
        break;
    case TDisplayEvent::TKind::Enabled:
        *os << "Enabled(" << kSwitches[static_cast<int>(e.what)] << ", "
            << (e.enabled ? "true" : "false") << ")";
        break;
    case TDisplayEvent::TKind::Message:
        *os << "Message(\"" << Escaped(e.message) << "\")";
        break;
    }
}

inline void PrintTo(const TPoint &p, std::ostream *os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

// Records every display call, in order, as one list; also keeps the current
// on/off state of each switch so that a driver can honour the timers.
class TRecordingDisplay final : public TDisplayEffects {
public:
    void SetCaption(TStatusItem item, std::string_view text) override
    {
        events.push_back(Caption(item, std::string(text)));
    }
    void SetEnabled(TSwitch what, bool enabled) override
    {
        events.push_back(Enabled(what, enabled));
        switches[what] = enabled;
    }
    void ShowMessage(std::u16string_view text) override
    {
        events.push_back(Message(std::u16string(text)));
    }

    // A switch never set counts as off (both timers start stopped); New1
    // starts enabled, as the window's Start command does.
    bool IsOn(TSwitch what) const
    {
        const auto it = switches.find(what);
        return it != switches.end() ? it->second : what == TSwitch::New1;
    }

    // The events recorded since the last call, and forget them.
    std::vector<TDisplayEvent> Take() { return std::exchange(events, {}); }

    std::vector<TDisplayEvent> events;
    std::map<TSwitch, bool> switches;
};

// What a scripted random source does once its queue is empty.
enum class TWhenDry {
    FailTheTest,  // the rules asked for more numbers than the test expected
    GiveZero,     // the window tests: real timers may run a frame or two more
};

// Hands out queued numbers in order and records what it was asked.
class TScriptedRandom final : public TRandomSource {
public:
    explicit TScriptedRandom(TWhenDry whenDry = TWhenDry::FailTheTest,
                             std::initializer_list<std::int32_t> numbers = {})
        : queued(numbers), whenDry_(whenDry)
    {
    }

    void Seed(std::uint64_t seed) override { seeds.push_back(seed); }

    std::int32_t Next(std::int32_t n) override
    {
        asked.push_back(n);
        if (queued.empty()) {
            if (whenDry_ == TWhenDry::FailTheTest)
                ADD_FAILURE() << "random source ran dry (asked for a number below " << n << ")";
            return 0;
        }
        const std::int32_t value = queued.front();
        queued.pop_front();
        if (value < 0 || value >= n)
            ADD_FAILURE() << "scripted number " << value << " is outside 0.." << n - 1;
        return value;
    }

    void Queue(std::initializer_list<std::int32_t> numbers)
    {
        queued.insert(queued.end(), numbers.begin(), numbers.end());
    }

    std::deque<std::int32_t> queued;
    std::vector<std::int32_t> asked;
    std::vector<std::uint64_t> seeds;

private:
    TWhenDry whenDry_;
};

// A float by its bits: tells +0.0 from -0.0 and catches any rounding.
inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Names each row of a table of cases by its `name` field.
struct TCaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P> &info) const
    {
        return std::string(info.param.name);
    }
};

// Every field but the two steering ones, for checking that an operation left
// them alone; the floats by their bits.
inline auto FieldsOtherThanSteering(const TGameState &s)
{
    return std::tuple(s.shipX, s.shipY, s.targetX, s.targetY, s.score, s.hiScore, s.timeLeft,
                      s.heading, Bits(s.velX), Bits(s.velY),
                      std::bit_cast<std::array<std::uint32_t, kSinTableSize>>(s.sinTable));
}

// Every field, the floats by their bits: how the tests compare whole states.
inline auto AllFields(const TGameState &s)
{
    return std::tuple_cat(std::tuple(s.turn, s.thrustOff), FieldsOtherThanSteering(s));
}

// What a game that ended at full speed, turning, with thrust held and a
// target on the field leaves behind; the best score is 12.
inline void LeaveGameOver(TGameState &s)
{
    s.turn = tuRight;
    s.thrustOff = false;
    s.shipX = 616;
    s.shipY = 16;
    s.targetX = 123;
    s.targetY = 45;
    s.score = 9;
    s.hiScore = 12;
    s.timeLeft = 0;
    s.heading = 17;
    s.velX = -64.0f;
    s.velY = 64.0f;
}

// The values every game starts from, over whatever the state held before:
// the best score and the heading table are kept.
inline TGameState WithStartValues(TGameState s)
{
    s.targetX = 0;
    s.targetY = 0;
    s.shipX = 300;
    s.shipY = 380;
    s.velX = 0.0f;  // +0.0, not -0.0
    s.velY = 0.0f;
    s.heading = 6;
    s.turn = tuNone;
    s.thrustOff = true;
    s.score = 0;
    s.timeLeft = 30;
    return s;
}

inline void ExpectStartValues(const TGameState &s)
{
    EXPECT_EQ(AllFields(s), AllFields(WithStartValues(s)));
}

// "時間切れ～" (the last character is FULLWIDTH TILDE): the first line of the
// end-of-game message.
inline constexpr std::u16string_view kTimeUpLine = u"\u6642\u9593\u5207\u308C\uFF5E";

// The whole end-of-game message for a score: the time-up line, two carriage
// returns, the fixed label and the digits.
inline std::u16string TimeUpMessage(std::string_view digits)
{
    std::u16string text(kTimeUpLine);
    text += u"\r\rYour Score:";
    text.append(digits.begin(), digits.end());
    return text;
}

// A run's state right after InitGame, for tests that need no numbers drawn.
inline TGameState AfterInitGame()
{
    TGameState state{};
    TScriptedRandom random;
    InitGame(state, random);
    return state;
}

// A new game's state, before its first frame.
inline TGameState AfterResetGame()
{
    TGameState state = AfterInitGame();
    ResetGame(state);
    return state;
}

// A fresh game: InitGame, then ResetGame; the ship at rest at its start.
class FrameStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitGame(state, random);
        ResetGame(state);
    }

    TFrameResult Step() { return StepFrame(state, random, display); }

    void PutTarget(std::int32_t x, std::int32_t y)
    {
        state.targetX = x;
        state.targetY = y;
    }

    void PutShip(std::int32_t x, std::int32_t y, float velX, float velY)
    {
        state.shipX = x;
        state.shipY = y;
        state.velX = velX;
        state.velY = velY;
    }

    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
};

// The clock of a run whose InitGame has been done.
class GameClock : public ::testing::Test {
protected:
    void SetUp() override { InitGame(state, random); }

    // StartGame, then ticks until one before the last, forgetting the events.
    void PlayUntilTheLastSecond()
    {
        StartGame(state, display);
        for (int i = 0; i < kGameSeconds - 1; ++i)
            TickSecond(state, display);
        display.Take();
    }

    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
};
