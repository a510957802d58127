"""Figures of the browser build for docs/web.md, from one run: the output's size
raw and gzipped, the time to the first frame, the frame rate against a blank
page's in the same browser, and the picture difference against the window.
Also writes a picture of the whole page, page.png, into the page's folder.
Run by scripts/web.sh --figures:
    figures.py --page DIR [--chromium PATH]
"""

import argparse
import gzip
import os
import statistics
import sys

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


def sizes(page):
    rows = []
    for name in ("index.html", "logo.js", "logo.wasm"):
        with open(os.path.join(page, name), "rb") as handle:
            data = handle.read()
        rows.append((name, len(data), len(gzip.compress(data, 9))))
    rows.append(("total", sum(r[1] for r in rows), sum(r[2] for r in rows)))
    return rows


def frame_rate(browser, seconds):
    """Animation frames per second counted by the page over the given seconds."""
    return browser.evaluate(
        "new Promise(function (done) { var start = performance.now(), first = null, frames = 0;"
        " function tick(now) { if (first === null) first = now; else frames++;"
        " if (now - first < %d) requestAnimationFrame(tick);"
        " else done(frames * 1000 / (now - first)); }"
        " requestAnimationFrame(tick); })" % (seconds * 1000), timeout=seconds + 30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", default=headless.find_chromium())
    args = parser.parse_args()
    if not args.chromium:
        parser.error("no chromium on PATH; name one with --chromium or LOGO_CHROMIUM")

    print("| file | bytes | gzip -9 |\n|---|---|---|")
    for name, raw, packed in sizes(args.page):
        print(f"| {name} | {raw} | {packed} |")

    with headless.PageServer(args.page) as server, headless.Chromium(args.chromium) as browser:
        version = browser.call("Browser.getVersion")["product"]
        firsts = []
        for _ in range(LOADS):
            logo_page.open_page(browser, server)
            firsts.append(browser.evaluate("Module.firstFrameTime"))
        page_rate = frame_rate(browser, SECONDS)
        browser.navigate("about:blank")
        browser.wait_for("location.href == 'about:blank' && document.readyState == 'complete'",
                         "a blank page")
        blank_rate = frame_rate(browser, SECONDS)

        rows = []
        for label, query, golden in GOLDENS:
            logo_page.open_page(browser, server, query)
            if not query:
                logo_page.wait_steps(browser, 239)
            picture = logo_page.canvas_picture(browser)
            expected = xharness.load_png(os.path.join(TESTS, golden))
            error = abs(picture.astype(int) - expected.astype(int)).max(axis=2)
            rows.append((label, golden, xharness.differing_fraction(picture, expected),
                         int(error.max()), logo_page.lit_pixels(picture),
                         logo_page.lit_pixels(expected)))

        logo_page.open_page(browser, server, width=400, height=300)
        logo_page.wait_steps(browser, 239)
        xharness.save_png(browser.screenshot(0, 0, 400, browser.evaluate("innerHeight")),
                          os.path.join(args.page, "page.png"))
        faults = logo_page.faults(browser.console)

    cores = len(os.sched_getaffinity(0))
    print(f"\n{version}, headless, software WebGL (SwiftShader); {cores} cores, "
          f"load average {os.getloadavg()[0]:.1f}.\n")
    print(f"| measure | value |\n|---|---|")
    print(f"| time to first frame, from navigation start (median of {LOADS} loads) | "
          f"{statistics.median(firsts):.0f} ms (from {min(firsts):.0f} to {max(firsts):.0f}) |")
    print(f"| frames per second of the page, over {SECONDS} s | {page_rate:.1f} |")
    print(f"| frames per second of a blank page, same browser | {blank_rate:.1f} |")
    print(f"| ratio page / blank | {page_rate / blank_rate:.2f} |")
    print("\n| picture | against | pixels off by more than 16 | largest channel error |"
          " lit pixels (page / golden) |\n|---|---|---|---|---|")
    for label, golden, fraction, largest, lit, expected_lit in rows:
        print(f"| {label} | tests/{golden} | {fraction:.3%} | {largest} | {lit} / {expected_lit} |")
    if faults:
        print("\nconsole faults:\n" + "\n".join(faults))
        sys.exit(1)


if __name__ == "__main__":
    main()
