// The transcript keeps what a reader needs to follow a transfer and hides every secret it carries.
#include <gtest/gtest.h>

#include <string>

#include "transfer/CurlTranscript.h"

namespace {

std::string format(curl_infotype type, std::string const& block) {
    return CurlTranscript::format(type, block.data(), block.size());
}

TEST(CurlTranscript, SecretsBecomeStarsAndEverythingElseIsKept) {
    struct Case {
        curl_infotype type;
        std::string block;
        std::string written;
    };
    const Case cases[] = {
        {CURLINFO_HEADER_OUT, "USER rz4ftp\r\n", "> USER rz4ftp\r\n"},
        {CURLINFO_HEADER_OUT, "PASS wokrunel@907\r\n", "> PASS ****\r\n"},
        {CURLINFO_HEADER_OUT, "pass lower\r\n", "> pass ****\r\n"},
        {CURLINFO_HEADER_OUT, "PASSIVE\r\n", "> PASSIVE\r\n"},
        {CURLINFO_HEADER_OUT,
         "GET http://s/M HTTP/1.1\r\nHost: s\r\nProxy-Authorization: Basic cHg6eA==\r\n"
         "authorization: Bearer tok\r\n\r\n",
         "> GET http://s/M HTTP/1.1\r\n> Host: s\r\n> Proxy-Authorization: Basic ****\r\n"
         "> authorization: Bearer ****\r\n> \r\n"},
        {CURLINFO_HEADER_OUT, "Authorization: opaque\r\n", "> Authorization: ****\r\n"},
        {CURLINFO_HEADER_IN, "230 Login successful.\r\n", "< 230 Login successful.\r\n"},
        {CURLINFO_TEXT, "Connected to 127.0.0.1\n", "* Connected to 127.0.0.1\n"},
        {CURLINFO_TEXT, "no line end", "* no line end\n"},
        // A URL's password, wherever it stands: a request line to a proxy, a text line, a header.
        {CURLINFO_HEADER_OUT, "GET ftp://rz4ftp:wokrunel@907@unit/presets/ HTTP/1.1\r\n",
         "> GET ftp://rz4ftp:****@unit/presets/ HTTP/1.1\r\n"},
        {CURLINFO_TEXT, "Issue another request to this URL: 'http://u:p%40ss@h:8080/x?y'\n",
         "* Issue another request to this URL: 'http://u:****@h:8080/x?y'\n"},
        {CURLINFO_HEADER_IN, "Location: https://a:b@one/ and ftp://c:d@two\r\n",
         "< Location: https://a:****@one/ and ftp://c:****@two\r\n"},
        {CURLINFO_TEXT, "user only: ftp://rz4ftp@unit/ and none: http://h/a@b\n",
         "* user only: ftp://rz4ftp@unit/ and none: http://h/a@b\n"},
        {CURLINFO_DATA_OUT, "PASS in the file body", ""},
        {CURLINFO_DATA_IN, "Authorization: x", ""},
    };
    for (auto const& c : cases) EXPECT_EQ(format(c.type, c.block), c.written) << c.block;
}

TEST(CurlTranscript, APeersControlBytesAreShownEscapedNeverPassedToTheTerminal) {
    struct Case {
        curl_infotype type;
        std::string block;
        std::string written;
    };
    const Case cases[] = {
        {CURLINFO_HEADER_IN, "Location: /\x1b[2J\r\n", "< Location: /\\x1b[2J\r\n"},
        {CURLINFO_HEADER_IN, "Server: \x1b]0;owned\x07\r\n", "< Server: \\x1b]0;owned\\x07\r\n"},
        {CURLINFO_HEADER_IN, "220 hello\rgoodbye\r\n", "< 220 hello\\x0dgoodbye\r\n"},
        {CURLINFO_HEADER_IN, "X: a\tb\x7f\r\r\n", "< X: a\\x09b\\x7f\\x0d\r\n"},
        {CURLINFO_TEXT, "Weird server reply \x1b[1m\n", "* Weird server reply \\x1b[1m\n"},
        {CURLINFO_HEADER_IN, std::string("Nul:\0x\n", 7), "< Nul:\\x00x\n"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(format(c.type, c.block), c.written) << testing::PrintToString(c.block);
}

}  // namespace
