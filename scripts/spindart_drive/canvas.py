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
    its frames first. The canvas may hold the field at a whole scale."""
    width, height = field
    return """new Promise((resolve) => {
    const canvas = document.getElementById('fg');
    const context = canvas.getContext('2d');
    const n = Math.max(1, Math.floor(canvas.width / %(width)d));
    const left = Math.max(0, %(x)d - 20) * n, width = 41 * n, rows = %(height)d;
    const read = [];
    const frame = (time) => {
        const d = context.getImageData(left, 0, width, rows * n).data;
        const cyan = [];
        for (let y = 0; y < rows; y++) {
            let found = false;
            for (let x = 0; x < width && !found; x += n) {
                const i = (y * n * width + x) * 4;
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
