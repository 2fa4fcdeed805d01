#include "transfer/UnitUploadRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/crc.hpp>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/io/FileLock.h"
#include "framework/io/TemporaryFiles.h"

namespace {

const char* const kUnitUploadPrefix = ".rz4-upload-";
/// A record file's name: this and 16 hex digits. Never the sweep's temporary pattern, which a
/// record is written under until it is whole.
const char* const kRecordPrefix = "upload-";
/// The first line of every record: a file of another form is no record of ours. A record of the
/// first form names a temporary name only, with no sizes; one of the second form has no digests, so
/// a name of the target's own it names is never taken for ours.
const char* const kRecordHeader = "rz4control unit upload 3";
const char* const kSecondRecordHeader = "rz4control unit upload 2";
const char* const kFirstRecordHeader = "rz4control unit upload 1";
/// Far more than any record of a real host and folder needs; a longer file is not read.
const off_t kMaxRecordBytes = 4096;

std::mutex recordFolderGuard;
std::string recordFolder;                      ///< guarded by recordFolderGuard
std::vector<UnitUploadRecords::Place> places;  ///< guarded by recordFolderGuard

bool endsInSixteenHexDigits(std::string const& text, size_t from) {
    if (text.size() != from + 16) return false;
    for (size_t i = from; i < text.size(); ++i) {
        char const c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

bool hasRecordBreakingCharacter(std::string const& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool isRecordFileName(std::string const& name) {
    std::string const prefix = kRecordPrefix;
    return name.compare(0, prefix.size(), prefix) == 0 && endsInSixteenHexDigits(name, prefix.size());
}

bool writeWholeRecord(int descriptor, std::string const& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t const n = ::write(descriptor, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

/// What a record holds, as parsed; valid only when every part passed its check.
struct RecordText {
    std::string host;
    long port = 0;
    std::string unitFolder;
    std::string name;
    long long wholeSize = -1;
    long long cutSize = -1;
    std::vector<uint32_t> heads;
};

std::string headsText(std::vector<uint32_t> const& heads) {
    std::string text;
    for (uint32_t head : heads) {
        char digits[10];
        std::snprintf(digits, sizeof digits, "%08x", head);
        if (!text.empty()) text += ',';
        text += digits;
    }
    return text;
}

/// Digests as headsText() writes them: eight lowercase hex digits each, separated by commas.
bool parseHeads(std::string const& text, std::vector<uint32_t>& heads) {
    heads.clear();
    if (text.empty()) return true;
    if ((text.size() + 1) % 9 != 0) return false;
    for (size_t at = 0; at < text.size(); at += 9) {
        if (at + 8 < text.size() && text[at + 8] != ',') return false;
        uint32_t value = 0;
        for (size_t i = at; i < at + 8; ++i) {
            char const c = text[i];
            if (c >= '0' && c <= '9') {
                value = value * 16 + uint32_t(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value = value * 16 + uint32_t(c - 'a' + 10);
            } else {
                return false;
            }
        }
        heads.push_back(value);
    }
    return true;
}

std::string recordTextOf(RecordText const& record) {
    return std::string(kRecordHeader) + "\nhost=" + record.host + "\nport=" + std::to_string(record.port) +
           "\nfolder=" + record.unitFolder + "\nname=" + record.name +
           "\nwhole=" + std::to_string(record.wholeSize) + "\ncut=" + std::to_string(record.cutSize) +
           "\nheads=" + headsText(record.heads) + "\n";
}

/// A size as a record writes it: "-1" or a decimal number without a leading zero, below 2^62.
bool parseSize(std::string const& text, long long& size) {
    if (text == "-1") {
        size = -1;
        return true;
    }
    if (text.empty() || text.size() > 18 || (text[0] == '0' && text.size() > 1)) return false;
    size = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        size = size * 10 + (c - '0');
    }
    return true;
}

/// The sizes a record of `name` may hold: none for a temporary name; for a name of the target's
/// own a whole size above 0 and a cut size unknown or below it.
bool sizesFit(std::string const& name, long long wholeSize, long long cutSize) {
    if (UnitUploadRecords::isTemporaryName(name)) return wholeSize == -1 && cutSize == -1;
    return wholeSize > 0 && cutSize >= -1 && cutSize < wholeSize;
}

bool isRecordPort(long port) {
    return port >= 1 && port <= 65535;
}

/// Parses a record's bytes; false for anything but the exact form recordTextOf() writes with
/// values that pass the same checks begin() makes.
bool parseRecord(std::string const& text, RecordText& record) {
    if (text.find('\0') != std::string::npos || text.find('\r') != std::string::npos) return false;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    bool const first = lines.size() == 5 && lines[0] == kFirstRecordHeader;
    bool const second = lines.size() == 7 && lines[0] == kSecondRecordHeader;
    if (start != text.size() || (!first && !second && (lines.size() != 8 || lines[0] != kRecordHeader)))
        return false;
    std::string values[7] = {"", "", "", "", "-1", "-1", ""};
    char const* const keys[7] = {"host=", "port=", "folder=", "name=", "whole=", "cut=", "heads="};
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        std::string const key = keys[i];
        if (lines[i + 1].compare(0, key.size(), key) != 0) return false;
        values[i] = lines[i + 1].substr(key.size());
    }
    std::string const& port = values[1];
    if (port.empty() || port.size() > 5 || port[0] == '0') return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    record.host = values[0];
    record.port = std::stol(port);
    record.unitFolder = values[2];
    record.name = values[3];
    if (!parseSize(values[4], record.wholeSize) || !parseSize(values[5], record.cutSize) ||
        !parseHeads(values[6], record.heads))
        return false;
    // Digests of the size sent, or none (a record of the second form, never taken for ours).
    if (!record.heads.empty() && record.heads.size() != UnitUploadRecords::headDigestCount(record.wholeSize))
        return false;
    return !record.host.empty() && !hasRecordBreakingCharacter(record.host) && isRecordPort(record.port) &&
           UnitUploadRecords::isUnitFolder(record.unitFolder) &&
           UnitUploadRecords::isRecordName(record.name) &&
           (!first || UnitUploadRecords::isTemporaryName(record.name)) &&
           sizesFit(record.name, record.wholeSize, record.cutSize) &&
           UnitUploadRecords::withinPlaces(record.unitFolder, record.name, record.wholeSize);
}

/// Reads the whole file open at `descriptor` from its start, at most `limit` bytes.
bool rereadRecord(int descriptor, off_t limit, std::string& text) {
    text.clear();
    char buffer[1024];
    for (off_t at = 0;;) {
        ssize_t const n = ::pread(descriptor, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, size_t(n));
        at += n;
        if (off_t(text.size()) > limit) return false;
    }
}

/// Reads at most `limit` bytes of the file open at `descriptor`; false on an error or a longer file.
bool readRecordBounded(int descriptor, off_t limit, std::string& text) {
    text.clear();
    char buffer[1024];
    for (;;) {
        ssize_t const n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(buffer, size_t(n));
        if (off_t(text.size()) > limit) return false;
    }
}

/// True while `descriptor` is the file named `name` in the folder open at `folder`: a record another
/// sweep removed after this one opened it is no record any more.
bool recordStillNamed(int folder, std::string const& name, int descriptor) {
    struct stat held {};
    struct stat named {};
    return ::fstat(descriptor, &held) == 0 && held.st_nlink > 0 &&
           ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace

// --- Names ---

std::string UnitUploadRecords::newTemporaryName() {
    return kUnitUploadPrefix + fw::temporarySuffix();
}

bool UnitUploadRecords::isTemporaryName(std::string const& name) {
    std::string const prefix = kUnitUploadPrefix;
    return name.compare(0, prefix.size(), prefix) == 0 && endsInSixteenHexDigits(name, prefix.size());
}

bool UnitUploadRecords::isRecordName(std::string const& name) {
    if (isTemporaryName(name)) return true;
    if (name.empty() || name[0] == '.' || name.size() > 255) return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7f) return false;
    return true;
}

bool UnitUploadRecords::isUnitFolder(std::string const& folder) {
    if (folder.empty()) return true;
    // A leading "/" would name a folder outside the login's, where nothing of ours goes.
    if (folder.back() != '/' || folder[0] == '/' || hasRecordBreakingCharacter(folder)) return false;
    // A part "." or ".." would let a record reach outside the folder it names.
    size_t start = 0;
    for (size_t end; (end = folder.find('/', start)) != std::string::npos; start = end + 1) {
        std::string const part = folder.substr(start, end - start);
        if (part == "." || part == "..") return false;
    }
    return true;
}

// --- What the application uploads ---

void UnitUploadRecords::setPlaces(std::vector<Place> newPlaces) {
    std::lock_guard<std::mutex> held(recordFolderGuard);
    places = std::move(newPlaces);
}

bool UnitUploadRecords::withinPlaces(std::string const& unitFolder, std::string const& name,
                                     long long wholeSize) {
    std::lock_guard<std::mutex> held(recordFolderGuard);
    if (places.empty()) return true;
    for (Place const& place : places) {
        if (place.unitFolder != unitFolder) continue;
        if (isTemporaryName(name)) return true;
        if (place.ownName && place.ownName(name) && wholeSize > 0 &&
            static_cast<unsigned long long>(wholeSize) <= place.maxBytes)
            return true;
    }
    return false;
}

// --- The first bytes sent ---

std::vector<uint32_t> UnitUploadRecords::headDigests(unsigned char const* head, size_t size) {
    std::vector<uint32_t> digests;
    size = std::min(size, kHeadBytes);
    boost::crc_32_type crc;
    size_t done = 0;
    for (size_t length = 1; length <= size; length *= 2) {
        crc.process_bytes(head + done, length - done);
        done = length;
        digests.push_back(crc.checksum());
    }
    return digests;
}

size_t UnitUploadRecords::headDigestCount(long long wholeSize) {
    size_t count = 0;
    unsigned long long const within = std::min<unsigned long long>(
        wholeSize > 0 ? static_cast<unsigned long long>(wholeSize) : 0, kHeadBytes);
    for (unsigned long long length = 1; length <= within; length *= 2) ++count;
    return count;
}

// --- The folder ---

void UnitUploadRecords::setFolder(std::string const& folder) {
    std::lock_guard<std::mutex> held(recordFolderGuard);
    recordFolder = folder;
}

std::string UnitUploadRecords::folder() {
    std::lock_guard<std::mutex> held(recordFolderGuard);
    return recordFolder;
}

// --- Record ---

UnitUploadRecords::Record::Record(int descriptor, std::string path, std::string host, long port,
                                  std::string unitFolder, std::string name, long long wholeSize,
                                  long long cutSize, std::vector<uint32_t> heads)
    : _descriptor(descriptor),
      _path(std::move(path)),
      _host(std::move(host)),
      _port(port),
      _unitFolder(std::move(unitFolder)),
      _name(std::move(name)),
      _wholeSize(wholeSize),
      _cutSize(cutSize),
      _heads(std::move(heads)) {}

UnitUploadRecords::Record::~Record() {
    if (_descriptor >= 0) ::close(_descriptor);
}

void UnitUploadRecords::Record::gone() {
    if (_descriptor < 0) return;
    // Removed while still locked, so no sweep can take the record between its removal and the unlock.
    struct stat held {};
    struct stat named {};
    if (::fstat(_descriptor, &held) == 0 && ::lstat(_path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(_path.c_str());
    ::close(_descriptor);
    _descriptor = -1;
}

bool UnitUploadRecords::Record::setCutSize(long long size) {
    if (_descriptor < 0 || temporary() || !sizesFit(_name, _wholeSize, size) || size < 0) return false;
    std::string const text = recordTextOf({_host, _port, _unitFolder, _name, _wholeSize, size, _heads});
    // Rewritten in place under the lock the record keeps; a sweep reads it again once it holds the
    // lock, so it never acts on a text caught half written.
    ssize_t const written = ::pwrite(_descriptor, text.data(), text.size(), 0);
    if (written != ssize_t(text.size()) || ::ftruncate(_descriptor, off_t(text.size())) != 0 ||
        ::fsync(_descriptor) != 0)
        return false;
    _cutSize = size;
    return true;
}

bool UnitUploadRecords::Record::startsWithOurs(std::string const& bytes, bool whole) const {
    if (temporary()) return true;
    if (_heads.empty()) return false;
    // All of the unit's file at our whole size or more is no cut upload: a whole file is spared.
    if (static_cast<long long>(bytes.size()) >= _wholeSize) return false;
    if (!whole && static_cast<long long>(bytes.size()) < std::min<long long>(_wholeSize, kHeadBytes))
        return false;
    // An empty file holds nothing of anyone's; otherwise the longest prefix with a digest decides.
    if (bytes.empty()) return whole;
    size_t index = 0;
    size_t length = 1;
    while (length * 2 <= bytes.size() && index + 1 < _heads.size()) {
        length *= 2;
        ++index;
    }
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), length);
    return crc.checksum() == _heads[index];
}

// --- Records ---

std::unique_ptr<UnitUploadRecords::Record> UnitUploadRecords::begin(std::string const& host, long port,
                                                                    std::string const& unitFolder,
                                                                    std::string const& name,
                                                                    long long wholeSize,
                                                                    std::vector<uint32_t> heads) {
    std::string const where = folder();
    bool const temporaryName = isTemporaryName(name);
    long long const whole = temporaryName ? -1 : wholeSize;
    if (temporaryName) heads.clear();
    if (where.empty() || host.empty() || hasRecordBreakingCharacter(host) || !isRecordPort(port) ||
        !isUnitFolder(unitFolder) || !isRecordName(name) || !sizesFit(name, whole, -1) ||
        (!temporaryName && heads.size() != headDigestCount(whole)) || !withinPlaces(unitFolder, name, whole))
        return nullptr;
    RecordText const record{host, port, unitFolder, name, whole, -1, heads};
    std::string const text = recordTextOf(record);
    if (off_t(text.size()) > kMaxRecordBytes) return nullptr;

    std::string const base = where.back() == '/' ? where : where + "/";
    // Written under the sweep's temporary pattern and locked before it is renamed to a record's
    // name: no sweep ever sees a record half written, nor one of a live upload without its lock.
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = base + fw::temporaryFileName();
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) return nullptr;
    }
    if (descriptor < 0) return nullptr;
    std::string const path = base + kRecordPrefix + fw::temporarySuffix();
    // A power cut must not lose the record of a file already on its way to the unit: the record is
    // on disk, under its name, before the upload's data goes.
    bool const written = fw::flockUninterrupted(descriptor, LOCK_EX) == 0 &&
                         ::fchmod(descriptor, 0600) == 0 && writeWholeRecord(descriptor, text) &&
                         ::fsync(descriptor) == 0 && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        ::close(descriptor);
        return nullptr;
    }
    if (int const folderDescriptor = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return std::unique_ptr<Record>(
        new Record(descriptor, path, host, port, unitFolder, name, whole, -1, std::move(heads)));
}

std::vector<std::unique_ptr<UnitUploadRecords::Record>> UnitUploadRecords::leftovers(std::string const& host,
                                                                                     long port) {
    std::vector<std::unique_ptr<Record>> found;
    std::string const where = folder();
    if (where.empty()) return found;
    std::string const base = where.back() == '/' ? where : where + "/";
    int const folderDescriptor = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) return found;
    // A descriptor of its own for the listing; closedir closes it.
    int const listed = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* directory = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!directory) {
        if (listed >= 0) ::close(listed);
        ::close(folderDescriptor);
        return found;
    }
    uid_t const user = ::geteuid();
    while (dirent* entry = ::readdir(directory)) {
        std::string const name = entry->d_name;
        if (!isRecordFileName(name)) continue;
        // O_NOFOLLOW: a link in a record's place is never read through; O_NONBLOCK: nor does a fifo
        // there hold the sweep.
        int const descriptor =
            ::openat(folderDescriptor, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) continue;
        struct stat info {};
        if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != user) {
            ::close(descriptor);
            continue;
        }
        std::string text;
        RecordText record;
        // A record is written whole before it gets its name, so it can be read before it is locked;
        // only the records of this unit are locked at all, so a sweep of another unit never makes
        // this one's sweep pass over a leftover.
        bool const valid = info.st_size <= kMaxRecordBytes &&
                           readRecordBounded(descriptor, kMaxRecordBytes, text) && parseRecord(text, record);
        if (valid && (record.host != host || record.port != port)) {
            ::close(descriptor);
            continue;
        }
        if (fw::flockUninterrupted(descriptor, LOCK_EX | LOCK_NB) != 0 ||
            !recordStillNamed(folderDescriptor, name, descriptor)) {
            ::close(descriptor);
            continue;
        }
        // What was read before the lock may have been caught while its holder rewrote it: only the
        // text read under the lock counts.
        bool const stillValid = rereadRecord(descriptor, kMaxRecordBytes, text) &&
                                parseRecord(text, record) && record.host == host && record.port == port;
        if (!valid || !stillValid) {
            // Nothing a damaged record says can be trusted; it is ours and nobody holds it.
            ::unlinkat(folderDescriptor, name.c_str(), 0);
            ::close(descriptor);
            continue;
        }
        found.push_back(std::unique_ptr<Record>(new Record(descriptor, base + name, record.host, record.port,
                                                           record.unitFolder, record.name, record.wholeSize,
                                                           record.cutSize, record.heads)));
    }
    ::closedir(directory);
    ::close(folderDescriptor);
    return found;
}
