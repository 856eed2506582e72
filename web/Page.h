// The page's side of the window: each function is one call into the DOM.
// Elements are named by their id in index.html, which is the form
// description: the bar with its seven items, the canvas, the box.
#pragma once

#include <cstdint>
#include <string_view>

namespace Page {

void SetText(const char *id, std::string_view text);
void SetDisabled(const char *id, bool disabled);

// The end-of-game box: shown over the page, which takes no input meanwhile.
void ShowBox(std::u16string_view text);
void CloseBox();

double DevicePixelRatio();
// Sizes the canvas for a picture of width x height drawn with n x n screen
// pixels to a picture pixel; the page calls web_canvas_ready() once the
// canvas holds that many screen pixels and is blank again.
void FitCanvas(int width, int height, int n);
// Puts the box (left, top, right, bottom) of a picture of width x height
// RGBA pixels onto the canvas, at the same place.
void PutPixels(const std::uint32_t *pixels, int width, int height, int left, int top, int right,
               int bottom);

// Lets the page take keys without a click where the browser allows.
void TakeKeys();

}  // namespace Page
