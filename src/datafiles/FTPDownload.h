// FTPDownload: fetches one data file from a unit folder into the local folder.
//
// What arrives is kept in memory and written only after the transfer succeeded, through a
// temporary file renamed over the target, so a failure never changes the local copy. GUI thread
// only.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "datafiles/FTPAction.h"

class FTPDownload : public FTPAction {
public:
    FTPDownload();
    ~FTPDownload() override;

    /// Fetches "ftp://" + host + "/" + remoteFolder + "/" + name into
    /// localRoot + localFolder + "/" + name.
    void _perform() override;
    std::string progressName() const override { return name; }
    std::thread& _start() override;

    /// libcurl write function: appends the bytes to `data`.
    static size_t _curlWrite(char* bytes, size_t size, size_t count, void* download);

    std::string name;
    std::string localFolder;
    std::string remoteFolder;
    std::vector<unsigned char> data;  ///< what has been received
};
