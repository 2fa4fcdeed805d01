// FTPFileManager: keeps the speaker-tuning and amplifier-data files of the unit, the local folder,
// the factory files and the download store in step, for the set-up wizard's tunings page.
//
// An operation (getListings, updateFromCloud, applyChanges) only fills a queue of transfer actions
// and returns; the wizard then calls process() on every update, which runs at most one queued
// action. Each drained queue runs the operation's next stage, which reads the listings, queues
// more transfers or ends the operation with `done`. An action fails for good at once, or after
// three attempts when its failure may pass; one file's download that cannot be had is then skipped
// and named in failedDownloads, one file the unit refuses to take or remove is named in
// failedChanges, and any other failure abandons the operation with `error`. The one instance
// (getInstance) lives until the process ends; the executable registers it as the shell's
// FileManagerService. Everything runs on the GUI thread, unlocked.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/FTPAction.h"
#include "datafiles/FTPListing.h"
#include "formats/datafiles/DataFileNames.h"
#include "shell/FileManagerService.h"

class FTPFileManager : public DataFileNames, public FileManagerService {
public:
    // --- Kinds ---
    enum ItemType : int {
        SPEAKER_TUNING = 0,
        AMPLIFIER_DATA = 1,
    };
    /// item type × 4 + listing mode.
    enum ListingType : int {
        SPEAKER_UNIT = 0,
        SPEAKER_FACTORY = 1,
        SPEAKER_LOCAL = 2,
        SPEAKER_CLOUD = 3,
        AMP_UNIT = 4,
        AMP_FACTORY = 5,
        AMP_LOCAL = 6,
        AMP_CLOUD = 7,
    };
    enum Operation : int {
        NO_OPERATION = 0,
        GET_LISTINGS = 1,
        APPLY_CHANGES = 2,
        UPDATE_FROM_CLOUD = 3,
    };

    /// One copy of one data file.
    class Item {
    public:
        /// Takes the item name and version from `fileName` (a valid data-file name).
        Item(std::string const& fileName, FTPListing::Mode mode, ItemType type);

        ItemType type;
        std::string fileName;   ///< as listed
        std::string name;       ///< the item name all its versions share
        std::string version;    ///< "year_month_day_hour_minute" as written in the name
        FTPListing::Mode mode;  ///< where this copy is
    };

    /// All copies of one item of one type; owns them.
    class ItemInfo {
    public:
        /// What getListings found: 0 in step; 1 only on the unit; 2 newer on the unit; 3 not on the
        /// unit; 4 older on the unit.
        enum State : int {
            IN_STEP = 0,
            ONLY_ON_UNIT = 1,
            NEWER_ON_UNIT = 2,
            NOT_ON_UNIT = 3,
            OLDER_ON_UNIT = 4,
        };

        ItemType type = SPEAKER_TUNING;
        int state = IN_STEP;
        std::unique_ptr<Item> local;                    ///< newest factory or local-folder copy
        std::unique_ptr<Item> unit;                     ///< newest copy on the unit
        std::unique_ptr<Item> cloud;                    ///< newest copy in the download store
        std::vector<std::unique_ptr<Item>> superseded;  ///< older unit and local-folder copies
    };

    /// The items of one brand and series; does not own them.
    class ItemGroup {
    public:
        /// As the wizard shows it: "Has Update", "Loaded", "Not Loaded".
        enum State : int {
            NONE = 0,
            HAS_UPDATE = 1,
            LOADED = 2,
            NOT_LOADED = 3,
        };
        /// What applyChanges does: nothing, remove from the unit, load onto or update the unit.
        enum Resolution : int {
            NO_CHANGE = 0,
            REMOVE = 1,
            LOAD = 2,
        };

        Resolution resolution = NO_CHANGE;  ///< proposed by getListings, chosen by the wizard
        State state = NONE;
        std::string brand;
        std::string series;
        std::vector<ItemInfo*> items;  ///< in item-name order
    };

    /// itemInfos is keyed by item name, then type: a powered speaker's tuning and its amplifier
    /// data share a name.
    using ItemKey = std::pair<std::string, ItemType>;

    /// The download store used unless setStoreUrl says otherwise.
    static const char* const DEFAULT_STORE_URL;

    // --- Instance and set-up ---
    /// The one manager, made on the first call and never destroyed.
    static FTPFileManager* getInstance();
    /// Takes localRoot from the framework's writable folder and bundleRoot from the folder three
    /// levels above the resource "PanelXML/tablet/404.xml", each ending in "/".
    void init() override;
    /// `busy`.
    bool isBusy() const override { return busy; }
    /// The download store's base address ("http://...", a missing final "/" is added). It must
    /// contain neither "Amp" nor "amplifier", which classify listings by their path.
    static void setStoreUrl(std::string const& baseUrl);
    static std::string const& getStoreUrl();

    // --- Operations (start only while not busy; each returns at once) ---
    /// Lists every place, brings the local folder up to the unit, removes older duplicates from the
    /// unit and the local folder, then fills itemGroups with states and proposed resolutions.
    void getListings(std::function<void()> done, std::function<void(float)> progress,
                     std::function<void()> error);
    /// Downloads what the download store has newer or missing locally, then runs getListings
    /// (with `operation` kept at 3). Ends at once when nothing is newer.
    void updateFromCloud(std::function<void()> done, std::function<void(float)> progress,
                         std::function<void()> error);
    /// Uploads and removes on the unit what the groups' resolutions call for.
    void applyChanges(std::function<void()> done, std::function<void(float)> progress,
                      std::function<void()> error);
    /// Runs the next queued step, reports progress, and runs the next stage when the queue drains.
    /// Does nothing while the queue is empty.
    void process();
    /// What the tunings page calls on each of its updates: runs steps (process) one after another
    /// until the operation has ended, an empty step has run (the operation's first two, which
    /// leave the page an update to show it) or the user stopped it. The steps run inside one
    /// TransferProgress scope, naming each step's file as it begins and reporting completed /
    /// total between them, so the window keeps drawing with "Cancel" however many files there
    /// are, and a cancel asked for between two
    /// steps ends the operation as a cancelled transfer does. One step an update would leave the
    /// page's update interval between every two files.
    void processSteps();

    // --- Folders and addresses ---
    /// The folder name (unit, factory and local listings) or store container address of a listing.
    static std::string pathForListingType(ListingType type);
    static std::string localPathForItemType(ItemType type);
    static std::string remotePathForItemType(ItemType type);
    static std::string urlForItemType(ItemType type);
    /// 1 when `path` contains "Amp" or "amplifier", else 0.
    static ItemType itemTypeForPath(std::string const& path);
    static void setTrue(bool* flag);

    // --- Items ---
    /// Rebuilds itemInfos from the unit, factory and local listings; empties itemGroups.
    void buildItemsFromListings();
    /// Adds the download store's copies to itemInfos.
    void cloudItemsFromListings();

    // --- State read and written by the wizard ---
    int operation = NO_OPERATION;  ///< an Operation: the one under way or last run
    bool networkError = false;     ///< cleared by each operation; set by the caller's `error`
    /// What the latest failed transfer of the operation said ("HTTP error 404", "cannot write
    /// PATH: ...", "the store's certificate was refused"); cleared by each operation.
    std::string failureText;
    /// That failure was the unit's refusal, said as such and not as a network error: a negative
    /// reply other than one about the connection ("the unit refused: 450 File busy").
    bool failureIsRefusal = false;
    /// That failure was a listing with more names than its cap ("more than 10000 names in
    /// SpeakerTunings"): its peer answered, so it is no network error either, nor a refusal.
    bool failureIsListingCap = false;
    /// Store files an update could not fetch, and unit files the unit refused to serve, declared
    /// past the cap, handed over unfit to keep or said to be aborted after every byte on each try,
    /// each "NAME (CAUSE)" ("refused: 450 File busy", "larger than 16 MiB", "HTTP error 404", "not
    /// a data file", "the unit declared 159 bytes and sent 259", "the unit answered 426 after all
    /// 259 bytes"); the others were fetched all the same.
    std::vector<std::string> failedDownloads;
    /// Uploads and removals on the unit that the unit refused, each "NAME (refused: CODE TEXT)"; the
    /// others went on, but a removal of an older copy whose newer one was not taken is not asked
    /// for. An apply with any ends with `error`, its refusal said.
    std::vector<std::string> failedChanges;
    bool busy = false;  ///< from the start of an operation until its end or failure
    std::deque<std::unique_ptr<FTPAction>> queue;  ///< next first; null is an empty step
    int completed = 0;
    int total = 0;
    std::string listings[8];  ///< last successful listing text, by ListingType
    std::function<void()> done;
    std::function<void(float)> progress;
    std::function<void()> error;
    std::function<void()> nextStage;  ///< runs when the queue has drained
    std::string localRoot;            ///< the writable folder, ending in "/"
    std::string bundleRoot;           ///< the resources' folder of the factory files, ending in "/"
    std::map<ItemKey, std::unique_ptr<ItemInfo>> itemInfos;
    std::map<std::string, std::unique_ptr<ItemGroup>> itemGroups;  ///< keyed brand + "." + series

    static FTPFileManager* _instance;

private:
    FTPFileManager();

    /// Unit paths ("FOLDER/NAME") of this operation's uploads the unit refused.
    std::vector<std::string> refusedUploads;

    // --- Queue ---
    void startOperation(Operation kind, std::function<void()> done, std::function<void(float)> progress,
                        std::function<void()> error);
    void enqueue(std::unique_ptr<FTPAction> action);
    void enqueueListing(FTPListing::Mode mode, std::string const& path);
    /// Queues the removal of `copy` from the local folder, else from the unit; a local copy with a
    /// `replacement` goes only once that newer copy is in place and checked (FTPDelete).
    void enqueueDelete(Item const& copy, bool isLocal, std::string const& replacement = {});
    /// Ends the operation: busy cleared, then `done`.
    void finish();
    /// Drops the queue and the handle, clears busy, then calls `error`.
    void abandon();
    /// Why a failed download, upload or removal on the unit costs only its own file, for
    /// failedDownloads or failedChanges; empty when the failure ends the operation instead (no
    /// connection, a stall, a deadline, a cancel, a local folder that takes nothing, a failed
    /// listing).
    static std::string notFetchedCause(FTPAction const& action);
    /// The unit answered no to the action (FTP 4xx or 5xx, not about the connection itself).
    static bool unitRefused(FTPAction const& action);
    /// The file a failed action was about.
    static std::string const& fileNameOf(FTPAction const& action);
    static void releaseHandle();

    // --- Items ---
    /// The entry of itemInfos for that item, made empty of copies when there was none.
    ItemInfo* infoFor(std::string const& name, ItemType type);

    // --- Stages ---
    void getListings1();
    void getListings2();
    void updateFromCloud1();
    void updateFromCloud2();
    void applyChanges1();
    /// The brand and series of an item's local copy; false when it has neither.
    bool brandAndSeries(ItemInfo const& info, std::string& brand, std::string& series) const;
};
