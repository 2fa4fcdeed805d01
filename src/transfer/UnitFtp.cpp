#include "transfer/UnitFtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "core/PeerText.h"

namespace unitftp {

std::string urlOf(std::string const& host, long port, std::string const& path) {
    CURLU* url = curl_url();
    if (!url) return {};
    std::string const portText = std::to_string(port > 0 ? port : 21);
    std::string const absolute = "/" + path;
    char* text = nullptr;
    bool ok = curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, portText.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, absolute.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
              curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text;
    std::string result = ok ? std::string(text) : std::string();
    curl_free(text);
    curl_url_cleanup(url);
    return result;
}

bool lacksCommand(long code) {
    return code == 500 || code == 502 || code == 504;
}

bool breaksCommand(std::string const& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string replyLine(char const* data, size_t size) {
    size_t length = std::min(size, kReplyTextBytes * 2);
    while (length > 0 && (data[length - 1] == '\n' || data[length - 1] == '\r')) --length;
    return std::string(data, length);
}

std::string replyTextOf(std::string const& reply, long status) {
    std::string const code = std::to_string(status);
    if (reply.size() <= code.size() + 1 || reply.compare(0, code.size(), code) != 0 ||
        reply[code.size()] != ' ')
        return {};
    std::string text = reply.substr(code.size() + 1);
    if (text.size() <= kReplyTextBytes) return " " + PeerText::escaped(text);
    size_t end = kReplyTextBytes;
    // Back to the start of a UTF-8 character, so no sequence is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return " " + PeerText::escaped(text.substr(0, end)) + "... (cut)";
}

long long sizeOfReply(std::string const& reply) {
    size_t at = 0;
    auto blanks = [&] {
        while (at < reply.size() && (reply[at] == ' ' || reply[at] == '\t')) ++at;
    };
    if (reply.compare(0, 3, "213") != 0) return -1;
    at = 3;
    blanks();
    long long size = 0;
    size_t const first = at;
    for (; at < reply.size() && reply[at] >= '0' && reply[at] <= '9'; ++at) {
        int const digit = reply[at] - '0';
        if (size > (std::numeric_limits<long long>::max() - digit) / 10) return -1;
        size = size * 10 + digit;
    }
    if (at == first) return -1;
    // A whole number written with a fraction of zero.
    if (at < reply.size() && reply[at] == '.') {
        ++at;
        while (at < reply.size() && reply[at] == '0') ++at;
    }
    blanks();
    if (reply.compare(at, 5, "bytes") == 0 || reply.compare(at, 5, "Bytes") == 0 ||
        reply.compare(at, 5, "BYTES") == 0) {
        at += 5;
        blanks();
    }
    while (at < reply.size() && (reply[at] == '\r' || reply[at] == '\n')) ++at;
    return at == reply.size() ? size : -1;
}

namespace {

/// A decimal count of bytes, -1 for any other text.
long long sizeField(std::string const& text) {
    if (text.empty() || text.size() > 18) return -1;
    long long size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        size = size * 10 + (c - '0');
    }
    return size;
}

std::vector<std::string> blankSeparated(std::string const& text) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        size_t const end = text.find_first_of(" \t", at);
        if (at < text.size()) fields.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return fields;
}

}  // namespace

Listed findInListing(std::string const& listing, std::string const& name) {
    Listed found;
    if (name.empty()) return found;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == name) {
            found.present = true;
            continue;
        }
        if (line.size() <= name.size() || line.compare(line.size() - name.size(), name.size(), name) != 0 ||
            line[line.size() - name.size() - 1] != ' ')
            continue;
        // Only a line whose fields before the name are those of a known form names this file: a
        // neighbour "old Preset_7.preset" ends in a blank and the name too.
        std::vector<std::string> const fields = blankSeparated(line.substr(0, line.size() - name.size()));
        bool const unixForm = fields.size() == 8 && !fields[0].empty() && fields[0].size() >= 10;
        bool const dosForm = fields.size() == 3 && fields[0].find('-') != std::string::npos;
        if (!unixForm && !dosForm) continue;
        found.present = true;
        bool const plainFile = dosForm || fields[0][0] == '-';
        long long const size = !plainFile ? -1 : unixForm ? sizeField(fields[4]) : sizeField(fields[2]);
        if (size >= 0 && found.size < 0) found.size = size;
    }
    return found;
}

std::vector<std::string> namesOf(std::string const& nameList) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < nameList.size()) {
        size_t end = nameList.find('\n', start);
        if (end == std::string::npos) end = nameList.size();
        std::string line = nameList.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A server may name the folder's entries with its path; the name is what follows it.
        size_t const slash = line.rfind('/');
        if (slash != std::string::npos) line = line.substr(slash + 1);
        if (!line.empty() && line != "." && line != "..") names.push_back(line);
    }
    return names;
}

}  // namespace unitftp
