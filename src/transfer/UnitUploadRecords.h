// UnitUploadRecords: what we put on a unit that may stay there cut, kept in a local folder until the
// file is gone from the unit again, so that what a killed run left there is removed by a later one.
//
// Each upload to a temporary name has a record, and so has an upload under the target's own name (a
// unit that does not rename) once the unit has begun writing it: one small file (0600, in a 0700
// folder) naming the unit's host and port, the folder on the unit and the name, with, for a name of
// the target's own, the whole size sent and, once the unit listed it, the size of the cut file. A
// temporary name is ours alone, so whatever the unit holds under it goes. A name of the target's own
// may since hold a whole file put there by someone else: it is removed only while the unit lists it
// at the recorded cut size, or, for a run killed before it listed the file, at less than the whole
// size. The record is written only once the unit answered the STOR that it takes the data, so the
// file it names is the one this upload wrote; what could be taken for it is only a file of that name
// written whole by another client since, and shorter than ours, before this application's next
// transfer to that unit (which removes leftovers first). The record is written whole
// (a temporary name, then a rename) and held with an exclusive flock for as long as its Record
// lives, so the lock ends with the upload's owner however that ends (a return, SIGKILL, a crash).
// A record nobody holds is therefore a leftover: the file it names may still be on the unit, and no
// live upload, of this copy or of another one sharing the folder, writes it. flock conflicts between
// two descriptors of one process as well, so a sweep never takes this process's upload in flight.
// A size alone cannot tell a cut upload of ours from another program's file: a record of a name of
// the target's own also keeps the digests (CRC-32) of the first bytes sent at every power of two up
// to kHeadBytes, so the file the unit holds is taken for ours only where its own first bytes match
// (UnitCleanup reads back at most kHeadBytes of it).
// Records are read as untrusted: only a plain name (no "/", no control byte, no leading dot but our
// temporary prefix) in a plain folder ever comes out of one, and a name of the target's own only with
// the sizes that keep a whole file from being taken for the cut one; once the application has set its
// places (setPlaces), only a name it uploads, in a folder it uploads to, within the size it sends.
// Any thread; the folder is shared under a mutex, and a Record is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UnitUploadRecords {
public:
    // --- Names ---
    /// ".rz4-upload-" followed by 16 lowercase hex digits (fw::temporarySuffix()): unique per process.
    static std::string newTemporaryName();
    /// True for a name made by newTemporaryName(): the prefix and exactly 16 lowercase hex digits.
    static bool isTemporaryName(std::string const& name);
    /// True for a name a record may hold: a temporary name, or a plain file name of the target's own
    /// (not empty, no "/", no control byte, no leading dot, not "." or "..").
    static bool isRecordName(std::string const& name);
    /// True for a folder on the unit a record may name: empty, or ending in "/", not starting with
    /// "/", with no "." or ".." among its parts and no CR, LF or NUL.
    static bool isUnitFolder(std::string const& folder);

    // --- What the application uploads ---
    /// One place the application uploads to: a folder on the unit, the names of its own it writes
    /// there (a temporary name is always one) and the most bytes it sends there.
    struct Place {
        std::string unitFolder;                           ///< "" or ending in "/"
        std::function<bool(std::string const&)> ownName;  ///< true for a name the application writes
        unsigned long long maxBytes = 0;
    };
    /// From now on a record may name only these places (an empty list: any plain folder and name).
    static void setPlaces(std::vector<Place> places);
    /// True when a record may name `name` in `unitFolder` with the whole size `wholeSize` (-1: a
    /// temporary name) under the places set.
    static bool withinPlaces(std::string const& unitFolder, std::string const& name, long long wholeSize);

    // --- The first bytes sent ---
    /// The most of a file's first bytes a record keeps digests of, and that a read-back takes.
    static constexpr size_t kHeadBytes = 8u << 20;
    /// The CRC-32 of the first 1, 2, 4, ... bytes of `head` (the first bytes sent, at most
    /// kHeadBytes), up to the largest power of two within its size.
    static std::vector<uint32_t> headDigests(unsigned char const* head, size_t size);
    /// The number of digests a whole size of `wholeSize` bytes has.
    static size_t headDigestCount(long long wholeSize);

    // --- The folder ---
    /// Where records are kept from now on; "" (the default) keeps none. The folder must exist; it
    /// should be the user's own (0700).
    static void setFolder(std::string const& folder);
    /// The folder set, "" when none.
    static std::string folder();

    /// One upload's record, locked while this object lives. Not copyable; one thread at a time.
    class Record {
    public:
        /// Unlocks; the record stays unless gone() was called.
        ~Record();
        Record(Record const&) = delete;
        Record& operator=(Record const&) = delete;

        /// The file is no longer on the unit: the record is removed, then unlocked.
        void gone();
        /// The unit's host as the transfer names it.
        std::string const& host() const { return _host; }
        /// The unit's FTP port.
        long port() const { return _port; }
        /// The folder on the unit: "" or ending in "/".
        std::string const& unitFolder() const { return _unitFolder; }
        /// The name in that folder (isRecordName()).
        std::string const& name() const { return _name; }
        /// True when the name is a temporary one of ours: whatever it holds on the unit is ours.
        bool temporary() const { return isTemporaryName(_name); }
        /// For a name of the target's own: the whole size sent; -1 for a temporary name.
        long long wholeSize() const { return _wholeSize; }
        /// For a name of the target's own: the size the unit listed for the cut file, -1 until known.
        long long cutSize() const { return _cutSize; }
        /// Records the size the unit lists for the cut file (0 up to below the whole size); false
        /// when it could not be written or is no cut size.
        bool setCutSize(long long size);
        /// For a name of the target's own: the digests of the first bytes sent (headDigests).
        std::vector<uint32_t> const& heads() const { return _heads; }
        /// True when `bytes`, the first bytes of the unit's file (all of it when `whole`), are the
        /// start of what this upload sent and shorter than all of it: the unit's file is our cut
        /// upload. Always true for a temporary name; false for a record with no digests.
        bool startsWithOurs(std::string const& bytes, bool whole) const;

    private:
        friend class UnitUploadRecords;
        Record(int descriptor, std::string path, std::string host, long port, std::string unitFolder,
               std::string name, long long wholeSize, long long cutSize, std::vector<uint32_t> heads);

        int _descriptor;    ///< open on the record file, holding its exclusive lock; -1 once gone
        std::string _path;  ///< the record file
        std::string _host;
        long _port;
        std::string _unitFolder;
        std::string _name;
        long long _wholeSize;
        long long _cutSize;
        std::vector<uint32_t> _heads;
    };

    // --- Records ---
    /// Writes and locks the record of an upload of `wholeSize` bytes to `unitFolder` + `name` on
    /// host:port: before the STOR of a temporary name, and, for a name of the target's own, once the
    /// unit took the STOR (its size must be above 0, with the digests of its first bytes, `heads`).
    /// Null when no folder is set, when the record cannot be written, or when the name is no
    /// isRecordName(), the folder no isUnitFolder(), the place none the application uploads to, the
    /// digests not those of the size, or the host holds CR, LF or NUL.
    static std::unique_ptr<Record> begin(std::string const& host, long port, std::string const& unitFolder,
                                         std::string const& name, long long wholeSize,
                                         std::vector<uint32_t> heads = {});
    /// The records of host:port that no live upload holds, each now locked for the caller, who
    /// removes the file from the unit and calls gone(), or drops the Record to try again later.
    /// Empty when no folder is set. A damaged record (no regular file of ours, too long, not in the
    /// record's form) is never returned; one that is a regular file of ours is removed.
    static std::vector<std::unique_ptr<Record>> leftovers(std::string const& host, long port);
};
