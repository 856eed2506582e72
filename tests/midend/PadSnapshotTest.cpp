// Pads read as whole states: each change becomes one event with the new
// value, nothing else does. Catches a control reported again while it
// stays put, and a release lost between two looks.
#include "midend/PadSnapshot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TDiffCase {
    const char *name;
    TPadSnapshot before, now;
    std::vector<TPadEvent> events;
};

TPadEvent control(TPadControl c, std::int32_t value)
{
    return {TPadEvent::TKind::Control, 4, c, value};
}

const TDiffCase kCases[] = {
    {"nothing_changed", {.south = true, .stickX = 900}, {.south = true, .stickX = 900}, {}},
    {"button_pressed", {}, {.south = true}, {control(TPadControl::South, 1)}},
    {"button_released", {.start = true}, {}, {control(TPadControl::Start, 0)}},
    {"stick_moved", {.stickX = -5}, {.stickX = -20000}, {control(TPadControl::StickX, -20000)}},
    {"steering_before_buttons",
     {},
     {.south = true, .dpadLeft = true, .trigger = 30000},
     {control(TPadControl::DpadLeft, 1), control(TPadControl::RightTrigger, 30000),
      control(TPadControl::South, 1)}},
};

class PadSnapshotDiff : public ::testing::TestWithParam<TDiffCase> {};

TEST_P(PadSnapshotDiff, GivesOneEventPerChange)
{
    std::vector<TPadEvent> events;
    DiffPad(4, GetParam().before, GetParam().now, events);
    EXPECT_EQ(events, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(Cases, PadSnapshotDiff, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
