"""Serves the built page on 127.0.0.1: its three files and nothing else.

Only index.html (also at /), logo.js and logo.wasm are served, each a regular
file of the server's own user opened without following a link; any other path
is a 404 and a malformed one a 400, so the rest of the build folder (its cache, its logs, whatever a
link points at) stays private. Each file goes out gzip-compressed when the
request's Accept-Encoding admits gzip, and as it is on disk otherwise.

Caching: every reply carries an ETag (the first 16 hex digits of the file's
SHA-256, marked for the gzipped body), Last-Modified and Vary: Accept-Encoding,
and answers a matching If-None-Match or If-Modified-Since with a 304. The page
loads logo.js?v=V and logo.wasm?v=W, V and W being those same digits, which the
build writes into index.html; such an address is served only while the file
has that version, and may then be kept for good (immutable), while index.html
and the unversioned addresses are revalidated on every visit. So a browser
never runs a cached logo.js with a logo.wasm of another build.

Each request is logged on stderr. Run by scripts/web.sh --serve; the web tests
serve the page through make_server too, uncached and quiet.
    serve.py DIR PORT     (PORT 0 lets the system pick one)
"""

import email.utils
import gzip
import hashlib
import http.server
import os
import re
import signal
import stat
import sys
import urllib.parse

# The page's files and their types; WebAssembly must be application/wasm for
# browsers to compile it as it arrives.
PAGE_FILES = {
    "index.html": "text/html; charset=utf-8",
    "logo.js": "text/javascript; charset=utf-8",
    "logo.wasm": "application/wasm",
}
# Files whose addresses carry their version (?v=); index.html names them.
VERSIONED = ("logo.js", "logo.wasm")
# Far more than the page's files ever hold; a larger file is not one of them.
MAX_FILE_BYTES = 16 << 20
KEEP_FOR_GOOD = "public, max-age=31536000, immutable"
REVALIDATE = "no-cache"
# A percent sign not followed by two hex digits, or a character that has no
# place in a request's path.
MALFORMED = re.compile(r"%(?![0-9A-Fa-f]{2})|[\x00-\x20\x7f]")


def compress(data):
    """A file's body as the server sends it gzipped (no time stamp: the same bytes every time)."""
    return gzip.compress(data, 6, mtime=0)


def version(data):
    """A file's version as the page's addresses and the ETags name it."""
    return hashlib.sha256(data).hexdigest()[:16]


def accepts_gzip(header):
    """Whether an Accept-Encoding header value admits gzip: named, and not with q=0."""
    for item in (header or "").split(","):
        name, _, params = item.partition(";")
        if name.strip().lower() != "gzip":
            continue
        quality = params.strip().lower().replace(" ", "")
        try:
            return not quality.startswith("q=") or float(quality[2:]) > 0
        except ValueError:
            return False
    return False


class Refused(Exception):
    """A request the server does not answer with a file: its status and, for the log, why."""

    def __init__(self, status, reason):
        super().__init__(reason)
        self.status = status


def page_file(target):
    """The page file a request's target names and its query's version (None
    without one); Refused for anything else."""
    path, _, query = target.partition("?")
    if MALFORMED.search(path) or not path.startswith("/"):
        raise Refused(400, "a malformed path")
    try:
        name = urllib.parse.unquote(path[1:], errors="strict") or "index.html"
        fields = urllib.parse.parse_qs(query, errors="strict")
    except UnicodeDecodeError:
        raise Refused(400, "not UTF-8") from None
    if MALFORMED.search(name):
        raise Refused(400, "a control character in the path")
    if name not in PAGE_FILES:
        raise Refused(404, "not one of the page's files")
    asked = fields.get("v", [None])[-1] if name in VERSIONED else None
    return name, asked


def read_page_file(directory, name):
    """The bytes and modification time of a regular file directly in directory,
    opened without following a link; Refused if it is missing or not such a file."""
    try:
        folder = os.open(directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError as error:
        raise Refused(404, f"the page's folder cannot be opened: {error.strerror}") from None
    try:
        fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                     dir_fd=folder)
    except OSError as error:
        reason = "a link" if os.path.islink(os.path.join(directory, name)) else error.strerror
        raise Refused(404, f"{name}: {reason}") from None
    finally:
        os.close(folder)
    try:
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode):
            raise Refused(404, f"{name}: not a regular file")
        # The build writes the page as the user who serves it; a file of
        # someone else's in the folder is none of the page's.
        if info.st_uid != os.geteuid():
            raise Refused(404, f"{name}: owned by user {info.st_uid}, not this server's")
        if info.st_size > MAX_FILE_BYTES:
            raise Refused(404, f"{name}: larger than a page file can be")
        with os.fdopen(os.dup(fd), "rb") as source:
            return source.read(MAX_FILE_BYTES + 1), info.st_mtime
    finally:
        os.close(fd)


def not_modified(headers, etag, modified):
    """Whether a request's validators match the reply's: If-None-Match first, as
    HTTP asks, else If-Modified-Since."""
    matches = headers.get("If-None-Match")
    if matches is not None:
        tags = [tag.strip().removeprefix("W/") for tag in matches.split(",")]
        return "*" in tags or etag in tags
    since = headers.get("If-Modified-Since")
    if since is None:
        return False
    try:
        parsed = email.utils.parsedate_to_datetime(since)
    except (TypeError, ValueError):
        return False
    return parsed is not None and int(modified) <= parsed.timestamp()


class PageHandler(http.server.BaseHTTPRequestHandler):
    """Serves the page's three files from one folder, gzipped where accepted."""

    directory = "."
    no_store = False
    quiet = False
    server_version = "logo-page"

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def answer(self, with_body):
        try:
            name, asked = page_file(self.path)
            data, modified = read_page_file(self.directory, name)
            current = version(data)
            if asked is not None and asked != current:
                raise Refused(404, f"{name}: version {asked} asked, {current} here")
        except Refused as refusal:
            self.log_message("refused %r: %s", self.path, refusal)
            self.refuse(refusal.status)
            return
        zipped = accepts_gzip(self.headers.get("Accept-Encoding"))
        etag = f'"{current}-gzip"' if zipped else f'"{current}"'
        if self.no_store:
            policy = "no-store"
        else:
            policy = KEEP_FOR_GOOD if asked is not None else REVALIDATE
        if not_modified(self.headers, etag, modified):
            self.send_response(304)
            self.send_validators(etag, modified, policy)
            self.end_headers()
            return
        body = compress(data) if zipped else data
        self.send_response(200)
        self.send_header("Content-Type", PAGE_FILES[name])
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_validators(etag, modified, policy)
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def refuse(self, status):
        """A short plain reply that no cache keeps: a later build may have the file."""
        body = f"{status} {self.responses[status][0]}\n".encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def version_string(self):
        return self.server_version

    def send_validators(self, etag, modified, policy):
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(modified, usegmt=True))
        self.send_header("Cache-Control", policy)
        self.send_header("Vary", "Accept-Encoding")


class PageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # One line, not a traceback: a client that went away mid-reply is the usual cause.
        error = sys.exc_info()[1]
        print(f"serve.py: request from {client_address[0]} failed: {error!r}", file=sys.stderr)


def make_server(directory, port, no_store=False, quiet=False, handler=PageHandler):
    """A threading server of directory's page on 127.0.0.1:port, which with
    no_store tells browsers to keep no copy, and with quiet logs nothing;
    raises OSError if it cannot listen."""
    settings = {"directory": os.path.abspath(directory), "no_store": no_store, "quiet": quiet}
    return PageServer(("127.0.0.1", port), type("Handler", (handler,), settings))


def main():
    directory, port = sys.argv[1], int(sys.argv[2])
    try:
        server = make_server(directory, port)
    except OSError as error:
        sys.exit(f"web.sh: cannot serve on 127.0.0.1:{port}: {error.strerror}")
    print(f"Open http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops the server)",
          flush=True)
    # Stopped by its service manager or a test as by Ctrl-C: quietly, status 0.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
