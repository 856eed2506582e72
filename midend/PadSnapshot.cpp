#include "midend/PadSnapshot.h"

void DiffPad(std::int32_t pad, const TPadSnapshot &before, const TPadSnapshot &now,
             std::vector<TPadEvent> &events)
{
    const auto changed = [&](TPadControl control, std::int32_t was, std::int32_t is) {
        if (was != is)
            events.push_back({TPadEvent::TKind::Control, pad, control, is});
    };
    changed(TPadControl::DpadLeft, before.dpadLeft, now.dpadLeft);
    changed(TPadControl::DpadRight, before.dpadRight, now.dpadRight);
    changed(TPadControl::StickX, before.stickX, now.stickX);
    changed(TPadControl::RightTrigger, before.trigger, now.trigger);
    // Buttons last: a Start that opens a game comes after the steering the
    // same look saw, as it would have arrived later.
    changed(TPadControl::South, before.south, now.south);
    changed(TPadControl::Start, before.start, now.start);
}
