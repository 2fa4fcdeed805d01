// FirmwareImageCheck: whether a file can be a firmware image, read through to its end before any
// byte of it is kept or sent to the unit.
//
// An image is a tar archive, plain or in one gzip, bzip2 or xz stream. The check reads it the way
// the unit will: the compressed stream whole with its own checks (and nothing but zeros after it),
// every tar header and member, the two zero blocks that end the archive and nothing but zeros after
// them, and at least one regular file. What the members hold is the unit's business.
//
// The check is bounded in what it admits and what it costs: what an image may unpack to is a
// multiple of its compressed stream alone (a gzip header's fields, xz's headers and indexes, the
// zeros between xz streams and after the stream do not count), every member counts with the size
// its header declares (a sparse member's holes included), and a gzip header's name or comment is
// read a block at a time and refused past 64 KiB rather than taken into memory whole. Each pass
// reads the file in blocks of 64 KiB (libarchive's too, through a callback of ours), the whole file
// a few times over at most however its bytes are laid out, so the check takes time linear in the
// image. The caller's stop hook is asked before every block read or unpacked, every xz stream and
// every 4096 xz index records; once it says stop, the check returns kStoppedText having read at
// most one block more of the file (and unpacked no more than that block holds), and never asks the
// hook again.
// Stateless; any thread.
#pragma once

#include <functional>
#include <string>

class FirmwareImageCheck {
public:
    /// Asked between blocks; true ends the check with kStoppedText.
    using Stop = std::function<bool()>;

    // --- What an image may unpack to: its compressed size times the ratio, within two bounds ---
    static constexpr unsigned long long kUnpackRatio = 64;
    static constexpr unsigned long long kMinUnpackedCap = 1ull << 20;    ///< 1 MiB, for small images
    static constexpr unsigned long long kMaxUnpackedBytes = 1ull << 30;  ///< 1 GiB, for any image

    /// The problem text of a check that was stopped.
    static const char* const kStoppedText;

    /// Why the open regular file `fd` cannot be a firmware image, empty when it can. It is read from
    /// its start with pread and lseek; the caller's offset is left at the start afterwards.
    static std::string problem(int fd, unsigned long long maxBytes, Stop const& stop = {});
    /// The same for the file at `path` ("cannot read PATH: REASON" when it cannot be opened).
    static std::string problemAt(std::string const& path, unsigned long long maxBytes, Stop const& stop = {});
    /// The most an image whose compressed stream takes `compressedBytes` may unpack to.
    static unsigned long long unpackedCap(unsigned long long compressedBytes);
    /// A size as a person reads it: "256 MiB", "1 GiB", "64 KiB" for a whole number of them,
    /// "2.5 MiB" past a MiB, else "4096 bytes".
    static std::string sizeText(unsigned long long bytes);
};
