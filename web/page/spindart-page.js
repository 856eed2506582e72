// The page's side of the window (web/Page.h): what the program asks of the
// DOM, linked into spindart.js as an emscripten library (--js-library). Each
// function is turned into text by the linker, so it reaches nothing of this
// file but what it names in its __deps; the touch buttons' rule is
// spindart-touch.js, the layout's spindart-layout.js.
mergeInto(LibraryManager.library, {
    // The UTF-8 text of n bytes at p (the loader's own decoders are not in
    // every emscripten's page by default).
    $pageString: function (p, n) {
        return new TextDecoder().decode(HEAPU8.subarray(p, p + n));
    },

    page_set_text__deps: ["$pageString"],
    page_set_text: function (id, idLength, text, length) {
        const item = document.getElementById(pageString(id, idLength));
        item.textContent = pageString(text, length);
        // A number is read with its label ("Your Score: 3"); the one a
        // screen reader says unasked is said so too.
        if (item.dataset.label) {
            const name = item.dataset.label + " " + item.textContent;
            item.setAttribute("aria-label", name);
            if (item.dataset.spoken)
                document.getElementById("Said").textContent = name;
        }
    },

    page_set_disabled__deps: ["$pageString"],
    page_set_disabled: function (id, idLength, disabled) {
        document.getElementById(pageString(id, idLength))
            .setAttribute("aria-disabled", disabled ? "true" : "false");
    },

    page_show_box: function (text, length) {
        // The box's text keeps its line breaks (white-space: pre-line).
        // The text's UTF-16 units, straight from memory.
        const units = HEAPU16.subarray(text >> 1, (text >> 1) + length);
        let message = "";
        for (let i = 0; i < units.length; i += 4096)
            message += String.fromCharCode.apply(null, units.subarray(i, i + 4096));
        // Each line in its own language: a line with Japanese in it is
        // marked so, and read and set as Japanese; the others are the
        // page's English.
        const lines = document.getElementById("BoxText");
        lines.replaceChildren();
        message.split(String.fromCharCode(13)).forEach((line, i) => {
            if (i > 0)
                lines.append(String.fromCharCode(10));
            if ([...line].some((c) => c.charCodeAt(0) > 127)) {
                const japanese = document.createElement("span");
                japanese.lang = "ja";
                japanese.textContent = line;
                lines.append(japanese);
            } else {
                lines.append(line);
            }
        });
        const box = document.getElementById("Box");
        Module.forgetFingers();
        box.showModal();
        SpindartLayout.placeBox();
        // Heard as the desktop's box is heard: title, text, then OK, once. A
        // screen reader reads an alert whole when one appears in a page, and
        // says nothing more when the focus is already in it; the focus on OK
        // alone would be read as "OK" and no more. The alert must appear in
        // a box the browser has already shown to the screen reader, or it is
        // taken as part of the box and never announced: a quarter of a
        // second after the box's next frame is time enough on a busy
        // machine, and soon enough to hear. The focus is around the alert,
        // from the box's opening (BoxFocus's autofocus), and stays there:
        // a part that becomes the alert is made anew for the screen reader,
        // and the focus in it with it, which a browser may report only
        // after the alert, and then the alert is read again as the focus's
        // new place.
        requestAnimationFrame(() => setTimeout(() => {
            if (box.open)
                document.getElementById("BoxAlert").setAttribute("role", "alert");
        }, 250));
    },

    page_close_box: function () {
        document.getElementById("Box").close();
        document.getElementById("BoxAlert").removeAttribute("role");
    },

    page_fit_window: function () {
        // A field larger than the picture by a scale no whole number fills
        // is drawn on its own screen pixels (0): a canvas of the smallest
        // whole scale above would hold more pixels than the screen shows,
        // and a browser copies a changed canvas whole for every frame.
        const fitted = SpindartLayout.fit();
        return fitted.shrunk && fitted.scale > 1 ? 0 : fitted.scale;
    },

    // The field's 2D context, made once, before anything else asks the
    // canvas for one (a context keeps the options it was first made with).
    // The program makes every pixel in its own memory and only puts them,
    // so the canvas keeps its pixels in the processor's memory
    // (willReadFrequently), where a canvas on the GPU would only add an
    // upload to each put. And WebKitGTK 2.50's GPU canvas, changed from
    // both the steps' timer and the animation frames, crashes its page now
    // and then, a fault in how its pictures reach the compositor (the
    // crash goes with compositing, whichever way the canvas is rasterised;
    // just where inside WebKit is not known). A canvas in the processor's
    // memory is spared it.
    $pageShownContext: function () {
        if (!Module.shownContext)
            Module.shownContext = document.getElementById("fg").getContext(
                "2d", {alpha: true, willReadFrequently: true});
        return Module.shownContext;
    },

    page_size_canvas__deps: ["$pageShownContext"],
    page_size_canvas: function (width, height, n) {
        const canvas = document.getElementById("fg");
        pageShownContext();
        const dpr = window.devicePixelRatio || 1;
        const fitted = SpindartLayout.fitted;
        // Shrunk into a field smaller than the picture, the canvas holds the
        // picture and the browser scales it down smoothly. Otherwise the
        // canvas gets exactly as many pixels as its box covers on the
        // screen, so none is stretched: at a whole scale n its CSS box holds
        // at least n * width screen pixels (the layout rounds up to a whole
        // CSS pixel, so the sliver past the picture shows the face colour
        // behind a transparent canvas); at n = 0 the picture is drawn on
        // them all.
        const shrunk = fitted.shrunk && n > 0;
        const size = (box) => {
            let w = shrunk ? width * n : Math.round(fitted.width * dpr);
            let h = shrunk ? height * n : Math.round(fitted.height * dpr);
            // The browser's count of the screen pixels under the box where
            // it gives one that holds the picture at scale n, or at n = 0
            // one short of the box's at most, as a box on fractional pixels
            // may cover (emulated ratios report CSS pixels).
            if (!shrunk && box && box.inlineSize >= (n ? width * n : w - 1)
                && box.blockSize >= (n ? height * n : h - 1)) {
                w = box.inlineSize;
                h = box.blockSize;
            }
            if (canvas.width != w || canvas.height != h) {
                canvas.width = w;
                canvas.height = h;
            }
        };
        if (Module.canvasWatch)
            Module.canvasWatch.disconnect();
        // At a whole ratio, whole CSS pixels are whole screen pixels, and a
        // picture scaled down is the browser's to scale: the canvas is sized now,
        // and the first frame need not wait for the observer's first
        // report, which comes only once the page is first drawn.
        const now = typeof ResizeObserver === "undefined" || dpr === Math.round(dpr) || shrunk;
        if (now)
            size(null);
        if (typeof ResizeObserver === "undefined" || shrunk)
            return now;
        Module.canvasWatch = new ResizeObserver((entries) => {
            const sizes = entries[0].devicePixelContentBoxSize;
            size(sizes && sizes[0]);
            _web_canvas_ready();
        });
        try {
            Module.canvasWatch.observe(canvas, {box: "device-pixel-content-box"});
        } catch (e) {
            // WebKit has no such box; its ratios are whole, so CSS pixels
            // times the ratio are exact there.
            Module.canvasWatch.observe(canvas);
        }
        return now;
    },

    page_canvas_size: function (w, h) {
        const c = document.getElementById("fg");
        HEAP32[w >> 2] = c.width;
        HEAP32[h >> 2] = c.height;
    },

    page_put_pixels__deps: ["$pageShownContext"],
    page_put_pixels: function (pixels, width, height, left, top, right, bottom) {
        // One ImageData over the picture's own memory, made again only when
        // the picture or the memory moves.
        let image = Module.shownImage;
        if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== pixels
            || image.width !== width || image.height !== height) {
            image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                                  width, height);
            Module.shownImage = image;
        }
        pageShownContext().putImageData(image, 0, 0, left, top, right - left, bottom - top);
    },

    page_run_refreshes: function (running) {
        // One run of frames at a time: a game started again at once must
        // not leave the last one's frames asking too.
        if (Module.refreshing)
            cancelAnimationFrame(Module.refreshing);
        Module.refreshing = 0;
        if (!running)
            return;
        // Browsers give a hidden page no frames; one that still does gets
        // nothing drawn in it.
        const frame = (time) => {
            Module.refreshing = 0;
            if (document.hidden || _web_refresh(time))
                Module.refreshing = requestAnimationFrame(frame);
        };
        Module.refreshing = requestAnimationFrame(frame);
    },

    page_take_keys: function () {
        // In a page of its own, the keys are the game's at once. In a game
        // site's frame they stay the site's until the player clicks the
        // game: a frame that took the focus would take the host page's keys.
        if (window.top === window)
            window.focus();
        // The dialog's own Esc is the box's OK; what closes the box is
        // decided by the game's keys, which reach it first.
        const box = document.getElementById("Box");
        box.addEventListener("cancel", (event) => event.preventDefault());
        // Once the box is gone the keys are the game's again: the focus must
        // not stay on a button that Enter or Space would press.
        box.addEventListener("close", () => {
            if (document.activeElement)
                document.activeElement.blur();
            window.focus();
        });
        // A click on Start must not leave the focus on it, where Enter would
        // press it again.
        document.getElementById("New1").addEventListener("mousedown", (event) => event.preventDefault());
    },

    page_keep_offline: function () {
        // Not from file:, in a private window or where workers are turned
        // off: there the page plays only while it is served, as any page does.
        if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol))
            return;
        // After the load, so that the worker's fetching never delays the
        // first frame.
        const keep = () => navigator.serviceWorker.register("spindart-worker.js").catch(
            (e) => console.warn("Spindart: no play without a network here:", e.message));
        if (document.readyState === "complete")
            keep();
        else
            addEventListener("load", keep, {once: true});
    },

    page_lay_out: function () {
        // The window was placed as the page was read (spindart-layout.js).
        const root = document.documentElement;
        const touch = document.getElementById("Touch");
        const showsTouch = () => root.classList.contains("touch");

        // Fitted again whenever the viewport, its orientation or the
        // screen's ratio changes (a ratio change alone fires no resize in
        // every browser).
        const refit = () => _web_scale_changed();
        window.addEventListener("resize", refit);
        const watchRatio = () => {
            const query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
            query.addEventListener("change", () => { watchRatio(); refit(); }, {once: true});
        };
        watchRatio();

        // The touch buttons: shown on a touch screen, or from the first
        // touch on, never for a mouse alone.
        const showTouch = () => {
            if (showsTouch())
                return;
            root.classList.add("touch");
            refit();
        };
        window.addEventListener("pointerdown", (event) => {
            if (event.pointerType === "touch")
                showTouch();
        }, true);
        window.addEventListener("touchstart", showTouch, {capture: true, passive: true});

        const buttons = [...touch.querySelectorAll("button")];
        const fingers = followFingers(buttons,
            (button, down) => _web_touch(Number(button.dataset.control), down ? 1 : 0),
            (button, node) => button.contains(node),
            (x, y) => document.elementFromPoint(x, y));
        for (const button of buttons) {
            // No mouse, no zoom, no selection, no scrolling.
            for (const type of ["touchstart", "touchmove"])
                button.addEventListener(type, (event) => {
                    event.preventDefault();
                    fingers[type](button, event);
                }, {passive: false});
            for (const type of ["touchend", "touchcancel", "pointerup", "pointercancel", "pointerleave"])
                button.addEventListener(type, (event) => fingers[type](button, event));
            button.addEventListener("pointerdown", (event) => {
                if (!fingers.pointerdown(button, event))
                    return;
                event.preventDefault();
                if (button.hasPointerCapture(event.pointerId))
                    button.releasePointerCapture(event.pointerId);
            });
            // No menu from a long press, and no focus left on the button for
            // Enter or Space to press.
            button.addEventListener("contextmenu", (event) => event.preventDefault());
            button.addEventListener("mousedown", (event) => event.preventDefault());
        }
        // A hidden page or a lost focus has let go of everything (the
        // controls were told); so has the box, which takes every touch while
        // it is open.
        window.addEventListener("blur", fingers.forget);
        document.addEventListener("visibilitychange", () => { if (document.hidden) fingers.forget(); });
        Module.forgetFingers = fingers.forget;
    },
});
