#include "transfer/UnitUploadRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/uuid/detail/sha1.hpp>
#include <cerrno>
#include <cstdio>
#include <map>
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
/// first form names a temporary name only, with no sizes; the second and third forms keep no proof
/// that reads every byte (none, or digests of first bytes), so a name of the target's own they name
/// is never taken for ours.
const char* const kRecordHeader = "rz4control unit upload 4";
const char* const kThirdRecordHeader = "rz4control unit upload 3";
const char* const kSecondRecordHeader = "rz4control unit upload 2";
const char* const kFirstRecordHeader = "rz4control unit upload 1";
/// The bytes sent, written as hex, and the rest of a real host's and folder's record; a longer
/// file is not read.
const off_t kMaxFieldsBytes = 4096;
const off_t kMaxRecordBytes = off_t(UnitUploadRecords::kKeptBytes) * 2 + kMaxFieldsBytes;

std::mutex recordFolderAndPlacesGuard;
std::string recordFolder;                      ///< guarded by recordFolderAndPlacesGuard
std::vector<UnitUploadRecords::Place> places;  ///< guarded by recordFolderAndPlacesGuard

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
    int starts = 0;
    UnitUploadRecords::Proof proof;
};

std::string hexOf(std::string const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Bytes as hexOf() writes them: two lowercase hex digits each.
bool parseHex(std::string const& text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 2 != 0) return false;
    bytes.reserve(text.size() / 2);
    for (size_t at = 0; at < text.size(); at += 2) {
        int const high = hexDigit(text[at]);
        int const low = hexDigit(text[at + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string recordTextOf(RecordText const& record) {
    return std::string(kRecordHeader) + "\nhost=" + record.host + "\nport=" + std::to_string(record.port) +
           "\nfolder=" + record.unitFolder + "\nname=" + record.name +
           "\nwhole=" + std::to_string(record.wholeSize) + "\ncut=" + std::to_string(record.cutSize) +
           "\nstarts=" + std::to_string(record.starts) + "\nsource=" + record.proof.sourcePath +
           "\noffset=" + std::to_string(record.proof.sourceOffset) + "\ndigest=" + record.proof.sourceDigest +
           "\nbytes=" + hexOf(record.proof.bytes) + "\n";
}

/// A proof as a record may hold it: the bytes sent (all of the whole size), or a local file's
/// absolute path with the 40-digit digest of what was sent from it, or nothing.
bool proofFits(UnitUploadRecords::Proof const& proof, long long wholeSize) {
    bool const hasBytes = !proof.bytes.empty();
    bool const hasSource = !proof.sourcePath.empty();
    if (hasBytes && hasSource) return false;
    if (hasBytes) return static_cast<long long>(proof.bytes.size()) == wholeSize;
    if (!hasSource) return proof.sourceDigest.empty() && proof.sourceOffset == 0;
    if (proof.sourcePath[0] != '/' || hasRecordBreakingCharacter(proof.sourcePath) ||
        proof.sourceOffset < 0 || proof.sourceDigest.size() != 40)
        return false;
    for (char c : proof.sourceDigest)
        if (hexDigit(c) < 0) return false;
    return true;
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
/// values that pass the same checks begin() makes. A record of an earlier form loads without a proof.
bool parseRecord(std::string const& text, RecordText& record) {
    if (text.find('\0') != std::string::npos || text.find('\r') != std::string::npos) return false;
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start != text.size() || lines.empty()) return false;
    std::vector<char const*> keys;
    std::string const& header = lines[0];
    if (header == kFirstRecordHeader) {
        keys = {"host=", "port=", "folder=", "name="};
    } else if (header == kSecondRecordHeader) {
        keys = {"host=", "port=", "folder=", "name=", "whole=", "cut="};
    } else if (header == kThirdRecordHeader) {
        keys = {"host=", "port=", "folder=", "name=", "whole=", "cut=", "heads="};
    } else if (header == kRecordHeader) {
        keys = {"host=",   "port=",   "folder=", "name=",   "whole=", "cut=",
                "starts=", "source=", "offset=", "digest=", "bytes="};
    } else {
        return false;
    }
    if (lines.size() != keys.size() + 1) return false;
    std::map<std::string, std::string> values{
        {"whole=", "-1"}, {"cut=", "-1"}, {"starts=", "0"}, {"offset=", "0"}};
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string const key = keys[i];
        if (lines[i + 1].compare(0, key.size(), key) != 0) return false;
        values[key] = lines[i + 1].substr(key.size());
    }
    std::string const& port = values["port="];
    if (port.empty() || port.size() > 5 || port[0] == '0') return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    record.host = values["host="];
    record.port = std::stol(port);
    record.unitFolder = values["folder="];
    record.name = values["name="];
    long long starts = 0;
    if (!parseSize(values["whole="], record.wholeSize) || !parseSize(values["cut="], record.cutSize) ||
        !parseSize(values["starts="], starts) || starts < 0 || starts > 1000 ||
        !parseSize(values["offset="], record.proof.sourceOffset) ||
        !parseHex(values["bytes="], record.proof.bytes))
        return false;
    record.starts = static_cast<int>(starts);
    record.proof.sourcePath = values["source="];
    record.proof.sourceDigest = values["digest="];
    bool const temporary = UnitUploadRecords::isTemporaryName(record.name);
    bool const hasProof = !record.proof.bytes.empty() || !record.proof.sourcePath.empty();
    return !record.host.empty() && !hasRecordBreakingCharacter(record.host) && isRecordPort(record.port) &&
           UnitUploadRecords::isUnitFolder(record.unitFolder) &&
           UnitUploadRecords::isRecordName(record.name) && (header != kFirstRecordHeader || temporary) &&
           !(temporary && hasProof) && (header != kRecordHeader || temporary || hasProof) &&
           text.size() - record.proof.bytes.size() * 2 <= size_t(kMaxFieldsBytes) &&
           proofFits(record.proof, record.wholeSize) &&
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
    std::lock_guard<std::mutex> held(recordFolderAndPlacesGuard);
    places = std::move(newPlaces);
}

bool UnitUploadRecords::withinPlaces(std::string const& unitFolder, std::string const& name,
                                     long long wholeSize) {
    std::lock_guard<std::mutex> held(recordFolderAndPlacesGuard);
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

// --- What proves a file ours ---

UnitUploadRecords::Proof UnitUploadRecords::proofOfBytes(unsigned char const* bytes, size_t size) {
    Proof proof;
    if (bytes && size > 0 && size <= kKeptBytes)
        proof.bytes.assign(reinterpret_cast<char const*>(bytes), size);
    return proof;
}

UnitUploadRecords::Proof UnitUploadRecords::proofOfFile(int descriptor, long long offset, long long size) {
    Proof proof;
    if (descriptor < 0 || size <= 0 || offset < 0) return proof;
    // The file's own path, as the process holds it open: a record names no file it did not send.
    char path[4096];
    std::string const link = "/proc/self/fd/" + std::to_string(descriptor);
    ssize_t const length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0 || path[0] != '/') return proof;
    std::string const source(path, size_t(length));
    std::string const digest = digestOf(descriptor, offset, size);
    if (digest.empty() || hasRecordBreakingCharacter(source)) return proof;
    proof.sourcePath = source;
    proof.sourceOffset = offset;
    proof.sourceDigest = digest;
    return proof;
}

std::string UnitUploadRecords::digestOf(int descriptor, long long offset, long long size) {
    boost::uuids::detail::sha1 sha;
    std::vector<char> buffer(1 << 16);
    long long done = 0;
    while (done < size) {
        size_t const want =
            static_cast<size_t>(std::min<long long>(size - done, static_cast<long long>(buffer.size())));
        ssize_t const n = ::pread(descriptor, buffer.data(), want, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        sha.process_bytes(buffer.data(), size_t(n));
        done += n;
    }
    // One byte more is another file than the one sent.
    char extra = 0;
    if (::pread(descriptor, &extra, 1, off_t(offset + size)) > 0) return {};
    boost::uuids::detail::sha1::digest_type digest;
    sha.get_digest(digest);
    char text[41];
    for (int i = 0; i < 5; ++i) std::snprintf(text + i * 8, 9, "%08x", static_cast<unsigned>(digest[i]));
    return std::string(text, 40);
}

// --- The folder ---

void UnitUploadRecords::setFolder(std::string const& folder) {
    std::lock_guard<std::mutex> held(recordFolderAndPlacesGuard);
    recordFolder = folder;
}

std::string UnitUploadRecords::folder() {
    std::lock_guard<std::mutex> held(recordFolderAndPlacesGuard);
    return recordFolder;
}

// --- Record ---

UnitUploadRecords::Record::Record(int descriptor, std::string path, std::string host, long port,
                                  std::string unitFolder, std::string name, long long wholeSize,
                                  long long cutSize, int starts, Proof proof)
    : _descriptor(descriptor),
      _path(std::move(path)),
      _host(std::move(host)),
      _port(port),
      _unitFolder(std::move(unitFolder)),
      _name(std::move(name)),
      _wholeSize(wholeSize),
      _cutSize(cutSize),
      _starts(starts),
      _proof(std::move(proof)) {}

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

bool UnitUploadRecords::Record::rewrite(long long cutSize, int starts) {
    if (_descriptor < 0) return false;
    std::string const text =
        recordTextOf({_host, _port, _unitFolder, _name, _wholeSize, cutSize, starts, _proof});
    // Rewritten in place under the lock the record keeps; a sweep reads it again once it holds the
    // lock, so it never acts on a text caught half written.
    ssize_t const written = ::pwrite(_descriptor, text.data(), text.size(), 0);
    if (written != ssize_t(text.size()) || ::ftruncate(_descriptor, off_t(text.size())) != 0 ||
        ::fsync(_descriptor) != 0)
        return false;
    _cutSize = cutSize;
    _starts = starts;
    return true;
}

bool UnitUploadRecords::Record::setCutSize(long long size) {
    if (_descriptor < 0 || temporary() || !sizesFit(_name, _wholeSize, size) || size < 0) return false;
    return rewrite(size, _starts);
}

int UnitUploadRecords::Record::countStart() {
    if (_descriptor < 0) return _starts;
    rewrite(_cutSize, _starts + 1);
    return _starts;
}

int UnitUploadRecords::Record::openSource() const {
    if (_proof.sourcePath.empty()) return -1;
    int const descriptor = ::open(_proof.sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return -1;
    struct stat info {};
    // Only the very bytes sent compare: a file changed since is no proof.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        digestOf(descriptor, _proof.sourceOffset, _wholeSize) != _proof.sourceDigest) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// --- Records ---

std::unique_ptr<UnitUploadRecords::Record> UnitUploadRecords::begin(std::string const& host, long port,
                                                                    std::string const& unitFolder,
                                                                    std::string const& name,
                                                                    long long wholeSize, Proof proof) {
    std::string const where = folder();
    bool const temporaryName = isTemporaryName(name);
    long long const whole = temporaryName ? -1 : wholeSize;
    if (temporaryName) proof = Proof{};
    if (where.empty() || host.empty() || hasRecordBreakingCharacter(host) || !isRecordPort(port) ||
        !isUnitFolder(unitFolder) || !isRecordName(name) || !sizesFit(name, whole, -1) ||
        !proofFits(proof, whole) || (!temporaryName && proof.bytes.empty() && proof.sourcePath.empty()) ||
        !withinPlaces(unitFolder, name, whole))
        return nullptr;
    RecordText const record{host, port, unitFolder, name, whole, -1, 0, proof};
    std::string const text = recordTextOf(record);
    if (off_t(text.size() - proof.bytes.size() * 2) > kMaxFieldsBytes) return nullptr;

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
        new Record(descriptor, path, host, port, unitFolder, name, whole, -1, 0, std::move(proof)));
}

std::unique_ptr<UnitUploadRecords::Record> UnitUploadRecords::begin(std::string const& host, long port,
                                                                    std::string const& unitFolder,
                                                                    std::string const& name,
                                                                    long long wholeSize) {
    return begin(host, port, unitFolder, name, wholeSize, Proof{});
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
                                                           record.cutSize, record.starts, record.proof)));
    }
    ::closedir(directory);
    ::close(folderDescriptor);
    return found;
}
