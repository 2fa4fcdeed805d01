#include "transfer/UnitUploadRecords.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/uuid/detail/sha1.hpp>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/PeerText.h"
#include "framework/io/FileLock.h"
#include "framework/io/TemporaryFiles.h"
#include "transfer/UnitFtp.h"
#include "transfer/UnitNotices.h"

namespace {

const char* const kUnitUploadPrefix = ".rz4-upload-";
/// A record file's name: this and 16 hex digits. Never the sweep's temporary pattern, which a
/// record is written under until it is whole.
const char* const kRecordPrefix = "upload-";
/// The first line of every record: a file of another form is no record of ours. The sixth form
/// adds the unit's time while the upload ran; the fifth keeps the bytes sent as they are, after its
/// fields, as the sixth does; the fourth kept them as hex on its last line. A record of the first form names
/// a temporary name only, with no sizes; the second and third forms keep no proof that reads every byte
/// (none, or digests of first bytes), so a name of the target's own they name is never taken for ours.
const char* const kRecordHeader = "rz4control unit upload 6";
const char* const kFifthRecordHeader = "rz4control unit upload 5";
const char* const kHexRecordHeader = "rz4control unit upload 4";
const char* const kThirdRecordHeader = "rz4control unit upload 3";
const char* const kSecondRecordHeader = "rz4control unit upload 2";
const char* const kFirstRecordHeader = "rz4control unit upload 1";
/// A record's fields, with a real host's and folder's: a record whose fields take more is none.
const off_t kMaxFieldsBytes = 4096;
/// Where the bytes sent begin in a record that keeps them: its fields are padded with line ends up
/// to here, so a rewrite of them never moves the bytes.
const off_t kHeldAt = kMaxFieldsBytes;
/// The room fields keep for what is written after the rest: a cut size, a count of starts, the
/// unit's time with how long the upload ran after it, and the count of bytes kept.
const size_t kFieldsGrowth = 112;
const off_t kMaxRecordBytes = kHeldAt + off_t(UnitUploadRecords::kKeptBytes);
const off_t kMaxHexRecordBytes = off_t(UnitUploadRecords::kKeptBytes) * 2 + kMaxFieldsBytes;
/// The starts a record read from a damaged one is taken to have had: past any count of undecided
/// starts, so a start that cannot decide it drops it.
const int kSalvagedStarts = 1000;
/// The bytes read, compared or written at once.
const size_t kChunkBytes = 1 << 16;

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

bool isRecordFileName(std::string const& name) {
    std::string const prefix = kRecordPrefix;
    return name.compare(0, prefix.size(), prefix) == 0 && endsInSixteenHexDigits(name, prefix.size());
}

/// Writes `size` bytes at `offset`; false on any error.
bool writeAt(int descriptor, char const* data, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t const n = ::pwrite(descriptor, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

/// Reads up to `size` bytes at `offset`, fewer only at the end of the file; -1 on an error.
ssize_t readAt(int descriptor, char* data, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        ssize_t const n = ::pread(descriptor, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += size_t(n);
    }
    return ssize_t(done);
}

void syncFolder(std::string const& folder) {
    if (int const descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

/// What a record holds, as parsed (its fields; the bytes sent stay where they are); valid only
/// when every part passed its check.
struct RecordText {
    std::string host;
    long port = 0;
    std::string unitFolder;
    std::string name;
    long long wholeSize = -1;
    long long cutSize = -1;
    int starts = 0;
    UnitUploadRecords::UnitTime unitTime;
    UnitUploadRecords::Proof proof;  ///< its bytes empty: `held` says how many the file keeps
    off_t hexAt = -1;                ///< the fourth form: where the hex of the bytes begins
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Decodes the `bytes` bytes written as hex (two lowercase digits each) at `hexAt` of `from` into
/// `to` at `toAt`, a part at a time; false on a digit that is none, or a short or failed read or write.
bool decodeHex(int from, off_t hexAt, long long bytes, int to, off_t toAt) {
    std::vector<char> hex(kChunkBytes * 2);
    std::vector<char> raw(kChunkBytes);
    for (long long done = 0; done < bytes;) {
        size_t const part = static_cast<size_t>(std::min<long long>(bytes - done, kChunkBytes));
        if (readAt(from, hex.data(), part * 2, hexAt + off_t(done * 2)) != ssize_t(part * 2)) return false;
        for (size_t i = 0; i < part; ++i) {
            int const high = hexDigit(hex[i * 2]);
            int const low = hexDigit(hex[i * 2 + 1]);
            if (high < 0 || low < 0) return false;
            raw[i] = static_cast<char>(high * 16 + low);
        }
        if (!writeAt(to, raw.data(), part, toAt + off_t(done))) return false;
        done += static_cast<long long>(part);
    }
    return true;
}

/// The fields of a record keeping `held` bytes sent, ending in a line end; a record that keeps any
/// has them padded to kHeldAt. An image's proof writes its local file, offset and digest.
std::string fieldsTextOf(RecordText const& record, long long held) {
    UnitUploadRecords::Proof const& proof = record.proof;
    bool const source = !proof.sourcePath.empty();
    std::string text =
        std::string(kRecordHeader) + "\nhost=" + record.host + "\nport=" + std::to_string(record.port) +
        "\nfolder=" + record.unitFolder + "\nname=" + record.name +
        "\nwhole=" + std::to_string(record.wholeSize) + "\ncut=" + std::to_string(record.cutSize) +
        "\nstarts=" + std::to_string(record.starts) +
        "\nunittime=" + std::to_string(record.unitTime.seconds) +
        "\nalive=" + std::to_string(record.unitTime.aliveMs) + "\nsource=" + proof.sourcePath +
        "\noffset=" + std::to_string(source ? proof.sourceOffset : 0) +
        "\ndigest=" + (source ? proof.sourceDigest : std::string()) + "\nheld=" + std::to_string(held) + "\n";
    if (held > 0 && off_t(text.size()) < kHeldAt) text.resize(size_t(kHeldAt), '\n');
    return text;
}

/// A local file's proof as a record may hold it: its absolute path with the 40-digit digest of what
/// was sent from it; or none at all.
bool sourceFits(UnitUploadRecords::Proof const& proof) {
    if (proof.sourcePath.empty()) return proof.sourceDigest.empty() && proof.sourceOffset == 0;
    if (proof.sourcePath[0] != '/' || unitftp::breaksCommand(proof.sourcePath) || proof.sourceOffset < 0 ||
        proof.sourceDigest.size() != 40)
        return false;
    for (char c : proof.sourceDigest)
        if (hexDigit(c) < 0) return false;
    return true;
}

/// A proof as begin() takes it: the bytes sent (all of the whole size), or a local file's proof, or
/// nothing.
bool proofFits(UnitUploadRecords::Proof const& proof, long long wholeSize) {
    bool const hasBytes = !proof.bytes.empty();
    if (hasBytes && !proof.sourcePath.empty()) return false;
    if (hasBytes) return static_cast<long long>(proof.bytes.size()) == wholeSize && proof.sourceOffset == 0;
    return sourceFits(proof);
}

/// A size as a record writes it: "-1" or a decimal number without a leading zero, below 2^62.
bool parseSize(std::string const& text, long long& size) {
    if (text == "-1") {
        size = -1;
        return true;
    }
    if (text.size() > 1 && text[0] == '0') return false;
    size = unitftp::sizeField(text);
    return size >= 0;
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

/// Parses a record's fields, `text` (the whole of a record of the first three forms; the fields
/// before the bytes of the others, its line end included), with `held` bytes sent kept after them
/// (-1: read from the fields); false for anything but the exact form a record of that form was
/// written in, with values that pass the same checks begin() makes. A record of the first three
/// forms loads without a proof.
bool parseRecord(std::string const& text, long long held, RecordText& record) {
    if (text.find('\0') != std::string::npos || text.find('\r') != std::string::npos) return false;
    // Every line, the last one too, ends in a line end; an empty one is kept, to fail its key.
    if (text.empty() || text.back() != '\n') return false;
    std::vector<std::string> const lines = unitftp::linesOf(text, unitftp::Lines::Every);
    std::vector<char const*> keys;
    std::string const& header = lines[0];
    if (header == kFirstRecordHeader) {
        keys = {"host=", "port=", "folder=", "name="};
    } else if (header == kSecondRecordHeader) {
        keys = {"host=", "port=", "folder=", "name=", "whole=", "cut="};
    } else if (header == kThirdRecordHeader) {
        keys = {"host=", "port=", "folder=", "name=", "whole=", "cut=", "heads="};
    } else if (header == kHexRecordHeader) {
        keys = {"host=",   "port=",   "folder=", "name=",   "whole=", "cut=",
                "starts=", "source=", "offset=", "digest=", "bytes="};
    } else if (header == kFifthRecordHeader) {
        keys = {"host=",   "port=",   "folder=", "name=",   "whole=", "cut=",
                "starts=", "source=", "offset=", "digest=", "held="};
    } else if (header == kRecordHeader) {
        keys = {"host=",     "port=",  "folder=", "name=",   "whole=",  "cut=", "starts=",
                "unittime=", "alive=", "source=", "offset=", "digest=", "held="};
    } else {
        return false;
    }
    if (lines.size() != keys.size() + 1) return false;
    std::map<std::string, std::string> values{{"whole=", "-1"}, {"cut=", "-1"}, {"starts=", "0"},
                                              {"offset=", "0"}, {"held=", "0"}, {"unittime=", "-1"},
                                              {"alive=", "-1"}};
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string const key = keys[i];
        if (lines[i + 1].compare(0, key.size(), key) != 0) return false;
        values[key] = lines[i + 1].substr(key.size());
    }
    // The fourth form's hex follows "bytes=" on its last line, read only when compared.
    if (header == kHexRecordHeader && !values["bytes="].empty()) return false;
    std::string const& port = values["port="];
    if (port.empty() || port.size() > 5 || port[0] == '0') return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    record.host = values["host="];
    record.port = std::stol(port);
    record.unitFolder = values["folder="];
    record.name = values["name="];
    long long starts = 0;
    long long heldSaid = 0;
    if (!parseSize(values["whole="], record.wholeSize) || !parseSize(values["cut="], record.cutSize) ||
        !parseSize(values["starts="], starts) || starts < 0 || starts > 1000 ||
        !parseSize(values["offset="], record.proof.sourceOffset) || !parseSize(values["held="], heldSaid) ||
        heldSaid < 0 || heldSaid > static_cast<long long>(UnitUploadRecords::kKeptBytes) ||
        !parseSize(values["unittime="], record.unitTime.seconds) ||
        !parseSize(values["alive="], record.unitTime.aliveMs) ||
        (record.unitTime.seconds < 0) != (record.unitTime.aliveMs < 0))
        return false;
    if (header == kRecordHeader || header == kFifthRecordHeader) held = heldSaid;
    if (held < 0) held = 0;
    record.starts = static_cast<int>(starts);
    record.proof.sourcePath = values["source="];
    record.proof.sourceDigest = values["digest="];
    record.proof.held = held;
    bool const temporary = UnitUploadRecords::isTemporaryName(record.name);
    bool const hasBytes = held > 0;
    bool const hasSource = !record.proof.sourcePath.empty();
    return !record.host.empty() && !unitftp::breaksCommand(record.host) && isRecordPort(record.port) &&
           UnitUploadRecords::isUnitFolder(record.unitFolder) &&
           UnitUploadRecords::isRecordName(record.name) && (header != kFirstRecordHeader || temporary) &&
           !(temporary && (hasBytes || hasSource)) &&
           (header != kHexRecordHeader || temporary || hasBytes || hasSource) && !(hasBytes && hasSource) &&
           (!hasBytes || held == record.wholeSize) && sourceFits(record.proof) &&
           sizesFit(record.name, record.wholeSize, record.cutSize) &&
           UnitUploadRecords::withinPlaces(record.unitFolder, record.name, record.wholeSize);
}

/// Reads the fields of the record open at `descriptor`, of `size` bytes, and checks that it holds
/// the bytes sent it says it does; the bytes themselves are not read.
bool readRecordFields(int descriptor, off_t size, RecordText& record) {
    record = RecordText{};
    if (size < 0 || size > std::max(kMaxRecordBytes, kMaxHexRecordBytes)) return false;
    std::string head(size_t(std::min<off_t>(size, kMaxFieldsBytes)), '\0');
    if (readAt(descriptor, head.data(), head.size(), 0) != ssize_t(head.size())) return false;
    std::string const header = head.substr(0, head.find('\n'));
    if (header == kRecordHeader || header == kFifthRecordHeader) {
        // Its fields end with the line "held=": the twelfth line end (the fourteenth of the sixth form).
        size_t end = 0;
        for (int line = 0, lines = header == kRecordHeader ? 14 : 12; line < lines; ++line) {
            end = head.find('\n', end);
            if (end == std::string::npos) return false;
            ++end;
        }
        if (!parseRecord(head.substr(0, end), -1, record)) return false;
        long long const held = record.proof.held;
        if (held == 0) return size == off_t(end);
        record.proof.sourceOffset = kHeldAt;
        return size == kHeldAt + off_t(held) && head.find_first_not_of('\n', end) == std::string::npos;
    }
    if (header == kHexRecordHeader) {
        // Its fields end with "bytes=", the hex after it on the last line.
        size_t const bytes = head.find("\nbytes=");
        if (bytes == std::string::npos) return false;
        off_t const hexAt = off_t(bytes + 7);
        off_t const hexLength = size - hexAt - 1;
        char last = 0;
        if (hexLength < 0 || hexLength % 2 != 0 || readAt(descriptor, &last, 1, size - 1) != 1 || last != '\n')
            return false;
        if (!parseRecord(head.substr(0, size_t(hexAt)) + "\n", hexLength / 2, record)) return false;
        if (record.proof.held > 0) {
            record.hexAt = hexAt;
            record.proof.sourceOffset = kHeldAt;
        }
        return true;
    }
    return size <= kMaxFieldsBytes && parseRecord(head, 0, record);
}

/// From a record that does not read whole (fields too long, a count past its bound, bytes short): the
/// unit, folder and name its first fields still give, each passing the checks begin() makes, with
/// the whole size where that still reads. False when they do not.
bool salvageNames(int descriptor, RecordText& record) {
    record = RecordText{};
    std::string head(size_t(kMaxFieldsBytes), '\0');
    ssize_t const got = readAt(descriptor, head.data(), head.size(), 0);
    if (got <= 0) return false;
    head.resize(size_t(got));
    std::vector<std::string> const lines = unitftp::linesOf(head, unitftp::Lines::KeepingCarriageReturn);
    char const* const keys[] = {"host=", "port=", "folder=", "name=", "whole="};
    // The header and the four names, each ended by a line end.
    if (lines.size() < 6) return false;
    std::string const& header = lines[0];
    if (header != kRecordHeader && header != kFifthRecordHeader && header != kHexRecordHeader &&
        header != kThirdRecordHeader && header != kSecondRecordHeader && header != kFirstRecordHeader)
        return false;
    std::string values[5];
    for (size_t i = 0; i < 5; ++i) {
        std::string const key = keys[i];
        if (lines[i + 1].compare(0, key.size(), key) != 0) {
            if (i < 4) return false;
            continue;
        }
        values[i] = lines[i + 1].substr(key.size());
    }
    long long port = 0;
    if (!parseSize(values[1], port) || !isRecordPort(static_cast<long>(port))) return false;
    record.host = values[0];
    record.port = static_cast<long>(port);
    record.unitFolder = values[2];
    record.name = values[3];
    bool const temporary = UnitUploadRecords::isTemporaryName(record.name);
    if (temporary || !parseSize(values[4], record.wholeSize) || record.wholeSize <= 0) record.wholeSize = -1;
    return !record.host.empty() && !unitftp::breaksCommand(record.host) &&
           UnitUploadRecords::isUnitFolder(record.unitFolder) &&
           UnitUploadRecords::isRecordName(record.name) &&
           UnitUploadRecords::withinPlaces(record.unitFolder, record.name,
                                           temporary ? -1 : std::max(record.wholeSize, 1LL));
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

/// The bytes all records in `folder` take on disk, fields and all.
unsigned long long recordsBytesIn(std::string const& folder) {
    unsigned long long total = 0;
    int const descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* directory = descriptor >= 0 ? ::fdopendir(descriptor) : nullptr;
    if (!directory) {
        if (descriptor >= 0) ::close(descriptor);
        return total;
    }
    while (dirent* entry = ::readdir(directory)) {
        struct stat info {};
        if (isRecordFileName(entry->d_name) &&
            ::fstatat(descriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            total += static_cast<unsigned long long>(info.st_size);
    }
    ::closedir(directory);
    return total;
}

/// True in a process forked from this one: a thread started after a fork of a process with threads
/// is not safe, so such a process writes its records on the calling thread.
std::atomic<bool> forkedChild{false};
struct ForkWatch {
    ForkWatch() { ::pthread_atfork(nullptr, nullptr, [] { forkedChild = true; }); }
} const forkWatch;

/// The records' own thread: writes what would hold the caller up, in the order it was handed over.
/// At the process's end it writes what it still holds before the process goes. A forked process
/// writes on the calling thread, and what the parent had handed over stays the parent's.
class RecordWorker {
public:
    RecordWorker() = default;
    RecordWorker(RecordWorker const&) = delete;
    RecordWorker& operator=(RecordWorker const&) = delete;
    ~RecordWorker() {
        if (_owner.load() != ::getpid()) return;
        {
            std::lock_guard<std::mutex> held(_guard);
            _stopping = true;
            _wake.notify_all();
        }
        _thread->join();
        delete _thread;
    }

    void post(std::function<void()> job) {
        if (forkedChild) {
            job();
            return;
        }
        std::lock_guard<std::mutex> held(_guard);
        if (!_thread) {
            _thread = new std::thread([this] { run(); });
            _owner = ::getpid();
        }
        _jobs.push_back(std::move(job));
        _wake.notify_all();
    }

    void flush() {
        if (forkedChild || _owner.load() != ::getpid()) return;
        std::unique_lock<std::mutex> held(_guard);
        _idle.wait(held, [this] { return _jobs.empty() && !_busy; });
    }

private:
    void run() {
        std::unique_lock<std::mutex> held(_guard);
        for (;;) {
            _wake.wait(held, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty()) return;
            std::function<void()> job = std::move(_jobs.front());
            _jobs.pop_front();
            _busy = true;
            held.unlock();
            job();
            job = nullptr;
            held.lock();
            _busy = false;
            if (_jobs.empty()) _idle.notify_all();
        }
    }

    std::mutex _guard;
    std::condition_variable _wake;
    std::condition_variable _idle;
    std::deque<std::function<void()>> _jobs;  ///< guarded by _guard
    bool _busy = false;                       ///< guarded by _guard
    bool _stopping = false;                   ///< guarded by _guard
    std::thread* _thread = nullptr;           ///< guarded by _guard; deleted as it ends
    std::atomic<pid_t> _owner{0};             ///< the process it runs in; 0 before it began
};

RecordWorker& worker() {
    static RecordWorker instance;
    return instance;
}

}  // namespace

/// A record's file, shared between its Record and the worker writing it. While jobs are handed
/// over (`queued`), only the worker closes or removes it: gone() and the Record's end are noted and
/// done by the worker after the last one.
struct UnitUploadRecords::Record::Disk {
    std::mutex guard;
    int descriptor = -1;  ///< open on the file, holding its exclusive lock; -1 once closed
    std::string path;     ///< the record's name
    std::string folder;   ///< the records' folder, ending in "/"
    long long held = 0;   ///< the bytes sent it keeps: from kHeldAt, or as hex from hexAt
    off_t hexAt = -1;     ///< a record of the fourth form that keeps bytes: where its hex begins
    bool named = true;    ///< it has its name (the worker gives it once it is whole)
    std::string temporary;  ///< until then, the name it is written under ("" for none)
    int queued = 0;       ///< jobs handed to the worker and not done yet
    // The fields that change while the record lives, as its next write gives them.
    long long cutSize = -1;
    int starts = 0;
    UnitUploadRecords::UnitTime unitTime;
    std::chrono::steady_clock::time_point unitTimeLearnt{};  ///< when unitTime.seconds was given
    bool goneAsked = false;
    bool letGo = false;
};

namespace {

using Disk = UnitUploadRecords::Record::Disk;

/// `base` with the fields that change while a record lives as `disk` holds them now.
RecordText currentOf(Disk& disk, RecordText base) {
    std::lock_guard<std::mutex> held(disk.guard);
    base.cutSize = disk.cutSize;
    base.starts = disk.starts;
    base.unitTime = disk.unitTime;
    return base;
}

/// Closes `disk`'s file, which unlocks it. Its guard held.
void closeDisk(Disk& disk) {
    if (disk.descriptor >= 0) ::close(disk.descriptor);
    disk.descriptor = -1;
}

/// Removes `disk`'s name (its temporary one until it is whole), keeping it open. Its guard held.
void unlinkDisk(Disk& disk) {
    if (disk.named) {
        struct stat held {};
        struct stat named {};
        // Only the very file it holds: another record may have its name by now.
        if (disk.descriptor >= 0 && ::fstat(disk.descriptor, &held) == 0 &&
            ::lstat(disk.path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlink(disk.path.c_str());
    } else if (!disk.temporary.empty()) {
        ::unlink(disk.temporary.c_str());
    }
}

/// Removes `disk`'s file while still locked, so no sweep can take it between its removal and the
/// unlock, then closes it. Its guard held.
void removeDisk(Disk& disk) {
    if (disk.descriptor < 0) return;
    unlinkDisk(disk);
    closeDisk(disk);
}

/// Hands `job` for `disk` to the worker.
void submit(std::shared_ptr<Disk> const& disk, std::function<void(Disk&)> job) {
    {
        std::lock_guard<std::mutex> held(disk->guard);
        ++disk->queued;
    }
    worker().post([disk, job = std::move(job)] {
        job(*disk);
        std::lock_guard<std::mutex> held(disk->guard);
        if (--disk->queued > 0) return;
        if (disk->goneAsked) {
            removeDisk(*disk);
        } else if (disk->letGo) {
            closeDisk(*disk);
        }
    });
}

/// The worker's first write of a record that keeps the bytes sent: whole in its file (of no name,
/// or of `disk.temporary`), then under its name, then to the disk. Past the cap of all records it
/// keeps its fields alone. An upload that ended well before (gone()) leaves nothing.
void writeHeld(Disk& disk, RecordText const& base, std::string const& bytes) {
    RecordText const record = currentOf(disk, base);
    int descriptor = -1;
    {
        std::lock_guard<std::mutex> held(disk.guard);
        if (disk.goneAsked) return;
        descriptor = disk.descriptor;
    }
    unsigned long long const room = UnitUploadRecords::kAllRecordsBytes;
    unsigned long long const used = recordsBytesIn(disk.folder);
    bool const fits = used + static_cast<unsigned long long>(kHeldAt) + bytes.size() <= room;
    long long const held = fits ? static_cast<long long>(bytes.size()) : 0;
    std::string const fields = fieldsTextOf(record, held);
    bool const written = writeAt(descriptor, fields.data(), fields.size(), 0) &&
                         (held == 0 || writeAt(descriptor, bytes.data(), bytes.size(), kHeldAt));
    {
        std::lock_guard<std::mutex> guard(disk.guard);
        if (disk.goneAsked) return;
        // Named once whole, before it is made durable: a run killed from here on leaves it whole.
        bool named = false;
        if (written && disk.temporary.empty()) {
            std::string const open = "/proc/self/fd/" + std::to_string(descriptor);
            named = ::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, disk.path.c_str(), AT_SYMLINK_FOLLOW) == 0;
        } else if (written) {
            named = std::rename(disk.temporary.c_str(), disk.path.c_str()) == 0;
        }
        if (!named) {
            if (!disk.temporary.empty()) ::unlink(disk.temporary.c_str());
            closeDisk(disk);
            return;
        }
        disk.named = true;
        disk.held = held;
    }
    ::fsync(descriptor);
    syncFolder(disk.folder);
}

/// The worker's rewrite of a record's fields. One of the fourth form that keeps bytes is written
/// anew in the fifth, its hex decoded into `spare` (a free name in the folder), locked before it
/// takes the record's name.
void rewriteFields(Disk& disk, RecordText const& base, std::string const& spare) {
    RecordText const record = currentOf(disk, base);
    // Only the worker closes or replaces the file while a job of it is queued: what it reads here
    // stays so until this job ends.
    int descriptor = -1;
    long long held = 0;
    off_t hexAt = -1;
    {
        std::lock_guard<std::mutex> guard(disk.guard);
        if (disk.goneAsked || !disk.named) return;
        descriptor = disk.descriptor;
        held = disk.held;
        hexAt = disk.hexAt;
    }
    if (descriptor < 0) return;
    if (hexAt < 0) {
        std::string const fields = fieldsTextOf(record, held);
        // In place, under the lock the record keeps; a sweep reads it again once it holds the
        // lock, so it never acts on fields caught half written.
        if (writeAt(descriptor, fields.data(), fields.size(), 0) &&
            (held > 0 || ::ftruncate(descriptor, off_t(fields.size())) == 0))
            ::fsync(descriptor);
        return;
    }
    int const fresh = ::open(spare.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fresh < 0) return;
    bool const decoded =
        fw::flockUninterrupted(fresh, LOCK_EX) == 0 && decodeHex(descriptor, hexAt, held, fresh, kHeldAt);
    // Hex that is no hex proves nothing: the record keeps its fields alone.
    long long const kept = decoded ? held : 0;
    std::string const fields = fieldsTextOf(record, kept);
    bool const written = writeAt(fresh, fields.data(), fields.size(), 0) &&
                         ::ftruncate(fresh, kept > 0 ? kHeldAt + off_t(kept) : off_t(fields.size())) == 0 &&
                         std::rename(spare.c_str(), disk.path.c_str()) == 0;
    if (!written) {
        ::unlink(spare.c_str());
        ::close(fresh);
        return;
    }
    ::fsync(fresh);
    syncFolder(disk.folder);
    std::lock_guard<std::mutex> guard(disk.guard);
    ::close(disk.descriptor);
    disk.descriptor = fresh;
    disk.held = kept;
    disk.hexAt = -1;
}

/// A copy of the bytes a record of the fourth form keeps as hex, decoded from kHeldAt on into a
/// file of no name in `folder`; -1 when they cannot be read or are no hex.
int decodedCopy(int record, off_t hexAt, long long bytes, std::string const& folder) {
    int copy = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) {
        std::string const named = folder + fw::temporaryFileName();
        copy = ::open(named.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (copy >= 0) ::unlink(named.c_str());
    }
    if (copy < 0) return -1;
    if (!decodeHex(record, hexAt, bytes, copy, kHeldAt)) {
        ::close(copy);
        return -1;
    }
    return copy;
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
    if (folder.back() != '/' || folder[0] == '/' || unitftp::breaksCommand(folder)) return false;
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
    if (digest.empty() || unitftp::breaksCommand(source)) return proof;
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

void UnitUploadRecords::flush() {
    worker().flush();
}

// --- Record ---

UnitUploadRecords::Record::Record(std::shared_ptr<Disk> disk, std::string host, long port,
                                  std::string unitFolder, std::string name, long long wholeSize,
                                  long long cutSize, int starts, Proof proof)
    : _disk(std::move(disk)),
      _host(std::move(host)),
      _port(port),
      _unitFolder(std::move(unitFolder)),
      _name(std::move(name)),
      _wholeSize(wholeSize),
      _cutSize(cutSize),
      _starts(starts),
      _proof(std::move(proof)) {}

UnitUploadRecords::Record::~Record() {
    if (!_disk) return;
    std::lock_guard<std::mutex> held(_disk->guard);
    if (_disk->queued > 0) {
        _disk->letGo = true;
    } else {
        closeDisk(*_disk);
    }
}

void UnitUploadRecords::Record::gone() {
    if (!_disk) return;
    {
        std::lock_guard<std::mutex> held(_disk->guard);
        if (_disk->queued == 0) {
            removeDisk(*_disk);
        } else {
            // Its name goes now, so no later look at the folder finds it; its file closes once the
            // worker is done with it.
            _disk->goneAsked = true;
            unlinkDisk(*_disk);
        }
    }
    _disk.reset();
}

bool UnitUploadRecords::Record::rewrite(long long cutSize, int starts) {
    if (!_disk) return false;
    _cutSize = cutSize;
    _starts = starts;
    {
        std::lock_guard<std::mutex> held(_disk->guard);
        _disk->cutSize = cutSize;
        _disk->starts = starts;
    }
    RecordText record{_host, _port, _unitFolder, _name, _wholeSize, cutSize, starts, {}, _proof, -1};
    record.proof.bytes.clear();
    std::string const spare = _disk->folder + fw::temporaryFileName();
    submit(_disk, [record, spare](Disk& disk) { rewriteFields(disk, record, spare); });
    return true;
}

bool UnitUploadRecords::Record::setCutSize(long long size) {
    if (!_disk || temporary() || !sizesFit(_name, _wholeSize, size) || size < 0) return false;
    return rewrite(size, _starts);
}

std::function<void(long long)> UnitUploadRecords::Record::timeKeeper() {
    if (!_disk || temporary()) return [](long long) {};
    RecordText base{_host, _port, _unitFolder, _name, _wholeSize, -1, 0, {}, _proof, -1};
    base.proof.bytes.clear();
    std::string const spare = _disk->folder + fw::temporaryFileName();
    std::weak_ptr<Disk> const weak = _disk;
    return [weak, base, spare](long long unitSeconds) {
        std::shared_ptr<Disk> const disk = weak.lock();
        if (!disk) return;
        {
            std::lock_guard<std::mutex> held(disk->guard);
            if (disk->goneAsked || disk->descriptor < 0) return;
            auto const now = std::chrono::steady_clock::now();
            if (unitSeconds >= 0) {
                disk->unitTime = {unitSeconds, 0};
                disk->unitTimeLearnt = now;
            } else if (disk->unitTime.seconds >= 0) {
                disk->unitTime.aliveMs =
                    std::chrono::duration_cast<std::chrono::milliseconds>(now - disk->unitTimeLearnt).count();
            } else {
                return;
            }
        }
        submit(disk, [base, spare](Disk& on) { rewriteFields(on, base, spare); });
    };
}

int UnitUploadRecords::Record::countStart() {
    if (!_disk) return _starts;
    rewrite(_cutSize, _starts + 1);
    return _starts;
}

int UnitUploadRecords::Record::openSource() const {
    if (!_proof.sourcePath.empty()) {
        int const descriptor =
            ::open(_proof.sourcePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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
    // The bytes sent, kept in the record's own file: only all of them prove anything.
    if (!_disk || _proof.held <= 0 || _proof.held != _wholeSize) return -1;
    worker().flush();
    std::lock_guard<std::mutex> held(_disk->guard);
    if (_disk->descriptor < 0 || _disk->held != _wholeSize) return -1;
    if (_disk->hexAt >= 0) return decodedCopy(_disk->descriptor, _disk->hexAt, _disk->held, _disk->folder);
    struct stat info {};
    if (::fstat(_disk->descriptor, &info) != 0 || info.st_size != kHeldAt + off_t(_disk->held)) return -1;
    return ::fcntl(_disk->descriptor, F_DUPFD_CLOEXEC, 0);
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
    proof.held = 0;
    if (where.empty() || host.empty() || unitftp::breaksCommand(host) || !isRecordPort(port) ||
        !isUnitFolder(unitFolder) || !isRecordName(name) || !sizesFit(name, whole, -1) ||
        !proofFits(proof, whole) || (!temporaryName && proof.bytes.empty() && proof.sourcePath.empty()) ||
        !withinPlaces(unitFolder, name, whole))
        return nullptr;
    bool const keepsBytes = !proof.bytes.empty();
    std::string bytes = std::move(proof.bytes);
    proof.bytes.clear();
    RecordText const record{host, port, unitFolder, name, whole, -1, 0, {}, proof, -1};
    std::string const fields = fieldsTextOf(record, keepsBytes ? whole : 0);
    if (fields.size() > size_t(kMaxFieldsBytes) ||
        fields.substr(0, fields.find("\nheld=")).size() + kFieldsGrowth > size_t(kMaxFieldsBytes))
        return nullptr;

    std::string const base = where.back() == '/' ? where : where + "/";
    // Written in a file of no name, else under the sweep's temporary pattern, and locked before it
    // gets a record's name: no sweep ever sees a record half written, nor one of a live upload
    // without its lock. A file of no name leaves nothing when its run is killed.
    std::string temporary;
    int descriptor = keepsBytes ? ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = base + fw::temporaryFileName();
        descriptor = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST) return nullptr;
    }
    if (descriptor < 0) return nullptr;
    auto disk = std::make_shared<Record::Disk>();
    disk->descriptor = descriptor;
    disk->path = base + kRecordPrefix + fw::temporarySuffix();
    disk->folder = base;
    if (fw::flockUninterrupted(descriptor, LOCK_EX) != 0 || ::fchmod(descriptor, 0600) != 0) {
        if (!temporary.empty()) ::unlink(temporary.c_str());
        ::close(descriptor);
        return nullptr;
    }
    if (keepsBytes) {
        // The bytes go to the worker: the caller, an upload the unit just let begin, is not held.
        disk->named = false;
        disk->temporary = temporary;
        Proof kept = proof;
        kept.held = whole;
        kept.sourceOffset = kHeldAt;
        std::unique_ptr<Record> made(new Record(disk, host, port, unitFolder, name, whole, -1, 0, kept));
        submit(disk, [record, bytes = std::move(bytes)](Disk& on) { writeHeld(on, record, bytes); });
        return made;
    }
    // A power cut must not lose the record of a file on its way to the unit: the record is on disk,
    // under its name, before this returns.
    bool const written = writeAt(descriptor, fields.data(), fields.size(), 0) && ::fsync(descriptor) == 0 &&
                         std::rename(temporary.c_str(), disk->path.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        ::close(descriptor);
        disk->descriptor = -1;
        return nullptr;
    }
    syncFolder(base);
    return std::unique_ptr<Record>(new Record(disk, host, port, unitFolder, name, whole, -1, 0, proof));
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
    // What this process handed to the worker is on disk first, and what it let go unlocked.
    worker().flush();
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
        RecordText record;
        // A record is written whole before it gets its name, so it can be read before it is locked;
        // only the records of this unit are locked at all, so a sweep of another unit never makes
        // this one's sweep pass over a leftover.
        bool const valid = readRecordFields(descriptor, info.st_size, record);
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
        // fields read under the lock count.
        bool const stillValid = ::fstat(descriptor, &info) == 0 &&
                                readRecordFields(descriptor, info.st_size, record) && record.host == host &&
                                record.port == port;
        if (!valid || !stillValid) {
            // A damaged record proves nothing, yet the file it names may be a cut of ours: it is
            // said, and where it still names the file, the unit is asked about it as about a
            // record with no proof (only a temporary name is ours without one).
            RecordText named;
            bool const names = salvageNames(descriptor, named);
            if (names && (named.host != host || named.port != port)) {
                // That unit's start says it.
                ::close(descriptor);
                continue;
            }
            UnitNotices::post({UnitNotices::kUndecidedText,
                               names ? "a record of the upload to " +
                                           PeerText::escaped(named.unitFolder + named.name) +
                                           " could not be read: the unit may keep it cut"
                                     : "a record of an upload of ours (" + PeerText::escaped(name) +
                                           ") could not be read: the unit may keep a cut upload"});
            if (!names) {
                ::unlinkat(folderDescriptor, name.c_str(), 0);
                ::close(descriptor);
                continue;
            }
            auto disk = std::make_shared<Record::Disk>();
            disk->descriptor = descriptor;
            disk->path = base + name;
            disk->folder = base;
            // Past every count: a start that cannot decide it drops it.
            disk->starts = kSalvagedStarts;
            found.push_back(
                std::unique_ptr<Record>(new Record(disk, named.host, named.port, named.unitFolder, named.name,
                                                   named.wholeSize, -1, kSalvagedStarts, Proof{})));
            continue;
        }
        auto disk = std::make_shared<Record::Disk>();
        disk->descriptor = descriptor;
        disk->path = base + name;
        disk->folder = base;
        disk->held = record.proof.held;
        disk->hexAt = record.hexAt;
        disk->cutSize = record.cutSize;
        disk->starts = record.starts;
        disk->unitTime = record.unitTime;
        found.push_back(std::unique_ptr<Record>(new Record(disk, record.host, record.port, record.unitFolder,
                                                           record.name, record.wholeSize, record.cutSize,
                                                           record.starts, record.proof)));
        found.back()->_unitTime = record.unitTime;
    }
    ::closedir(directory);
    ::close(folderDescriptor);
    return found;
}
