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
// lives (and the worker still writes it), so the lock ends with the upload's owner however that
// ends (a return, SIGKILL, a crash).
// A record nobody holds is therefore a leftover: the file it names may still be on the unit, and no
// live upload, of this copy or of another one sharing the folder, writes it. flock conflicts between
// two descriptors of one process as well, so a sweep never takes this process's upload in flight.
// A size, or the first bytes, cannot tell a cut upload of ours from another program's file that
// starts alike: a record of a name of the target's own keeps what a comparison of every byte needs
// (Proof): the bytes sent, for a small file such as a preset, or the local file they were sent
// from with the digest of what was sent from it, for an image. The unit's file is ours only where
// every byte it holds is the byte sent there (UnitCleanup, UnitFileJudgement); a record with no
// proof, or whose local file changed, proves nothing. Records of earlier forms load without one
// (a record of the fourth form, the bytes as hex, loads with them, read only when compared).
// A record keeps the bytes sent as they are, after its fields, and costs what it holds: all
// records together keep at most kAllRecordsBytes of them. Past that a record keeps its fields
// alone, and the file it names, which it can no longer prove ours, is spared. A start reads the
// fields and nothing more; the bytes are read, a part at a time, only by a comparison that needs
// them (openSource()).
// A record that keeps bytes is written on the records' own worker thread, never on the caller's:
// begin() only makes and locks the file it is written to. The worker writes it whole under a
// temporary name, renames it to a record's name and then makes it durable, so a run killed while
// it writes leaves no half record, and one killed later leaves a whole one. Such a record is begun
// once the unit took the STOR, and its data goes without waiting for the disk: a run killed
// within the few milliseconds of that write (or a power cut before it reached the disk) leaves
// the unit's file with no record, and a file no record names is never touched: it stays under the
// target's own name, as any failed upload's file may, until the next upload to that name
// replaces it. A record without bytes (a temporary name's, an image's) is small and is on disk
// before begin() returns, so a temporary name is recorded before its STOR goes.
// A record also counts the starts that reached the unit and could not decide it (countStart): the
// second such start drops it. A record of a name of the target's own is kept fresh while its upload
// runs with the unit's own time of the file being written (UnitTime, timeKeeper()): another
// program's upload to that name after ours ended is told apart by when the unit wrote it.
// Records are read as untrusted: only a plain name (no "/", no control byte, no leading dot but our
// temporary prefix) in a plain folder ever comes out of one, and a name of the target's own only with
// the sizes that keep a whole file from being taken for the cut one; once the application has set its
// places (setPlaces), only a name it uploads, in a folder it uploads to, within the size it sends.
// Any thread; the folder is shared under a mutex, and a Record is used by one thread at a time. The
// worker ends, with every record handed to it on disk, as the process ends. A process forked from
// this one writes its records on the calling thread.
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
    /// The most bytes all records of the folder together keep of what was sent: four records of
    /// the largest, or over 600 of the largest preset (100000 bytes), where a start seldom finds
    /// more than one; it bounds the folder's disk and what one start may read back to compare.
    static constexpr unsigned long long kAllRecordsBytes = 64ull << 20;
    /// What a comparison of every byte with the unit's file needs: the bytes sent (a small file), or
    /// the local file they were sent from, where they start in it and their digest (SHA-1, hex).
    /// A record read back holds the bytes sent in its own file instead (`held` of them, from
    /// `sourceOffset` of the file openSource() opens).
    struct Proof {
        std::string bytes;
        std::string sourcePath;
        long long sourceOffset = 0;
        std::string sourceDigest;
        long long held = 0;
    };
    /// The proof of `size` bytes sent from memory: the bytes, when at most kKeptBytes; else none.
    static Proof proofOfBytes(unsigned char const* bytes, size_t size);
    /// The proof of `size` bytes sent from the open file `descriptor` from `offset` on: its path and
    /// the digest of those bytes (none when it cannot be read, or holds more than them).
    static Proof proofOfFile(int descriptor, long long offset, long long size);
    /// The SHA-1 (40 hex digits) of `size` bytes of `descriptor` from `offset`; "" when they cannot
    /// be read, or the file goes on past them.
    static std::string digestOf(int descriptor, long long offset, long long size);

    // --- When the unit last saw the upload ---
    /// The unit's own time while an upload ran: a file the unit wrote after it (and the moments a
    /// killed upload's last data may still take) is no cut of that upload.
    struct UnitTime {
        long long seconds = -1;  ///< the unit's time of the file being written (MDTM), -1 none
        long long aliveMs = -1;  ///< how long after that the upload was still seen running
    };

    // --- The folder ---
    /// Where records are kept from now on; "" (the default) keeps none. The folder must exist; it
    /// should be the user's own (0700).
    static void setFolder(std::string const& folder);
    /// The folder set, "" when none.
    static std::string folder();
    /// Waits until every record handed to the worker is written (or could not be), and every
    /// record let go while it was written is unlocked.
    static void flush();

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
        /// Records the size the unit lists for the cut file (0 up to below the whole size), on the
        /// worker; false when the record is gone or it is no cut size.
        bool setCutSize(long long size);
        /// For a name of the target's own: what proves the unit's file ours. A record read back
        /// never carries the bytes sent: openSource() reads them where they are kept.
        Proof const& proof() const { return _proof; }
        /// The starts that reached the unit and could not decide the record.
        int starts() const { return _starts; }
        /// The unit's time while the upload ran, as the record was last kept fresh.
        UnitTime const& unitTime() const { return _unitTime; }
        /// What keeps the record fresh while its upload runs, callable from any thread even after
        /// the record ended (then it does nothing): with the unit's time (seconds, as MDTM gives
        /// it) it notes that time; with -1, that the upload still runs. Written on the worker.
        std::function<void(long long)> timeKeeper();
        /// One more start reached the unit and could not decide it; the count now (written on the
        /// worker).
        int countStart();
        /// The file that holds the bytes sent from the proof's sourceOffset on, opened (the caller
        /// closes it): the local file of the proof, when it still holds the very bytes sent, or the
        /// record's own, when it keeps every byte sent; -1 otherwise (no proof, or a record past
        /// the cap, which proves nothing).
        int openSource() const;

        /// The record's file on disk, shared with the worker that writes it.
        struct Disk;

    private:
        friend class UnitUploadRecords;
        Record(std::shared_ptr<Disk> disk, std::string host, long port, std::string unitFolder,
               std::string name, long long wholeSize, long long cutSize, int starts, Proof proof);
        bool rewrite(long long cutSize, int starts);

        std::shared_ptr<Disk> _disk;  ///< the file, holding its exclusive lock until let go
        std::string _host;
        long _port;
        std::string _unitFolder;
        std::string _name;
        long long _wholeSize;
        long long _cutSize;
        int _starts;
        UnitTime _unitTime;
        Proof _proof;
    };

    // --- Records ---
    /// Writes and locks the record of an upload of `wholeSize` bytes to `unitFolder` + `name` on
    /// host:port: before the STOR of a temporary name, and, for a name of the target's own, once the
    /// unit took the STOR (its size must be above 0, with what proves the unit's file ours, `proof`).
    /// A proof of bytes is written on the worker (the call only makes and locks the file); any
    /// other record is on disk when it returns.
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
    /// Empty when no folder is set. Only the records' fields are read. A damaged record (no regular
    /// file of ours, too long, not in the record's form, holding fewer or more bytes than it says)
    /// is never returned as it reads. One that is a regular file of ours is said (UnitNotices:
    /// the unit may keep a cut upload); where its first fields still name this unit, a folder and
    /// a name it may hold, it is returned with those alone (no proof, past every count of starts),
    /// else removed.
    static std::vector<std::unique_ptr<Record>> leftovers(std::string const& host, long port);
};
