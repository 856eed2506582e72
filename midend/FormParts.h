// Which of the window's parts each of the rules' effects lands on. Every
// front end's TForm1 has the parts by the same names (New1, N01 ... N03,
// Timer1, Timer2), whatever they are on its window system, so the choice is
// written once here.
#pragma once

#include "game/DisplayEffects.h"

namespace form_parts {

// A part held by value or through a pointer, alike.
template <class T>
T &part(T &p)
{
    return p;
}
template <class T>
T &part(T *p)
{
    return *p;
}

}  // namespace form_parts

// The menu item that shows a number.
template <class TForm>
auto &StatusItem(TForm &form, TStatusItem item)
{
    switch (item) {
    case TStatusItem::N01: return form_parts::part(form.N01);
    case TStatusItem::N02: return form_parts::part(form.N02);
    case TStatusItem::N03: break;
    }
    return form_parts::part(form.N03);
}

// Start and the two timers: each is switched on and off by itself.
template <class TForm>
void SetPartEnabled(TForm &form, TSwitch what, bool enabled)
{
    switch (what) {
    case TSwitch::New1: form_parts::part(form.New1).SetEnabled(enabled); return;
    case TSwitch::Timer1: form_parts::part(form.Timer1).SetEnabled(enabled); return;
    case TSwitch::Timer2: form_parts::part(form.Timer2).SetEnabled(enabled); return;
    }
}
