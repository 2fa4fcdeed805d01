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
    /// Runs the transfer set up on `handle` to its end on the handle's engine (made on first use);
    /// what the library's perform does, but never left waiting longer than a few milliseconds for
    /// nothing. When the engine itself fails, `engineError` says why.
    static CURLcode perform(CURL* handle, std::string& engineError);
    /// Closes the engine of `handle` with its connections; nothing when it has none. Their sockets
    /// are shut first for `how`: SHUT_RD lets a QUIT go out while its reply reads as the end at
    /// once; SHUT_RDWR sends nothing more on them (a session that may still owe a reply).
    static void drop(CURL* handle, int how);
};
