#!/usr/bin/python3
"""A loopback HTTP proxy for the transfer tests: it records each request and forwards it.

Usage:
  /usr/bin/python3 recordingproxy.py --host 127.0.0.N --log FILE [--hide-length]

Options:
  --host ADDR      address to listen on; must be a loopback address (127.0.0.0/8)
  --port N         port to listen on; 0 (the default) lets the system choose a free one
  --log FILE       append one line per request: the request line, a tab, and the
                   Proxy-Authorization header as sent ("" when absent)
  --hide-length    pass responses on without their Content-Length, ending the body by closing
                   the connection, so the client learns no size in advance

Once listening it prints "Serving proxy on ADDR port N" on standard output. It forwards only
absolute http:// requests to loopback hosts; any other target gets "403 Forbidden".
"""

import argparse
import http.client
import http.server
import ipaddress
import socket
import sys
import urllib.parse

HOP_BY_HOP = {"connection", "keep-alive", "proxy-authorization", "proxy-connection", "te", "trailers",
              "transfer-encoding", "upgrade"}


def parse_args():
    p = argparse.ArgumentParser(description="Recording loopback HTTP proxy for tests")
    p.add_argument("--host", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--log", required=True)
    p.add_argument("--hide-length", action="store_true")
    args = p.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        p.error("--host must be a loopback address")
    return args


def is_loopback(host):
    try:
        return ipaddress.ip_address(socket.gethostbyname(host)).is_loopback
    except (OSError, ValueError):
        return False


def make_handler(args):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def do_GET(self):
            with open(args.log, "a") as f:
                f.write("%s\t%s\n" % (self.requestline, self.headers.get("Proxy-Authorization", "")))
            target = urllib.parse.urlsplit(self.path)
            if target.scheme != "http" or not target.hostname or not is_loopback(target.hostname):
                self.send_error(403)
                return
            path = target.path or "/"
            if target.query:
                path += "?" + target.query
            upstream = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=30)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
            try:
                upstream.request("GET", path, headers=headers)
                reply = upstream.getresponse()
            except OSError:
                self.send_error(502)
                return
            self.send_response(reply.status, reply.reason)
            for k, v in reply.getheaders():
                if k.lower() in HOP_BY_HOP or (args.hide_length and k.lower() == "content-length"):
                    continue
                self.send_header(k, v)
            self.send_header("Connection", "close")
            self.end_headers()
            while True:
                chunk = reply.read(16384)
                if not chunk:
                    break
                self.wfile.write(chunk)
            upstream.close()

        def log_message(self, format, *a):
            sys.stderr.write("proxy: " + (format % a) + "\n")

    return Handler


def main():
    args = parse_args()
    server = http.server.ThreadingHTTPServer((args.host, args.port), make_handler(args))
    print("Serving proxy on %s port %d" % (args.host, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
