// UnitFtp: the unit's FTP addresses and the texts its server sends, read without a socket: what a
// reply line says, a SIZE answer, and whether a listing names a file. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace unitftp {

/// The bytes of a unit's reply text a failure text keeps, before escaping: the whole line of any
/// unit's reply, while a hostile peer's endless line is cut (on a whole character, and said so).
constexpr size_t kReplyTextBytes = 512;

/// The unit's address of "/" + `path`, built by libcurl's URL API so that every character of a
/// name that a URL would read as its own syntax (a blank, "#", "?", "%") is encoded, and the
/// transfer names the very file a listing, a rename or a delete names. Empty when libcurl refuses
/// a part (a host that is no host).
std::string urlOf(std::string const& host, long port, std::string const& path);

/// A reply by which the server says that it has no such command (not that it refused this one).
bool lacksCommand(long code);
/// True when `text` would end an FTP command early or add one (CR, LF, NUL).
bool breaksCommand(std::string const& text);
/// One reply line as the debug callback gives it, without its line end, at most twice
/// kReplyTextBytes long (enough to know that a longer text was cut).
std::string replyLine(char const* data, size_t size);
/// " " and the text of `reply` ("450 File busy") when it is the final line of a reply with code
/// `status`, escaped and, past kReplyTextBytes, cut on a whole character with "... (cut)"; else "".
std::string replyTextOf(std::string const& reply, long status);
/// A decimal count as a unit or a record writes it (digits only, at most 18 of them), -1 for any
/// other text.
long long sizeField(std::string const& text);
/// The time an MDTM "213" reply gives ("213 20261216041503", maybe with a fraction after a "."),
/// read as UTC: seconds since 1970; -1 when it gives none that reads so.
long long timeOfMdtmReply(std::string const& reply);
/// The size an FTP "213" reply gives, -1 when it gives none that reads so.
long long sizeOfReply(std::string const& reply);

/// What a folder's listing says of one name.
struct Listed {
    bool present = false;
    long long size = -1;  ///< its size where the line gives one, else -1
    /// Every line of the listing was read (a long line of a known form, a name, "total N"): only
    /// such a listing can say that a name is absent.
    bool understood = true;
};

/// The form a listing was asked in.
enum class Form {
    NameList,     ///< NLST: a name a line, maybe with its folder before it ("./updRZ4Tar")
    LongListing,  ///< LIST or "LIST -a": "ls -l" lines (with or without the group column), or DOS lines
};
/// One entry of a listing.
struct Entry {
    std::string name;
    long long size = -1;  ///< a plain file's size where the line gives one, else -1
    std::string date;     ///< a long line's date as given ("Dec 16 04:15", "Dec 16 2025", "12-16-26 04:15AM")
};
/// The time a long listing's `date` gives, read as UTC, in the year that puts it nearest to
/// `near` where it gives none: `seconds` since 1970 and the `span` of seconds it stands for (60
/// for a time of day, a day for a date alone). False for a date that does not read so.
bool timeOfListedDate(std::string const& date, long long near, long long& seconds, long long& span);
/// A listing as read: its entries ("." and ".." left out) and whether every line was understood.
struct ReadListing {
    std::vector<Entry> entries;
    bool understood = true;
};
/// Reads the bytes of a listing of `form` as the unit sent them: a name list's line is the name
/// (maybe after its folder, "./name"); a long line is of "ls -l" form (eight fields, its size
/// fifth, or seven without the group) or of the DOS form (date, time, size) followed by a blank
/// and the name. A line of no known form makes the listing not understood (its other entries are
/// still read).
ReadListing readListing(std::string const& listing, Form form);
/// What `read` says of `name`: present (with the first size given), understood as read.
Listed find(ReadListing const& read, std::string const& name);
/// How linesOf() gives the lines of a text.
enum class Lines {
    WithoutEmpty,           ///< a line end's CR dropped, empty lines left out
    Every,                  ///< a line end's CR dropped, empty lines kept
    KeepingCarriageReturn,  ///< each line as it came, a CR before its "\n" kept; empty lines kept
};
/// The lines of `text`, each ended by "\n" (a last line without one counts); a CR anywhere but
/// just before a "\n" always stays, so a name holding one is never taken for another.
std::vector<std::string> linesOf(std::string const& text, Lines lines);
/// The names of a name list (NLST), each line one name, a path before it left out; "." and ".."
/// are no names.
std::vector<std::string> namesOf(std::string const& nameList);

}  // namespace unitftp
