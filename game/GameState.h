// The whole state of one running program's game, and the heading table.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

// Which way the ship turns in each frame; stored in one byte.
enum TTurn : std::uint8_t {
    tuLeft = 0,   // heading rises: counter-clockwise on screen
    tuRight = 1,  // heading falls: clockwise on screen
    tuNone = 2,
};

// sinTable[i] = 4 * sin(15 * i degrees). The frame reads up to index
// heading + 20 = 43, so the table runs past one turn instead of wrapping.
constexpr int kSinTableSize = 44;
constexpr int kHeadings = 24;
using TSinTable = std::array<float, kSinTableSize>;

// Plain fields, read and written directly by the rules. The order is fixed:
// it is the order the original window declared them in, and what compares
// or digests whole states (the tests' AllFields, the replays that check the
// rules bit for bit on every platform) walks them in that order.
// A value-initialised state ({}) is all zeroes, as the window's storage is
// before InitGame.
struct TGameState {
    TTurn turn;
    bool thrustOff;
    std::int32_t shipX;
    std::int32_t shipY;
    std::int32_t targetX;
    std::int32_t targetY;
    std::int32_t score;
    std::int32_t hiScore;
    std::int32_t timeLeft;
    std::int32_t heading;
    float velX;  // pixels per frame, positive to the right
    float velY;  // pixels per frame, positive upwards
    TSinTable sinTable;
};

static_assert(sizeof(TTurn) == 1 && sizeof(bool) == 1);
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

class TRandomSource;

// Once, when the window is created: the heading table, the best score, and
// the one seeding of the random source for the whole run.
void InitGame(TGameState &state, TRandomSource &random);

// Start values for a new game; keeps hiScore and sinTable.
void ResetGame(TGameState &state);

// The table as InitGame builds it, for code that needs it without a state.
TSinTable MakeSinTable();
