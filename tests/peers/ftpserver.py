#!/usr/bin/python3
"""A loopback FTP server for the transfer tests (pyftpdlib).

Usage:
  /usr/bin/python3 ftpserver.py --host 127.0.0.N --root DIR [options]

Options:
  --host ADDR        address to listen on; must be a loopback address (127.0.0.0/8)
  --port N           port to listen on; 0 (the default) lets the system choose a free one
  --root DIR         folder served as "/"; it must exist
  --mkdir NAME       create DIR/NAME before serving (repeatable), e.g. --mkdir presets
  --user NAME        login name (default "rz4ftp")
  --password TEXT    login password (default "wokrunel@907")
  --ready FILE       once listening, write the bound port in decimal to FILE (written whole, by
                     rename, so a reader never sees a partial number)
  --log FILE         append every command received, one line each, as sent (PASS included)
  --fail-retr K      answer the next K RETR commands with "451 Injected failure." (a passing
                     failure, which a client may try again)
  --fail-stor K      the same for STOR
  --fail-nlst K      the same for NLST
  --refuse-dele      answer every DELE with "550 Delete refused."
  --refuse-file NAME answer SIZE and RETR of a file called NAME (in any folder, repeatable) with
                     "550 Not available." (a file the unit lists but cannot serve)
  --refusal TEXT     the text after "550 " of those answers in place of "Not available." (control
                     bytes and all, as a hostile unit might send)
  --refusal-code N   the reply code of those answers in place of 550 (e.g. 450, a passing refusal)
  --refuse-command CMD
                     answer every command CMD (e.g. STOR, DELE, NLST; repeatable) with the reply
                     of --refusal-code and --refusal
  --declare-size NAME=N
                     answer SIZE of a file called NAME (in any folder, repeatable) with "213 N",
                     whatever its real size (a unit that declares more than it would send)
  --stall CMD        on command CMD (e.g. RETR) stop answering on that connection, keep it open
  --silent           accept connections but never greet or answer (a peer that times out)
  --nlst-form FORM   list a folder's names by NLST as a hostile unit might: "twice" names each
                     one twice, "cr-split" sends each as NAME CR NAME (a lone CR inside a line),
                     "cr-older" as NAME CR OLDER, where OLDER is NAME with its first "_20" made
                     "_19" (half a line that reads as an older version of a file that is there)
  --refuse-stored CODE:DELAY
                     take every STOR's data whole, then remove the file and, DELAY seconds later
                     (as a unit writing to flash), answer "CODE Refused after the data." in
                     place of 226 (e.g. 552:2 or 451:2)
  --read-limit N     take an upload's data at most N bytes a second (a slow unit)
  --one-session      serve one session per client address at a time: a second one, opened while
                     the first is still open, is greeted with "421 Too many connections..." and
                     closed (a unit that takes one session per client)
  --plain            a unit that knows only what every unit does: log in, change folder, list,
                     RETR, STOR, DELE (with TYPE, PASV/EPSV, PORT, PWD, NOOP, QUIT to carry them);
                     every other command (RNFR, RNTO, SIZE, REST, MDTM, FEAT, ...) is answered
                     "502 Command not implemented."
  --mute-quit        never answer QUIT and keep the connection open (a unit that drops off the
                     network as it reboots)
  --hold-final SECONDS
                     take every STOR's data whole, keep the file, and answer its 226 only SECONDS
                     later (a unit writing a large image to flash)
  --watch-stdin      exit when standard input reaches end of file (the test's pipe closes)
  --verbose          log the server's own lines to standard error

The failure counters are shared by all connections of the one server process.
"""

import argparse
import ipaddress
import logging
import os
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def parse_args():
    p = argparse.ArgumentParser(description="Loopback FTP server for tests")
    p.add_argument("--host", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--root", required=True)
    p.add_argument("--mkdir", action="append", default=[])
    p.add_argument("--user", default="rz4ftp")
    p.add_argument("--password", default="wokrunel@907")
    p.add_argument("--ready")
    p.add_argument("--log")
    p.add_argument("--fail-retr", type=int, default=0)
    p.add_argument("--fail-stor", type=int, default=0)
    p.add_argument("--fail-nlst", type=int, default=0)
    p.add_argument("--refuse-dele", action="store_true")
    p.add_argument("--refuse-file", action="append", default=[])
    p.add_argument("--refusal", default="Not available.")
    p.add_argument("--refusal-code", default="550")
    p.add_argument("--refuse-command", action="append", default=[])
    p.add_argument("--declare-size", action="append", default=[])
    p.add_argument("--stall")
    p.add_argument("--silent", action="store_true")
    p.add_argument("--nlst-form", choices=["twice", "cr-split", "cr-older"])
    p.add_argument("--refuse-stored")
    p.add_argument("--read-limit", type=int, default=0)
    p.add_argument("--one-session", action="store_true")
    p.add_argument("--plain", action="store_true")
    p.add_argument("--mute-quit", action="store_true")
    p.add_argument("--hold-final", type=float, default=0)
    p.add_argument("--watch-stdin", action="store_true")
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        p.error("--host must be a loopback address")
    return args


def write_ready(path, port):
    if not path:
        return
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, path)


def watch_stdin():
    def run():
        while sys.stdin.buffer.read(4096):
            pass
        os._exit(0)

    threading.Thread(target=run, daemon=True).start()


# What a plain unit answers; anything else is 502.
PLAIN_COMMANDS = {
    "USER", "PASS", "ACCT", "QUIT", "NOOP", "SYST", "CWD", "XCWD", "CDUP", "XCUP", "PWD", "XPWD",
    "TYPE", "MODE", "STRU", "PASV", "EPSV", "PORT", "EPRT", "LIST", "NLST", "RETR", "STOR", "DELE",
    "ABOR",
}


def make_handler(args):
    class Handler(FTPHandler):
        failures = {"RETR": args.fail_retr, "STOR": args.fail_stor, "NLST": args.fail_nlst}
        refuse_dele = args.refuse_dele
        refused_files = set(args.refuse_file)
        refusal = args.refusal
        refusal_code = args.refusal_code
        refused_commands = set(command.upper() for command in args.refuse_command)
        declared_sizes = dict(entry.split("=", 1) for entry in args.declare_size)
        stall = args.stall.upper() if args.stall else None
        log_path = args.log
        auth_failed_timeout = 0
        stalled = False
        nlst_form = args.nlst_form
        refuse_stored = args.refuse_stored.split(":") if args.refuse_stored else None
        stored_path = None
        plain = args.plain
        mute_quit = args.mute_quit
        hold_final = args.hold_final
        holding = False

        def pre_process_command(self, line, cmd, arg):
            if self.log_path:
                with open(self.log_path, "a") as f:
                    f.write(line + "\n")
            if self.stalled:
                return
            if self.plain and cmd not in PLAIN_COMMANDS:
                self.respond("502 Command not implemented.")
                return
            if cmd == "QUIT" and self.mute_quit:
                return
            if cmd == self.stall:
                self.stalled = True
                return
            if Handler.failures.get(cmd, 0) > 0:
                Handler.failures[cmd] -= 1
                self.respond("451 Injected failure.")
                return
            if cmd == "DELE" and self.refuse_dele:
                self.respond("550 Delete refused.")
                return
            if cmd in self.refused_commands:
                self.respond(self.refusal_code + " " + self.refusal)
                return
            if cmd in ("SIZE", "RETR") and arg.rsplit("/", 1)[-1] in self.refused_files:
                self.respond(self.refusal_code + " " + self.refusal)
                return
            if cmd == "SIZE" and arg.rsplit("/", 1)[-1] in self.declared_sizes:
                self.respond("213 " + self.declared_sizes[arg.rsplit("/", 1)[-1]])
                return
            if cmd == "STOR" and self.refuse_stored:
                self.stored_path = self.fs.ftp2fs(self.fs.ftpnorm(arg))
            if cmd == "STOR" and self.hold_final > 0:
                self.holding = True
            super().pre_process_command(line, cmd, arg)

        def respond(self, resp, logfun=logging.debug):
            if self.holding and resp.startswith("226"):
                self.holding = False
                self.ioloop.call_later(self.hold_final, super().respond, resp)
                return
            if self.stored_path and resp.startswith("226"):
                path, self.stored_path = self.stored_path, None
                code, delay = self.refuse_stored
                if os.path.exists(path):
                    os.remove(path)
                self.ioloop.call_later(float(delay), super().respond, code + " Refused after the data.")
                return
            super().respond(resp, logfun)

        def ftp_NLST(self, path):
            if not self.nlst_form or not self.fs.isdir(path):
                return super().ftp_NLST(path)
            names = sorted(self.run_as_current_user(self.fs.listdir, path))
            if self.nlst_form == "twice":
                lines = [name for name in names for _ in range(2)]
            elif self.nlst_form == "cr-older":
                lines = [name + "\r" + name.replace("_20", "_19", 1) for name in names]
            else:
                lines = [name + "\r" + name for name in names]
            data = "".join(line + "\r\n" for line in lines)
            self.push_dtp_data(data.encode("utf8"), cmd="NLST")
            return path

    return Handler


def serve_silently(args):
    listener = socket.create_server((args.host, args.port))
    write_ready(args.ready, listener.getsockname()[1])
    held = []
    while True:
        conn, _ = listener.accept()
        held.append(conn)  # kept open and never answered


def main():
    args = parse_args()
    logging.basicConfig(level=logging.INFO if args.verbose else logging.WARNING, stream=sys.stderr)
    for name in args.mkdir:
        os.makedirs(os.path.join(args.root, name), exist_ok=True)
    if args.watch_stdin:
        watch_stdin()
    if args.silent:
        serve_silently(args)
        return
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    handler = make_handler(args)
    handler.authorizer = authorizer
    if args.read_limit > 0:
        class SlowDTPHandler(ThrottledDTPHandler):
            read_limit = args.read_limit

        handler.dtp_handler = SlowDTPHandler
    server = FTPServer((args.host, args.port), handler)
    if args.one_session:
        server.max_cons_per_ip = 1
    write_ready(args.ready, server.address[1])
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
