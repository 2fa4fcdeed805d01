// FirmwareReadBack: the unit's firmware image, read back after an upload, compared with the image
// sent as its bytes arrive.
//
// Neither image is ever held whole: each piece the unit sends is compared with the same bytes of
// the open image file and then dropped. Only from the first byte that differs on is the unit's copy
// written to a file (its first part taken from the image sent, which it matched), so that it can be
// checked as an image of its own: another program's whole image is told from a mix of two. What
// came is judged whatever ended the transfer: bytes that came and matched stay matched, however the
// unit ended its answer. One object per reading, on the thread that reads; it removes its file.
#pragma once

#include <functional>
#include <string>
#include <vector>

class FirmwareReadBack {
public:
    /// Compares with the `imageSize` bytes of the open file `imageFd` (borrowed); a copy that
    /// differs goes to `copyPath`.
    FirmwareReadBack(int imageFd, long long imageSize, std::string copyPath);
    /// Removes the copy's file.
    ~FirmwareReadBack();
    FirmwareReadBack(FirmwareReadBack const&) = delete;
    FirmwareReadBack& operator=(FirmwareReadBack const&) = delete;

    /// Takes the next `size` bytes the unit sent.
    void take(char const* data, size_t size);
    /// Takes what `pending` holds and empties it (the transfer's buffer, keeping its room).
    void takeAll(std::string& pending);

    // --- What came ---
    long long received() const { return _received; }
    long long imageSize() const { return _imageSize; }
    /// Every byte of the image came, and nothing differed (nor came beyond it).
    bool matchesWhole() const { return _difference < 0 && _received == _imageSize; }
    /// The bytes that came are the start of the image sent (all of it, or fewer).
    bool matchesSoFar() const { return _difference < 0; }
    /// The first byte at which the unit's copy parts from the image sent (a byte past its end
    /// included); -1 while none does.
    long long difference() const { return _difference; }
    /// What the comparison could not do (the image not read, the copy not written); empty when
    /// nothing failed. A failed comparison counts as a difference at the byte it failed at.
    std::string const& localFailure() const { return _localFailure; }
    /// Once the copy differs: the copy's file, whole as far as the unit sent it (empty before).
    std::string const& copyPath() const { return _copyOpen ? _copyPath : _none; }

private:
    void partAt(long long offset, char const* rest, size_t size);
    void writeCopy(char const* data, size_t size);
    void fail(long long offset, std::string text);

    int _imageFd;
    long long _imageSize;
    std::string _copyPath;
    std::string _none;
    long long _received = 0;
    long long _difference = -1;
    int _copyFd = -1;
    bool _copyOpen = false;
    std::string _localFailure;
    std::vector<char> _block;
};
