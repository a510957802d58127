"""Serves the built page on 127.0.0.1, gzipped to browsers that accept it.

The page's three files are sent gzip-compressed when the request's
Accept-Encoding names gzip, as they are otherwise. Run by scripts/web.sh --serve;
the web tests serve the page through PageHandler too.
    serve.py DIR PORT     (PORT 0 lets the system pick one)
"""

import functools
import gzip
import http.server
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

    def log_message(self, *args):
        pass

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
        return _Body(body)


class _Body:
    """The compressed body, read by the handler's copyfile like an open file."""

    def __init__(self, data):
        self.data = data

    def read(self, size=-1):
        data, self.data = (self.data, b"") if size < 0 else (self.data[:size], self.data[size:])
        return data

    def close(self):
        pass


def make_server(directory, port, no_store=False):
    """A threading server of directory on 127.0.0.1:port; raises OSError if it cannot listen."""
    handler = functools.partial(type("Handler", (PageHandler,), {"no_store": no_store}),
                                directory=directory)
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
