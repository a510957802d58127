"""The logo's page as the web tests and the figures script see it: opened with
its canvas at a chosen size, its frame and step counts, the canvas's pixels,
and the console lines that show a fault. Builds on headless.py.
"""

import base64
import io

import numpy as np
from PIL import Image

# Console lines that show a fault, whatever their level.
FAULT_WORDS = ("error", "uncaught", "aborted", "missing function")


def open_page(browser, server, query="", width=300, timeout=30.0):
    """Loads the page and waits for a frame drawn with the canvas at width by
    3/4 of width, the window's shape.

    The canvas fills the page below one line of text as far as 4:3 allows, so
    the viewport is made taller than the canvas by that line's height, measured
    at this width and rounded up.
    """
    height = width * 3 // 4
    browser.resize(width, height + 200)
    load(browser, server.address + "index.html" + query, timeout)
    # The line of text is the program's once it runs, and may wrap.
    browser.wait_for("Module.frames > 0", "the program's first frame", timeout)
    text = browser.evaluate("Math.ceil(document.querySelector('header')"
                            ".getBoundingClientRect().height)")
    browser.resize(width, height + text)
    return wait_frames(browser, 1, timeout, width, height)


def load(browser, url, timeout=30.0):
    """Navigates to the page at url and waits until its script has defined Module.

    The page left behind is marked first, so that nothing of it is taken for
    the new one."""
    browser.evaluate("window.left = true")
    browser.navigate(url)
    browser.wait_for("!window.left && document.readyState == 'complete'"
                     " && typeof Module == 'object'", "the page to load", timeout)


def hide_webgl2(browser):
    """Makes every page the browser opens from now on get no WebGL 2 context, as
    a browser with WebGL 1 only; returns the id that show_webgl2 takes."""
    return browser.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "var getContext = HTMLCanvasElement.prototype.getContext;"
        "HTMLCanvasElement.prototype.getContext = function (kind, options) {"
        " return kind == 'webgl2' ? null : getContext.call(this, kind, options); };"))["identifier"]


def show_webgl2(browser, identifier):
    """Undoes hide_webgl2 for the pages opened after it."""
    browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=identifier)


def wait_frames(browser, count, timeout=30.0, width=300, height=225):
    """Waits until a frame has been drawn with the canvas at width x height,
    then for count frames in all since the canvas took that size (the first
    of them drawn as it did); returns the page's frame count."""
    drawn = (f"(function () {{ var c = document.getElementById('canvas'), d = Module.drawnSize;"
             f" return c.width == {width} && c.height == {height} && d && d[0] == {width}"
             f" && d[1] == {height} && Module.frames; }})()")
    first = browser.wait_for(drawn, f"a frame at {width}x{height}", timeout)
    return browser.wait_for(f"Module.frames >= {first + count - 1} && Module.frames",
                            f"{count} frames at {width}x{height}", timeout)


def wait_steps(browser, count, timeout=150.0):
    """Waits until the flight has taken count steps and a frame shows the last."""
    return browser.wait_for(f"Module.steps >= {count} && Module.frames > 0 && Module.steps",
                            f"{count} steps of the flight", timeout)


def wait_at_rest(browser, timeout=150.0):
    """Waits until the flight has come to rest, its last step drawn; returns the step count."""
    return browser.wait_for("typeof Module.moving == 'function' && !Module.moving()"
                            " && Module.frames > 0 && Module.steps",
                            "the flight to come to rest", timeout)


def device_box(browser):
    """The canvas's box in device pixels as the browser places it, [width, height]."""
    return browser.evaluate(
        "new Promise(function (done) { var c = document.getElementById('canvas');"
        " var watch = new ResizeObserver(function (entries) { watch.disconnect();"
        " var box = entries[0].devicePixelContentBoxSize[0];"
        " done([box.inlineSize, box.blockSize]); });"
        " watch.observe(c, {box: 'device-pixel-content-box'}); })")


def buffer_size(browser):
    """The canvas's drawing buffer, [width, height]."""
    return browser.evaluate("(function () { var c = document.getElementById('canvas');"
                            " return [c.width, c.height]; })()")


def image_name(browser):
    """The accessible name of the page's image, the canvas, in chromium's accessibility tree."""
    browser.call("Accessibility.enable")
    try:
        nodes = browser.call("Accessibility.getFullAXTree")["nodes"]
    finally:
        browser.call("Accessibility.disable")
    names = [n.get("name", {}).get("value") for n in nodes
             if n.get("role", {}).get("value") == "image"]
    return names[0] if names else None


def status(browser):
    return browser.evaluate("document.getElementById('status').textContent")


def canvas_box(browser):
    """The canvas's place on the page in CSS pixels, [x, y, width, height]."""
    return browser.evaluate("(function () { var r = document.getElementById('canvas')"
                            ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")


def canvas_picture(browser):
    """The canvas as the page shows it, as an HxWx3 uint8 array."""
    return browser.screenshot(*canvas_box(browser))


def saved_picture(browser):
    """The canvas's image as the page hands it out to be saved or copied
    (toDataURL), as an HxWx3 uint8 array."""
    url = browser.evaluate("document.getElementById('canvas').toDataURL('image/png')")
    with Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))) as image:
        return np.asarray(image.convert("RGB"))


def browser_frames(browser, count):
    """Lets the browser run count animation frames; returns the page's frame
    count before and after them."""
    return browser.evaluate(
        "new Promise(function (done) { var before = Module.frames, left = %d;"
        " function tick() { if (--left > 0) requestAnimationFrame(tick);"
        " else done([before, Module.frames]); }"
        " requestAnimationFrame(tick); })" % count)


def lit_pixels(picture, level=16):
    """How many pixels some channel lights above level."""
    return int((np.asarray(picture).max(axis=2) > level).sum())


def faults(console):
    """The console lines that show a fault: errors, exceptions, fault words."""
    return [f"{kind}: {text}" for kind, text in console
            if kind in ("error", "exception", "assert")
            or any(word in text.lower() for word in FAULT_WORDS)]
