// Long runs of random play. Seeded scripts of key events and generator
// numbers drive the rules the way the window does (keys between frames,
// frames while the frame timer runs, a tick while the second timer runs),
// and after every step the state must stay within its ranges and agree with
// small independent models of the target, the score, the clock and the best
// score; keys may touch only the two steering fields, and a frame may turn
// the ship one step at most. (What each key and each turn does is the
// steering and turning tests' tables of cases.) Catches what no single case thought of: an
// order of keys, frames and seconds that breaks a range or a rule, a state
// that drifts over thousands of games, and a best score that slips.
//
// Every run is reproducible from its seed. To replay one, or to try others:
//   SPINDART_SEEDS=1234,99 game_tests --gtest_filter='*RandomPlay*'
// SPINDART_FRAMES_PER_SEED makes each seed play longer or shorter.

#include "game/DisplayEffects.h"
#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/GameState.h"
#include "game/Playfield.h"
#include "game/RandomSource.h"
#include "game/SteeringKeys.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Eight seeds of 250 000 frames each: two million frames, about 2 000 games.
constexpr std::uint64_t kDefaultSeeds[] = {1,          2,         3,          0x5eed,
                                           20240611u,  77,        987654321u, 0xdeadbeefu};
constexpr std::int64_t kDefaultFramesPerSeed = 250'000;

constexpr std::int32_t kTargetMaxX = kTargetMin + kTargetSpanX - 1;
constexpr std::int32_t kTargetMaxY = kTargetMin + kTargetSpanY - 1;
constexpr std::int32_t kReach = kPickupReach - 1;  // taken when at most this far in both axes

std::vector<std::uint64_t> SeedsToRun()
{
    const char *text = std::getenv("SPINDART_SEEDS");
    if (text == nullptr || *text == '\0')
        return {std::begin(kDefaultSeeds), std::end(kDefaultSeeds)};
    std::vector<std::uint64_t> seeds;
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
        if (!item.empty())
            seeds.push_back(std::stoull(item, nullptr, 0));
    return seeds;
}

std::int64_t FramesPerSeed()
{
    const char *text = std::getenv("SPINDART_FRAMES_PER_SEED");
    return text != nullptr && *text != '\0' ? std::stoll(text) : kDefaultFramesPerSeed;
}

std::string Describe(const TGameState &s)
{
    std::ostringstream out;
    out.precision(9);  // enough to tell any two singles apart
    out << "turn=" << int(s.turn) << " thrustOff=" << int(s.thrustOff) << " ship=(" << s.shipX
        << "," << s.shipY << ") target=(" << s.targetX << "," << s.targetY
        << ") score=" << s.score << " hiScore=" << s.hiScore << " timeLeft=" << s.timeLeft
        << " heading=" << s.heading << " vel=(" << s.velX << "," << s.velY << ")";
    return out.str();
}

bool SameTable(const TSinTable &a, const TSinTable &b)
{
    return std::bit_cast<std::array<std::uint32_t, kSinTableSize>>(a)
           == std::bit_cast<std::array<std::uint32_t, kSinTableSize>>(b);
}

// The ranges every state must keep between operations, once a game has
// been started. Returns what is wrong, or nullptr.
const char *BrokenInvariant(const TGameState &s)
{
    if (s.turn != tuLeft && s.turn != tuRight && s.turn != tuNone)
        return "turn is not one of tuLeft, tuRight, tuNone";
    const bool noTarget = s.targetX == 0 && s.targetY == 0;
    const bool target = s.targetX >= kTargetMin && s.targetX <= kTargetMaxX
                        && s.targetY >= kTargetMin && s.targetY <= kTargetMaxY;
    if (!noTarget && !target)
        return "target is neither (0, 0) nor inside 36..587 x 36..387";
    if ((s.targetX + s.targetY == 0) != noTarget)
        return "target sum is 0 although a target is present";
    if (s.shipX < kShipMinX || s.shipX > kShipMaxX || s.shipY < kShipMinY || s.shipY > kShipMaxY)
        return "ship outside 16..616 x 16..416";
    if (s.heading < 0 || s.heading >= kHeadings)
        return "heading outside 0..23";
    // Written so that NaN fails too.
    if (!(s.velX >= -kMaxSpeed && s.velX <= kMaxSpeed && s.velY >= -kMaxSpeed && s.velY <= kMaxSpeed))
        return "velocity outside -64..64";
    if (s.score < 0)
        return "negative score";
    if (s.timeLeft < 0 || s.timeLeft > kGameSeconds)
        return "timeLeft outside 0..30";
    return nullptr;
}

// Generator numbers from the test's own engine, never from the clock. Some
// are pushed to the ends of the range and some aim the target at the ship,
// so that both extremes and the edge of the pickup square come up often.
// Unlike TScriptedRandom it never runs dry: it picks each number as asked.
class TAimingRandom final : public TRandomSource {
public:
    struct TDraw {
        std::int32_t n;
        std::int32_t value;
    };

    TAimingRandom(std::mt19937 &engine, const TGameState &state) : engine_(engine), state_(state) {}

    void Seed(std::uint64_t) override { ++seedCalls; }

    std::int32_t Next(std::int32_t n) override
    {
        const std::int32_t value = n >= 1 ? Pick(n) : 0;
        if (drawCount < draws.size())
            draws[drawCount] = {n, value};
        ++drawCount;
        return value;
    }

    void ForgetDraws() { drawCount = 0; }

    // Chosen per game. A spread this small nearly always lands the target
    // on the ship, for games with scores in the hundreds.
    static constexpr std::int32_t kGenerousSpread = 4;
    double aimChance = 0.0;
    std::int32_t aimSpread = 22;
    std::int32_t wantedScore = 0;  // no more aiming once the score is there
    int seedCalls = 0;
    std::array<TDraw, 4> draws{};
    std::size_t drawCount = 0;

private:
    std::int32_t Pick(std::int32_t n)
    {
        // Where the ship is about to coast to, in this number's axis.
        const std::int32_t ahead = n == kTargetSpanX
                                       ? state_.shipX + static_cast<std::int32_t>(state_.velX)
                                       : state_.shipY - static_cast<std::int32_t>(state_.velY);
        if (state_.score >= wantedScore)  // enough: half the field away
            return ((ahead - kTargetMin + n / 2) % n + n) % n;
        if (aimSpread > kGenerousSpread) {
            const std::uint32_t roll = engine_() % 32;
            if (roll == 0)
                return 0;
            if (roll == 1)
                return n - 1;
        }
        if (std::uniform_real_distribution<double>(0.0, 1.0)(engine_) < aimChance) {
            const std::int32_t offset =
                std::uniform_int_distribution<std::int32_t>(-aimSpread, aimSpread)(engine_);
            return std::clamp(ahead + offset - kTargetMin, 0, n - 1);
        }
        return std::uniform_int_distribution<std::int32_t>(0, n - 1)(engine_);
    }

    std::mt19937 &engine_;
    const TGameState &state_;
};

// Stands in for the window: remembers what the rules last switched and
// wrote. Unlike TRecordingDisplay it keeps no list of calls, which over two
// million frames would only grow. The message box returns at once, as if the
// player closed it immediately.
class TLatestDisplay final : public TDisplayEffects {
public:
    void SetCaption(TStatusItem item, std::string_view text) override
    {
        switch (item) {
        case TStatusItem::N01: n01.assign(text); ++n01Writes; break;
        case TStatusItem::N02: n02.assign(text); break;
        case TStatusItem::N03: n03.assign(text); break;
        }
    }

    void SetEnabled(TSwitch what, bool enabled) override
    {
        switch (what) {
        case TSwitch::New1: new1 = enabled; break;
        case TSwitch::Timer1: timer1 = enabled; break;
        case TSwitch::Timer2: timer2 = enabled; break;
        }
    }

    void ShowMessage(std::u16string_view text) override
    {
        ++messages;
        message.assign(text);
        if (timer1 || timer2 || !new1)
            messageWhileRunning = true;
    }

    bool new1 = true, timer1 = false, timer2 = false;
    std::string n01 = "0", n02 = "0", n03 = "30";
    int n01Writes = 0;
    int messages = 0;
    std::u16string message;
    bool messageWhileRunning = false;
};

// What the random play reached; checked at the end so that a retuned script
// cannot quietly stop covering the extremes.
struct TCoverage {
    std::int32_t minTargetX = 1000, maxTargetX = 0, minTargetY = 1000, maxTargetY = 0;
    bool shipAtMinX = false, shipAtMaxX = false, shipAtMinY = false, shipAtMaxY = false;
    bool velXAtLimit = false, velYAtLimit = false;
    bool takenAtReach = false, missedJustOutside = false;
    bool gameWithoutPoints = false, newBest = false, tiedBest = false, bestBeatenByOne = false;
    std::int32_t maxScore = 0;
    std::int64_t frames = 0, games = 0;
};

class TRandomPlay {
public:
    explicit TRandomPlay(std::uint64_t seed)
        : engine_(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))),
          random_(engine_, state_)
    {
    }

    // Plays until at least `frames` frames have run; returns what went wrong,
    // or an empty string.
    std::string Play(std::int64_t frames)
    {
        InitGame(state_, random_);
        table_ = state_.sinTable;
        // Before the first game the fields hold what the zeroed storage gave.
        if (random_.seedCalls != 1)
            return "InitGame did not seed the generator exactly once";
        while (coverage.frames < frames && failure_.empty())
            PlayOneGame();
        if (failure_.empty() && random_.seedCalls != 1)
            Fail("the generator was seeded again after InitGame");
        return failure_;
    }

    TCoverage coverage;

private:
    void Fail(const std::string &what)
    {
        if (!failure_.empty())
            return;
        std::ostringstream out;
        out << what << "\n  game " << coverage.games << ", second " << ticks_ << ", frame "
            << framesInGame_ << " of the game (" << coverage.frames << " in all)\n  before: "
            << Describe(before_) << "\n  after:  " << Describe(state_);
        failure_ = out.str();
    }

    bool Check(bool ok, const char *what)
    {
        if (!ok)
            Fail(what);
        return ok;
    }

    bool CheckInvariants()
    {
        if (const char *broken = BrokenInvariant(state_)) {
            Fail(broken);
            return false;
        }
        return Check(state_.hiScore == bestSoFar_,
                     "hiScore is not the best score of the games finished so far");
    }

    // Per game: how busy the keyboard is.
    void ChooseStyle()
    {
        struct TAim {
            double chance;
            std::int32_t spread;
        };
        static constexpr double kEventRates[] = {0.02, 0.1, 0.35, 0.7};
        static constexpr TAim kAims[] = {{0.0, 22}, {0.05, 22}, {0.3, 22}, {0.8, 22}};
        eventRate_ = kEventRates[engine_() % std::size(kEventRates)];
        const TAim aim = kAims[engine_() % std::size(kAims)];
        random_.aimChance = aim.chance;
        random_.aimSpread = aim.spread;
        random_.wantedScore = std::numeric_limits<std::int32_t>::max();
        const std::int32_t roll = static_cast<std::int32_t>(engine_() % 16);
        thrustKey_ = true;
        if (roll < 8) {
            // Targets on the ship until the score reaches a chosen value: a
            // little past the best, so that the best score climbs slowly, or
            // one short of it, equal, one or two above, to meet the strict
            // comparison with it. For those the ship stays at rest, so that
            // once the score is there no target is met by chance.
            random_.aimChance = 1.0;
            random_.aimSpread = TAimingRandom::kGenerousSpread;
            random_.wantedScore = std::max(0, bestSoFar_ + (roll < 4 ? roll - 1 : 3 * roll));
            thrustKey_ = roll >= 4;
        }
    }

    std::uint16_t PickKey()
    {
        // Keys that must do nothing: other arrows, F2, letters, modifiers, and
        // codes whose low byte alone would look like a steering key.
        static constexpr std::uint16_t kOtherKeys[] = {0x26,   0x28,   0x71,   0x41,   0x10,
                                                       0x11,   0x00,   0xFFFF, 0x0120, 0x0125,
                                                       0x0127, 0x2520, 0x2700, 0xFF25};
        static constexpr std::uint16_t kSteeringKeys[] = {vkSpace, vkLeft, vkRight};
        const std::uint32_t roll = engine_() % 10;
        if (roll < 7)
            return thrustKey_ || roll % 3 != 0 ? kSteeringKeys[roll % 3] : vkLeft;
        return kOtherKeys[engine_() % std::size(kOtherKeys)];
    }

    // Any number of key events, in any order, as they arrive between frames.
    bool PressKeys()
    {
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        while (chance(engine_) < eventRate_) {
            const std::uint16_t key = PickKey();
            before_ = state_;
            // What each key does to the two steering fields is the steering
            // keys' table of cases; here, only that a key touches nothing else.
            if (engine_() % 20 < 11)
                SteerKeyDown(state_, key);
            else
                SteerKeyUp(state_, key);
            if (!Check(FieldsOtherThanSteering(state_) == FieldsOtherThanSteering(before_),
                       "a key event changed more than turn and thrustOff"))
                return false;
            if (!Check(state_.turn == tuLeft || state_.turn == tuRight || state_.turn == tuNone,
                       "a key event left turn at none of tuLeft, tuRight, tuNone"))
                return false;
        }
        return true;
    }

    static bool SameState(const TGameState &a, const TGameState &b)
    {
        return AllFields(a) == AllFields(b);
    }

    bool StartNewGame()
    {
        if (!Check(display_.new1 && !display_.timer1 && !display_.timer2,
                   "between games Start must be enabled and both timers stopped"))
            return false;
        before_ = state_;
        StartGame(state_, display_);
        const TGameState expected = WithStartValues(before_);
        if (!Check(SameState(state_, expected) && SameTable(state_.sinTable, table_),
                   "a new game does not start from the start values (hiScore and the table kept)"))
            return false;
        if (!Check(!display_.new1 && display_.timer1 && display_.timer2 && display_.n01 == "0"
                       && display_.n03 == "30",
                   "StartGame did not disable Start, show 0 and 30 and start both timers"))
            return false;
        return CheckInvariants();
    }

    bool StepOneFrame()
    {
        before_ = state_;
        random_.ForgetDraws();
        const int n01Writes = display_.n01Writes;
        const TFrameResult shown = StepFrame(state_, random_, display_);
        ++framesInGame_;
        ++coverage.frames;

        // The target: placed from two fresh numbers only when there was none.
        std::int32_t targetX = before_.targetX, targetY = before_.targetY;
        if (before_.targetX + before_.targetY == 0) {
            if (!Check(random_.drawCount == 2 && random_.draws[0].n == kTargetSpanX
                           && random_.draws[1].n == kTargetSpanY,
                       "placing a target must draw one number over 552, then one over 352"))
                return false;
            targetX = kTargetMin + random_.draws[0].value;
            targetY = kTargetMin + random_.draws[1].value;
            coverage.minTargetX = std::min(coverage.minTargetX, targetX);
            coverage.maxTargetX = std::max(coverage.maxTargetX, targetX);
            coverage.minTargetY = std::min(coverage.minTargetY, targetY);
            coverage.maxTargetY = std::max(coverage.maxTargetY, targetY);
        } else if (!Check(random_.drawCount == 0, "a frame with a target drew random numbers")) {
            return false;
        }
        if (!Check(shown.shownTargetX == targetX && shown.shownTargetY == targetY,
                   "the frame does not show the target it had before any pickup"))
            return false;

        // Steering: the frame only reads the keys' fields, and turns by one
        // step at most, only while turning. (Which way is the turning tests'
        // table of cases.)
        if (!Check(state_.turn == before_.turn && state_.thrustOff == before_.thrustOff,
                   "a frame changed turn or thrustOff"))
            return false;
        const std::int32_t turned = (state_.heading - before_.heading + kHeadings) % kHeadings;
        if (!Check(before_.turn == tuNone ? turned == 0 : turned == 1 || turned == kHeadings - 1,
                   "the heading did not move by one step while turning, or moved without"))
            return false;
        if (before_.thrustOff
            && !Check(Bits(state_.velX) == Bits(before_.velX) && Bits(state_.velY) == Bits(before_.velY),
                      "the velocity changed without thrust"))
            return false;

        // The move is the truncated velocity, give or take one wrap.
        const std::int32_t slipX = state_.shipX - before_.shipX - static_cast<std::int32_t>(state_.velX);
        const std::int32_t slipY = state_.shipY - before_.shipY + static_cast<std::int32_t>(state_.velY);
        if (!Check((slipX == 0 || slipX == kFieldWidth || slipX == -kFieldWidth)
                       && (slipY == 0 || slipY == kFieldHeight || slipY == -kFieldHeight),
                   "the ship did not move by its truncated velocity and one wrap at most"))
            return false;

        // The pickup: exactly when the moved ship is within reach of the target.
        const std::int32_t dx = std::abs(state_.shipX - targetX);
        const std::int32_t dy = std::abs(state_.shipY - targetY);
        const bool taken = dx <= kReach && dy <= kReach;
        if (taken) {
            if (!Check(state_.score == before_.score + 1 && state_.targetX == 0 && state_.targetY == 0,
                       "a target within reach was not taken for one point"))
                return false;
            if (!Check(display_.n01Writes == n01Writes + 1 && display_.n01 == std::to_string(state_.score),
                       "a pickup did not show the new score once"))
                return false;
            if (std::max(dx, dy) == kReach)
                coverage.takenAtReach = true;
        } else {
            if (!Check(state_.score == before_.score && state_.targetX == targetX && state_.targetY == targetY,
                       "the score or the target changed without a target within reach"))
                return false;
            if (!Check(display_.n01Writes == n01Writes, "the score was shown without a pickup"))
                return false;
            if (std::max(dx, dy) == kReach + 1)
                coverage.missedJustOutside = true;
        }

        if (!Check(state_.hiScore == before_.hiScore && state_.timeLeft == before_.timeLeft
                       && SameTable(state_.sinTable, table_),
                   "a frame touched hiScore, timeLeft or the heading table"))
            return false;

        coverage.shipAtMinX |= state_.shipX == kShipMinX;
        coverage.shipAtMaxX |= state_.shipX == kShipMaxX;
        coverage.shipAtMinY |= state_.shipY == kShipMinY;
        coverage.shipAtMaxY |= state_.shipY == kShipMaxY;
        coverage.velXAtLimit |= std::abs(state_.velX) == kMaxSpeed;
        coverage.velYAtLimit |= std::abs(state_.velY) == kMaxSpeed;
        return CheckInvariants();
    }

    bool TickOneSecond()
    {
        before_ = state_;
        const int messages = display_.messages;
        TickSecond(state_, display_);
        ++ticks_;
        TGameState expected = before_;
        expected.timeLeft = kGameSeconds - ticks_;
        const bool over = ticks_ == kGameSeconds;
        if (over) {
            bestSoFar_ = std::max(bestSoFar_, before_.score);
            expected.hiScore = bestSoFar_;
        }
        if (!Check(SameState(state_, expected), "a second did not count down by one alone"))
            return false;
        if (!Check(display_.n03 == std::to_string(state_.timeLeft), "the seconds shown are not timeLeft"))
            return false;
        if (!over)
            return Check(display_.timer1 && display_.timer2 && !display_.new1
                             && display_.messages == messages,
                         "the game ended before its 30th second")
                   && CheckInvariants();

        if (!Check(!display_.timer1 && !display_.timer2 && display_.new1,
                   "the 30th second did not stop both timers and enable Start"))
            return false;
        if (!Check(display_.n02 == std::to_string(state_.hiScore), "the best score shown is not hiScore"))
            return false;
        if (!Check(display_.messages == messages + 1 && !display_.messageWhileRunning
                       && display_.message == TimeUpMessage(std::to_string(state_.score)),
                   "the end of a game did not show its score once, with the timers stopped"))
            return false;
        if (!Check(state_.hiScore >= state_.score, "hiScore is below the score of the game just ended"))
            return false;
        coverage.gameWithoutPoints |= state_.score == 0;
        coverage.newBest |= state_.score > before_.hiScore;
        coverage.tiedBest |= state_.score == before_.hiScore && state_.score > 0;
        coverage.bestBeatenByOne |= state_.score == before_.hiScore + 1;
        coverage.maxScore = std::max(coverage.maxScore, state_.score);
        return CheckInvariants();
    }

    // The frames that come in one second: 33 or 34 at 30 ms, and now and
    // then fewer or more, as on a busy machine.
    int FramesThisSecond()
    {
        if (engine_() % 10 == 0)
            return static_cast<int>(engine_() % 41);
        return ticks_ % 3 == 2 ? 34 : 33;
    }

    void PlayOneGame()
    {
        ChooseStyle();
        framesInGame_ = 0;
        ticks_ = 0;
        // Keys between games act on the fields; the next start clears them.
        if (!PressKeys() || !StartNewGame())
            return;
        while (display_.timer2) {
            if (!Check(ticks_ < kGameSeconds, "the game outlasted 30 seconds"))
                return;
            for (int f = FramesThisSecond(); f > 0 && display_.timer1; --f)
                if (!PressKeys() || !StepOneFrame())
                    return;
            if (!PressKeys() || !TickOneSecond())
                return;
        }
        if (!Check(ticks_ == kGameSeconds, "the game did not last exactly 30 seconds"))
            return;
        ++coverage.games;
    }

    std::mt19937 engine_;
    TGameState state_{};
    TAimingRandom random_;
    TLatestDisplay display_;
    TSinTable table_{};
    TGameState before_{};
    // The models: the steering fields as the keys say, the best score.
    std::int32_t bestSoFar_ = 0;
    double eventRate_ = 0.0;
    bool thrustKey_ = true;  // false: no Space in this game
    std::int32_t ticks_ = 0;
    std::int64_t framesInGame_ = 0;
    std::string failure_;
};

class Seed : public testing::TestWithParam<std::uint64_t> {};

TEST_P(Seed, KeepsTheRulesFrameAfterFrame)
{
    const std::uint64_t seed = GetParam();
    SCOPED_TRACE("seed " + std::to_string(seed) + "; replay with SPINDART_SEEDS="
                 + std::to_string(seed));
    TRandomPlay play(seed);
    const std::string failure = play.Play(FramesPerSeed());
    ASSERT_TRUE(failure.empty()) << failure;
    std::cout << "[          ] " << play.coverage.frames << " frames in " << play.coverage.games
              << " games, best score " << play.coverage.maxScore << "\n";

    // The script must keep reaching the corners of the rules.
    const TCoverage &c = play.coverage;
    EXPECT_EQ(c.minTargetX, kTargetMin) << "no target was placed at the left end";
    EXPECT_EQ(c.maxTargetX, kTargetMaxX) << "no target was placed at the right end";
    EXPECT_EQ(c.minTargetY, kTargetMin) << "no target was placed at the top end";
    EXPECT_EQ(c.maxTargetY, kTargetMaxY) << "no target was placed at the bottom end";
    EXPECT_TRUE(c.shipAtMinX && c.shipAtMaxX && c.shipAtMinY && c.shipAtMaxY)
        << "the ship never stood on every edge of its range";
    EXPECT_TRUE(c.velXAtLimit && c.velYAtLimit) << "the speed limit was never reached";
    EXPECT_TRUE(c.takenAtReach) << "no target was taken at exactly 19 pixels";
    EXPECT_TRUE(c.missedJustOutside) << "no target was missed at exactly 20 pixels";
    EXPECT_TRUE(c.gameWithoutPoints) << "every game scored";
    EXPECT_TRUE(c.newBest) << "no game set a new best score";
    EXPECT_TRUE(c.tiedBest) << "no game tied the best score";
    EXPECT_TRUE(c.bestBeatenByOne) << "no game beat the best score by exactly one";
    EXPECT_GT(c.maxScore, 100) << "no game took many targets";
}

// Rows are seeds, so each is named by its number.
INSTANTIATE_TEST_SUITE_P(RandomPlay, Seed, testing::ValuesIn(SeedsToRun()),
                         [](const testing::TestParamInfo<std::uint64_t> &info) {
                             return "seed_" + std::to_string(info.param);
                         });

}  // namespace
