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
// A size, or the first bytes, cannot tell a cut upload of ours from another program's file that
// starts alike: a record of a name of the target's own keeps what a comparison of every byte needs
// (Proof): the bytes sent, for a small file such as a preset, or the local file they were sent
// from with the digest of what was sent from it, for an image. The unit's file is ours only where
// every byte it holds is the byte sent there (UnitCleanup, UnitFileJudgement); a record with no
// proof, or whose local file changed, proves nothing. Records of earlier forms load without one.
// A record also counts the starts that reached the unit and could not decide it (countStart): the
// second such start drops it.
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

    // --- What proves a file ours ---
    /// The most bytes a record keeps of a file sent from memory.
    static constexpr size_t kKeptBytes = 16u << 20;
    /// What a comparison of every byte with the unit's file needs: the bytes sent (a small file), or
    /// the local file they were sent from, where they start in it and their digest (SHA-1, hex).
    struct Proof {
        std::string bytes;
        std::string sourcePath;
        long long sourceOffset = 0;
        std::string sourceDigest;
    };
    /// The proof of `size` bytes sent from memory: the bytes, when at most kKeptBytes; else none.
    static Proof proofOfBytes(unsigned char const* bytes, size_t size);
    /// The proof of `size` bytes sent from the open file `descriptor` from `offset` on: its path and
    /// the digest of those bytes (none when it cannot be read, or holds more than them).
    static Proof proofOfFile(int descriptor, long long offset, long long size);
    /// The SHA-1 (40 hex digits) of `size` bytes of `descriptor` from `offset`; "" when they cannot
    /// be read, or the file goes on past them.
    static std::string digestOf(int descriptor, long long offset, long long size);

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
        /// For a name of the target's own: what proves the unit's file ours.
        Proof const& proof() const { return _proof; }
        /// The starts that reached the unit and could not decide the record.
        int starts() const { return _starts; }
        /// One more start reached the unit and could not decide it; the count now.
        int countStart();
        /// The local file of the proof, opened, when it still holds the very bytes sent (the
        /// caller closes it); -1 otherwise.
        int openSource() const;

    private:
        friend class UnitUploadRecords;
        Record(int descriptor, std::string path, std::string host, long port, std::string unitFolder,
               std::string name, long long wholeSize, long long cutSize, int starts, Proof proof);
        bool rewrite(long long cutSize, int starts);

        int _descriptor;    ///< open on the record file, holding its exclusive lock; -1 once gone
        std::string _path;  ///< the record file
        std::string _host;
        long _port;
        std::string _unitFolder;
        std::string _name;
        long long _wholeSize;
        long long _cutSize;
        int _starts;
        Proof _proof;
    };

    // --- Records ---
    /// Writes and locks the record of an upload of `wholeSize` bytes to `unitFolder` + `name` on
    /// host:port: before the STOR of a temporary name, and, for a name of the target's own, once the
    /// unit took the STOR (its size must be above 0, with what proves the unit's file ours, `proof`).
    /// Null when no folder is set, when the record cannot be written, or when the name is no
    /// isRecordName(), the folder no isUnitFolder(), the place none the application uploads to, the
    /// proof none of that size, or the host holds CR, LF or NUL.
    static std::unique_ptr<Record> begin(std::string const& host, long port, std::string const& unitFolder,
                                         std::string const& name, long long wholeSize, Proof proof);
    /// begin() with no proof: a temporary name's record.
    static std::unique_ptr<Record> begin(std::string const& host, long port, std::string const& unitFolder,
                                         std::string const& name, long long wholeSize);
    /// The records of host:port that no live upload holds, each now locked for the caller, who
    /// removes the file from the unit and calls gone(), or drops the Record to try again later.
    /// Empty when no folder is set. A damaged record (no regular file of ours, too long, not in the
    /// record's form) is never returned; one that is a regular file of ours is removed.
    static std::vector<std::unique_ptr<Record>> leftovers(std::string const& host, long port);
};
