// What the browser tests may ask the page that a player cannot: the game's
// state, and the frame the shared drawing makes of it, to hold the canvas
// against; a frame held still and a game cut short, for the browsers whose
// clock the tests cannot hold. Linked only into the tests' copy of the page.
#include "game/GameState.h"
#include "midend/FrameDrawing.h"
#include "midend/PixelPicture.h"
#include "web/Form1.h"

#include <emscripten/emscripten.h>

#include <cstdio>

extern "C" {

// The state as JSON, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char *probe_state()
{
    static char json[512];
    const TGameState &s = Form1->state;
    std::snprintf(json, sizeof json,
                  "{\"turn\":%d,\"thrustOff\":%d,\"shipX\":%d,\"shipY\":%d,\"targetX\":%d,"
                  "\"targetY\":%d,\"score\":%d,\"hiScore\":%d,\"timeLeft\":%d,\"heading\":%d,"
                  "\"velX\":%.9g,\"velY\":%.9g,\"boxOpen\":%d}",
                  s.turn, s.thrustOff, s.shipX, s.shipY, s.targetX, s.targetY, s.score,
                  s.hiScore, s.timeLeft, s.heading, static_cast<double>(s.velX),
                  static_cast<double>(s.velY), Form1->MessageOpen());
    return json;
}

// The frame the shared drawing makes of the state with its target shown, in
// fresh pictures: 600 x 400 RGBA pixels, valid until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint32_t *probe_expected_frame()
{
    static TPixelPicture bg(600, 400, RgbaPixel), fg(600, 400, RgbaPixel);
    const TGameState &s = Form1->state;
    const TFrameResult shown{static_cast<std::uint16_t>(s.targetX),
                             static_cast<std::uint16_t>(s.targetY)};
    DrawFrame(s, shown, bg, fg);
    return fg.Pixels().bits;
}

// Neither timer ticks again until the next game: the frame on the canvas
// stays the one the state was drawn as, for as long as its pixels are read.
// They are stopped as the rules stop them, so the window also stops drawing
// between steps and shows the last step's own picture.
EMSCRIPTEN_KEEPALIVE void probe_stop_timers()
{
    Form1->SetEnabled(TSwitch::Timer1, false);
    Form1->SetEnabled(TSwitch::Timer2, false);
}

// The seconds left in the game running: 1 ends it at the clock's next tick,
// so a test reaches the box without playing 30 seconds.
EMSCRIPTEN_KEEPALIVE void probe_set_time_left(int seconds)
{
    Form1->state.timeLeft = seconds;
}

// The target moved under the ship: the next frame takes it.
EMSCRIPTEN_KEEPALIVE void probe_target_on_ship()
{
    Form1->state.targetX = Form1->state.shipX;
    Form1->state.targetY = Form1->state.shipY;
}

// Frames and seconds stepped by hand, with the timers stopped: a test
// counts them exactly in any engine. Each is the timer's own handler.
EMSCRIPTEN_KEEPALIVE void probe_step_frames(int frames)
{
    for (int i = 0; i < frames; ++i)
        Form1->Timer1Timer();
}

EMSCRIPTEN_KEEPALIVE void probe_tick_second()
{
    Form1->Timer2Timer();
}
}
