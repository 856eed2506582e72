#include "web/Page.h"

#include <emscripten/emscripten.h>

// clang-format off
EM_JS(void, page_set_text, (const char *id, const char *text, int length), {
    document.getElementById(UTF8ToString(id)).textContent = UTF8ToString(text, length);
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
    document.getElementById("BoxText").textContent =
        message.split(String.fromCharCode(13)).join(String.fromCharCode(10));
    const box = document.getElementById("Box");
    box.showModal();
    document.getElementById("OK").focus();
});

EM_JS(void, page_close_box, (), {
    document.getElementById("Box").close();
});

EM_JS(double, page_device_pixel_ratio, (), {
    return window.devicePixelRatio || 1;
});

EM_JS(void, page_fit_canvas, (int width, int height, int n), {
    const canvas = document.getElementById("fg");
    const dpr = window.devicePixelRatio || 1;
    // The CSS box holds at least n * width screen pixels: rounded up to a
    // whole CSS pixel, so the sliver past the picture shows the face colour
    // behind a transparent canvas. The canvas then gets exactly as many
    // pixels as the box covers on the screen, so none is stretched.
    canvas.style.width = Math.ceil(width * n / dpr - 1e-6) + "px";
    canvas.style.height = Math.ceil(height * n / dpr - 1e-6) + "px";
    // The canvas must start on a screen pixel, or every row is blended
    // with the next: the bar above it is made a height that is a whole
    // number of screen pixels.
    const bar = document.getElementById("MainMenu1");
    bar.style.height = "";
    let barHeight = Math.ceil(bar.getBoundingClientRect().height - 1e-6);
    for (let i = 0; i < 8 && Math.abs(barHeight * dpr - Math.round(barHeight * dpr)) > 1e-6; i++)
        barHeight++;
    bar.style.boxSizing = "border-box";
    bar.style.height = barHeight + "px";
    // The browser's count of the screen pixels under the box where it
    // gives one that holds the picture (emulated ratios report CSS pixels).
    const fit = (box) => {
        let w = Math.round(parseFloat(canvas.style.width) * dpr);
        let h = Math.round(parseFloat(canvas.style.height) * dpr);
        if (box && box.inlineSize >= width * n && box.blockSize >= height * n) {
            w = box.inlineSize;
            h = box.blockSize;
        }
        if (canvas.width != w || canvas.height != h) {
            canvas.width = w;
            canvas.height = h;
        }
        _web_canvas_ready();
    };
    if (Module.canvasWatch)
        Module.canvasWatch.disconnect();
    if (typeof ResizeObserver === "undefined")
        return fit(null);
    Module.canvasWatch = new ResizeObserver((entries) => {
        const sizes = entries[0].devicePixelContentBoxSize;
        fit(sizes && sizes[0]);
    });
    try {
        Module.canvasWatch.observe(canvas, {box: "device-pixel-content-box"});
    } catch (e) {
        Module.canvasWatch.observe(canvas);
    }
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
    window.addEventListener("resize", () => _web_scale_changed());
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

double DevicePixelRatio()
{
    return page_device_pixel_ratio();
}

void FitCanvas(int width, int height, int n)
{
    page_fit_canvas(width, height, n);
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

}  // namespace Page
