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
#include <vector>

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

/// The lines of one FTP reply, taken as they arrive, and what they say as one line. A reply of
/// several lines ("451-Error during write to file", "451-Transfer aborted", "451 0.041 seconds
/// (measured here), 84.80 Mbytes per second") gives its reason in its first lines: the closing
/// line is kept unless it is only figures after them. Pure; one per connection.
class ReplyLines {
public:
    /// Takes one line the peer sent (its line end may be there). True when it was the final line
    /// of a reply ("451 ..." alone or after "451-..." lines); the next line starts another reply.
    bool take(std::string const& line);
    /// After take() returned true: the reply's code (0 before).
    long code() const { return _code; }
    /// After take() returned true: the reply as one line, its code, a blank and its reason lines'
    /// texts joined with "; " ("451 Error during write to file; Transfer aborted").
    std::string const& line() const { return _line; }

private:
    std::vector<std::string> _texts;  ///< the texts of the reply's lines so far, its code left out
    std::string _opening;             ///< the code that opened a reply of several lines, "" outside one
    long _code = 0;
    std::string _line;
};

/// True when `line` is the final line of an FTP reply: three digits and a blank ("226 Done").
bool isFinalReplyLine(std::string const& line);

}  // namespace CurlTranscript
