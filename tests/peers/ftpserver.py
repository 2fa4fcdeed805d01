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
  --refuse-dot-names CODE
                     answer STOR, APPE, RNFR and RNTO of a name that starts with "." with CODE:
                     550 "Permission denied." or 553 "Prohibited file name." (a unit set to hide
                     dot-files)
  --refuse-rename    answer RNFR and RNTO with "550 Permission denied."
  --rnto-reply CODE  answer RNFR 350 as usual but RNTO with CODE (502 "Command not implemented.",
                     otherwise "Rename failed.") and rename nothing
  --dele-busy N      answer the first N DELEs of each file (counted over all sessions) with
                     "550 File busy." and keep the file
  --dele-reply CODE  answer every DELE with "CODE Could not delete file." and keep the file
  --own-temporary    a STOR writes to a hidden temporary of the server's own (".upload-XXXX.part"
                     in the same folder) and renames it to the name asked for when the STOR ends,
                     whole or cut: the file appears under its name only then
  --slow-end SECONDS after a STOR's data connection ends, whole or cut, keep that session busy
                     SECONDS before the received data is written out and the STOR answered; the
                     session's later commands wait too. A session closed meanwhile still counts
                     against --one-session until then (a unit that takes a cut STOR to the end
                     while it refuses the client's next session)
  --list-path-arg    read LIST's argument as a path, as small embedded servers do: "LIST -a" lists
                     a folder "-a", which is not there, and answers with an empty listing
  --list-names-only  answer LIST with the names alone, as NLST does (no sizes, no dates)
  --no-list          answer LIST with "502 Command not implemented." (a unit that gives only its
                     name list, NLST)
  --hide-dot-names   no listing (NLST, LIST, LIST -a) shows a name that starts with "."; "LIST -a"
                     and "NLST -a" show "." and ".." in their place (as a server set to hide
                     dot-files); SIZE, RETR and DELE still serve such a name
  --list-no-group    LIST lines without a group column: "-rw-r--r-- 1 ftp 4001406 Jan 01 00:00 NAME"
  --nlst-prefix      NLST gives each name with its folder, as "./NAME"
  --disk-full CODE:BYTES[:close]
                     a disk that fills during a STOR: once BYTES bytes of its data are written,
                     the file keeps them, the data connection is closed and the STOR answered
                     "451 Failure writing to local file." or "552 Quota exceeded." (CODE 451 or
                     552); with ":close" the session is closed after that reply;
                     with ":discard" as well, the server keeps nothing of the file (it is gone
                     when the reply goes), e.g. 552:0:discard
  --lose-rename-answer
                     do every RNTO, then close the session before its reply goes out (a rename
                     whose answer is lost with the connection)
  --drop-at CMD[:N]  close the session in place of the answer to the Nth CMD (default the first),
                     counted over all sessions (repeatable): a STOR once its data is written whole
                     (its 226 never goes), an RNTO once the rename is done, any other command
                     (RNFR, RETR, SIZE, ...) before it takes effect
  --pure-replies     a STOR's negative final reply (from --disk-full or --refuse-stored) comes in
                     three lines, as pure-ftpd sends it: "CODE-Error during write to file",
                     "CODE-Transfer aborted", "CODE 0.041 seconds (measured here), 84.80 Mbytes
                     per second"
  --cut-retr-once BYTES
                     the first RETR (counted over all sessions) sends only the first BYTES bytes
                     of its file, closes its data connection and answers 226, as a link that cut
                     the data once; every later RETR sends the file whole

  How a unit answers the reading back of a file it was sent, and the size asked after it:
  --retr-hang        answer RETR with 150, open its data connection and send nothing more on it or
                     on its session (a unit that hangs while it serves a file)
  --retr-426         send a RETR's file whole, then answer "426 Connection closed; transfer
                     aborted." in place of 226
  --size-after-retr REPLY
                     once a session has had a RETR, answer its SIZE commands with the reply line
                     REPLY (e.g. "213 4001406 octets", "550 Not available.", "213 1000")

  What a start's removal of earlier leftovers meets on a unit:
  --slow-store BYTES_PER_SECOND
                     take a STOR's data at BYTES_PER_SECOND, a small part every 50 ms, each written
                     to the file at once (an upload in progress that a second client can watch grow)
  --second-session-530
                     while a session of a client address is open, answer another one's USER with
                     "530 Sorry, the maximum number of clients (1) from your host are already
                     connected." and close it (a server that allows one session per host)
  --size-refused-prefix PREFIX
                     answer SIZE of a name starting with PREFIX "550 Could not get file size.",
                     while listings still show it

  --dele-answer NAME=REPLY
                     answer DELE of a file called NAME (in any folder, repeatable) with the reply
                     line REPLY (e.g. "550 File busy.") and keep the file
  --no-mdtm          answer MDTM with "502 Command not implemented." (a unit that cannot say a
                     file's time by it; a long listing still gives one)

  --watch-stdin      exit when standard input reaches end of file (the test's pipe closes)
  --verbose          log the server's own lines to standard error

  Where a server keeps or makes a file, and sessions it ends early:
  --keep-earlier-on-cut
                     a STOR writes aside and puts the file under its name only when it ends with
                     226: a cut STOR (a negative reply, as --disk-full's, or its session closed
                     under it) leaves the earlier file untouched and throws its data away
  --refuse-data-after-create
                     a STOR creates (and empties) the file, then answers "425 Security: Bad IP
                     connecting." and opens no data connection
  --close-before-greeting N[,N...]
                     close the Nth control connection since the server started (1-based) before
                     its 220 greeting
  --drop-sequence CMD[:N][,CMD[:N]...]
                     drops in sequence across sessions: each item acts as --drop-at CMD[:N] and
                     counts its CMD only once the item before it fired
  --short-store BYTES
                     a STOR keeps only the first BYTES bytes of its data and drops the rest
                     without a word (a storage that loses the end of a file)

  A unit busy with other clients:
  --greet-busy       greet every session with "421 There are too many connected users" and close
                     it (a server at its limit of clients)

The failure counters are shared by all connections of the one server process.
"""

import argparse
import ipaddress
import logging
import os
import secrets
import socket
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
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
    p.add_argument("--refuse-dot-names", choices=["550", "553"])
    p.add_argument("--refuse-rename", action="store_true")
    p.add_argument("--rnto-reply")
    p.add_argument("--dele-busy", type=int, default=0)
    p.add_argument("--dele-reply")
    p.add_argument("--own-temporary", action="store_true")
    p.add_argument("--slow-end", type=float, default=0)
    add_listing_arguments(p)
    add_outcome_options(p)
    add_keeping_options(p)
    add_sweep_options(p)
    add_busy_options(p)
    add_answer_options(p)
    p.add_argument("--retr-hang", action="store_true")
    p.add_argument("--retr-426", action="store_true")
    p.add_argument("--size-after-retr")
    p.add_argument("--watch-stdin", action="store_true")
    p.add_argument("--verbose", action="store_true")
    args = p.parse_args()
    if not ipaddress.ip_address(args.host).is_loopback:
        p.error("--host must be a loopback address")
    return args


# --- How a unit lists a folder (LIST read as a path, names only, no LIST at all) ---


def add_listing_arguments(p):
    p.add_argument("--list-path-arg", action="store_true")
    p.add_argument("--list-names-only", action="store_true")
    p.add_argument("--no-list", action="store_true")
    p.add_argument("--hide-dot-names", action="store_true")
    p.add_argument("--list-no-group", action="store_true")
    p.add_argument("--nlst-prefix", action="store_true")


def answer_listing(handler, args, cmd, arg):
    """Answers LIST the way the listing flags ask; False to leave it to the server."""
    if cmd not in ("LIST", "NLST"):
        return False
    if cmd == "NLST":
        if args.hide_dot_names or args.nlst_prefix:
            return answer_own_listing(handler, args, cmd, arg)
        return False
    if args.no_list:
        handler.respond("502 Command not implemented.")
        return True
    if args.list_path_arg and arg.strip().startswith("-"):
        handler.push_dtp_data(b"", cmd="LIST")
        return True
    if args.list_names_only:
        _, names = folder_names(handler, args, arg if arg and not arg.startswith("-") else "")
        if names is not None:
            handler.push_dtp_data("".join(name + "\r\n" for name in names).encode("utf8"), cmd="LIST")
        return True
    if args.hide_dot_names or args.list_no_group:
        return answer_own_listing(handler, args, cmd, arg)
    return False


def folder_names(handler, args, folder):
    """The folder's path and its names as a listing shows them (dot-names left out under
    --hide-dot-names); None for the names, with 550 answered, when it is no folder."""
    path = handler.fs.ftp2fs(handler.fs.ftpnorm(folder))
    if not handler.fs.isdir(path):
        handler.respond("550 No such directory.")
        return path, None
    names = sorted(handler.run_as_current_user(handler.fs.listdir, path))
    if args.hide_dot_names:
        names = [name for name in names if not name.startswith(".")]
    return path, names


def answer_own_listing(handler, args, cmd, arg):
    """LIST or NLST of a folder as --hide-dot-names, --list-no-group and --nlst-prefix ask."""
    words = arg.split()
    options = "".join(word[1:] for word in words if word.startswith("-"))
    folder = " ".join(word for word in words if not word.startswith("-"))
    path, names = folder_names(handler, args, folder)
    if names is None:
        return True
    if args.hide_dot_names:
        if "a" in options:
            names = [".", ".."] + names
    if cmd == "NLST":
        prefix = "./" if args.nlst_prefix else ""
        lines = [prefix + name if name not in (".", "..") else name for name in names]
    else:
        lines = [long_listing_line(os.path.join(path, name), name, args.list_no_group) for name in names]
    handler.push_dtp_data("".join(line + "\r\n" for line in lines).encode("utf8"), cmd=cmd)
    return True


def long_listing_line(path, name, without_group):
    st = os.stat(path)
    mode = "drwxr-xr-x" if os.path.isdir(path) else "-rw-r--r--"
    owner = "ftp" if without_group else "ftp ftp"
    return "%s 1 %s %d Jan 01 00:00 %s" % (mode, owner, st.st_size, name)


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

DOT_NAME_REFUSALS = {"550": "Permission denied.", "553": "Prohibited file name."}


class StoredFile:
    """The file a STOR writes to under --own-temporary or --slow-end. It tells the session when
    the STOR's data has ended; with `hold` what arrives stays in memory until write_out, so the
    file on disk reaches what was received only then."""

    def __init__(self, fd, hold, on_end):
        self._fd = fd
        self._hold = hold
        self._chunks = []
        self._on_end = on_end
        self.name = fd.name
        self.closed = False

    def write(self, data):
        if self._hold:
            self._chunks.append(data)
        else:
            self._fd.write(data)
        return len(data)

    def close(self):
        if not self.closed:
            self.closed = True
            self._on_end()

    def write_out(self):
        for chunk in self._chunks:
            self._fd.write(chunk)
        self._chunks = []
        self._fd.close()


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
        dot_refusal = args.refuse_dot_names
        refuse_rename = args.refuse_rename
        rnto_reply = args.rnto_reply
        dele_busy = args.dele_busy
        dele_counts = {}  # shared by all sessions: DELEs refused so far, by path
        dele_reply = args.dele_reply
        own_temporary = args.own_temporary
        slow_end = args.slow_end
        own_temp = None  # (temporary, target) of this session's STOR under --own-temporary
        stored = None  # the StoredFile of this session's STOR under way
        held_ended = False  # its data connection ended: the session is busy
        held_replies = None
        held_commands = None
        held_address = False  # the session closed while busy: its address still counts
        retr_hang = args.retr_hang
        retr_426 = args.retr_426
        size_after_retr = args.size_after_retr
        retr_seen = False  # this session has had a RETR
        retr_running = False  # a RETR's 226 is still to come

        # --- The reading back of a file, and the size asked after it ---

        def answer_reading_back(self, cmd):
            """Answers RETR and SIZE as the reading-back options say; True when it did."""
            if cmd == "SIZE" and self.size_after_retr and self.retr_seen:
                super().respond(self.size_after_retr)
                return True
            if cmd != "RETR":
                return False
            self.retr_seen = True
            self.retr_running = self.retr_426
            if self.retr_hang:
                super().respond("150 File status okay. About to open data connection.")
                self.stalled = True
                return True
            return False

        def reading_back_reply(self, resp):
            """The reply sent in place of `resp` at the end of a RETR."""
            if self.retr_running and resp[:1] in ("2", "4", "5"):
                self.retr_running = False
                if resp.startswith("226"):
                    return "426 Connection closed; transfer aborted."
            return resp

        def pre_process_command(self, line, cmd, arg):
            if self.log_path:
                with open(self.log_path, "a") as f:
                    f.write(line + "\n")
            if self.held_ended:
                self.held_commands.append((line, cmd, arg))
                return
            self.answer_command(line, cmd, arg)

        def answer_command(self, line, cmd, arg):
            if self.stalled:
                return
            if self.plain and cmd not in PLAIN_COMMANDS:
                self.respond("502 Command not implemented.")
                return
            if answer_listing(self, args, cmd, arg):
                return
            if cmd == "QUIT" and self.mute_quit:
                return
            if cmd == self.stall:
                self.stalled = True
                return
            if self.answer_reading_back(cmd):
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
            if (self.dot_refusal and cmd in ("STOR", "APPE", "RNFR", "RNTO")
                    and arg.rsplit("/", 1)[-1].startswith(".")):
                self.respond(self.dot_refusal + " " + DOT_NAME_REFUSALS[self.dot_refusal])
                return
            if self.refuse_rename and cmd in ("RNFR", "RNTO"):
                self.respond("550 Permission denied.")
                return
            if cmd == "STOR" and self.refuse_stored:
                self.stored_path = self.fs.ftp2fs(self.fs.ftpnorm(arg))
            if cmd == "STOR" and self.hold_final > 0:
                self.holding = True
            super().pre_process_command(line, cmd, arg)

        def respond(self, resp, logfun=logging.debug):
            resp = self.reading_back_reply(resp)
            if self.held_ended:
                self.held_replies.append(resp)
                return
            if self.holding and resp.startswith("226"):
                self.holding = False
                self.ioloop.call_later(self.hold_final, super().respond, resp)
                return
            if self.stored_path and resp.startswith("226"):
                path, self.stored_path = self.stored_path, None
                code, delay = self.refuse_stored
                if os.path.exists(path):
                    os.remove(path)
                reply = pure_reply(code) if args.pure_replies else code + " Refused after the data."
                self.ioloop.call_later(float(delay), super().respond, reply)
                return
            super().respond(resp, logfun)

        def ftp_STOR(self, file, mode="w"):
            target = file
            if self.own_temporary and mode == "w" and not self._restart_position:
                name = ".upload-%s.part" % secrets.token_hex(4)
                file = os.path.join(os.path.dirname(target), name)
            stored = super().ftp_STOR(file, mode)
            if stored is None:
                return None
            if file != target:
                self.own_temp = (file, target)
            if self.own_temp or self.slow_end > 0:
                self.wrap_stored_file()
            return stored

        def wrap_stored_file(self):
            if self._in_dtp_queue is not None:
                fd, cmd = self._in_dtp_queue
                self.stored = StoredFile(fd, self.slow_end > 0, self.end_stored)
                self._in_dtp_queue = (self.stored, cmd)
            elif self.data_channel is not None and self.data_channel.file_obj is not None:
                fd = self.data_channel.file_obj
                self.stored = StoredFile(fd, self.slow_end > 0, self.end_stored)
                self.data_channel.file_obj = self.stored

        def end_stored(self):
            # The STOR's data ended, whole or cut, or its session closed under it.
            if self.slow_end <= 0:
                self.finish_stored()
                return
            self.held_ended = True
            self.held_replies = []
            self.held_commands = []
            self.ioloop.call_later(self.slow_end, self.finish_held)

        def finish_stored(self):
            stored, self.stored = self.stored, None
            stored.write_out()
            if self.own_temp is not None:
                temporary, target = self.own_temp
                self.own_temp = None
                os.replace(temporary, target)

        def finish_held(self):
            self.finish_stored()
            self.held_ended = False
            if self.held_address:
                self.held_address = False
                if self.remote_ip in self.server.ip_map:
                    self.server.ip_map.remove(self.remote_ip)
            if self._closed:
                return
            replies, self.held_replies = self.held_replies, None
            commands, self.held_commands = self.held_commands, None
            for resp in replies:
                self.respond(resp)
            for line, cmd, arg in commands:
                if self._closed:
                    return
                if self.held_ended:
                    self.held_commands.append((line, cmd, arg))
                else:
                    self.answer_command(line, cmd, arg)

        def close(self):
            was_closed = self._closed
            super().close()  # ends a STOR under way, which may leave the session busy
            if not was_closed and self.held_ended:
                # Busy until the held STOR is written out, as if the session were still open.
                self.server.ip_map.append(self.remote_ip)
                self.held_address = True

        def ftp_RNTO(self, path):
            if not self.rnto_reply:
                return super().ftp_RNTO(path)
            if not self._rnfr:
                self.respond("503 Bad sequence of commands: use RNFR first.")
                return None
            self._rnfr = None
            text = "Command not implemented." if self.rnto_reply == "502" else "Rename failed."
            self.respond(self.rnto_reply + " " + text)
            return None

        def ftp_DELE(self, path):
            if self.dele_reply:
                self.respond(self.dele_reply + " Could not delete file.")
                return None
            if Handler.dele_counts.get(path, 0) < self.dele_busy:
                Handler.dele_counts[path] = Handler.dele_counts.get(path, 0) + 1
                self.respond("550 File busy.")
                return None
            return super().ftp_DELE(path)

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

    return with_outcome_faults(Handler, args)


# --- What the unit did with an upload: a disk that fills, a rename whose answer is lost ---

DISK_FULL_REPLIES = {"451": "Failure writing to local file.", "552": "Quota exceeded."}


def add_outcome_options(p):
    p.add_argument("--disk-full")
    p.add_argument("--lose-rename-answer", action="store_true")
    p.add_argument("--drop-at", action="append", default=[])
    p.add_argument("--pure-replies", action="store_true")
    p.add_argument("--cut-retr-once", type=int)


class FillingFile:
    """The file a STOR writes to on a disk that holds `room` more bytes: past them the write stops
    and the session's `on_full` ends the STOR."""

    def __init__(self, fd, room, on_full):
        self._fd = fd
        self._room = room
        self._on_full = on_full
        self.name = fd.name
        self.closed = False

    def write(self, data):
        if self._room is None:
            return len(data)
        part = data[:self._room]
        self._fd.write(part)
        self._room -= len(part)
        if len(part) < len(data):
            self._room = None
            self._on_full()
        return len(data)

    def close(self):
        if not self.closed:
            self.closed = True
            self._fd.close()


def pure_reply(code):
    """A STOR's negative final reply as pure-ftpd sends it: its reason first, figures last."""
    return "%s-Error during write to file\r\n%s-Transfer aborted\r\n%s 0.041 seconds (measured here), " \
        "84.80 Mbytes per second" % (code, code, code)


def parse_drops(entries):
    drops = {}
    for entry in entries:
        command, _, count = entry.partition(":")
        if not command or (count and not count.isdigit()):
            sys.exit("--drop-at takes CMD or CMD:N")
        drops.setdefault(command.upper(), set()).add(int(count) if count else 1)
    return drops


def with_outcome_faults(base, args):
    if not args.disk_full and not args.lose_rename_answer and not args.drop_at and not args.pure_replies:
        return base
    full = args.disk_full.split(":") if args.disk_full else None
    if full and (len(full) < 2 or full[0] not in DISK_FULL_REPLIES or not full[1].isdigit()
                 or any(flag not in ("close", "discard") for flag in full[2:])):
        sys.exit("--disk-full takes 451:BYTES or 552:BYTES, optionally followed by :close and :discard")
    drops = parse_drops(args.drop_at)

    class OutcomeHandler(base):
        losing_answer = False
        drop_counts = {}  # shared by all sessions: commands of --drop-at seen so far
        dropping_final = False  # this session's STOR ends without its final reply
        storing = False  # this session's STOR awaits its final reply
        filled_path = None

        def answer_command(self, line, cmd, arg):
            if cmd == "STOR":
                self.storing = True
            if cmd in drops and not self.stalled:
                count = OutcomeHandler.drop_counts[cmd] = OutcomeHandler.drop_counts.get(cmd, 0) + 1
                if count in drops[cmd]:
                    if cmd == "STOR":
                        self.dropping_final = True
                    elif cmd == "RNTO":
                        self.losing_answer = True
                        try:
                            super().answer_command(line, cmd, arg)
                        finally:
                            self.losing_answer = False
                            self.close()
                        return
                    else:
                        self.close()
                        return
            super().answer_command(line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            stored = super().ftp_STOR(file, mode)
            if stored is not None and full:
                self.fill_disk_under_stor()
            return stored

        def fill_disk_under_stor(self):
            room = int(full[1])
            if self._in_dtp_queue is not None:
                fd, cmd = self._in_dtp_queue
                self.filled_path = fd.name
                self._in_dtp_queue = (FillingFile(fd, room, self.disk_filled), cmd)
            elif self.data_channel is not None and self.data_channel.file_obj is not None:
                self.filled_path = self.data_channel.file_obj.name
                self.data_channel.file_obj = FillingFile(self.data_channel.file_obj, room, self.disk_filled)

        def disk_filled(self):
            # As a server whose write failed: the data connection closed, then the reason said.
            channel = self.data_channel
            if channel is None:
                return
            channel._resp = ("%s %s" % (full[0], DISK_FULL_REPLIES[full[0]]), logging.warning)
            if "discard" in full[2:] and self.filled_path:
                # Gone before the reply goes, as a server that drops what it could not finish.
                path, self.filled_path = self.filled_path, None
                channel.file_obj.close()
                if os.path.exists(path):
                    os.remove(path)
            channel.close()
            if "close" in full[2:]:
                self.close_when_done()

        def ftp_RNTO(self, path):
            if not args.lose_rename_answer:
                return super().ftp_RNTO(path)
            self.losing_answer = True
            try:
                return super().ftp_RNTO(path)
            finally:
                self.losing_answer = False
                self.close()

        def respond(self, resp, logfun=logging.debug):
            if self.losing_answer:
                return
            final = self.storing and resp[:1] in ("2", "4", "5")
            if final:
                self.storing = False
                if self.dropping_final:
                    self.dropping_final = False
                    self.ioloop.call_later(0, self.close)
                    return
                if args.pure_replies and resp[:1] in ("4", "5"):
                    resp = pure_reply(resp[:3])
            super().respond(resp, logfun)

    return OutcomeHandler


class CutFile:
    """A file opened for RETR that ends after `room` bytes, whatever it holds."""

    def __init__(self, fd, room):
        self._fd = fd
        self._room = room
        self.name = fd.name
        self.closed = False

    def read(self, size=-1):
        if self._room <= 0:
            return b""
        data = self._fd.read(self._room if size < 0 else min(size, self._room))
        self._room -= len(data)
        return data

    def seek(self, *where):
        return self._fd.seek(*where)

    def close(self):
        self.closed = True
        self._fd.close()


def with_cut_reading(base, args):
    if args.cut_retr_once is None:
        return base

    class CutReadingHandler(base):
        use_sendfile = False  # the file is read through CutFile, never handed to sendfile
        cut_pending = [True]  # shared by all sessions: only the first RETR is cut
        cutting = False

        def ftp_RETR(self, file):
            self.cutting = CutReadingHandler.cut_pending[0]
            CutReadingHandler.cut_pending[0] = False
            try:
                return super().ftp_RETR(file)
            finally:
                self.cutting = False

        def run_as_current_user(self, function, *a, **kw):
            result = super().run_as_current_user(function, *a, **kw)
            if self.cutting and function == self.fs.open:
                return CutFile(result, args.cut_retr_once)
            return result

    return CutReadingHandler


# --- Where a server keeps or makes a file, and sessions it ends early ---


def add_keeping_options(p):
    p.add_argument("--keep-earlier-on-cut", action="store_true")
    p.add_argument("--refuse-data-after-create", action="store_true")
    p.add_argument("--close-before-greeting")
    p.add_argument("--drop-sequence")
    p.add_argument("--short-store", type=int)


def parse_sequence(text):
    items = []
    for entry in text.split(","):
        command, _, count = entry.partition(":")
        if not command or (count and not count.isdigit()):
            sys.exit("--drop-sequence takes CMD[:N][,CMD[:N]...]")
        items.append((command.upper(), int(count) if count else 1))
    return items


def with_keeping_faults(base, args):
    if not (args.keep_earlier_on_cut or args.refuse_data_after_create or args.close_before_greeting
            or args.drop_sequence or args.short_store is not None):
        return base
    closing = set()
    if args.close_before_greeting:
        for number in args.close_before_greeting.split(","):
            if not number.isdigit() or int(number) < 1:
                sys.exit("--close-before-greeting takes N[,N...], each 1 or more")
            closing.add(int(number))
    sequence = parse_sequence(args.drop_sequence) if args.drop_sequence else []

    class KeepingHandler(base):
        connections = [0]  # shared by all sessions: control connections so far
        armed = [0, 0]  # shared: the item of --drop-sequence armed, and its command's count so far
        aside = None  # (written aside, the name asked for) of this session's STOR
        seq_dropping_final = False  # this session's STOR ends without its final reply
        seq_losing_answer = False
        seq_storing = False

        def handle(self):
            KeepingHandler.connections[0] += 1
            if KeepingHandler.connections[0] in closing:
                self.close()
                return
            super().handle()

        def answer_command(self, line, cmd, arg):
            if cmd == "STOR":
                self.seq_storing = True
            item, seen = KeepingHandler.armed
            if item < len(sequence) and cmd == sequence[item][0] and not self.stalled:
                seen += 1
                KeepingHandler.armed[1] = seen
                if seen == sequence[item][1]:
                    KeepingHandler.armed[:] = [item + 1, 0]
                    if cmd == "STOR":
                        self.seq_dropping_final = True
                    elif cmd == "RNTO":
                        self.seq_losing_answer = True
                        try:
                            super().answer_command(line, cmd, arg)
                        finally:
                            self.seq_losing_answer = False
                            self.close()
                        return
                    else:
                        self.close()
                        return
            super().answer_command(line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            if args.refuse_data_after_create:
                with open(file, "wb"):
                    pass
                self._shutdown_connecting_dtp()
                self.respond("425 Security: Bad IP connecting.")
                return None
            if not args.keep_earlier_on_cut:
                stored = super().ftp_STOR(file, mode)
                if stored is not None and args.short_store is not None:
                    self.shorten_store()
                return stored
            # Outside the served root, so no listing shows it.
            side = os.path.join(os.path.abspath(os.path.join(args.root, os.pardir)),
                                ".kept-%s.part" % secrets.token_hex(6))
            stored = super().ftp_STOR(side, mode)
            if stored is not None:
                self.aside = (side, file)
            return stored

        def shorten_store(self):
            def keep_quiet():
                pass
            if self._in_dtp_queue is not None:
                fd, cmd = self._in_dtp_queue
                self._in_dtp_queue = (FillingFile(fd, args.short_store, keep_quiet), cmd)
            elif self.data_channel is not None and self.data_channel.file_obj is not None:
                self.data_channel.file_obj = FillingFile(self.data_channel.file_obj, args.short_store, keep_quiet)

        def settle_aside(self, whole):
            if self.aside is None:
                return
            side, target = self.aside
            self.aside = None
            if whole and os.path.exists(side):
                os.replace(side, target)
            elif os.path.exists(side):
                os.remove(side)

        def respond(self, resp, logfun=logging.debug):
            if self.seq_losing_answer:
                return
            final = self.seq_storing and resp[:1] in ("2", "4", "5")
            if final:
                self.seq_storing = False
                self.settle_aside(resp.startswith("226"))
                if self.seq_dropping_final:
                    self.seq_dropping_final = False
                    self.ioloop.call_later(0, self.close)
                    return
            super().respond(resp, logfun)

        def close(self):
            super().close()  # ends a STOR under way, which answers it
            self.settle_aside(False)

    return KeepingHandler


# --- What a start's removal meets: an upload in progress, one session per host, SIZE refused ---


def add_sweep_options(p):
    p.add_argument("--slow-store", type=int, default=0)
    p.add_argument("--second-session-530", action="store_true")
    p.add_argument("--size-refused-prefix")


SLOW_STORE_STEP = 0.05


def slow_store_dtp(bytes_per_second):
    """A data channel that takes a STOR's data a small part every SLOW_STORE_STEP seconds and
    writes each part out at once, so the file grows steadily while the upload runs."""
    part = max(1, int(bytes_per_second * SLOW_STORE_STEP))

    class SlowStoreDTPHandler(DTPHandler):
        waking = None

        def handle_read(self):
            if not self.receive:
                return super().handle_read()
            self.ac_in_buffer_size = part
            super().handle_read()
            if self.file_obj is not None and hasattr(self.file_obj, "flush") and not self.file_obj.closed:
                self.file_obj.flush()
            if self.connected and not self.transfer_finished and not self._closed:
                self.del_channel()
                self.waking = self.ioloop.call_later(SLOW_STORE_STEP, self.wake, _errback=self.handle_error)
            return None

        handle_read_event = handle_read

        def wake(self):
            self.waking = None
            if not self._closed and self.receive:
                self.add_channel(events=self.ioloop.READ)

        def close(self):
            if self.waking is not None and not self.waking.cancelled:
                self.waking.cancel()
            super().close()

    return SlowStoreDTPHandler


def with_sweep_faults(base, args):
    if not args.second_session_530 and not args.size_refused_prefix:
        return base

    class SweepFaultHandler(base):
        def answer_command(self, line, cmd, arg):
            if (cmd == "USER" and args.second_session_530
                    and self.server.ip_map.count(self.remote_ip) > 1):
                self.respond("530 Sorry, the maximum number of clients (1) from your host are already "
                             "connected.")
                self.close_when_done()
                return
            if (cmd == "SIZE" and args.size_refused_prefix
                    and arg.rsplit("/", 1)[-1].startswith(args.size_refused_prefix)):
                self.respond("550 Could not get file size.")
                return
            super().answer_command(line, cmd, arg)

    return SweepFaultHandler


# --- A unit busy with other clients ---


BUSY_GREETING = "421 There are too many connected users"


def add_busy_options(p):
    p.add_argument("--greet-busy", action="store_true")


def with_busy_greeting(base, args):
    if not args.greet_busy:
        return base

    class BusyHandler(base):
        def handle(self):
            # As a server at its limit of clients does: the refusal in place of the greeting.
            self.respond(BUSY_GREETING)
            self.close_when_done()

    return BusyHandler


# --- Answers of the unit's own to single commands: a DELE of one file, MDTM ---


def add_answer_options(p):
    p.add_argument("--dele-answer", action="append", default=[])
    p.add_argument("--no-mdtm", action="store_true")


def with_answer_faults(base, args):
    answers = {}
    for entry in args.dele_answer:
        name, _, reply = entry.partition("=")
        if not name or len(reply) < 4 or not reply[:3].isdigit():
            sys.exit("--dele-answer takes NAME=REPLY, REPLY a reply line such as '550 File busy.'")
        answers[name] = reply
    if not answers and not args.no_mdtm:
        return base

    class AnswerHandler(base):
        def ftp_DELE(self, path):
            reply = answers.get(os.path.basename(path))
            if reply is not None:
                self.respond(reply)
                return None
            return super().ftp_DELE(path)

        def ftp_MDTM(self, path):
            if args.no_mdtm:
                self.respond("502 Command not implemented.")
                return None
            return super().ftp_MDTM(path)

    return AnswerHandler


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
    handler = with_busy_greeting(with_answer_faults(
        with_sweep_faults(with_keeping_faults(with_cut_reading(make_handler(args), args), args), args), args), args)
    handler.authorizer = authorizer
    if args.read_limit > 0:
        class SlowDTPHandler(ThrottledDTPHandler):
            read_limit = args.read_limit

        handler.dtp_handler = SlowDTPHandler
    if args.slow_store > 0:
        handler.dtp_handler = slow_store_dtp(args.slow_store)
    server = FTPServer((args.host, args.port), handler)
    if args.one_session:
        server.max_cons_per_ip = 1
    write_ready(args.ready, server.address[1])
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
