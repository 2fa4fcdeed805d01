// CloudDownload: fetches one data file from the download store over HTTP into the local folder.
//
// A named download writes only a real data file: the store must answer with a 2xx status and the
// bytes must pass the container check under that name, so an error or portal page never replaces
// a good copy. The file is written through a temporary file renamed over the target. An unnamed
// download transfers and writes nothing. Each run makes the shared handle afresh. GUI thread only.
#pragma once

#include <string>
#include <thread>
#include <vector>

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

    /// libcurl write function: appends the bytes to `data`.
    static size_t _curlWrite(char* bytes, size_t size, size_t count, void* download);

    std::string url;  ///< the file's full download-store address
    std::string name;
    std::string localFolder;
    std::vector<unsigned char> data;  ///< what has been received

private:
    bool transfer();
    /// A 2xx answer that holds a data file named `name`.
    bool receivedDataFile();
};
