// CloudDownload: fetches one data file from the download store over HTTP into the local folder.
//
// A named download writes only a real data file: the store must answer with a 2xx status (over
// HTTP or HTTPS, redirects within the store included), within a data file's size and time limits, and the
// bytes must pass the container check under that name, so an error or portal page never replaces a good copy.
// The file lands under a temporary name renamed over the target. An unnamed download transfers into `data`
// and writes nothing. Each run makes the shared handle afresh. GUI thread only.
#pragma once

#include <string>
#include <thread>

#include "datafiles/FTPAction.h"

class CloudDownload : public FTPAction {
public:
    CloudDownload();
    ~CloudDownload() override;

    /// Fetches `url` (through the user's proxy when it is on) into localRoot + localFolder + "/" +
    /// name.
    void _perform() override;
    std::string progressName() const override { return name.empty() ? url : name; }
    std::thread& _start() override;

    std::string url;  ///< the file's full download-store address
    std::string name;
    std::string localFolder;
    std::string data;  ///< what an unnamed download received, at most a data file's size limit
};
