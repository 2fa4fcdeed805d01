// FTPUpload: sends one data file from the local folder or the factory files to a unit folder.
//
// The whole source is read before anything is sent; a source that cannot be read, or one past a data
// file's size limit, sends nothing and reports `error`. GUI thread only.
#pragma once

#include <string>
#include <thread>
#include <vector>

#include "datafiles/FTPAction.h"

class FTPUpload : public FTPAction {
public:
    FTPUpload();
    ~FTPUpload() override;

    /// Sends bundleRoot (when `fromBundle`) or localRoot + localFolder + "/" + name to
    /// remoteFolder + "/" + name on the unit's FTP server (its address built with libcurl's URL
    /// API). It lands under a hidden temporary name and is renamed over the target only when whole;
    /// a cut upload is deleted. A name or folder that could break an FTP command is refused untried.
    void _perform() override;
    std::string progressName() const override { return name; }
    std::thread& _start() override;

    /// The source file while an upload is under way.
    struct Source {
        std::vector<unsigned char> bytes;
    };

    std::string name;
    std::string localFolder;
    std::string remoteFolder;
    bool fromBundle = false;  ///< read from the factory files rather than the local folder
    Source data;
};
