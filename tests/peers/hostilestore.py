#!/usr/bin/python3
"""A loopback HTTP store that misbehaves on chosen paths, for the hostile end-to-end tests.

Usage:
  /usr/bin/python3 -u hostilestore.py --host 127.0.0.N --root DIR [--rule PATH=MODE]...

Serves DIR as "/" like `python3 -m http.server`, except on the paths a rule names:
  endless         status 200 without a length, then bytes as fast as the client takes them
  drip            status 200 without a length, then 2 bytes a second for ever
  redirect:URL    status 302 to URL (any scheme)
  cut             status 200 without a length, the first half of the file, then the connection closes
  partial         status 206 with the first half of the file (its Content-Range), though no range was asked
  choices         status 300 with a 4 kB page and no Location
  gate:FILE       status 200 with the file's length and the first half of the file; then, until FILE
                  exists, one more byte of it a second (so no stall limit is reached); then the rest.
                  FILE + ".reached" is made once the first half is out
  gzip-comment:C:Z  status 200 with a gzip image made as it is sent, not from DIR: a header whose
                  comment holds C bytes, then a tar of one member of Z zero bytes (the stream
                  deflated before the answer starts; the comment streamed)
Announces "Serving HTTP on HOST port N" on standard output once listening (port 0: a free one);
appends each request line to DIR.requests.
"""

import argparse
import functools
import http.server
import ipaddress
import os
import tarfile
import time
import zlib


def parse_args():
    p = argparse.ArgumentParser(description="Hostile loopback HTTP store for tests")
    p.add_argument("--host", required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--rule", action="append", default=[])
    args = p.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        p.error("--host must be a loopback address")
    rules = {}
    for rule in args.rule:
        path, _, mode = rule.partition("=")
        rules[path] = mode
    return args, rules


def make_handler(root, rules):
    log_path = os.path.abspath(root) + ".requests"

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, format, *args):
            pass

        def do_GET(self):
            with open(log_path, "a") as f:
                f.write(self.requestline + "\n")
            mode = rules.get(self.path.split("?")[0])
            if mode is None:
                return super().do_GET()
            try:
                if mode.startswith("gzip-comment:"):
                    return self.send_commented_gzip(mode)
                if mode in ("cut", "partial", "choices"):
                    return self.send_hostile_file(mode)
                if mode.startswith("gate:"):
                    return self.send_gated_file(mode[len("gate:"):])
                if mode.startswith("redirect:"):
                    self.send_response(302)
                    self.send_header("Location", mode[len("redirect:"):])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.end_headers()
                if mode == "endless":
                    chunk = b"<Revision Version=\"9.0.0.0\"/>\n" * 2048
                    while True:
                        self.wfile.write(chunk)
                elif mode == "drip":
                    while True:
                        self.wfile.write(b"<a")
                        self.wfile.flush()
                        time.sleep(1)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def send_gated_file(self, gate):
            with open(self.translate_path(self.path), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            at = len(data) // 2
            self.wfile.write(data[:at])
            self.wfile.flush()
            open(gate + ".reached", "w").close()
            while not os.path.exists(gate) and at < len(data) - 1:
                self.wfile.write(data[at : at + 1])
                self.wfile.flush()
                at += 1
                time.sleep(1)
            self.wfile.write(data[at:])
            self.wfile.flush()
        def send_commented_gzip(self, mode):
            comment, zeros = (int(n) for n in mode.split(":")[1:3])
            member = tarfile.TarInfo("zeros")
            member.size = zeros
            header = member.tobuf(format=tarfile.USTAR_FORMAT)
            tail = b"\0" * (-zeros % 512 + 1024)
            # A full flush empties the compressor's history, so every whole chunk of zeros packs to
            # the same bytes: a gigabyte is deflated once per megabyte, not a thousand times.
            deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
            stream = [deflate.compress(header), deflate.flush(zlib.Z_FULL_FLUSH)]
            crc = zlib.crc32(header)
            chunk = b"\0" * (1 << 20)
            packed = None
            left = zeros
            while left >= len(chunk):
                packed = packed or deflate.compress(chunk) + deflate.flush(zlib.Z_FULL_FLUSH)
                stream.append(packed)
                crc = zlib.crc32(chunk, crc)
                left -= len(chunk)
            if left > 0:
                stream.append(deflate.compress(chunk[:left]))
                crc = zlib.crc32(chunk[:left], crc)
            stream.append(deflate.compress(tail))
            crc = zlib.crc32(tail, crc)
            stream.append(deflate.flush())
            length = len(header) + zeros + len(tail)
            body = b"".join(stream) + crc.to_bytes(4, "little") + (length & 0xFFFFFFFF).to_bytes(4, "little")
            start = b"\x1f\x8b\x08\x10\0\0\0\0\0\x03"
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(start) + comment + 1 + len(body)))
            self.end_headers()
            self.wfile.write(start)
            text = b"c" * (1 << 20)
            left = comment
            while left > 0:
                piece = text if left >= len(text) else text[:left]
                self.wfile.write(piece)
                left -= len(piece)
            self.wfile.write(b"\0" + body)

        def send_hostile_file(self, mode):
            if mode == "choices":
                body = (b"<html><body>" + b"<a href=\"/elsewhere\">one of many</a>\n" * 120)[:4000]
                body += b" " * (4096 - len(body))
                self.send_response(300)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            with open(self.translate_path(self.path), "rb") as f:
                data = f.read()
            half = data[: len(data) // 2]
            if mode == "partial":
                self.send_response(206)
                self.send_header("Content-Range", "bytes 0-%d/%d" % (len(half) - 1, len(data)))
                self.send_header("Content-Length", str(len(half)))
            else:
                self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            self.wfile.write(half)
            self.wfile.flush()

    return functools.partial(Handler, directory=root)


def main():
    args, rules = parse_args()
    server = http.server.ThreadingHTTPServer((args.host, 0), make_handler(args.root, rules))
    server.daemon_threads = True
    print("Serving HTTP on %s port %d" % (args.host, server.server_address[1]), flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
