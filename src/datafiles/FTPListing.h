// FTPListing: one listing of data-file names: a unit folder by FTP name list, a factory folder's
// "Manifest", a local folder, or a download-store "Manifest" over HTTP.
//
// The manager keeps `result` of each finished listing; it changes only when a run succeeds, and
// each run collects afresh, so a retry holds only its own text. GUI thread only.
#pragma once

#include <sstream>
#include <string>
#include <thread>

#include "datafiles/FTPAction.h"

class FTPListing : public FTPAction {
public:
    /// Where a listing (and a copy of a data file) comes from.
    enum Mode : int {
        UNIT = 0,     ///< the unit folder `path`, by FTP name list
        FACTORY = 1,  ///< the file "Manifest" of folder `path` below the manager's bundleRoot
        LOCAL = 2,    ///< the folder `path` below the manager's localRoot
        CLOUD = 3,    ///< the download-store manifest at the URL `path`
    };

    FTPListing();
    ~FTPListing() override;

    /// Mode 0 keeps the unit's own line ends; modes 1 and 3 give the manifest unchanged up to any
    /// NUL; a unit or store listing past the listing limits (bytes or names) fails; mode 2 gives one name per
    /// regular file, each with '"' removed and "\n" after it. A missing manifest or local folder gives an
    /// empty result and `done`; a failed transfer, or no libcurl handle, gives `error` and leaves `result` as
    /// it was.
    void _perform() override;
    std::string progressName() const override { return path; }
    std::thread& _start() override;

    std::string path;    ///< a folder name for modes 0 to 2, a full URL for mode 3
    std::string result;  ///< the text of the last successful run
    Mode mode = UNIT;
    /// The last run failed because the listing named more than the cap allows: the peer's answer,
    /// no network error ("more than 10000 names in SpeakerTunings").
    bool pastNameCap = false;
    std::ostringstream text;    ///< collects the text while a run is under way
    std::thread listingThread;  ///< set only by _start()

private:
    bool listUnitFolder();
    /// Fails on an HTTP error status and on an answer that is no manifest.
    bool listCloudManifest();
    /// Plain text of lines: no markup and no control bytes but line ends and tabs.
    static bool isManifestText(std::string const& body);
    /// False, with the failure recorded, when `body` holds more than `maxEntries` lines that are not
    /// empty, read as unitftp::linesOf reads them.
    bool withinEntryCap(std::string const& body, size_t maxEntries);
    void listFactoryManifest();
    void listLocalFolder();
};
