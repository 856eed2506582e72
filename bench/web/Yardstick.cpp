// The least a page delivered as the game's is can do: once its module is
// up, a tick every 30 ms that repaints a small square, and its files kept
// by the same service worker.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

// clang-format off
EM_JS(void, paint_square, (int x), {
    const ctx = document.getElementById("fg").getContext("2d");
    ctx.fillStyle = "#000";
    ctx.fillRect((x + 580) % 600, 200, 16, 16);
    ctx.fillStyle = "#0ff";
    ctx.fillRect(x, 200, 16, 16);
    window.frames_shown = (window.frames_shown || 0) + 1;
    if (window.frames_shown === 1)
        window.first_frame = performance.now();
});

EM_JS(void, keep_offline, (), {
    const keep = () => navigator.serviceWorker.register("spindart-worker.js");
    if (document.readyState === "complete")
        keep();
    else
        addEventListener("load", keep, {once: true});
});
// clang-format on

namespace {

int x = 0;

void tick(void *)
{
    x = (x + 20) % 600;
    paint_square(x);
}

}  // namespace

int main()
{
    emscripten_set_interval(tick, 30, nullptr);
    keep_offline();
    emscripten_exit_with_live_runtime();
}
