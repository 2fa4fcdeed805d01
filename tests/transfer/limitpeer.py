#!/usr/bin/python3
"""An HTTP peer on loopback that misbehaves on request, for the transfer limit tests.

Usage: /usr/bin/python3 limitpeer.py --host 127.0.0.N

Paths:
  /size/N          N bytes with their Content-Length
  /endless         bytes without end and without a length, as fast as they are taken
  /drip            two bytes a second without end
  /silent          headers, then nothing, connection kept open
  /missing         404
  /to/URL          302 to URL (the rest of the path, unquoted)
  /loop/N          302 to /loop/N+1, without end
Prints "listening on port N" once it listens; runs until it is ended.
"""

import argparse
import ipaddress
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def head(self, status, length=None, extra=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if length is not None:
            self.send_header("Content-Length", str(length))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()

    def do_GET(self):
        path = self.path
        try:
            if path.startswith("/size/"):
                n = int(path[6:])
                self.head(200, n)
                chunk = b"x" * 65536
                while n > 0:
                    self.wfile.write(chunk[:min(n, len(chunk))])
                    n -= min(n, len(chunk))
            elif path == "/endless":
                self.head(200)
                chunk = b"y" * 65536
                while True:
                    self.wfile.write(chunk)
            elif path == "/drip":
                self.head(200)
                while True:
                    self.wfile.write(b"zz")
                    self.wfile.flush()
                    time.sleep(1)
            elif path == "/silent":
                self.head(200, 100)
                self.wfile.flush()
                time.sleep(3600)
            elif path.startswith("/to/"):
                self.head(302, 0, {"Location": urllib.parse.unquote(path[4:])})
            elif path.startswith("/loop/"):
                self.head(302, 0, {"Location": "/loop/%d" % (int(path[6:]) + 1)})
            else:
                self.head(404, 0)
        except (BrokenPipeError, ConnectionResetError):
            pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    args = parser.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        sys.exit("loopback addresses only")
    server = ThreadingHTTPServer((args.host, 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("listening on port %d" % server.server_address[1], flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
