// FTPDownload: fetches one data file from a unit folder into the local folder.
//
// What arrives lands under a temporary name, capped at a data file's size limit, and replaces the
// target only when the transfer succeeded and the file passed the data-file check under its name
// (as a file from the store does), so a failure or an empty answer never changes the local copy.
// GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "datafiles/FTPAction.h"

class FTPDownload : public FTPAction {
public:
    FTPDownload();
    ~FTPDownload() override;

    /// Fetches remoteFolder + "/" + name from the unit's FTP server (its address built with
    /// libcurl's URL API, so every character of the name stays part of the name) into
    /// localRoot + localFolder + "/" + name. A name or folder that could leave its place or break an
    /// FTP command is refused untried. A file that fails its check at exactly the size the unit
    /// declared is read once more to the end of its data: when more comes, the unit declared too
    /// little and the failure says so ("the unit declared 159 bytes and sent 259"); when the same
    /// bytes come again and the unit again says the transfer was aborted (426), abortedAfter holds
    /// their number. A unit without SIZE that answers 426 after its data is read once more so.
    void _perform() override;
    std::string progressName() const override { return name; }
    std::thread& _start() override;

    std::string name;
    std::string localFolder;
    std::string remoteFolder;
    /// The last run read the file twice and the unit answered 426 to both reads after the same
    /// bytes, all it declared (a unit without SIZE declares none): that many bytes; -1 otherwise.
    /// The failure may pass (a second try is made), but one the unit keeps making is the file's
    /// own, not the network's.
    long long abortedAfter = -1;

private:
    /// After a check failed on the `declared` bytes the unit's SIZE allowed (`sizeDeclared`), or
    /// a unit without SIZE answered 426 after `declared` bytes: reads the file again without its
    /// size and, when it is longer than declared, or ends in 426 at the same byte again, says what
    /// the unit did in failureText.
    void tellShortTransfer(long long declared, bool sizeDeclared);
    /// After the data ended orderly at `ended` bytes, short of the size the unit declared: reads
    /// the file once more into its place. True when that read came whole and passed the check;
    /// else, unless it ended at the same byte and the same way (the unit's word) or the file
    /// itself was refused, the link cut it and the failure is a passing one.
    bool readWholeAfterEndedShort(long long ended);
    /// Reads the file once more to the end of its data, past any size declared, its bytes counted
    /// and dropped; null, with the operation cancelled, when the user stopped it.
    std::unique_ptr<CurlTransfer> readToTheEnd();
};
