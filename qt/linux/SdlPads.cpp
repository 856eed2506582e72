#include "qt/linux/SdlPads.h"

#include <SDL.h>

#include <type_traits>

#include <dlfcn.h>

namespace {

// SDL is loaded when the first pad shows up, not linked: loading it pulls
// in some fifty libraries (display, audio, ...) that cost the start-up of
// every game, pad or none, about a third of a bare window's CPU time and
// two megabytes. Only the handful of calls used here are looked up.
struct TSdl {
    decltype(&SDL_SetHint) SetHint;
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_GetError) GetError;
    decltype(&SDL_PumpEvents) PumpEvents;
    decltype(&SDL_PeepEvents) PeepEvents;
    decltype(&SDL_GameControllerOpen) GameControllerOpen;
    decltype(&SDL_GameControllerClose) GameControllerClose;
    decltype(&SDL_GameControllerGetJoystick) GameControllerGetJoystick;
    decltype(&SDL_JoystickInstanceID) JoystickInstanceID;
};

TSdl sdl{};

bool loadSdl(std::string &error)
{
    if (sdl.InitSubSystem)
        return true;
    // Never unloaded: SDL may keep threads and handlers of its own.
    void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = dlerror();
        return false;
    }
    TSdl loaded{};
    bool complete = true;
    auto find = [&](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        complete = complete && function;
    };
    find(loaded.SetHint, "SDL_SetHint");
    find(loaded.QuitSubSystem, "SDL_QuitSubSystem");
    find(loaded.GetError, "SDL_GetError");
    find(loaded.PumpEvents, "SDL_PumpEvents");
    find(loaded.PeepEvents, "SDL_PeepEvents");
    find(loaded.GameControllerOpen, "SDL_GameControllerOpen");
    find(loaded.GameControllerClose, "SDL_GameControllerClose");
    find(loaded.GameControllerGetJoystick, "SDL_GameControllerGetJoystick");
    find(loaded.JoystickInstanceID, "SDL_JoystickInstanceID");
    find(loaded.InitSubSystem, "SDL_InitSubSystem");
    if (!complete) {
        error = "libSDL2-2.0.so.0 lacks the game-controller calls";
        return false;
    }
    sdl = loaded;
    return true;
}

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
        sdl.GameControllerClose(pad);
    sdl.QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool TSdlPads::Open(std::string &error)
{
    if (open_)
        return true;
    if (!loadSdl(error))
        return false;
    // Qt owns the signals, the display and the windows; SDL is here for the
    // pads alone. SDL drops pad events while none of its own windows has the
    // focus, and it has none: the pads count whichever window is in front.
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdl.SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (sdl.InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = sdl.GetError();
        return false;
    }
    open_ = true;
    return true;
}

void TSdlPads::Poll(std::vector<TPadEvent> &events)
{
    if (!open_)
        return;
    sdl.PumpEvents();
    SDL_Event e;
    // Every event is taken off the queue, the raw joystick ones too, or
    // SDL's queue would fill up with them.
    while (sdl.PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        TPadEvent out;
        switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is a device index here, an instance id everywhere else.
            SDL_GameController *pad = sdl.GameControllerOpen(e.cdevice.which);
            if (!pad)
                break;
            const SDL_JoystickID id = sdl.JoystickInstanceID(sdl.GameControllerGetJoystick(pad));
            if (!pads_.emplace(id, pad).second) {
                sdl.GameControllerClose(pad);  // already open: one reference is enough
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
            sdl.GameControllerClose(pad->second);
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
