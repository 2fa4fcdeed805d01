// CurlEngine: the transfer engine (a libcurl multi handle) behind each easy handle, with the open
// connections it keeps between transfers, as the library's own perform keeps them.
//
// The engine knows the sockets of its connections, which it opens and closes itself, so that it can
// cut them before the library closes them: the library waits for the reply to the QUIT it sends
// then, and a unit may never send one. A handle's engine lives until drop() (CurlTransfer's
// releaseHandle, or a transfer whose session may still owe a reply). Any thread; one transfer runs
// on a handle at a time.
#pragma once

#include <curl/curl.h>

#include <string>

class CurlEngine {
public:
    // --- Running ---
    /// Runs the transfer set up on `handle` to its end on the handle's engine (made on first use);
    /// what the library's perform does, but never left waiting longer than a few milliseconds for
    /// nothing. When the engine itself fails, or the transfer ends with no result from the library,
    /// `engineError` says why and the code is a failure.
    static CURLcode perform(CURL* handle, std::string& engineError);
    /// Closes the engine of `handle` with its connections; nothing when it has none. Their sockets
    /// are shut first for `how`: SHUT_RD lets a QUIT go out while its reply reads as the end at
    /// once; SHUT_RDWR sends nothing more on them (a session that may still owe a reply).
    static void drop(CURL* handle, int how);

    // --- A peer's last words ---
    /// For the next perform on `handle` only: a connection to `port` that the library closes while
    /// the peer cut the transfer (a send or receive error) is read first, for at most
    /// `waitSeconds`, up to the peer's final reply line or its end. An FTP server that cuts an
    /// upload's data connection says why on the control connection, which the library closes
    /// unread; heard() gives what came.
    static void hearClosing(CURL* handle, long port, double waitSeconds);
    /// What the last perform on `handle` heard so (empty when nothing), taken.
    static std::string heard(CURL* handle);
};
