// The page's side of the window: each function is one call into the DOM
// (web/page/spindart-page.js).
// Elements are named by their id in index.html, which is the form
// description: the bar with its seven items, the canvas, the box, and the
// buttons a touch screen shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace Page {

void SetText(const char *id, std::string_view text);
void SetDisabled(const char *id, bool disabled);

// The end-of-game box: shown over the page, which takes no input meanwhile.
void ShowBox(std::u16string_view text);
void CloseBox();

// Lays the window out for the viewport as it is now (spindart-layout.js:
// centred, the field as large as its room in its proportions) and returns
// the scale to draw the picture at, n x n canvas pixels a picture pixel:
// the screen's own pixels where a whole scale fills the room; 0 where the
// field is larger than the picture by a scale no whole number fills, for
// the field's own screen pixels, whatever their count; 1 in a field
// smaller than the picture, which the browser scales down.
int FitWindow();
// Gives the canvas the pixels for a picture of width x height at scale n
// (n = 0: the screen pixels of the field) where the layout put it. True
// when the canvas holds them now, blank; otherwise the page calls
// web_canvas_ready() once it does (the browser's count of screen pixels
// comes with the next paint).
bool SizeCanvas(int width, int height, int n);
// The canvas's pixels across and down, as sized.
void CanvasSize(int &width, int &height);
// Puts the box (left, top, right, bottom) of a picture of width x height
// RGBA pixels onto the canvas, at the same place.
void PutPixels(const std::uint32_t *pixels, int width, int height, int left, int top, int right,
               int bottom);

// Calls web_refresh() at each of the browser's animation frames while the
// page is shown, from the next one on, until it returns 0 or this is called
// with false; one such run at a time.
void RunRefreshes(bool running);

// Lets the page take keys without a click where the browser allows, unless
// it is in another page's frame.
void TakeKeys();
// Readies the page's layout: the window centred, fitted again as the
// viewport or the ratio changes, and the touch buttons, which report
// through web_touch().
void LayOut();
// Has the page's files kept for play without a network, once the page has
// loaded, where the page is served over HTTP and the browser allows it; the
// page plays the same without.
void KeepOffline();

}  // namespace Page
