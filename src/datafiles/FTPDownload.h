// FTPDownload: fetches one data file from a unit folder into the local folder.
//
// What arrives lands under a temporary name, capped at a data file's size limit, and replaces the
// target only when the transfer succeeded and the file passed the data-file check under its name
// (as a file from the store does), so a failure or an empty answer never changes the local copy.
// GUI thread only.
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
};
