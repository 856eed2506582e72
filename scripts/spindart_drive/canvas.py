"""The page's field as a player sees it, read in the browser at every
animation frame: for the browser cases (tests/web/cases_smooth.py) and the
bench (bench/web_bench.py), which judge the moves it gives."""

import math


def nose_angle(pixels, field=(600, 400)):
    """Where the ship points, read from its pixels (x, y on the field):
    from the middle of the triangle to the pixel farthest from it, in
    degrees counter-clockwise from the right, as the screen shows it; and
    that middle. A ship across an edge shows in pieces on both sides, which
    are put together first, as the field wraps: the middle may then lie
    past the edge."""
    pixels = list(pixels)
    for axis, period in enumerate(field):
        along = [p[axis] for p in pixels]
        if max(along) - min(along) > period // 2:
            pixels = [tuple(c + period if i == axis and c < period // 2 else c
                            for i, c in enumerate(p)) for p in pixels]
    cx = sum(x for x, _ in pixels) / len(pixels)
    cy = sum(y for _, y in pixels) / len(pixels)
    x, y = max(pixels, key=lambda p: (p[0] - cx) ** 2 + (p[1] - cy) ** 2)
    return math.degrees(math.atan2(cy - y, x - cx)) % 360, (cx, cy)


def drift_reader(x, frames, field=(600, 400)):
    """A script that resolves, once `frames` animation frames are read, to
    [time, top] at each: the frame's time and the first row of the field,
    going down through a band of 41 columns around column x, that shows
    cyan below a row that does not, taken round the field's height as what
    drifts wraps round it (the ship's nose, or the bare page's square). It
    reads after the page has drawn for the frame when the page asked for
    its frames first. The canvas may hold the field at a whole scale, or
    on the field's own screen pixels (more than a CSS pixel's screen pixels
    past a whole scale), read then at the middle of each game pixel."""
    width, height = field
    return """new Promise((resolve) => {
    const canvas = document.getElementById('fg');
    const context = canvas.getContext('2d');
    const n = Math.max(1, Math.floor(canvas.width / %(width)d));
    const own = canvas.width %% %(width)d > 2 * devicePixelRatio + 1;
    const across = own ? canvas.width / %(width)d : n, down = own ? canvas.height / %(height)d : n;
    const first = Math.max(0, %(x)d - 20), rows = %(height)d;
    const left = Math.floor(first * across), width = Math.ceil(41 * across) + 1;
    const read = [];
    const frame = (time) => {
        const d = context.getImageData(left, 0, width, canvas.height).data;
        const cyan = [];
        for (let y = 0; y < rows; y++) {
            const row = own ? Math.floor((y + 0.5) * down) : y * n;
            let found = false;
            for (let x = first; x < first + 41 && !found; x++) {
                const column = (own ? Math.floor((x + 0.5) * across) : x * n) - left;
                const i = (row * width + column) * 4;
                found = d[i] === 0 && d[i + 1] === 255 && d[i + 2] === 255;
            }
            cyan.push(found);
        }
        let top = null;
        for (let y = 0; y < rows && top === null; y++)
            if (cyan[y] && !cyan[(y + rows - 1) %% rows])
                top = y;
        read.push([time, top]);
        if (read.length < %(frames)d)
            requestAnimationFrame(frame);
        else
            resolve(read);
    };
    requestAnimationFrame(frame);
})""" % {"width": width, "height": height, "x": x, "frames": frames}
