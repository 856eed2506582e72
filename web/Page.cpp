#include "web/Page.h"

#include <cstring>

// The page's script, linked in as a library (web/page/spindart-page.js).
extern "C" {
void page_set_text(const char *id, int id_length, const char *text, int length);
void page_set_disabled(const char *id, int id_length, int disabled);
void page_show_box(const char16_t *text, int length);
void page_close_box();
int page_fit_window();
int page_size_canvas(int width, int height, int n);
void page_canvas_size(int *width, int *height);
void page_put_pixels(const void *pixels, int width, int height, int left, int top, int right,
                     int bottom);
void page_run_refreshes(int running);
void page_take_keys();
void page_lay_out();
void page_keep_offline();
}

namespace Page {

void SetText(const char *id, std::string_view text)
{
    page_set_text(id, static_cast<int>(std::strlen(id)), text.data(),
                  static_cast<int>(text.size()));
}

void SetDisabled(const char *id, bool disabled)
{
    page_set_disabled(id, static_cast<int>(std::strlen(id)), disabled);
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

void CanvasSize(int &width, int &height)
{
    page_canvas_size(&width, &height);
}

void PutPixels(const std::uint32_t *pixels, int width, int height, int left, int top, int right,
               int bottom)
{
    page_put_pixels(pixels, width, height, left, top, right, bottom);
}

void RunRefreshes(bool running)
{
    page_run_refreshes(running);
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
