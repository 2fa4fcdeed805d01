// CloudDownload: fetches one data file from the download store over HTTP into the local folder.
//
// A named download writes only a real data file: the store must answer with a 2xx status (over
// HTTP or HTTPS, redirects included), within a data file's size and time limits, and the bytes
// must pass the container check under that name, so an error or portal page never replaces
// a good copy. The file is written through a temporary file renamed over the target. An unnamed
// download transfers and writes nothing. Each run makes the shared handle afresh. GUI thread only.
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
    std::string data;  ///< what has been received, at most a data file's size limit

private:
    bool transfer();
    /// A 2xx answer that holds a data file named `name`.
    bool receivedDataFile();

    long _status = 0;  ///< the store's HTTP status of the last run
};
