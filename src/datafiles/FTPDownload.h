// FTPDownload: fetches one data file from a unit folder into the local folder.
//
// What arrives is kept in memory, capped at a data file's size limit, and written only after the
// transfer succeeded, through a temporary file renamed over the target, so a failure never changes
// the local copy. GUI thread only.
#pragma once

#include <string>
#include <thread>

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

    std::string name;
    std::string localFolder;
    std::string remoteFolder;
    std::string data;  ///< what has been received
};
