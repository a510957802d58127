"""Headless chromium driven over the DevTools protocol, and a local web server.

Chromium speaks the protocol on a pair of pipes (--remote-debugging-pipe), so no
port is opened for it; the page is served from 127.0.0.1 on a port the kernel
picks. Every wait is a bounded poll for a condition. Used by the web tests and
by the figures script.
"""

import base64
import fcntl
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from PIL import Image

# The page's own server, as scripts/web.sh --serve runs it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import serve  # noqa: E402


# What the DevTools protocol answers an evaluation while the page navigates.
NAVIGATING = ("Inspected target navigated or closed", "Execution context was destroyed",
              "Cannot find context with specified id")


class Timeout(AssertionError):
    pass


def find_chromium():
    """The browser named by LOGO_CHROMIUM, else the first of the usual names on PATH."""
    named = os.environ.get("LOGO_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


_sandbox = None


def sandbox_choice():
    """Chromium's extra arguments for its sandbox and why, decided once per process.

    The sandbox runs unless it cannot: as root (Chromium refuses it there) or
    where the user namespaces it is built on are refused, as in many
    containers and chroots; a probe that makes the same namespaces tells.
    """
    global _sandbox
    if _sandbox is not None:
        return _sandbox
    if os.geteuid() == 0:
        _sandbox = (["--no-sandbox"], "without its sandbox: running as root")
        return _sandbox
    unshare = shutil.which("unshare")
    if unshare is None:
        _sandbox = ([], "in its sandbox (unshare is missing, so the sandbox is not probed)")
        return _sandbox
    probe = subprocess.run([unshare, "--user", "--pid", "--net", "--fork", "true"],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if probe.returncode == 0:
        _sandbox = ([], "in its sandbox")
    else:
        said = (probe.stderr.strip().splitlines() or ["no message"])[-1]
        _sandbox = (["--no-sandbox"],
                    f"without its sandbox: this machine refuses the user namespaces it needs ({said})")
    return _sandbox


class PageServer:
    """Serves one directory on 127.0.0.1 from a thread, as scripts/web.sh --serve
    does but uncached, so that every test loads the page afresh; a context manager."""

    def __init__(self, directory, handler=serve.PageHandler):
        self.httpd = serve.make_server(directory, 0, no_store=True, quiet=True, handler=handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)

    @property
    def address(self):
        host, port = self.httpd.server_address[:2]
        return f"http://{host}:{port}/"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(10)


class Chromium:
    """One headless browser with one page; a context manager.

    The profile lives in a new temporary directory that is removed afterwards.
    Console messages and uncaught exceptions of the page are kept in `console`.
    """

    def __init__(self, binary, width=300, height=225, extra_args=()):
        self.binary = binary
        self.extra_args = list(extra_args)
        self.size = (width, height)
        self.console = []
        self._next_id = 0
        self._replies = {}
        self._arrived = threading.Condition()
        self._closed = False

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="logo-web-")
        try:
            self._start()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _start(self):
        to_browser, from_us = os.pipe()
        to_us, from_browser = os.pipe()
        args = [self.binary, "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--mute-audio",
                f"--user-data-dir={self.profile}", "--remote-debugging-pipe",
                f"--window-size={self.size[0]},{self.size[1]}"]
        sandbox, how = sandbox_choice()
        print(f"headless: chromium runs {how}", file=sys.stderr, flush=True)
        args += sandbox + self.extra_args
        args.append("about:blank")

        def child_fds():
            # The browser reads commands on fd 3 and writes replies on fd 4;
            # copies above both keep one pipe end from overwriting the other.
            reading = fcntl.fcntl(to_browser, fcntl.F_DUPFD_CLOEXEC, 10)
            writing = fcntl.fcntl(from_browser, fcntl.F_DUPFD_CLOEXEC, 10)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        # close_fds=False: fds 3 and 4 exist only in the child; every other fd
        # of this process is close-on-exec.
        # Its own messages are kept for a failure's report.
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(args, close_fds=False,
                                     preexec_fn=child_fds, stdin=subprocess.DEVNULL,
                                     stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        os.close(to_browser)
        os.close(from_browser)
        self._out = os.fdopen(from_us, "wb")
        self._in = os.fdopen(to_us, "rb")
        self._reader = threading.Thread(target=self._read_all, daemon=True)
        self._reader.start()
        try:
            target = self.call("Target.createTarget", url="about:blank")["targetId"]
        except Timeout as error:
            raise Timeout(f"{error}; chromium's last lines:\n{self.last_lines()}") from None
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Runtime", "Page", "Log"):
            self.send(f"{domain}.enable")
        self.resize(*self.size)

    def _ended(self, method):
        return RuntimeError(f"chromium ended before answering {method}; its last lines:\n"
                            f"{self.last_lines()}")

    def last_lines(self, count=10):
        """The browser's own last lines of output, indented, for a report."""
        self.log.seek(0)
        lines = [line for line in self.log.read().decode(errors="replace").splitlines()
                 if line.strip()]
        return "\n".join("    " + line for line in lines[-count:]) or "    (none)"

    def __exit__(self, *exc):
        proc = getattr(self, "proc", None)
        if proc is not None and proc.poll() is None:
            try:
                self.call("Browser.close", timeout=10)
            except (Timeout, OSError, RuntimeError):
                pass
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, 9)
                proc.wait(10)
        for stream in (getattr(self, "_out", None), getattr(self, "_in", None),
                       getattr(self, "log", None)):
            if stream is not None:
                try:
                    stream.close()
                except BrokenPipeError:
                    pass  # what was left for a browser that has ended
        shutil.rmtree(self.profile, ignore_errors=True)

    def _read_all(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self._in.fileno(), 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self._arrived:
                    self._closed = True
                    self._arrived.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                self._dispatch(json.loads(raw))

    def _dispatch(self, message):
        method = message.get("method")
        if method == "Runtime.consoleAPICalled":
            params = message["params"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
        elif method == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            text = details.get("exception", {}).get("description", details.get("text", ""))
            self.console.append(("exception", "Uncaught " + text))
        elif method == "Log.entryAdded":
            entry = message["params"]["entry"]
            self.console.append((entry["level"], entry["text"]))
        if "id" in message:
            with self._arrived:
                self._replies[message["id"]] = message
                self._arrived.notify_all()

    def send(self, method, **params):
        """Sends a command to the page and returns its id without waiting."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if method.split(".")[0] not in ("Target", "Browser"):
            message["sessionId"] = self.session
        self._out.write(json.dumps(message).encode() + b"\0")
        self._out.flush()
        return self._next_id

    def call(self, method, timeout=20.0, **params):
        """Sends a command and waits for its reply."""
        try:
            ident = self.send(method, **params)
        except BrokenPipeError:
            raise self._ended(method) from None
        with self._arrived:
            if not self._arrived.wait_for(lambda: ident in self._replies or self._closed, timeout):
                raise Timeout(f"no reply to {method} within {timeout}s")
            if ident not in self._replies:
                raise self._ended(method)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error'].get('message')}")
        return reply["result"]

    def evaluate(self, expression, timeout=20.0):
        """The value of a JavaScript expression in the page; a promise is awaited."""
        result = self.call("Runtime.evaluate", timeout=timeout, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails'].get('text')}")
        return result["result"].get("value")

    def wait_for(self, expression, what, timeout=20.0):
        """Polls a JavaScript expression until it is true; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except RuntimeError as error:
                # A page that is navigating has no context to evaluate in
                # for a moment: that is "not yet", not a failure.
                if not any(phrase in str(error) for phrase in NAVIGATING):
                    raise
                value = None
            if value:
                return value
            if time.monotonic() > deadline:
                raise Timeout(f"timed out after {timeout}s waiting for {what}")
            time.sleep(0.01)

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def resize(self, width, height, scale=1, mobile=False):
        """Sets the size of the page's viewport in CSS pixels, scale device pixels
        each; a mobile viewport comes with a touch screen."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=mobile)
        self.call("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=5)

    def click(self, x, y):
        """A press and release of the left mouse button at (x, y) in CSS pixels."""
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def tap(self, x, y):
        """A finger's touch and lift at (x, y) in CSS pixels, on the touch screen
        of a mobile viewport."""
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def key(self, key, code, key_code):
        """One press and release of a key, as the keyboard would send it."""
        for kind in ("keyDown", "keyUp"):
            event = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code}
            if kind == "keyDown" and len(key) == 1:
                event["text"] = key
            self.call("Input.dispatchKeyEvent", **event)

    def screenshot(self, x, y, width, height):
        """The page's pixels in a rectangle, as an HxWx3 uint8 array."""
        data = self.call("Page.captureScreenshot", format="png",
                         clip={"x": x, "y": y, "width": width, "height": height, "scale": 1})
        with Image.open(io.BytesIO(base64.b64decode(data["data"]))) as image:
            return np.asarray(image.convert("RGB"))
