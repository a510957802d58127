"""Serves the built page on 127.0.0.1, gzipped to browsers that accept it.

Files of the page's kinds (HTML, JavaScript, WebAssembly, ...) go out
gzip-compressed when the request's Accept-Encoding admits gzip, and as they are
on disk otherwise; each request is logged on stderr. Run by scripts/web.sh
--serve; the web tests serve the page through make_server too, uncached and
quiet.
    serve.py DIR PORT     (PORT 0 lets the system pick one)
"""

import functools
import gzip
import http.server
import io
import os
import signal
import sys

# Types a browser gains from compressing; the page's WebAssembly among them.
COMPRESSIBLE = (".html", ".js", ".wasm", ".css", ".svg", ".json", ".txt")


def compress(data):
    """A file's body as the server sends it gzipped (no time stamp: the same bytes every time)."""
    return gzip.compress(data, 6, mtime=0)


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


class PageHandler(http.server.SimpleHTTPRequestHandler):
    """A static file server that compresses the page's files on the way out."""

    no_store = False
    quiet = False

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)

    def end_headers(self):
        if self.no_store:
            self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.partition("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if (not os.path.isfile(path) or not path.endswith(COMPRESSIBLE)
                or not accepts_gzip(self.headers.get("Accept-Encoding"))):
            return super().send_head()
        with open(path, "rb") as source:
            body = compress(source.read())
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return io.BytesIO(body)


def make_server(directory, port, no_store=False, quiet=False):
    """A threading server of directory on 127.0.0.1:port, which with no_store
    tells browsers to keep no copy, and with quiet logs nothing; raises OSError
    if it cannot listen."""
    settings = {"no_store": no_store, "quiet": quiet}
    handler = functools.partial(type("Handler", (PageHandler,), settings), directory=directory)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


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
