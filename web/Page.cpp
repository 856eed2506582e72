#include "web/Page.h"

#include <emscripten/emscripten.h>

// clang-format off
EM_JS(void, page_set_text, (const char *id, const char *text, int length), {
    const item = document.getElementById(UTF8ToString(id));
    item.textContent = UTF8ToString(text, length);
    // A number is read with its label ("Your Score: 3"); the one a screen
    // reader says unasked is said so too.
    if (item.dataset.label) {
        const name = item.dataset.label + " " + item.textContent;
        item.setAttribute("aria-label", name);
        if (item.dataset.spoken)
            document.getElementById("Said").textContent = name;
    }
});

EM_JS(void, page_set_disabled, (const char *id, int disabled), {
    document.getElementById(UTF8ToString(id)).setAttribute("aria-disabled", disabled ? "true" : "false");
});

EM_JS(void, page_show_box, (const char16_t *text, int length), {
    // The box's text keeps its line breaks (white-space: pre-line).
    // The text's UTF-16 units, straight from memory (emscripten's own
    // decoder is not in every version's page by default).
    const units = HEAPU16.subarray(text >> 1, (text >> 1) + length);
    let message = "";
    for (let i = 0; i < units.length; i += 4096)
        message += String.fromCharCode.apply(null, units.subarray(i, i + 4096));
    // Each line in its own language: a line with Japanese in it is marked
    // so, and read and set as Japanese; the others are the page's English.
    const lines = document.getElementById("BoxText");
    lines.replaceChildren();
    message.split(String.fromCharCode(13)).forEach((line, i) => {
        if (i > 0)
            lines.append(String.fromCharCode(10));
        if ([...line].some((c) => c.charCodeAt(0) > 127)) {
            const japanese = document.createElement("span");
            japanese.lang = "ja";
            japanese.textContent = line;
            lines.append(japanese);
        } else {
            lines.append(line);
        }
    });
    const box = document.getElementById("Box");
    Module.forgetFingers();
    box.showModal();
    SpindartLayout.placeBox();
    // Heard as the desktop's box is heard: title, text, then OK. A screen
    // reader reads an alert whole when one appears in a page, and says
    // nothing more when the focus is already in it; the focus on OK alone
    // would be read as "OK" and no more. The alert must appear in a box the
    // browser has already shown to the screen reader, or it is taken as
    // part of the box and never announced: a quarter of a second after the
    // box's next frame is time enough on a busy machine, and soon enough
    // to hear.
    requestAnimationFrame(() => setTimeout(() => {
        if (!box.open)
            return;
        const alert = document.getElementById("BoxAlert");
        alert.setAttribute("role", "alert");
        alert.focus();
    }, 250));
});

EM_JS(void, page_close_box, (), {
    document.getElementById("Box").close();
    document.getElementById("BoxAlert").removeAttribute("role");
});

EM_JS(int, page_fit_window, (), {
    return SpindartLayout.fit().scale;
});

EM_JS(int, page_size_canvas, (int width, int height, int n), {
    const canvas = document.getElementById("fg");
    const dpr = window.devicePixelRatio || 1;
    const fitted = SpindartLayout.fitted;
    // Shrunk below one screen pixel a game pixel, the canvas holds the
    // picture itself and the browser scales it down smoothly. Otherwise
    // its CSS box holds at least n * width screen pixels (the layout rounds
    // up to a whole CSS pixel, so the sliver past the picture shows the
    // face colour behind a transparent canvas), and the canvas gets exactly
    // as many pixels as the box covers on the screen, so none is stretched.
    const size = (box) => {
        let w = fitted.shrunk ? width : Math.round(fitted.width * dpr);
        let h = fitted.shrunk ? height : Math.round(fitted.height * dpr);
        // The browser's count of the screen pixels under the box where it
        // gives one that holds the picture (emulated ratios report CSS pixels).
        if (!fitted.shrunk && box && box.inlineSize >= width * n && box.blockSize >= height * n) {
            w = box.inlineSize;
            h = box.blockSize;
        }
        if (canvas.width != w || canvas.height != h) {
            canvas.width = w;
            canvas.height = h;
        }
    };
    if (Module.canvasWatch)
        Module.canvasWatch.disconnect();
    // At a whole ratio, whole CSS pixels are whole screen pixels, and a
    // shrunk picture is the browser's to scale: the canvas is sized now, and
    // the first frame need not wait for the observer's first report, which
    // comes only once the page is first drawn.
    const now = typeof ResizeObserver === "undefined" || dpr === Math.round(dpr) || fitted.shrunk;
    if (now)
        size(null);
    if (typeof ResizeObserver === "undefined" || fitted.shrunk)
        return now;
    Module.canvasWatch = new ResizeObserver((entries) => {
        const sizes = entries[0].devicePixelContentBoxSize;
        size(sizes && sizes[0]);
        _web_canvas_ready();
    });
    try {
        Module.canvasWatch.observe(canvas, {box: "device-pixel-content-box"});
    } catch (e) {
        // WebKit has no such box; its ratios are whole, so CSS pixels times
        // the ratio are exact there.
        Module.canvasWatch.observe(canvas);
    }
    return now;
});

EM_JS(void, page_put_pixels, (const void *pixels, int width, int height, int left, int top, int right, int bottom), {
    // One ImageData over the picture's own memory, made again only when the
    // picture or the memory moves.
    let image = Module.shownImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels
        || image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
        Module.shownImage = image;
    }
    if (!Module.shownContext)
        Module.shownContext = document.getElementById("fg").getContext("2d", {alpha: true});
    Module.shownContext.putImageData(image, 0, 0, left, top, right - left, bottom - top);
});

EM_JS(void, page_take_keys, (), {
    // In a page of its own, the keys are the game's at once. In a game
    // site's frame they stay the site's until the player clicks the game:
    // a frame that took the focus would take the host page's keys.
    if (window.top === window)
        window.focus();
    // The dialog's own Esc is the box's OK; what closes the box is decided
    // by the game's keys, which reach it first.
    const box = document.getElementById("Box");
    box.addEventListener("cancel", (event) => event.preventDefault());
    // Once the box is gone the keys are the game's again: the focus must not
    // stay on a button that Enter or Space would press.
    box.addEventListener("close", () => {
        if (document.activeElement)
            document.activeElement.blur();
        window.focus();
    });
    // A click on Start must not leave the focus on it, where Enter would
    // press it again.
    document.getElementById("New1").addEventListener("mousedown", (event) => event.preventDefault());
});

EM_JS(void, page_keep_offline, (), {
    // Not from file:, in a private window or where workers are turned off:
    // there the page plays only while it is served, as any page does.
    if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol))
        return;
    // After the load, so that the worker's fetching never delays the first frame.
    const keep = () => navigator.serviceWorker.register("spindart-worker.js").catch(
        (e) => console.warn("Spindart: no play without a network here:", e.message));
    if (document.readyState === "complete")
        keep();
    else
        addEventListener("load", keep, {once: true});
});

EM_JS(void, page_lay_out, (), {
    // The window was placed as the page was read (spindart-layout.js).
    const root = document.documentElement;
    const touch = document.getElementById("Touch");
    const showsTouch = () => root.classList.contains("touch");

    // Fitted again whenever the viewport, its orientation or the screen's
    // ratio changes (a ratio change alone fires no resize in every browser).
    const refit = () => _web_scale_changed();
    window.addEventListener("resize", refit);
    const watchRatio = () => {
        const query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
        query.addEventListener("change", () => { watchRatio(); refit(); }, {once: true});
    };
    watchRatio();

    // The touch buttons: shown on a touch screen, or from the first touch
    // on, never for a mouse alone.
    const showTouch = () => {
        if (showsTouch())
            return;
        root.classList.add("touch");
        refit();
    };
    window.addEventListener("pointerdown", (event) => {
        if (event.pointerType === "touch")
            showTouch();
    }, true);
    window.addEventListener("touchstart", showTouch, {capture: true, passive: true});

    // Each button is held while a finger stays on it: down with its first
    // finger, up when the last one lifts, slides off or is cancelled.
    // Several buttons may be held at once. Fingers are followed as touches,
    // not as pointers: a browser may give two fingers that land together
    // one pointer event (Firefox does), but every touch a touch event. A
    // mouse or a pen, on a screen that also has touch, is a pointer.
    const fingers = new Map();
    const press = (button, id) => {
        const held = fingers.get(button);
        if (held.has(id))
            return;
        held.add(id);
        if (held.size === 1)
            _web_touch(Number(button.dataset.control), 1);
    };
    const lift = (button, id) => {
        const held = fingers.get(button);
        if (held.delete(id) && held.size === 0)
            _web_touch(Number(button.dataset.control), 0);
    };
    for (const button of touch.querySelectorAll("button")) {
        fingers.set(button, new Set());
        // A touch's events all go to the button it began on; each event
        // may list other buttons' touches too.
        const own = (event) => [...event.changedTouches].filter((t) => button.contains(t.target));
        button.addEventListener("touchstart", (event) => {
            event.preventDefault();  // no mouse, no zoom, no selection
            for (const t of own(event))
                press(button, "t" + t.identifier);
        }, {passive: false});
        button.addEventListener("touchmove", (event) => {
            event.preventDefault();
            for (const t of own(event))
                if (!button.contains(document.elementFromPoint(t.clientX, t.clientY)))
                    lift(button, "t" + t.identifier);
        }, {passive: false});
        for (const end of ["touchend", "touchcancel"])
            button.addEventListener(end, (event) => {
                for (const t of own(event))
                    lift(button, "t" + t.identifier);
            });
        button.addEventListener("pointerdown", (event) => {
            if (event.pointerType === "touch")
                return;
            event.preventDefault();
            if (button.hasPointerCapture(event.pointerId))
                button.releasePointerCapture(event.pointerId);
            press(button, "p" + event.pointerId);
        });
        for (const end of ["pointerup", "pointercancel", "pointerleave"])
            button.addEventListener(end, (event) => lift(button, "p" + event.pointerId));
        // No menu from a long press, and no focus left on the button for
        // Enter or Space to press.
        button.addEventListener("contextmenu", (event) => event.preventDefault());
        button.addEventListener("mousedown", (event) => event.preventDefault());
    }
    // A hidden page or a lost focus has let go of everything (the controls
    // were told); so has the box, which takes every touch while it is open.
    const forget = () => { for (const held of fingers.values()) held.clear(); };
    window.addEventListener("blur", forget);
    document.addEventListener("visibilitychange", () => { if (document.hidden) forget(); });
    Module.forgetFingers = forget;
});
// clang-format on

namespace Page {

void SetText(const char *id, std::string_view text)
{
    page_set_text(id, text.data(), static_cast<int>(text.size()));
}

void SetDisabled(const char *id, bool disabled)
{
    page_set_disabled(id, disabled);
}

void ShowBox(std::u16string_view text)
{
    page_show_box(text.data(), static_cast<int>(text.size()));
}

void CloseBox()
{
    page_close_box();
}

int FitWindow()
{
    return page_fit_window();
}

bool SizeCanvas(int width, int height, int n)
{
    return page_size_canvas(width, height, n) != 0;
}

void PutPixels(const std::uint32_t *pixels, int width, int height, int left, int top, int right,
               int bottom)
{
    page_put_pixels(pixels, width, height, left, top, right, bottom);
}

void TakeKeys()
{
    page_take_keys();
}

void LayOut()
{
    page_lay_out();
}

void KeepOffline()
{
    page_keep_offline();
}

}  // namespace Page
