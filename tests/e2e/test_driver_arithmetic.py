"""The driver's reading of pictures and of the ship's drift, on pictures
and reads made up here, where the right answer is known."""

import pytest

from spindart_drive.common import BLACK, CYAN, RED, DriveError
from spindart_drive.pictures import Image, analyse_drift, find_picture, locate_field, uneven_blocks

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


def test_ppm_round_trip():
    img = window_picture(menu=3)
    back = Image.from_ppm(img.to_ppm())
    assert (back.width, back.height, back.rgb) == (img.width, img.height, img.rgb)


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
