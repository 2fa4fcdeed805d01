// CurlTranscript: the verbose transcript of a libcurl transfer, written at error level to the
// diagnostics sink (standard error by default) as libcurl would write it, but with the FTP password,
// HTTP credentials and the password of any URL ("scheme://user:password@") replaced by "****",
// and every control a peer sent (an escape sequence, a BEL, a lone CR, a C1 control) escaped as
// PeerText shows it.
//
// The transcript lands in terminals and desktop session logs, so nothing secret may reach it. Any
// thread may call these; each transfer handle gets its own callback.
#pragma once

#include <curl/curl.h>

#include <string>

namespace CurlTranscript {

/// Writes one block of the transcript (format()) to the diagnostics sink; CurlTransfer's debug
/// callback calls it.
void write(curl_infotype type, char const* data, size_t size);

/// `text` with the password of every URL in it ("scheme://user:password@") replaced by "****".
std::string redacted(std::string text);

/// One block of the transcript as it is written: text lines get "* ", headers sent "> " and
/// headers received "< "; the value of PASS, Authorization and Proxy-Authorization, and a URL's
/// password wherever it stands, become "****".
/// Data blocks give an empty text, as libcurl's own verbose output leaves them out.
std::string format(curl_infotype type, char const* data, size_t size);

}  // namespace CurlTranscript
