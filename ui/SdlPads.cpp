#include "ui/SdlPads.h"

#include <SDL.h>

namespace {

bool controlOfButton(std::uint8_t button, TPadControl &control)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: control = TPadControl::South; return true;
    case SDL_CONTROLLER_BUTTON_START: control = TPadControl::Start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: control = TPadControl::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: control = TPadControl::DpadRight; return true;
    default: return false;
    }
}

bool controlOfAxis(std::uint8_t axis, TPadControl &control)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: control = TPadControl::StickX; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: control = TPadControl::RightTrigger; return true;
    default: return false;
    }
}

}  // namespace

TSdlPads::~TSdlPads()
{
    if (!open_)
        return;
    for (const auto &[id, pad] : pads_)
        SDL_GameControllerClose(pad);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool TSdlPads::Open(std::string &error)
{
    if (open_)
        return true;
    // Qt owns the signals, the display and the windows; SDL is here for the
    // pads alone. SDL drops pad events while none of its own windows has the
    // focus, and it has none: the pads count whichever window is in front.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    open_ = true;
    return true;
}

void TSdlPads::Poll(std::vector<TPadEvent> &events)
{
    if (!open_)
        return;
    SDL_PumpEvents();
    SDL_Event e;
    // Every event is taken off the queue, the raw joystick ones too, or
    // SDL's queue would fill up with them.
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        TPadEvent out;
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here, an instance id everywhere else.
            SDL_GameController *pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad)
                break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (!pads_.emplace(id, pad).second) {
                SDL_GameControllerClose(pad);  // already open: one reference is enough
                break;
            }
            out.kind = TPadEvent::TKind::Added;
            out.pad = id;
            events.push_back(out);
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto pad = pads_.find(e.cdevice.which);
            if (pad == pads_.end())
                break;
            SDL_GameControllerClose(pad->second);
            pads_.erase(pad);
            out.kind = TPadEvent::TKind::Removed;
            out.pad = e.cdevice.which;
            events.push_back(out);
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!pads_.contains(e.cbutton.which) || !controlOfButton(e.cbutton.button, out.control))
                break;
            out.pad = e.cbutton.which;
            out.value = e.cbutton.state == SDL_PRESSED ? 1 : 0;
            events.push_back(out);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (!pads_.contains(e.caxis.which) || !controlOfAxis(e.caxis.axis, out.control))
                break;
            out.pad = e.caxis.which;
            out.value = e.caxis.value;
            events.push_back(out);
            break;
        default:
            break;
        }
    }
}
