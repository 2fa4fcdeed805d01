// TransferLimits: how much one FTP or HTTP transfer may move and for how long.
//
// Each kind of transfer has its own limits (a data file, a listing, a preset, the update list, a
// firmware image); CurlTransfer applies them to every transfer it runs, so no transfer is unbounded
// in size or time. A peer that sends too much, too slowly or not at all ends the transfer with a
// failure the caller reports.
//
// The limits can be shrunk, never raised, for the whole process by the environment variable
// RZ4_TRANSFER_LIMITS, read once when the first limits are asked for, so end-to-end tests reach the
// caps and deadlines of the running executable with small files and short waits:
//
//   RZ4_TRANSFER_LIMITS=maxBytes=4096,deadline=2.5,stall=1,connect=2,entries=50
//
// Every key is optional; each takes the smaller of its value and the kind's own limit. maxBytes and
// entries are counts, deadline is seconds (a fraction is allowed), stall and connect are whole
// seconds. An unknown key or a value that is no positive number is ignored with a warning.
// Thread-safe once read (the firmware workers ask for limits too).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

struct TransferLimits {
    unsigned long long maxBytes = 0;  ///< bytes received or sent, at most
    double deadlineSeconds = 0;       ///< the whole transfer, connection included
    long stallSeconds = 0;            ///< no byte moving (and no FTP reply) for this long fails it
    long connectSeconds = 0;          ///< reaching the peer
    size_t maxEntries = 0;            ///< names in a listing; 0 where the kind is no listing

    /// A preset's size cap, fixed at compile time: the preset record is sized by it.
    static constexpr unsigned long long kPresetMaxBytes = 100000;

    // --- The kinds (already shrunk by RZ4_TRANSFER_LIMITS) ---
    /// A data file from the unit or the store, or to the unit: 16 MiB, 120 s, 10 s still.
    static TransferLimits dataFile();
    /// A unit name list or a store manifest: 4 MiB, 10,000 names, 5 s.
    static TransferLimits listing();
    /// A preset file to or from a slot: 100,000 bytes, 5 s.
    static TransferLimits preset();
    /// The firmware update list: 1 MiB, 60 s, 30 s still.
    static TransferLimits updateList();
    /// The firmware image, from the store and to the unit: 256 MiB, 30 min, 30 s still.
    static TransferLimits firmwareImage();

    /// The time a unit command's question ends that starts now: now plus a listing's deadline.
    static std::chrono::steady_clock::time_point commandDeadlineFromNow();
    /// The seconds from now until `deadline` (negative once it passed).
    static double secondsUntil(std::chrono::steady_clock::time_point deadline);

    /// These limits, each shrunk to the process's override where that is smaller.
    TransferLimits shrunk() const;

    /// Reads an override text as RZ4_TRANSFER_LIMITS holds it into `out` (fields it does not name
    /// stay 0, meaning "no override"); the keys it could not read are appended to `refused`.
    static TransferLimits parseOverride(std::string const& text, std::string& refused);
    /// Replaces the process's override (tests); all zero removes it.
    static void setOverride(TransferLimits const& override);
};
