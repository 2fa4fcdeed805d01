// The transcript keeps what a reader needs to follow a transfer and hides every secret it carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A reply is told by what the unit gave as its reason: the lines of a reply of several lines
// joined, a closing line of figures after them left out, and a line that only looks final inside
// one (another code, or no blank after the code) never ends it.
TEST(CurlTranscript, AReplyIsToldByItsReasonLinesAndEndsOnlyAtItsOwnFinalLine) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        long code;
        std::string told;  ///< empty: the reply has not ended
    };
    const Case cases[] = {
        {"one line", {"550 File busy.\r\n"}, 550, "550 File busy."},
        {"pure-ftpd's full disk",
         {"451-Error during write to file\r\n", "451-Transfer aborted\r\n",
          "451 0.041 seconds (measured here), 84.80 Mbytes per second\r\n"},
         451,
         "451 Error during write to file; Transfer aborted"},
        {"the reason on the closing line",
         {"550-Here is why:\r\n", "550 Permission denied.\r\n"},
         550,
         "550 Here is why:; Permission denied."},
        {"figures alone", {"226 0.041 seconds\r\n"}, 226, "226 0.041 seconds"},
        {"a line inside without its code",
         {"211-Features:\r\n", " SIZE\r\n", "211 End\r\n"},
         211,
         "211 Features:; SIZE; End"},
        {"another code's line inside", {"451-Busy\r\n", "226 not the end\r\n"}, 0, ""},
        {"a final line without its space", {"451-Busy\r\n", "451-still\r\n", "451"}, 0, ""},
        {"a code and nothing else", {"451\r\n"}, 0, ""},
        {"no code", {"hello\r\n"}, 0, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CurlTranscript::ReplyLines reply;
        bool ended = false;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            ended = reply.take(c.lines[i]);
            if (i + 1 < c.lines.size()) EXPECT_FALSE(ended) << "ended early at line " << i;
        }
        EXPECT_EQ(ended, !c.told.empty());
        if (!ended) continue;
        EXPECT_EQ(reply.code(), c.code);
        EXPECT_EQ(reply.line(), c.told);
    }
    // The next reply starts afresh.
    CurlTranscript::ReplyLines reply;
    EXPECT_TRUE(reply.take("550 No.\r\n"));
    EXPECT_FALSE(reply.take("220-Welcome\r\n"));
    EXPECT_TRUE(reply.take("220 Ready\r\n"));
    EXPECT_EQ(reply.line(), "220 Welcome; Ready");
}

}  // namespace
