"""The driver's reading of pictures, of the ship's drift and of the game's
protocol trace, on pictures, reads and traces made up here, where the right
answer is known."""

import math

import pytest

from spindart_drive.canvas import nose_angle
from spindart_drive.common import BLACK, CYAN, RED, DriveError
from spindart_drive.trace import focused_in_trace, open_toplevels
from spindart_drive.pictures import (Image, analyse_drift, find_picture, locate_field,
                                    refresh_clock, smoothness, uneven_blocks)

# Quick checks on made-up pictures: one CTest test for them all.
CTEST_GROUP_BY = "file"

GREY = b"\xef\xef\xef"


def window_picture(menu=19, scale=1, margin=0):
    """A window: a grey menu bar over a 600 x 400 field drawn at `scale`, a
    red disk and a cyan triangle on it, `margin` grey columns either side."""
    fw, fh = 600 * scale, 400 * scale
    width = fw + 2 * margin
    rows = [GREY * width for _ in range(menu)]
    for y in range(fh):
        gy = y // scale
        line = bytearray(BLACK * 600)
        for gx in range(600):
            if (gx - 450) ** 2 + (gy - 100) ** 2 < 64:
                line[3 * gx:3 * gx + 3] = RED
            if 364 <= gy <= 394 and abs(gx - 300) <= (gy - 364) // 4:
                line[3 * gx:3 * gx + 3] = CYAN
        scaled = b"".join(bytes(line[3 * x:3 * x + 3]) * scale for x in range(600))
        rows.append(GREY * margin + scaled + GREY * margin)
    return Image(width, menu + fh, b"".join(rows))


def nearest(img, factor):
    """Nearest-neighbour scaling by a fractional factor, as a plain
    scaled drawImage does."""
    w, h = int(img.width * factor), int(img.height * factor)
    rows = []
    for y in range(h):
        src = img.row(int(y / factor))
        rows.append(b"".join(src[3 * int(x / factor):3 * int(x / factor) + 3] for x in range(w)))
    return Image(w, h, b"".join(rows))


@pytest.mark.parametrize("kwargs, want", [
    pytest.param({}, (0, 19, 600, 400), id="plain"),
    pytest.param({"menu": 29}, (0, 29, 600, 400), id="taller_menu"),
    pytest.param({"margin": 37}, (37, 19, 600, 400), id="centred_in_a_wider_window"),
    pytest.param({"scale": 2, "menu": 38}, (0, 38, 1200, 800), id="doubled"),
])
def test_field_found_below_the_menu_bar(kwargs, want):
    assert locate_field(window_picture(**kwargs)) == want


def test_no_field_in_a_grey_picture():
    with pytest.raises(DriveError):
        locate_field(Image(50, 40, GREY * 2000))


def test_colours_counted_per_pixel_not_per_byte():
    # Red then cyan holds the bytes of black across the pixel boundary.
    img = Image(3, 1, RED + CYAN + BLACK)
    assert (img.count(RED), img.count(CYAN), img.count(BLACK)) == (1, 1, 1)
    assert img.cyan_points() == [(1, 0)]


FIELD = window_picture(menu=0)


@pytest.mark.parametrize("img, n, even", [
    pytest.param(window_picture(menu=0, scale=2), 2, True, id="doubled_blocks_of_2"),
    pytest.param(FIELD, 1, True, id="unscaled_blocks_of_1"),
    pytest.param(FIELD, 2, False, id="unscaled_blocks_of_2"),
    pytest.param(nearest(FIELD, 1.5).crop(0, 0, 900, 600), 2, False, id="scaled_by_1.5"),
])
def test_blocks(img, n, even):
    assert (not uneven_blocks(img, n)) == even


@pytest.mark.parametrize("suffix", [".png", ".ppm"])
def test_saved_picture_reads_back_the_same(tmp_path, suffix):
    """What the tests keep for a person and what grim and weston hand over."""
    img = window_picture(menu=3)
    path = img.save(str(tmp_path / ("window" + suffix)))
    with open(path, "rb") as f:
        back = Image.decode(f.read())
    assert (back.width, back.height, back.rgb) == (img.width, img.height, img.rgb)


def test_bgrx_rows_with_padding():
    """X11's and KWin's 32-bit pixels, rows padded to a stride: the padding
    and the fourth byte dropped, blue and red swapped."""
    row = b"\x00\x00\xff\x07" + b"\xff\xff\x00\x07" + b"\xee" * 4  # red, cyan, padding
    img = Image.from_bgrx(2, 2, row + row, stride=12)
    assert img.rgb == (RED + CYAN) * 2


def test_not_a_picture():
    with pytest.raises(DriveError):
        Image.decode(b"P6 not really")


def drift_reads(velocity, fps, read_every, seconds=4.0, start_y=380, turn_every=None):
    """Cyan rows of a ship 8 rows tall drifting up `velocity` pixels a frame,
    read every `read_every` seconds; a turn changes its outline."""
    reads = []
    t = 0.0
    while t < seconds:
        frame = int(t * fps)
        y = (start_y - velocity * frame) % 400
        tall = 8 + (frame // turn_every) % 3 if turn_every else 8
        reads.append((t, [(y + dy) % 400 for dy in range(tall) for _ in range(3)]))
        t += read_every
    return reads


@pytest.mark.parametrize("velocity, fps, every", [
    pytest.param(4, 33.33, 0.010, id="x11_reads_4_px_a_frame"),
    pytest.param(8, 33.33, 0.010, id="x11_reads_8_px_a_frame"),
    pytest.param(4, 33.33, 0.045, id="screenshot_tool_reads"),
    pytest.param(4, 25.0, 0.045, id="a_slower_game"),
])
def test_frame_rate_read_off_the_drift(velocity, fps, every):
    d = analyse_drift(drift_reads(velocity, fps, every))
    assert d["ok"] == 1
    assert d["velocity"] == velocity
    assert d["fps"] == pytest.approx(fps, rel=0.02)
    assert d["outlines"] == 1


def between_steps_reads(velocity, fps, hz, read_every=0.002, seconds=4.0, start_y=380):
    """Cyan rows of a ship 8 rows tall drifting up `velocity` pixels a step,
    drawn at every refresh of a screen at `hz` that fraction of the way to
    the next step, to whole pixels, and read every `read_every` seconds."""
    reads = []
    t = 0.0
    while t < seconds:
        shown = int(t * hz) / hz  # the last refresh's time
        step, into = divmod(shown * fps, 1)
        y = (start_y - velocity * int(step) - int(velocity * into)) % 400
        reads.append((t, [(y + dy) % 400 for dy in range(8) for _ in range(3)]))
        t += read_every
    return reads


@pytest.mark.parametrize("velocity, fps, hz", [
    pytest.param(4, 33.33, 60, id="4_px_a_step_at_60_hz"),
    pytest.param(12, 33.33, 60, id="12_px_a_step_at_60_hz"),
    pytest.param(20, 33.33, 120, id="20_px_a_step_at_120_hz"),
    pytest.param(8, 33.33, 144, id="a_pixel_or_two_a_refresh_at_144_hz"),
])
def test_pictures_between_steps_are_not_counted_as_steps(velocity, fps, hz):
    d = analyse_drift(between_steps_reads(velocity, fps, hz))
    assert d["ok"] == 1
    assert (d["whole_steps"], d["velocity"], d["fps"]) == (0, 0, 0.0)
    assert d["px_per_s"] == pytest.approx(velocity * fps, rel=0.02)
    assert d["pictures_per_s"] == pytest.approx(hz, rel=0.03)


@pytest.mark.parametrize("every, pictures_per_s", [
    pytest.param(0.010, 33.33, id="reads_faster_than_the_steps"),
    pytest.param(0.045, 1 / 0.045, id="reads_slower_than_the_steps"),
])
def test_a_picture_a_step_counts_its_pictures(every, pictures_per_s):
    d = analyse_drift(drift_reads(4, 33.33, every))
    assert d["whole_steps"] == 1
    assert d["pictures_per_s"] == pytest.approx(pictures_per_s, rel=0.03)


def shown_drift(hz, between_steps, seconds=2.5, step_px=12, fps=1 / 0.030, seen_late=0.0,
                missed_every=0):
    """A ship drifting up `step_px` a step as a screen at `hz` shows it: at
    each refresh the last step's place, or (between_steps) its place part
    of the way to the next one, to whole pixels. The different pictures as
    (when first seen, `seen_late` seconds after their refresh, height), and
    the refreshes' times, less every `missed_every`-th."""
    pictures, refreshes = [], []
    for r in range(int(seconds * hz)):
        t = 10.0 + r / hz
        steps = t * fps if between_steps else int(t * fps)
        y = (380 - int(step_px * steps)) % 400
        if not missed_every or r % missed_every:
            refreshes.append(t)
        if not pictures or pictures[-1][1] != y:
            pictures.append((t + seen_late, y))
    return pictures, refreshes


@pytest.mark.parametrize("hz, between, new, judder, p95", [
    pytest.param(60, False, (0.5, 0.6), (4, 8), (12, 12), id="a_picture_a_step_at_60_hz"),
    pytest.param(120, False, (0.25, 0.3), (4, 8), (12, 12), id="a_picture_a_step_at_120_hz"),
    pytest.param(60, True, (1, 1), (0, 0.6), (6, 7), id="between_steps_at_60_hz"),
    pytest.param(120, True, (1, 1), (0, 0.6), (3, 4), id="between_steps_at_120_hz"),
])
def test_smoothness_at_each_refresh(hz, between, new, judder, p95):
    f = smoothness(*shown_drift(hz, between), 0.030)
    assert f["step_px"] == pytest.approx(12, abs=0.1)
    assert new[0] <= f["new_per_refresh"] <= new[1]
    assert judder[0] <= f["judder_px"] <= judder[1]
    assert p95[0] <= f["p95_move_px"] <= p95[1]


def test_a_refresh_the_reader_missed_is_no_judder():
    """The move over a gap in the refreshes read is held against the time
    the gap took, not one period."""
    f = smoothness(*shown_drift(60, True, missed_every=10), 0.030)
    assert f["judder_px"] <= 0.6


@pytest.mark.parametrize("late_ms", [0, 4, 12])
def test_refreshes_placed_by_the_pictures_rhythm(late_ms):
    """Pictures seen a while after their refresh, as a reader of X11 sees
    them: the clock refresh_clock makes finds each in a refresh of its own."""
    pictures, _ = shown_drift(60, True, seen_late=late_ms / 1000)
    f = smoothness(pictures, refresh_clock([t for t, _ in pictures], 60), 0.030)
    assert f["new_per_refresh"] == 1
    assert f["judder_px"] <= 0.6


def test_turns_show_as_outlines():
    assert analyse_drift(drift_reads(4, 33.33, 0.010, turn_every=5))["outlines"] > 1


def test_steps_too_long_to_unwrap():
    assert analyse_drift(drift_reads(12, 33.33, 0.25))["ok"] == 0


def test_no_ship():
    assert analyse_drift([(0.01 * i, []) for i in range(50)])["ok"] == 0


@pytest.mark.parametrize("x, y", [(0, 0), (37, 5), (60, 40)], ids=["corner", "inside", "far_corner"])
def test_a_picture_is_found_where_it_shows(x, y):
    part = window_picture(menu=3).crop(290, 360, 40, 40)  # the ship, on black
    frame = Image(100, 80, GREY * 100 * 80)
    rows = [frame.row(r) for r in range(80)]
    for r in range(40):
        rows[y + r] = rows[y + r][:3 * x] + part.row(r) + rows[y + r][3 * (x + 40):]
    assert find_picture(Image(100, 80, b"".join(rows)), part) == (x, y)


def test_a_picture_that_differs_in_one_pixel_is_not_found():
    part = window_picture(menu=3).crop(290, 360, 40, 40)
    changed = bytearray(part.rgb)
    changed[-3:] = RED
    assert find_picture(part, Image(40, 40, bytes(changed))) is None


# A window's focus as mutter 43 (libwayland 1.21) and mutter 48 (1.23)
# report it, cut to the lines that matter.
ACTIVE_THEN_KEYBOARD = """\
[10.0] xdg_toplevel@24.configure(600, 419, array[0])
[10.1] xdg_surface@23.configure(3)
[10.2]  -> xdg_surface@23.ack_configure(3)
[11.0] xdg_toplevel@24.configure(600, 419, array[4])
[11.1] xdg_surface@23.configure(4)
[11.2] wl_keyboard@9.enter(1, wl_surface@3, array[0])
[11.3]  -> xdg_surface@23.ack_configure(4)
"""
KEYBOARD_THEN_ACTIVE = """\
[20.0] {Default Queue} xdg_toplevel#33.configure(0, 0, array[0])
[20.1] {Default Queue} xdg_surface#32.configure(1)
[20.2] {Default Queue}  -> xdg_surface#32.ack_configure(1)
[21.0] {Default Queue} wl_keyboard#24.enter(1, wl_surface#28, array[0])
[21.1] {Default Queue} xdg_toplevel#33.configure(606, 452, array[4])
[21.2] {Default Queue} xdg_surface#32.configure(2)
[21.3] {Default Queue}  -> xdg_surface#32.ack_configure(2)
"""


def cut_before(trace, text):
    return trace[:trace.index(text)]


@pytest.mark.parametrize("trace, focused", [
    (ACTIVE_THEN_KEYBOARD, True),
    (KEYBOARD_THEN_ACTIVE, True),
    (cut_before(ACTIVE_THEN_KEYBOARD, "[11.3]"), False),
    (cut_before(KEYBOARD_THEN_ACTIVE, "[21.3]"), False),
    (cut_before(KEYBOARD_THEN_ACTIVE, "[21.1]"), False),
    (ACTIVE_THEN_KEYBOARD.replace("wl_keyboard@9.enter", "wl_keyboard@9.leave"), False),
], ids=["active_then_keyboard", "keyboard_then_active", "active_not_yet_taken",
        "keyboard_active_not_yet_taken", "keyboard_but_not_yet_active", "no_keyboard"])
def test_focus_read_off_the_trace(trace, focused):
    assert focused_in_trace(trace) is focused


def test_focus_counts_only_what_came_after_start():
    """The end-of-game box's focus: the main window's, before the box was
    made, does not count."""
    trace = ACTIVE_THEN_KEYBOARD + "[30.0]  -> xdg_surface@33.get_toplevel(new id xdg_toplevel@34)\n"
    assert focused_in_trace(trace, len(ACTIVE_THEN_KEYBOARD)) is False


# The game's top-level windows as its trace shows them: the main window, an
# end-of-game box made, titled and destroyed, and the next game's box under
# the id the first one freed.
WINDOWS = """\
[1.0]  -> xdg_surface@23.get_toplevel(new id xdg_toplevel@24)
[1.1]  -> xdg_toplevel@24.set_title("Spindart")
[30.0]  -> xdg_surface@33.get_toplevel(new id xdg_toplevel@34)
[30.1]  -> xdg_toplevel@34.set_title("Spindart")
[31.0]  -> xdg_toplevel@34.destroy()
[61.0] {Default Queue}  -> xdg_surface#33.get_toplevel(new id xdg_toplevel#34)
"""


def test_toplevels_read_off_the_trace():
    first_box = WINDOWS.index("[30.0]")
    assert [(toplevel, title) for _, toplevel, title
            in open_toplevels(WINDOWS[:WINDOWS.index("[31.0]")])] == [
        ("24", "Spindart"), ("34", "Spindart")]
    assert open_toplevels(WINDOWS[:first_box])[-1][1:] == ("24", "Spindart")
    # Destroyed, then made again under the same id, as yet without a title.
    main, box = open_toplevels(WINDOWS)
    assert main[1] == "24" and box[1:] == ("34", None) and box[0] > first_box


def triangle(nose, towards, field=(600, 400)):
    """A thin triangle's pixels, 30 long, its nose at `nose` and pointing
    `towards` (degrees counter-clockwise from the right), wrapped round
    the field as the game draws a ship at an edge."""
    a = math.radians(towards)
    pixels = set()
    for i in range(31):
        for side in range(-(i // 4), i // 4 + 1):
            x = nose[0] - i * math.cos(a) - side * math.sin(a)
            y = nose[1] + i * math.sin(a) - side * math.cos(a)
            pixels.add((round(x) % field[0], round(y) % field[1]))
    return sorted(pixels)


@pytest.mark.parametrize("nose, towards", [
    pytest.param((300, 200), 90, id="up, in the middle"),
    pytest.param((300, 200), 165, id="turned left, in the middle"),
    pytest.param((300, 390), 165, id="turned left, across the bottom edge"),
    pytest.param((300, 5), 90, id="up, across the top edge"),
    pytest.param((5, 200), 0, id="right, across the left edge"),
    pytest.param((590, 3), 135, id="up and left, across a corner"),
])
def test_nose_angle_of_a_ship_in_pieces(nose, towards):
    angle, middle = nose_angle(triangle(nose, towards))
    assert abs((angle - towards + 180) % 360 - 180) < 8, angle
