#!/usr/bin/env python3
"""The driver's reading of pictures and of the ship's drift, on pictures
and reads made up here, where the right answer is known."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))

import spindart_drive as drive  # noqa: E402
from spindart_drive import BLACK, CYAN, RED, Image  # noqa: E402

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


class Pictures(unittest.TestCase):
    def test_field_found_below_the_menu_bar(self):
        for name, kwargs, want in [
            ("plain", {}, (0, 19, 600, 400)),
            ("taller menu", {"menu": 29}, (0, 29, 600, 400)),
            ("centred in a wider window", {"margin": 37}, (37, 19, 600, 400)),
            ("doubled", {"scale": 2, "menu": 38}, (0, 38, 1200, 800)),
        ]:
            with self.subTest(name):
                self.assertEqual(drive.locate_field(window_picture(**kwargs)), want)

    def test_no_field_in_a_grey_picture(self):
        with self.assertRaises(drive.DriveError):
            drive.locate_field(Image(50, 40, GREY * 2000))

    def test_colours_counted_per_pixel_not_per_byte(self):
        # Red then cyan holds the bytes of black across the pixel boundary.
        img = Image(3, 1, RED + CYAN + BLACK)
        self.assertEqual((img.count(RED), img.count(CYAN), img.count(BLACK)), (1, 1, 1))
        self.assertEqual(img.cyan_points(), [(1, 0)])

    def test_blocks(self):
        field = window_picture(menu=0)
        for name, img, n, even in [
            ("doubled, blocks of 2", window_picture(menu=0, scale=2), 2, True),
            ("unscaled, blocks of 1", field, 1, True),
            ("unscaled, blocks of 2", field, 2, False),
            ("scaled by 1.5, blocks of 2", nearest(field, 1.5).crop(0, 0, 900, 600), 2, False),
        ]:
            with self.subTest(name):
                self.assertEqual(not drive.uneven_blocks(img, n), even)

    def test_ppm_round_trip(self):
        img = window_picture(menu=3)
        back = Image.from_ppm(img.to_ppm())
        self.assertEqual((back.width, back.height, back.rgb), (img.width, img.height, img.rgb))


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


class Drift(unittest.TestCase):
    def test_frame_rate_read_off_the_drift(self):
        for name, velocity, fps, every in [
            ("X11 reads, 4 px a frame", 4, 33.33, 0.010),
            ("X11 reads, 8 px a frame", 8, 33.33, 0.010),
            ("screenshot tool reads", 4, 33.33, 0.045),
            ("a slower game", 4, 25.0, 0.045),
        ]:
            with self.subTest(name):
                d = drive.analyse_drift(drift_reads(velocity, fps, every))
                self.assertEqual(d["ok"], 1)
                self.assertEqual(d["velocity"], velocity)
                self.assertAlmostEqual(d["fps"], fps, delta=0.02 * fps)
                self.assertEqual(d["outlines"], 1)

    def test_turns_show_as_outlines(self):
        d = drive.analyse_drift(drift_reads(4, 33.33, 0.010, turn_every=5))
        self.assertGreater(d["outlines"], 1)

    def test_steps_too_long_to_unwrap(self):
        d = drive.analyse_drift(drift_reads(12, 33.33, 0.25))
        self.assertEqual(d["ok"], 0)

    def test_no_ship(self):
        self.assertEqual(drive.analyse_drift([(0.01 * i, []) for i in range(50)])["ok"], 0)


if __name__ == "__main__":
    unittest.main()
