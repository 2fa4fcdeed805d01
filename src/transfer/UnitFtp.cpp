/*
 * Turns a host, port and path into an FTP address, and turns server text back into plain values:
 * an error text, a size, a time, a list of entries. Parsing is strict, so text that doesn't fit a
 * known form gives -1, an empty string or false rather than a guess. Listings go through linesOf,
 * then readListing makes each line an entry or clears the understood flag, and find and namesOf
 * work on that result. The date kept in an entry stays raw text until timeOfListedDate reads it
 * against a nearby time. Nearly all numbers pass through sizeField, whose -1 the callers rely on
 * to reject bad digits.
 */
#include "transfer/UnitFtp.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "core/PeerText.h"

namespace unitftp {

// A port of zero or less becomes 21. The slash is added here, so a path is passed without a
// leading one: "a b" becomes "/a%20b" in the address.
std::string urlOf(std::string const& host, long port, std::string const& path) {
    CURLU* url = curl_url();
    if (!url) return {};
    std::string const portText = std::to_string(port > 0 ? port : 21);
    std::string const absolute = "/" + path;
    // Stays null unless curl_url_get succeeds, and curl_free accepts null, so one cleanup path
    // serves both success and failure.
    char* text = nullptr;
    bool ok = curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PORT, portText.c_str(), 0) == CURLUE_OK &&
              curl_url_set(url, CURLUPART_PATH, absolute.c_str(), CURLU_URLENCODE) == CURLUE_OK &&
              curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK && text;
    // Copied before curl_free, because the buffer belongs to libcurl.
    std::string result = ok ? std::string(text) : std::string();
    curl_free(text);
    curl_url_cleanup(url);
    return result;
}

// Other failures, such as 550 for one particular file, give false, so a refusal isn't taken for a
// missing command.
bool lacksCommand(long code) {
    return code == 500 || code == 502 || code == 504;
}

bool breaksCommand(std::string const& text) {
    // The explicit length of 3 keeps the NUL in the set; built from the bare literal, the string
    // would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string replyLine(char const* data, size_t size) {
    // The size is capped before anything is copied, and the data needs no terminating NUL because
    // the length is always passed along.
    size_t length = std::min(size, kReplyTextBytes * 2);
    while (length > 0 && (data[length - 1] == '\n' || data[length - 1] == '\r')) --length;
    return std::string(data, length);
}

std::string replyTextOf(std::string const& reply, long status) {
    std::string const code = std::to_string(status);
    // For status 450, "450 File busy" passes and yields " File busy". "450-File busy" fails on the
    // blank test, and "450 " has no text after the code, so both give an empty string.
    if (reply.size() <= code.size() + 1 || reply.compare(0, code.size(), code) != 0 ||
        reply[code.size()] != ' ')
        return {};
    std::string text = reply.substr(code.size() + 1);
    if (text.size() <= kReplyTextBytes) return " " + PeerText::escaped(text);
    // The text is longer than the limit here, so text[end], the first byte dropped, exists. If a
    // three-byte character fills bytes 511 to 513, byte 512 is a continuation byte, so end moves
    // back to 511 and the whole character goes. Escaping comes after the cut, so no escape is
    // split either.
    size_t end = kReplyTextBytes;
    // Back to the start of a UTF-8 character, so no sequence is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return " " + PeerText::escaped(text.substr(0, end)) + "... (cut)";
}

namespace {

/// `digits` decimal digits of `text` from `at`, -1 when they are not all digits.
long long digitsAt(std::string const& text, size_t at, size_t digits) {
    // Keeps substr from being called past the end, so callers may ask for a position the text
    // doesn't reach.
    if (at + digits > text.size()) return -1;
    return sizeField(text.substr(at, digits));
}

/// Seconds since 1970 of a UTC date and time, by the civil calendar; -1 for one that is none.
long long utcSeconds(long long year, long long month, long long day, long long hour, long long minute,
                     long long second) {
    static int const days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool const leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is tested before it indexes the table. Hour, minute and second are checked only
    // against their upper limits, so callers must pass values already known not to be negative. A
    // second of 60 is accepted and counts as the start of the next minute.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > days[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 || second > 60)
        return -1;
    // Days from 1970-01-01 to the first of March before the date, counted from year 0.
    long long const y = year - (month <= 2 ? 1 : 0);
    // The calendar repeats every 400 years, which hold 146097 days. Years run from March, so a
    // leap day falls at the end of its year.
    long long const era = y / 400;
    long long const yoe = y - era * 400;
    // Day of the year counted from March 1: March gives 0, April (153 + 2) / 5 = 31, May (306 + 2)
    // / 5 = 61.
    long long const doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    long long const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves day zero to 1970-01-01. That date has y 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 is exactly 719468, so the result is 0.
    long long const daysSince = era * 146097 + doe - 719468;
    return daysSince * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

long long timeOfMdtmReply(std::string const& reply) {
    if (reply.compare(0, 4, "213 ") != 0) return -1;
    std::string text = reply.substr(4);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    size_t const dot = text.find('.');
    if (dot != std::string::npos) {
        // A dot must be followed by 1 to 18 digits. The fraction is then dropped, not rounded.
        if (dot + 1 >= text.size() || sizeField(text.substr(dot + 1)) < 0) return -1;
        text.resize(dot);
    }
    // Proving all 14 characters are digits here means no digitsAt call below can return -1, which
    // utcSeconds would not notice in the hour, minute or second.
    if (text.size() != 14 || sizeField(text) < 0) return -1;
    return utcSeconds(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2), digitsAt(text, 8, 2),
                      digitsAt(text, 10, 2), digitsAt(text, 12, 2));
}

// The two outputs may be overwritten even when the result is false, so they mean something only
// after true.
bool timeOfListedDate(std::string const& date, long long near, long long& seconds, long long& span) {
    static char const* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    std::vector<std::string> parts;
    // Runs of blanks count as one, so a padded day such as "Dec  6 2025" still gives three parts.
    for (size_t at = 0; at < date.size();) {
        size_t end = date.find(' ', at);
        if (end == std::string::npos) end = date.size();
        if (end > at) parts.push_back(date.substr(at, end - at));
        at = end + 1;
    }
    // Takes one or two hour digits and exactly two minute digits: "4:15" reads, while "4:5" and
    // "04:15:00" don't. Upper limits are left to utcSeconds.
    auto clockOf = [](std::string const& text, long long& hour, long long& minute) {
        size_t const colon = text.find(':');
        if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2)
            return false;
        hour = sizeField(text.substr(0, colon));
        minute = sizeField(text.substr(colon + 1));
        return hour >= 0 && minute >= 0;
    };
    if (parts.size() == 3) {
        // "Dec 16 04:15" (this half year) or "Dec 16 2025".
        long long month = 0;
        for (int i = 0; i < 12; ++i) {
            std::string lower = parts[0];
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == months[i]) month = i + 1;
        }
        long long const day = sizeField(parts[1]);
        // A day that isn't a number is -1 from sizeField and is caught here too.
        if (month == 0 || day < 1) return false;
        long long hour = 0;
        long long minute = 0;
        if (clockOf(parts[2], hour, minute)) {
            // No year: the one that puts the time nearest the one it is read against.
            long long const nearYear = 1970 + near / 31556952;
            seconds = -1;
            // The year taken from near is an estimate, and the nearest date may lie across New
            // Year, so both neighbours are tried. Read against 2 January 2026, "Dec 31 23:50"
            // lands in 2025. "Feb 29" is skipped in years without one, and the result is false if
            // none of the three has it.
            for (long long year = nearYear - 1; year <= nearYear + 1; ++year) {
                long long const at = utcSeconds(year, month, day, hour, minute, 0);
                if (at >= 0 && (seconds < 0 || std::llabs(at - near) < std::llabs(seconds - near)))
                    seconds = at;
            }
            span = 60;
            return seconds >= 0;
        }
        // A year that isn't four digits becomes -1, which utcSeconds rejects.
        long long const year = parts[2].size() == 4 ? sizeField(parts[2]) : -1;
        seconds = utcSeconds(year, month, day, 0, 0, 0);
        span = 86400;
        return seconds >= 0;
    }
    if (parts.size() == 2) {
        // "12-16-26 04:15AM": month, day, a year of two or four digits, a twelve-hour clock.
        std::string const& when = parts[0];
        std::string clock = parts[1];
        // These reads come before the shape is checked, which works because digitsAt returns -1 on
        // short text. A bad month or day is refused later by utcSeconds.
        long long const month = digitsAt(when, 0, 2);
        long long const day = digitsAt(when, 3, 2);
        long long year = when.size() == 8    ? digitsAt(when, 6, 2)
                         : when.size() == 10 ? digitsAt(when, 6, 4)
                                             : -1;
        if (when.size() < 8 || when[2] != '-' || when[5] != '-' || year < 0) return false;
        // Two-digit years split at 70: "69" is 2069 and "70" is 1970.
        if (when.size() == 8) year += year < 70 ? 2000 : 1900;
        long long hour = 0;
        long long minute = 0;
        bool pm = false;
        bool twelve = false;
        // Only capital AM or PM counts as a suffix. Without one the clock is read as 24-hour.
        if (clock.size() > 2 &&
            (clock.substr(clock.size() - 2) == "AM" || clock.substr(clock.size() - 2) == "PM")) {
            pm = clock.substr(clock.size() - 2) == "PM";
            twelve = true;
            clock.resize(clock.size() - 2);
        }
        if (!clockOf(clock, hour, minute)) return false;
        if (twelve) {
            if (hour < 1 || hour > 12) return false;
            // The remainder turns 12 into 0 first, so 12:15AM is hour 0, 12:15PM is hour 12 and
            // 04:15PM is hour 16.
            hour = hour % 12 + (pm ? 12 : 0);
        }
        seconds = utcSeconds(year, month, day, hour, minute, 0);
        span = 60;
        return seconds >= 0;
    }
    return false;
}

// Walks the reply once with a single position: "213 4096.00 bytes" gives 4096, while "213 4096.5"
// stops at the 5 and gives -1.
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
        // Tested before multiplying, since signed overflow is undefined. Here a size too large for
        // the type gives -1.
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
    // Anything left over means the reply was not just a size, so the number isn't used.
    return at == reply.size() ? size : -1;
}

long long sizeField(std::string const& text) {
    // Eighteen digits stay below 10^18, which fits a long long, so the loop needs no overflow
    // check. Leading zeros count towards the 18.
    if (text.empty() || text.size() > 18) return -1;
    long long size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        size = size * 10 + (c - '0');
    }
    return size;
}

namespace {

/// One blank-separated field of a line and where it starts.
struct Field {
    std::string text;
    // Lets nameAfter cut the name from the original line, so blanks inside it survive unchanged.
    size_t at;
};

/// The first `most` fields of `line`; the rest (a name with blanks) is read from the last one's end.
std::vector<Field> fieldsOf(std::string const& line, size_t most) {
    std::vector<Field> fields;
    size_t at = 0;
    while (at < line.size() && fields.size() < most) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at >= line.size()) break;
        size_t end = line.find_first_of(" \t", at);
        if (end == std::string::npos) end = line.size();
        fields.push_back({line.substr(at, end - at), at});
        at = end;
    }
    return fields;
}

bool isMonth(std::string const& text) {
    // Accepts three letters of any kind; whether they name a month is decided only in
    // timeOfListedDate. The casts matter because isalpha is undefined for negative char values.
    return text.size() == 3 && std::isalpha(static_cast<unsigned char>(text[0])) &&
           std::isalpha(static_cast<unsigned char>(text[1])) &&
           std::isalpha(static_cast<unsigned char>(text[2]));
}

bool isDay(std::string const& text) {
    return !text.empty() && text.size() <= 2 && sizeField(text) >= 1 && sizeField(text) <= 31;
}

bool isMode(std::string const& text) {
    return text.size() >= 10 && std::string("-dlbcpsD").find(text[0]) != std::string::npos;
}

/// The name after the first `count` fields of `line`: the text after one blank past the last of them.
bool nameAfter(std::string const& line, std::vector<Field> const& fields, size_t count, std::string& name) {
    // Requires a field beyond the count, so a line with only blanks after its last column has no
    // name.
    if (fields.size() <= count) return false;
    size_t const at = fields[count - 1].at + fields[count - 1].text.size();
    if (at + 1 >= line.size()) return false;
    // Skips exactly one blank, so a name that itself starts with blanks keeps them.
    name = line.substr(at + 1);
    return !name.empty();
}

/// Reads one line of a long listing; false when it is of no known form.
bool readLongLine(std::string const& line, Entry& entry, bool& skip) {
    skip = false;
    // Nine fields are the eight columns of the longest form plus the first word of the name.
    std::vector<Field> const fields = fieldsOf(line, 9);
    if (fields.size() == 2 && fields[0].text == "total" && sizeField(fields[1].text) >= 0) {
        skip = true;
        return true;
    }
    if (fields.size() >= 8 && isMode(fields[0].text)) {
        // With the group column, the size is the fifth field; without it (one owner field), the fourth.
        size_t sizeAt = 0;
        // In "-rw-r--r-- 1 u g 4096 Dec 16 04:15 a b" the month is field 5, so the size is field
        // 4. Without the group column everything moves one to the left. Locating the month and day
        // tells the two apart.
        if (fields.size() >= 9 && isMonth(fields[5].text) && isDay(fields[6].text))
            sizeAt = 4;
        else if (isMonth(fields[4].text) && isDay(fields[5].text))
            sizeAt = 3;
        if (sizeAt == 0) return false;
        // Size, month, day and time are four columns, so sizeAt + 4 is the number of fields before
        // the name.
        if (!nameAfter(line, fields, sizeAt + 4, entry.name)) return false;
        if (fields[0].text[0] == 'l') {
            // A link is listed as "name -> target", and only the part before the first arrow is
            // kept.
            size_t const arrow = entry.name.find(" -> ");
            if (arrow != std::string::npos) entry.name.resize(arrow);
        }
        // Directories, links and other kinds get -1, as does a plain file whose size field isn't a
        // number; the line still counts as understood.
        entry.size = fields[0].text[0] == '-' ? sizeField(fields[sizeAt].text) : -1;
        entry.date = fields[sizeAt + 1].text + " " + fields[sizeAt + 2].text + " " + fields[sizeAt + 3].text;
        return true;
    }
    // DOS form: "01-01-24  12:00AM  4001406 updRZ4Tar" or "<DIR>" in place of the size.
    if (fields.size() >= 4 && fields[0].text.find('-') != std::string::npos &&
        fields[1].text.find(':') != std::string::npos &&
        (fields[2].text == "<DIR>" || sizeField(fields[2].text) >= 0)) {
        if (!nameAfter(line, fields, 3, entry.name)) return false;
        // The DOS form pads with several blanks before the name.
        size_t const first = entry.name.find_first_not_of(" \t");
        if (first == std::string::npos) return false;
        entry.name = entry.name.substr(first);
        entry.size = fields[2].text == "<DIR>" ? -1 : sizeField(fields[2].text);
        entry.date = fields[0].text + " " + fields[1].text;
        return true;
    }
    return false;
}

/// A name list's line as a name: a server may give each with its folder ("./name", "presets/name").
std::string nameOfLine(std::string const& line) {
    size_t const slash = line.rfind('/');
    return slash == std::string::npos ? line : line.substr(slash + 1);
}

}  // namespace

ReadListing readListing(std::string const& listing, Form form) {
    ReadListing read;
    // An empty listing gives no entries and stays understood, so it can show that a name is
    // absent.
    for (std::string const& line : linesOf(listing, Lines::WithoutEmpty)) {
        Entry entry;
        if (form == Form::NameList) {
            entry.name = nameOfLine(line);
            // A line ending in "/" names no file.
            if (entry.name.empty()) {
                read.understood = false;
                continue;
            }
        } else {
            bool skip = false;
            if (!readLongLine(line, entry, skip)) {
                // One unread line clears the flag for the whole listing, but reading goes on, so
                // names found later can still be reported present.
                read.understood = false;
                continue;
            }
            if (skip) continue;
        }
        if (entry.name == "." || entry.name == "..") continue;
        read.entries.push_back(std::move(entry));
    }
    return read;
}

Listed find(ReadListing const& read, std::string const& name) {
    Listed found;
    found.understood = read.understood;
    for (Entry const& entry : read.entries) {
        // Names must match byte for byte, including case.
        if (entry.name != name) continue;
        found.present = true;
        // With repeated names the first known size wins: -1 followed by 4096 gives 4096.
        if (found.size < 0) found.size = entry.size;
    }
    return found;
}

std::vector<std::string> linesOf(std::string const& text, Lines lines) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Steps past the line end, so "a\n" gives one line, with no empty one after it.
        start = end + 1;
        // Removes a single CR, so "a\r\r\n" still keeps one.
        if (lines != Lines::KeepingCarriageReturn && !line.empty() && line.back() == '\r') line.pop_back();
        if (lines == Lines::WithoutEmpty && line.empty()) continue;
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<std::string> namesOf(std::string const& nameList) {
    std::vector<std::string> names;
    // The loop binds directly to a member of the temporary result, which keeps that result alive
    // until the loop ends. The understood flag is dropped, so callers who need it must use
    // readListing.
    for (Entry const& entry : readListing(nameList, Form::NameList).entries) names.push_back(entry.name);
    return names;
}

}  // namespace unitftp
