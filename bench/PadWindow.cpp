// The game's window with a game pad plugged in, for measuring what a pad
// costs from outside (window_watch): SDL's virtual pad stands in for a real
// one, since the benchmark machines have no /dev/uinput to make one.
//
//   pad_window [--pad] [--play]
//
// --pad plugs the pad in when the game itself would first look for one
// already plugged in (TGamepad::kFirstLook after start); --play starts a game then, through Start's action,
// and holds thrust and a turn on the pad (or on the keys without one).

#include "game/SteeringKeys.h"
#include "qt/Form1.h"
#include "qt/Gamepad.h"

#include <QApplication>
#include <QTimer>

#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    bool pad = false, play = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pad") == 0)
            pad = true;
        else if (std::strcmp(argv[i], "--play") == 0)
            play = true;
    }
    QApplication app(argc, argv);
    TForm1 form;
    form.show();

    SDL_Joystick *joystick = nullptr;
    QTimer::singleShot(TGamepad::kFirstLook, &form, [&] {
        if (pad) {
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
                std::fprintf(stderr, "pad_window: %s\n", SDL_GetError());
                std::exit(1);
            }
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "Bench pad";
            joystick = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
            form.Gamepad().Pump();
            if (form.Gamepad().ConnectedPads() != 1) {
                std::fputs("pad_window: the virtual pad did not connect\n", stderr);
                std::exit(1);
            }
        }
        if (!play)
            return;
        form.New1.Action()->trigger();
        if (joystick) {
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
            SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
        } else {
            form.Keys().Press(vkSpace, TInputSource::Keyboard);
            form.Keys().Press(vkLeft, TInputSource::Keyboard);
        }
    });
    const int status = app.exec();
    if (joystick)
        SDL_JoystickClose(joystick);
    return status;
}
