#!/usr/bin/python3
"""The loopback FTP server of ftpserver.py, whose RETR of some files ends in 426 after the data.

Usage:
  /usr/bin/python3 abortingftp.py --abort-after-data NAME [options of ftpserver.py]

Options:
  --abort-after-data NAME
                     send a file called NAME (in any folder, repeatable) by RETR whole, at the size
                     its SIZE gave, then answer "426 Connection closed; transfer aborted." in place
                     of 226, on every try (a unit that says each transfer of that file failed)

  --cut-within-data NAME
                     send a file called NAME (in any folder, repeatable) by RETR only in part, a few
                     bytes fewer on each try, then answer 426 as above (a link that drops the file's
                     data at a different byte every time)

Every other option is ftpserver.py's, and means what it means there.
"""

import logging
import sys

# The server's own module lies beside this script; reading it must leave nothing in the sources.
sys.dont_write_bytecode = True
import ftpserver  # noqa: E402

ABORTED_REPLY = "426 Connection closed; transfer aborted."
TRANSFER_COMMANDS = {"RETR", "STOR", "STOU", "APPE", "LIST", "NLST", "MLSD"}


def take_names(argv, option):
    """The names given to `option`, and the arguments without them."""
    names, rest = set(), []
    args = iter(argv)
    for arg in args:
        if arg == option:
            names.add(next(args))
        elif arg.startswith(option + "="):
            names.add(arg.split("=", 1)[1])
        else:
            rest.append(arg)
    return names, rest


def main():
    names, rest = take_names(sys.argv[1:], "--abort-after-data")
    cut_names, rest = take_names(rest, "--cut-within-data")
    names |= cut_names
    sys.argv = [sys.argv[0]] + rest
    cuts = {}  # tries so far of each file cut within its data, over all sessions
    make_plain_handler = ftpserver.make_handler

    def make_handler(args):
        base = make_plain_handler(args)

        class Handler(base):
            aborting = False

            def pre_process_command(self, line, cmd, arg):
                # Only the reply that ends this RETR's data is changed.
                if cmd in TRANSFER_COMMANDS:
                    self.aborting = cmd == "RETR" and arg.rsplit("/", 1)[-1] in names
                super().pre_process_command(line, cmd, arg)

            def ftp_RETR(self, file):
                name = file.rsplit("/", 1)[-1]
                if name not in cut_names:
                    return super().ftp_RETR(file)
                cuts[name] = cuts.get(name, 0) + 1
                with open(file, "rb") as f:
                    data = f.read()
                self.push_dtp_data(data[:max(1, len(data) - 7 * cuts[name])], cmd="RETR")
                return file

            def respond(self, resp, logfun=logging.debug):
                if self.aborting and resp.startswith("226"):
                    self.aborting = False
                    resp = ABORTED_REPLY
                super().respond(resp, logfun)

        return Handler

    ftpserver.make_handler = make_handler
    ftpserver.main()


if __name__ == "__main__":
    main()
