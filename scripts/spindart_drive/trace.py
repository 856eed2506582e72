"""Reading the game's Wayland protocol trace (WAYLAND_DEBUG=client, on its
standard error), where a compositor gives no other view of the game's
windows. libwayland writes objects as interface@id, from 1.22 as
interface#id, and may name the event queue before an event; each line
starts with the game's own time in ms."""

import re

# A line of the trace, as libwayland writes it.
TRACE_LINE = re.compile(r"^\[\s*\d+\.\d+\]")

# The game made a top-level window: the game's time, the toplevel's id.
NEW_TOPLEVEL = re.compile(
    r"^\[\s*([\d.]+)\].*-> xdg_surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)",
    re.M)


def shown_in_trace(trace):
    """The app id the program gave its window, once the compositor has
    configured that window and the program has answered with a picture (a
    buffer attached and committed after the configure was acknowledged);
    None before that."""
    app_id = re.search(r'-> xdg_toplevel[@#]\d+\.set_app_id\("([^"]*)"\)', trace)
    configured = re.search(r"xdg_toplevel[@#]\d+\.configure\(", trace)
    if not (app_id and configured):
        return None
    acked = trace.find(".ack_configure(", configured.end())
    attached = re.compile(r"\.attach\(wl_buffer[@#]").search(trace, acked) if acked >= 0 else None
    committed = trace.find(".commit()", attached.end()) if attached else -1
    return app_id.group(1) if committed >= 0 else None


def focused_in_trace(trace, start=0):
    """Past `start`: whether the compositor has given a window the keyboard
    and made it active (a configure with a state, which for a new
    fixed-size window is "activated"), and the program has taken that
    configure. Qt makes a window active only from such a configure, as it
    acknowledges it, not from the keyboard alone; a key it gets before then
    misses the window's shortcuts. mutter 43 sends the configure first,
    mutter 48 the keyboard."""
    if not re.compile(r"wl_keyboard[@#]\d+\.enter\(").search(trace, start):
        return False
    active = re.compile(r"xdg_toplevel[@#]\d+\.configure\(-?\d+, -?\d+, array\[[1-9]\d*\]\)")
    configured = active.search(trace, start)
    serial = (re.compile(r"xdg_surface[@#](\d+)\.configure\((\d+)\)").search(trace, configured.end())
              if configured else None)
    if not serial:
        return False
    acked = re.compile(r"-> xdg_surface[@#]%s\.ack_configure\(%s\)" % serial.groups())
    return acked.search(trace, serial.end()) is not None


def open_toplevels(trace):
    """The top-level windows the program has made and not yet destroyed, in
    the order it made them: (where in the trace it made it, its id, its
    title or None). An id freed by a destroy may come back for a new one."""
    events = re.compile(r"-> xdg_surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)"
                        r"|-> xdg_toplevel[@#](\d+)\.(destroy\(\)|set_title\(\"([^\"]*)\"\))")
    windows = []
    for m in events.finditer(trace):
        made, other, call, title = m.groups()
        if made:
            windows.append([m.start(), made, None])
        elif call == "destroy()":
            windows = [w for w in windows if w[1] != other]
        else:
            for w in windows:
                if w[1] == other:
                    w[2] = title
    return [tuple(w) for w in windows]
