"""Figures of the browser build for docs/web.md, from one run on the date it
prints: the output's size raw and as the page's server gzips it, the time to
the first frame, the frame rate against a blank page's in the same browser, and
the picture difference against the window, of the canvas shown and of the image
it hands out to be saved. Also writes a picture of the whole page, page.png,
into the page's folder.
Run by scripts/web.sh --figures:
    figures.py --page DIR [--chromium PATH]
"""

import argparse
import os
import statistics
import sys
import time

import headless
import logo_page
import xharness

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
GOLDENS = [("assembled (flight run to its end)", "", os.path.join("e2e", "golden", "assembled.png")),
           ("?step=0", "?step=0", os.path.join("capture", "golden", "step-0000.png")),
           ("?step=120", "?step=120", os.path.join("capture", "golden", "step-0120.png"))]
LOADS = 5
SECONDS = 5
LARGE = 1280  # the width of a large canvas, for its frame rate


def sizes(page):
    rows = []
    for name in ("index.html", "logo.js", "logo.wasm"):
        with open(os.path.join(page, name), "rb") as handle:
            data = handle.read()
        rows.append((name, len(data), len(headless.serve.compress(data))))
    rows.append(("total", sum(r[1] for r in rows), sum(r[2] for r in rows)))
    return rows


def compare(picture, expected):
    """Pixels off by more than 16, the largest channel error, and both lit-pixel counts."""
    error = abs(picture.astype(int) - expected.astype(int)).max(axis=2)
    return (xharness.differing_fraction(picture, expected), int(error.max()),
            logo_page.lit_pixels(picture), logo_page.lit_pixels(expected))


def frame_rate(browser, seconds, counted="Module.frames", flight=True):
    """Frames per second over the browser's clock: the page's frames in a
    flight set off by space, from the next animation frame until the flight
    rests or the seconds are over (flight=False: over the seconds, whatever
    the page does); counted names what is counted."""
    if flight:
        browser.key(" ", "Space", 32)
    until = "Module.moving()" if flight else "true"
    return browser.evaluate(
        "new Promise(function (done) { var first = null, start = 0, frames = 0;"
        " function tick(now) { frames++; if (first === null) { first = now; start = %s; }"
        " if (now - first < %d && %s) requestAnimationFrame(tick);"
        " else done((%s - start) * 1000 / (now - first)); }"
        " requestAnimationFrame(tick); })" % (counted, seconds * 1000, until, counted),
        timeout=seconds + 30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", default=headless.find_chromium())
    args = parser.parse_args()
    if not args.chromium:
        parser.error("no chromium on PATH; name one with --chromium or LOGO_CHROMIUM")

    print(f"Measured {time.strftime('%Y-%m-%d', time.gmtime())} by scripts/web.sh --figures.\n")
    print("| file | bytes | served gzipped |\n|---|---|---|")
    for name, raw, packed in sizes(args.page):
        print(f"| {name} | {raw} | {packed} |")

    with headless.PageServer(args.page) as server, headless.Chromium(args.chromium) as browser:
        version = browser.call("Browser.getVersion")["product"]
        firsts = []
        for _ in range(LOADS):
            logo_page.open_page(browser, server)
            firsts.append(browser.evaluate("Module.firstFrameTime"))
        page_rate = frame_rate(browser, SECONDS)
        logo_page.wait_at_rest(browser)
        rest_rate = frame_rate(browser, SECONDS, flight=False)
        logo_page.open_page(browser, server, width=LARGE)
        large_rate = frame_rate(browser, SECONDS)
        hidden = logo_page.hide_webgl2(browser)
        logo_page.open_page(browser, server, width=LARGE)
        straight_rate = frame_rate(browser, SECONDS)
        logo_page.show_webgl2(browser, hidden)
        browser.navigate("about:blank")
        browser.wait_for("location.href == 'about:blank' && document.readyState == 'complete'",
                         "a blank page")
        blank_rate = frame_rate(browser, SECONDS, counted="frames", flight=False)

        rows = []
        for label, query, golden in GOLDENS:
            logo_page.open_page(browser, server, query)
            if not query:
                logo_page.wait_at_rest(browser)
            expected = xharness.load_png(os.path.join(TESTS, golden))
            rows.append((label, golden) + compare(logo_page.canvas_picture(browser), expected))
            if not query:
                saved = logo_page.saved_picture(browser)
                rows.append(("the same, saved (toDataURL)", golden) + compare(saved, expected))
                rows.append(("the same, saved upside down as the page did with a turned canvas",
                             golden) + compare(saved[::-1], expected))

        logo_page.open_page(browser, server, width=400)
        logo_page.wait_at_rest(browser)
        xharness.save_png(browser.screenshot(0, 0, 400, browser.evaluate("innerHeight")),
                          os.path.join(args.page, "page.png"))
        faults = logo_page.faults(browser.console)

    cores = len(os.sched_getaffinity(0))
    print(f"\n{version}, headless, software WebGL (SwiftShader); {cores} cores, "
          f"load average {os.getloadavg()[0]:.1f}.\n")
    print("| measure | value |\n|---|---|")
    print(f"| time to first frame, from navigation start (median of {LOADS} loads) | "
          f"{statistics.median(firsts):.0f} ms (from {min(firsts):.0f} to {max(firsts):.0f}) |")
    print(f"| frames per second of the page in flight, over up to {SECONDS} s | {page_rate:.1f} |")
    print(f"| frames per second of the page at rest, over {SECONDS} s | {rest_rate:.1f} |")
    print(f"| frames per second of a blank page, same browser | {blank_rate:.1f} |")
    print(f"| ratio page / blank | {page_rate / blank_rate:.2f} |")
    print(f"| frames per second of the page in flight at {LARGE} by {LARGE * 3 // 4}, over up to {SECONDS} s | "
          f"{large_rate:.1f} |")
    print(f"| the same drawn straight onto the canvas, as with WebGL 1 | {straight_rate:.1f} |")
    print(f"| ratio framebuffer and copies / straight | {large_rate / straight_rate:.2f} |")
    print("\n| picture | against | pixels off by more than 16 | largest channel error |"
          " lit pixels (page / golden) |\n|---|---|---|---|---|")
    for label, golden, fraction, largest, lit, expected_lit in rows:
        print(f"| {label} | tests/{golden} | {fraction:.3%} | {largest} | {lit} / {expected_lit} |")
    if faults:
        print("\nconsole faults:\n" + "\n".join(faults))
        sys.exit(1)


if __name__ == "__main__":
    main()
