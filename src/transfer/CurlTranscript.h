// CurlTranscript: the verbose transcript of a libcurl transfer, written at error level to the
// diagnostics sink (standard error by default) as libcurl would write it, but with the FTP password
// and HTTP credentials replaced by "****".
//
// The transcript lands in terminals and desktop session logs, so nothing secret may reach it. Any
// thread may call these; each transfer handle gets its own callback.
#pragma once

#include <curl/curl.h>

#include <string>

namespace CurlTranscript {

/// Turns on the handle's verbose transcript through the redacting callback. Returns false when
/// libcurl refuses either option (the caller treats it like any other refused option).
bool attach(CURL* handle);

/// One block of the transcript as it is written: text lines get "* ", headers sent "> " and
/// headers received "< "; the value of PASS, Authorization and Proxy-Authorization becomes "****".
/// Data blocks give an empty text, as libcurl's own verbose output leaves them out.
std::string format(curl_infotype type, char const* data, size_t size);

}  // namespace CurlTranscript
