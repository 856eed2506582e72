// The page's layout: where the window (the bar and the field) goes and how
// large it is. It runs as the page is read, before the program is loaded, so
// the first paint already has the window where it stays and at the size it
// keeps; the program asks it again whenever the viewport, its orientation or
// the screen's ratio changes, and sizes the canvas's pixels after it.
"use strict";

// The field's size in a room of room.width x room.height CSS pixels, each
// `ratio` screen pixels wide, under a bar bar(width) CSS pixels high at
// that width. The field takes the largest box of its own proportions that
// fits under the bar: a game site's frame or a phone's screen is the game's
// to fill, not to leave as margin.
//
// Where a whole scale, n x n screen pixels a game pixel, fits and falls
// short of that box by at most `wholeWithin` of its width, it is used as it
// is, every game pixel a whole block. Otherwise the scale is the smallest
// whole one at least as large as the box in screen pixels, and the field
// is `shrunk`: below one screen pixel a game pixel the picture is drawn at
// scale 1 and the browser scales it down smoothly into the box; above, the
// page draws it on the box's own screen pixels, each mixed from the game
// pixels under it (ScaleByArea, in the program). Either way the canvas never
// holds fewer pixels than the screen shows of it, so nothing is stretched.
//
// Returns that scale, the field's CSS size, and `shrunk`, true where no
// whole scale is used pixel for pixel.
function fitWindow(room, ratio, bar, field = {width: 600, height: 400}, wholeWithin = 0.05) {
    const screenWidth = Math.floor(room.width * ratio + 1e-6);
    const screenHeight = Math.floor(room.height * ratio + 1e-6);
    const css = (screen) => Math.ceil(screen / ratio - 1e-6);

    // The largest box: whole steps of the field's proportions (3 x 2 CSS
    // pixels), narrower until the bar, which grows taller as it wraps, and
    // the field fit one above the other.
    const gcd = (a, b) => (b ? gcd(b, a % b) : a);
    const unit = gcd(field.width, field.height);
    const across = field.width / unit;
    const down = field.height / unit;
    let steps = Math.floor(room.width / across);
    for (let i = 0; i < 64 && steps > 0; i++) {
        const fitting = Math.floor((room.height - bar(steps * across)) / down);
        if (fitting >= steps)
            break;
        steps = Math.max(0, fitting);
    }
    const largest = steps * across;

    // The largest whole scale at which the field and the bar fit.
    for (let n = Math.min(Math.floor(screenWidth / field.width),
                          Math.floor(screenHeight / field.height)); n >= 1; n--) {
        const width = css(field.width * n);
        if (Math.round(bar(width) * ratio) + field.height * n > screenHeight)
            continue;
        if (field.width * n >= (1 - wholeWithin) * largest * ratio - 1e-6)
            return {scale: n, width, height: css(field.height * n), shrunk: false};
        break;
    }
    const scale = Math.max(1, Math.ceil(largest * ratio / field.width - 1e-6));
    return {scale, width: largest, height: steps * down, shrunk: true};
}

// Where the box goes, in CSS pixels: centred over the field, on whole
// pixels, and never past the viewport's left or top edge, where a box wider
// or taller than a small frame would have its title and its OK cut off.
function boxPlace(field, box) {
    return {left: Math.max(0, Math.round(field.left + (field.width - box.width) / 2)),
            top: Math.max(0, Math.round(field.top + (field.height - box.height) / 2))};
}

if (typeof module !== "undefined")
    module.exports = {fitWindow, boxPlace};

if (typeof document !== "undefined") {
    window.SpindartLayout = (() => {
        const root = document.documentElement;
        const byId = (id) => document.getElementById(id);
        const [stage, form, bar, canvas, touch] = ["Stage", "Form1", "MainMenu1", "fg", "Touch"].map(byId);
        const pads = [byId("Steer"), byId("Act")];
        const ratio = () => window.devicePixelRatio || 1;
        const showsTouch = () => root.classList.contains("touch");
        const upright = () => window.innerHeight > window.innerWidth;

        // The whole CSS pixel nearest x that is also a whole screen pixel,
        // so what starts there is not blended with its neighbours, and that
        // keeps what starts there between low and high, where one does.
        const onScreenPixel = (x, low, high) => {
            const whole = (c) => Math.abs(c * ratio() - Math.round(c * ratio())) < 1e-6;
            for (let d = 0; d < 8; d++)
                for (const c of [Math.round(x) - d, Math.round(x) + d])
                    if (c >= low && c <= high && whole(c))
                        return c;
            return Math.max(0, Math.round(low));
        };

        // Where the window may go, in CSS pixels: the viewport less the touch
        // buttons, which sit where the thumbs are and never over the field.
        const room = () => {
            const space = {left: 0, top: 0, width: window.innerWidth, height: window.innerHeight};
            if (!showsTouch())
                return space;
            touch.classList.toggle("upright", upright());
            if (upright()) {
                space.height -= Math.max(pads[0].offsetHeight, pads[1].offsetHeight);
            } else {
                const side = Math.max(pads[0].offsetWidth, pads[1].offsetWidth);
                space.left = side;
                space.width -= 2 * side;
            }
            space.width = Math.max(0, space.width);
            space.height = Math.max(0, space.height);
            return space;
        };

        // The bar's natural height at a width, made a whole number of screen
        // pixels: the canvas below it must start on one.
        const barHeight = (width) => {
            form.style.width = width + "px";
            bar.style.height = "";
            let height = Math.ceil(bar.getBoundingClientRect().height - 1e-6);
            for (let i = 0; i < 8 && Math.abs(height * ratio() - Math.round(height * ratio())) > 1e-6; i++)
                height++;
            return height;
        };

        // The box opens centred over the field.
        const placeBox = () => {
            const box = byId("Box");
            if (!box || !box.open)
                return;
            const at = boxPlace(canvas.getBoundingClientRect(),
                                {width: box.offsetWidth, height: box.offsetHeight});
            box.style.left = at.left + "px";
            box.style.top = at.top + "px";
        };

        // The window sized and centred in its room; the stage is the
        // viewport, which never scrolls.
        const fit = () => {
            const space = room();
            const fitted = fitWindow(space, ratio(), barHeight);
            canvas.style.width = fitted.width + "px";
            canvas.style.height = fitted.height + "px";
            bar.style.height = barHeight(fitted.width) + "px";
            const height = bar.offsetHeight + fitted.height;
            form.style.left = onScreenPixel(space.left + Math.max(0, (space.width - fitted.width) / 2),
                                            space.left, space.left + space.width - fitted.width) + "px";
            form.style.top = onScreenPixel(space.top + Math.max(0, (space.height - height) / 2),
                                           space.top, space.top + space.height - height) + "px";
            stage.style.width = window.innerWidth + "px";
            stage.style.height = window.innerHeight + "px";
            placeBox();
            layout.fitted = fitted;
            return fitted;
        };

        const layout = {fit, placeBox, fitted: null};
        // A touch screen shows its buttons from the start, so the window
        // is placed beside them at once.
        if (matchMedia("(pointer: coarse)").matches)
            root.classList.add("touch");
        fit();
        root.classList.add("laid-out");
        return layout;
    })();
}
