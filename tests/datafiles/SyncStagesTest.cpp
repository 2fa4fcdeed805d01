// The synchronisation stages end to end: what getListings downloads and removes, the groups'
// states and resolutions, what applyChanges uploads and removes, and what updateFromCloud
// downloads, against the loopback FTP server as the unit and the HTTP server as the store.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/datafiles/DataFilesTestSupport.h"
#include "transfer/TransferLimits.h"

using namespace rz4test;

namespace {

using Manager = FTPFileManager;
using Group = FTPFileManager::ItemGroup;

/// A version of an item: "<item>_2013_05_01_12_<minute>.zmt".
std::string at(std::string const& item, int minute) {
    // Two digits with a leading zero keep the name in the form the manager accepts: minute 1 of kX
    // gives "BrandA_SeriesB_X_2013_05_01_12_01.zmt". The tests use minutes as ages, so a larger
    // number is a newer version.
    char text[8];
    std::snprintf(text, sizeof text, "%02d", minute);
    return item + "_2013_05_01_12_" + text + ".zmt";
}

// The two items share brand and series, so they fall into one group, "BrandA.SeriesB", while
// remaining separate items with versions of their own.
const std::string kX = "BrandA_SeriesB_X";
const std::string kY = "BrandA_SeriesB_Y";

class SyncStagesTest : public DataFilesTest {
protected:
    /// Runs getListings to its end and expects success.
    void listAll() {
        // The counts before the run are kept, so this can be called several times in one test. A
        // test that expects the listing to fail has to call `getListings` and `pump` itself.
        Outcome before = outcome;
        getListings();
        pump();
        EXPECT_EQ(outcome.done, before.done + 1);
        EXPECT_EQ(outcome.error, before.error);
    }
    /// Runs applyChanges to its end, expects success, and returns the commands the unit received.
    std::vector<std::string> apply() {
        Outcome before = outcome;
        // The unit's log runs on from its start, so the number of commands already there marks
        // where this apply begins. With 5 earlier commands, the result starts at index 5. A
        // listing must have been made first, since the changes are worked out from its groups.
        const size_t earlier = unitCommands().size();
        applyChanges();
        pump();
        EXPECT_EQ(outcome.done, before.done + 1);
        EXPECT_EQ(outcome.error, before.error);
        std::vector<std::string> commands = unitCommands();
        return std::vector<std::string>(commands.begin() + static_cast<long>(earlier), commands.end());
    }
    // The default brand and series agree with kX and kY. Brand and series are written into the
    // file, and that is where a tuning's group is read from, so a file named for another brand
    // needs them passed as well.
    void speaker(fs::path const& folder, std::string const& name, std::string const& brand = "BrandA",
                 std::string const& series = "SeriesB") {
        writeDataFile(folder, name, brand, series);
    }
    fs::path unitTunings() const { return unitFolder("SpeakerTunings"); }
    fs::path localTunings() const { return localFolder("SpeakerTunings"); }
    fs::path factoryTunings() const { return factoryFolder("SpeakerTunings"); }
};

// --- Listings into items ---

TEST_F(SyncStagesTest, UnitListingsLoseTheirLineEndCarriageReturnsAndManifestsKeepThem) {
    struct Case {
        char const* what;
        Manager::ListingType type;
        std::string text;
        size_t items;
    };
    std::string a = at(kX, 1);
    std::string b = at(kY, 2);
    // For a unit listing one CR before the LF is dropped, so "a CR LF" gives a. In the third row
    // the lines are a with two CRs, b with a CR before it, and b and a joined by a CR; after the
    // one drop each still holds a CR, and none is an item. A manifest drops nothing, so its CR
    // stays behind ".zmt" and the name is refused.
    const Case cases[] = {
        {"unit, LF", Manager::SPEAKER_UNIT, a + "\n" + b, 2},
        {"unit, CR LF", Manager::SPEAKER_UNIT, a + "\r\n" + b + "\r\n", 2},
        {"unit, a CR inside a name refuses it", Manager::AMP_UNIT, a + "\r\r\n\r" + b + "\n" + b + "\r" + a,
         0},
        {"factory manifest, LF", Manager::SPEAKER_FACTORY, a + "\n" + b + "\n", 2},
        {"factory manifest, CR LF", Manager::AMP_FACTORY, a + "\r\n" + b + "\r\n", 0},
        {"local, invalid names", Manager::SPEAKER_LOCAL,
         "Manifest\n" + a + ".part\nA_B_2013_05_01_12_30.zmt\n", 0},
        {"store manifest, LF", Manager::SPEAKER_CLOUD, a + "\n" + b, 2},
        {"store manifest, CR LF", Manager::AMP_CLOUD, a + "\r\n" + b + "\r\n", 0},
    };
    for (auto const& c : cases) {
        // The manager is the same for all the cases, so every listing is emptied first; otherwise
        // names from the row before would be counted with this one. No server is needed, as the
        // texts are put in place directly.
        for (std::string& listing : manager().listings) listing.clear();
        manager().listings[c.type] = c.text;
        manager().buildItemsFromListings();
        // Unit, factory and local texts are turned into items by the first call, store manifests
        // by the second. Running both for each row lets one loop cover all the places.
        manager().cloudItemsFromListings();
        EXPECT_EQ(manager().itemInfos.size(), c.items) << c.what;
        for (auto const& [key, info] : manager().itemInfos) {
            EXPECT_EQ(key.second, c.type / 4) << c.what;
            EXPECT_EQ(info->type, c.type / 4) << c.what;
            // One listing is filled per case, so an item has a single copy, and this finds it. A
            // factory copy sits in `local` as well and is told apart by its mode.
            Manager::Item const* copy = info->unit    ? info->unit.get()
                                        : info->local ? info->local.get()
                                                      : info->cloud.get();
            ASSERT_NE(copy, nullptr) << c.what;
            // The remainder is the place within the block of four. AMP_CLOUD is 7, so its items
            // must have type 1 and mode 3.
            EXPECT_EQ(copy->mode, c.type % 4) << c.what;
            EXPECT_TRUE(Manager::fileIsValid(copy->fileName)) << c.what;
        }
    }
}

TEST_F(SyncStagesTest, ANameListedTwiceIsOneFileAndOnlyAnOlderOtherFileIsSuperseded) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> superseded;
    };
    // In the second row the first line is two names joined by a CR and is refused, while the next
    // line is good, so one file remains. In the third, minute 2 comes first, minute 1 is older and
    // superseded, and minute 2 again is the file already held. Counting it as superseded would
    // have the newest copy deleted.
    const Case cases[] = {
        {"the same name twice", at(kX, 1) + "\n" + at(kX, 1) + "\n", {}},
        {"the same name split by a CR", at(kX, 1) + "\r" + at(kX, 1) + "\n" + at(kX, 1) + "\r\n", {}},
        {"an older other file", at(kX, 2) + "\n" + at(kX, 1) + "\n" + at(kX, 2) + "\n", {at(kX, 1)}},
    };
    for (auto const& c : cases) {
        for (std::string& listing : manager().listings) listing.clear();
        manager().listings[Manager::SPEAKER_UNIT] = c.text;
        manager().buildItemsFromListings();
        // An assertion and not an expectation, because the next line takes the first item and must
        // not do so on an empty map.
        ASSERT_EQ(manager().itemInfos.size(), 1u) << c.what;
        Manager::ItemInfo const& info = *manager().itemInfos.begin()->second;
        std::vector<std::string> superseded;
        for (auto const& copy : info.superseded) superseded.push_back(copy->fileName);
        EXPECT_EQ(superseded, c.superseded) << c.what;
    }
}

// --- getListings ---

TEST_F(SyncStagesTest, AnItemOnlyOnTheUnitIsDownloadedAndItsGroupIsLoaded) {
    startUnit(80);
    speaker(unitTunings(), at(kX, 30));
    listAll();
    // Whole contents are compared, so a file that merely has the right name is not enough.
    EXPECT_EQ(readBytes(localTunings() / at(kX, 30)), readBytes(unitTunings() / at(kX, 30)));
    ASSERT_EQ(manager().itemGroups.size(), 1u);
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::LOADED);
    EXPECT_EQ(g->resolution, Group::NO_CHANGE);
    ASSERT_EQ(g->items.size(), 1u);
    // After the download the item's local copy has to be the one in the local folder, though at
    // the start it had no local copy.
    EXPECT_EQ(g->items[0]->local->mode, FTPListing::LOCAL);
}

TEST_F(SyncStagesTest, OlderDuplicatesAreRemovedFromTheUnitAndFromTheLocalFolder) {
    startUnit(81);
    // X has its older version on the unit, Y has its older version in the local folder, so both
    // places are tidied in one listing.
    speaker(unitTunings(), at(kX, 1));
    speaker(unitTunings(), at(kX, 2));
    speaker(localTunings(), at(kX, 2));
    speaker(localTunings(), at(kY, 5));
    speaker(localTunings(), at(kY, 4));
    listAll();
    // Y does not appear on the unit: a listing downloads and removes, but uploading waits for
    // `applyChanges`.
    EXPECT_EQ(namesIn(unitTunings()), std::set<std::string>{at(kX, 2)});
    EXPECT_EQ(namesIn(localTunings()), (std::set<std::string>{at(kX, 2), at(kY, 5)}));
}

TEST_F(SyncStagesTest, ALocalCopyEqualToAFactoryCopyIsRemovedAndTheFactoryCopyStays) {
    startUnit(82);
    speaker(factoryTunings(), at(kX, 3));
    // The factory folder is known through its manifest, so a file written there without a line in
    // it would not become a copy of the item.
    writeManifest(factoryTunings(), {at(kX, 3)});
    speaker(localTunings(), at(kX, 3));
    listAll();
    EXPECT_TRUE(namesIn(localTunings()).empty());
    EXPECT_TRUE(fs::exists(factoryTunings() / at(kX, 3)));
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    // With the local file gone, the item must point at the factory copy; otherwise a later upload
    // would look for a file that was just removed. The unit has no copy, hence NOT_LOADED.
    EXPECT_EQ(g->items[0]->local->mode, FTPListing::FACTORY);
    EXPECT_EQ(g->state, Group::NOT_LOADED);
}

TEST_F(SyncStagesTest, ANewerUnitCopyReplacesALocalFolderCopyButNotAFactoryCopy) {
    startUnit(83);
    speaker(unitTunings(), at(kX, 9));
    speaker(localTunings(), at(kX, 1));
    speaker(unitTunings(), at(kY, 9));
    speaker(factoryTunings(), at(kY, 1));
    writeManifest(factoryTunings(), {at(kY, 1)});
    listAll();
    // For X minute 9 takes the place of minute 1. For Y minute 9 is stored in the local folder
    // beside the factory's minute 1, which is left alone, and the newer local one then counts as
    // the item's copy, so the group is level with the unit.
    EXPECT_EQ(namesIn(localTunings()), (std::set<std::string>{at(kX, 9), at(kY, 9)}));
    EXPECT_TRUE(fs::exists(factoryTunings() / at(kY, 1)));
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::LOADED);
    EXPECT_EQ(g->resolution, Group::NO_CHANGE);
}

TEST_F(SyncStagesTest, AnAmplifierItemIsGroupedByItsNameWithoutReadingTheFile) {
    startUnit(84);
    std::string name = "BrandA_SeriesB_ModelC_2013_05_01_12_30.zmt";
    // The same text in a tuning would leave it without a group, as the next test shows. Amplifier
    // data takes brand and series from the first two parts of its name, here "BrandA" and
    // "SeriesB".
    writeText(localFolder("AmpData") / name, "not a data file");
    listAll();
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::NOT_LOADED);
    EXPECT_EQ(g->resolution, Group::NO_CHANGE);
    ASSERT_EQ(g->items.size(), 1u);
    EXPECT_EQ(g->items[0]->type, Manager::AMPLIFIER_DATA);
}

TEST_F(SyncStagesTest, ATuningWithoutBrandAndSeriesJoinsNoGroupButStaysAnItem) {
    startUnit(85);
    writeText(localTunings() / at(kX, 1), "garbage");
    speaker(localTunings(), at(kY, 1), "", "");
    // A file whose check fails is read all the same.
    speaker(localTunings(), at("Other_S_Z", 1), "Other", "S");
    // The file keeps the contents made for the old name, and that is enough for its check to fail.
    // Its brand and series can still be read, so it is grouped.
    fs::rename(localTunings() / at("Other_S_Z", 1), localTunings() / at("Other_S_Z", 2));
    listAll();
    // All three names are valid, so there are three items. One has no readable contents, one has
    // an empty brand and series, and the third alone makes a group.
    EXPECT_EQ(manager().itemInfos.size(), 3u);
    ASSERT_EQ(manager().itemGroups.size(), 1u);
    EXPECT_NE(group("Other.S"), nullptr);
}

TEST_F(SyncStagesTest, ATuningNestedTooDeeplyToReadJoinsNoGroupAndEndsNothing) {
    startUnit(95);
    // Deep enough to take the recursive XML reader off the stack; five bytes stand for the header.
    std::string payload = "xxxxx<SpeakerTuning Brand='Deep' Series='S'>";
    // Each turn opens one more element and closes none, so the depth is 200000 in about 600 kB. A
    // reader that goes one call deeper per element would run out of stack and end the whole
    // program, which is why the depth has to be limited before reading.
    for (int i = 0; i < 200000; ++i) payload += "<a>";
    writeText(localTunings() / at("Deep_S_X", 1), payload);
    speaker(localTunings(), at(kY, 1));
    listAll();
    EXPECT_EQ(manager().itemInfos.size(), 2u);
    EXPECT_EQ(group("Deep.S"), nullptr);
    EXPECT_NE(group("BrandA.SeriesB"), nullptr);
}

TEST_F(SyncStagesTest, ATuningAndAnAmplifierDataFileOfOneNameAreKeptApart) {
    startUnit(86);
    // A powered speaker: its tuning and its amplifier data share the item name.
    std::string oldName = at("Pow_Line_P1", 1);
    // One item name in four folders, older here and newer on the unit. If items were kept by name
    // alone, the tuning and the amplifier data would displace each other, and one of them could be
    // removed as a duplicate.
    std::string newName = at("Pow_Line_P1", 2);
    writeDataFile(unitTunings(), newName, "Pow", "Line");
    writeDataFile(unitFolder("AmplifierData"), newName, "Pow", "Line", "AmplifierData");
    writeDataFile(localTunings(), oldName, "Pow", "Line");
    writeDataFile(localFolder("AmpData"), oldName, "Pow", "Line", "AmplifierData");
    Bytes unitTuning = readBytes(unitTunings() / newName);
    Bytes unitAmp = readBytes(unitFolder("AmplifierData") / newName);
    listAll();
    EXPECT_EQ(namesIn(unitTunings()), std::set<std::string>{newName});
    EXPECT_EQ(namesIn(unitFolder("AmplifierData")), std::set<std::string>{newName});
    EXPECT_EQ(namesIn(localTunings()), std::set<std::string>{newName});
    EXPECT_EQ(namesIn(localFolder("AmpData")), std::set<std::string>{newName});
    // The unit's bytes were read before the listing, so these checks also show that neither
    // download landed in the other type's folder.
    EXPECT_EQ(readBytes(localTunings() / newName), unitTuning);
    EXPECT_EQ(readBytes(localFolder("AmpData") / newName), unitAmp);
    // Two items, since the type is part of the key, and both join the group "Pow.Line".
    EXPECT_EQ(manager().itemInfos.size(), 2u);
    Group* g = group("Pow.Line");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->items.size(), 2u);
    EXPECT_EQ(g->state, Group::LOADED);
}

TEST_F(SyncStagesTest, AStalledDownloadAbandonsTheListingWithOneErrorAndWritesNothing) {
    shrinkLimits(0, 1);
    startUnit(87, {"--stall", "RETR"});
    speaker(unitTunings(), at(kX, 1));
    getListings();
    pump();
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.done, 0);
    // The operation ends before any group is built, and the broken transfer leaves no partial file
    // under the final name.
    EXPECT_TRUE(manager().itemGroups.empty());
    EXPECT_TRUE(namesIn(localTunings()).empty());
}

TEST_F(SyncStagesTest, ANewerUnitFileThatIsNoDataFileIsFetchedOnceAndNeverCostsTheOlderLocalCopy) {
    startUnit(79);
    // The empty file has a valid name and the newer minute, so the listing takes it for an update.
    // That it is no data file shows only once it has arrived, and the older local copy must still
    // be there then.
    writeBytes(unitTunings() / at(kX, 9), {});
    speaker(localTunings(), at(kX, 1));
    Bytes before = readBytes(localTunings() / at(kX, 1));
    getListings();
    pump();
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(manager().failedDownloads, std::vector<std::string>{at(kX, 9) + " (not a data file)"});
    std::vector<std::string> commands = unitCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR " + at(kX, 9)), 1)
        << "a refusal for good is not tried again";
    EXPECT_EQ(namesIn(localTunings()), std::set<std::string>{at(kX, 1)});
    EXPECT_EQ(readBytes(localTunings() / at(kX, 1)), before);
}

// Each unit file that arrives and cannot be kept (no data file, cut at a size declared too small,
// or ending before a size declared too large) costs only itself, named with what happened, as a
// store file that fails its check does; the good files around it are fetched, and nothing is said
// to be a network error.
TEST_F(SyncStagesTest, EachUnitFileThatArrivesButCannotBeKeptIsNamedWithWhatHappened) {
    const std::string amplifier = at("BrandA_SeriesB_Amp", 3);
    writeDataFile(unitFolder("AmplifierData"), amplifier, "BrandA", "SeriesB", "AmplifierData");
    speaker(unitTunings(), at(kX, 1));
    speaker(unitTunings(), at(kY, 1));
    // The size of a good file is the measure for the sizes declared below, and the same bytes
    // serve as contents for the cases that are sound in themselves.
    const size_t whole = readBytes(unitTunings() / at(kY, 1)).size();
    struct Case {
        std::string name;
        Bytes bytes;                       ///< what the unit holds under that name
        std::vector<std::string> options;  ///< how the unit's server answers
        std::string cause;
    };
    const std::string noise = at("BrandA_SeriesB_Noise", 2);
    const std::string empty = at("BrandA_SeriesB_Empty", 2);
    const std::string cut = at("BrandA_SeriesB_Short", 2);
    const std::string exact = at("BrandA_SeriesB_Exact", 2);
    const std::string over = at("BrandA_SeriesB_Over", 2);
    const std::string sending = at("BrandA_SeriesB_Sending", 2);
    const size_t large = 8u << 20;  // far past what the sockets buffer, so the unit is still sending
    // Flipping one bit in the last byte keeps the length, so declared and sent sizes agree and
    // nothing but the file's own check can refuse it.
    Bytes damaged = readBytes(unitTunings() / at(kY, 1));
    damaged.back() ^= 0x20;
    // If `whole` were 301, the cut file would be declared as 150 and named as "declared 150 bytes
    // and sent 301", and the one declared too large would read 401 and 301. The halves are
    // whole-number divisions in the option and in the text alike, so an odd size does not make
    // them differ.
    const Case cases[] = {
        {noise, pattern(259, 7), {}, "not a data file"},
        {empty, {}, {}, "not a data file"},
        // The library stops at the size the unit declares: the file arrives cut.
        {cut,
         readBytes(unitTunings() / at(kY, 1)),
         {"--declare-size", cut + "=" + std::to_string(whole / 2)},
         "the unit declared " + std::to_string(whole / 2) + " bytes and sent " + std::to_string(whole)},
        // Its size declared truly (the server's own SIZE), and damaged: no data file, nothing more.
        {exact, damaged, {}, "not a data file"},
        // Declared over its length: the transfer ends short of what the unit said.
        {over,
         readBytes(unitTunings() / at(kY, 1)),
         {"--declare-size", over + "=" + std::to_string(whole + 100)},
         "the unit declared " + std::to_string(whole + 100) + " bytes and sent " + std::to_string(whole)},
        // Cut at its declared size while the unit still sends: the unit says the transfer was
        // aborted (426), which is its size's fault, not the network's.
        {sending,
         pattern(large, 11),
         {"--declare-size", sending + "=" + std::to_string(whole)},
         "the unit declared " + std::to_string(whole) + " bytes and sent " + std::to_string(large)},
    };
    // One server gets the options of all the cases together. That works because each declared size
    // is tied to a file name, so it touches no other file.
    std::vector<std::string> options;
    for (Case const& c : cases) {
        writeBytes(unitTunings() / c.name, c.bytes);
        options.insert(options.end(), c.options.begin(), c.options.end());
    }
    startUnit(78, options);
    // The helper expects one success and no new error, although six files are refused in this run.
    listAll();
    EXPECT_EQ(namesIn(localTunings()), (std::set<std::string>{at(kX, 1), at(kY, 1)}));
    EXPECT_EQ(namesIn(localFolder("AmpData")), std::set<std::string>{amplifier});
    std::vector<std::string> expected;
    for (Case const& c : cases) expected.push_back(c.name + " (" + c.cause + ")");
    std::vector<std::string> named = manager().failedDownloads;
    // Both lists are sorted, so the test fixes which files are named and with what cause, but not
    // the order in which they are fetched.
    std::sort(expected.begin(), expected.end());
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, expected);
    EXPECT_FALSE(manager().networkError);
    EXPECT_FALSE(manager().failureIsRefusal);
}

// The unit sends a file whole, at the size it declared, and then answers 426 (transfer aborted) on
// every try: that file is named with what the unit said, and the files before and after it in the
// queue are fetched all the same, without a network error. A unit without SIZE that ends every
// read of a file at the same byte with 426 is said the same way.
TEST_F(SyncStagesTest, AFileAnswered426AfterItsDeclaredBytesOnEveryTryCostsOnlyItself) {
    // The letters A, M and Z put the three in name order, so the faulty file is tried at the head,
    // in the middle and at the end of the tunings, with the amplifier file in another folder
    // besides.
    const std::string first = at("BrandA_SeriesB_A", 1);
    const std::string middle = at("BrandA_SeriesB_M", 1);
    const std::string last = at("BrandA_SeriesB_Z", 1);
    const std::string amplifier = at("BrandA_SeriesB_Amp", 3);
    for (std::string const& name : {first, middle, last}) speaker(unitTunings(), name);
    writeDataFile(unitFolder("AmplifierData"), amplifier, "BrandA", "SeriesB", "AmplifierData");
    struct Case {
        char const* where;
        std::string aborted;
        bool plain;  ///< a unit without SIZE, which declares nothing
    };
    const Case cases[] = {{"first", first, false},
                          {"middle", middle, false},
                          {"last", last, false},
                          {"middle, plain", middle, true}};
    int host = 110;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.where);
        // Files fetched in the case before would otherwise be local already and not asked for
        // again. The folders themselves go too, so the download has to cope with a missing folder.
        std::filesystem::remove_all(localTunings());
        std::filesystem::remove_all(localFolder("AmpData"));
        outcome = Outcome();
        std::vector<std::string> options = {"--abort-after-data", c.aborted};
        if (c.plain) options.push_back("--plain");
        // Each case gets a server on an address of its own, so its options and its log of commands
        // start fresh.
        startUnit(host++, options, "abortingftp.py");
        listAll();
        const auto bytes = readBytes(unitTunings() / c.aborted).size();
        // A unit that gives a size can be said to have sent "all" its bytes. Without SIZE there is
        // nothing to measure against, and the text names just the number that arrived: for 300
        // bytes, "after all 300 bytes" and "after 300 bytes".
        EXPECT_EQ(manager().failedDownloads,
                  std::vector<std::string>{c.aborted + " (the unit answered 426 after " +
                                           (c.plain ? "" : "all ") + std::to_string(bytes) + " bytes)"});
        std::set<std::string> fetched = {first, middle, last};
        fetched.erase(c.aborted);
        EXPECT_EQ(namesIn(localTunings()), fetched);
        EXPECT_EQ(namesIn(localFolder("AmpData")), std::set<std::string>{amplifier});
        EXPECT_FALSE(manager().networkError);
        EXPECT_FALSE(manager().busy);
        const std::vector<std::string> commands = unitCommands();
        // A lower bound, so the number of tries may grow without breaking the test, but the file
        // may not be given up after the first 426.
        EXPECT_GE(std::count(commands.begin(), commands.end(), "RETR " + c.aborted), 3)
            << "every try of the file ended so";
    }
}

// A file whose data is cut short with 426 at a different byte on every try is the link's trouble,
// not the file's: it is never named as the file's fault, the local copy stays as it was, and the
// listing ends with the network error.
TEST_F(SyncStagesTest, AFileCut426AtADifferentByteOnEachTryIsTheLinksTroubleNotTheFiles) {
    const std::string cut = at(kY, 2);
    speaker(unitTunings(), at(kX, 1));
    speaker(unitTunings(), cut);
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "a unit without SIZE" : "a unit with SIZE");
        std::filesystem::remove_all(localTunings());
        outcome = Outcome();
        std::vector<std::string> options = {"--cut-within-data", cut};
        if (plain) options.push_back("--plain");
        startUnit(plain ? 131 : 130, options, "abortingftp.py");
        // Called directly because `listAll` would demand success. Whether X arrived is not
        // checked, as that depends on when the operation ended.
        getListings();
        pump();
        EXPECT_EQ(outcome.error, 1);
        EXPECT_EQ(outcome.done, 0);
        EXPECT_TRUE(manager().failedDownloads.empty()) << ::testing::PrintToString(manager().failedDownloads);
        EXPECT_TRUE(manager().networkError);
        EXPECT_FALSE(manager().failureIsRefusal);
        // A partial file under the final name would pass for the newest version in the next
        // listing and keep the real one from being fetched.
        EXPECT_FALSE(std::filesystem::exists(localTunings() / cut));
    }
}

TEST_F(SyncStagesTest, AFileTheUnitListsButRefusesToServeIsNamedAndTheOthersAreFetched) {
    startUnit(97, {"--refuse-file", at(kY, 2)});
    speaker(unitTunings(), at(kX, 1));
    speaker(unitTunings(), at(kY, 2));
    const std::string amplifier = at("BrandA_SeriesB_Amp", 3);
    writeDataFile(unitFolder("AmplifierData"), amplifier, "BrandA", "SeriesB", "AmplifierData");
    listAll();
    EXPECT_EQ(namesIn(localTunings()), std::set<std::string>{at(kX, 1)});
    EXPECT_EQ(namesIn(localFolder("AmpData")), std::set<std::string>{amplifier});
    EXPECT_EQ(manager().failedDownloads,
              std::vector<std::string>{at(kY, 2) + " (refused: 550 Not available.)"});
    // The last refusal stays readable although the operation as a whole ended well, so the page
    // can say why a file is missing.
    EXPECT_EQ(manager().failureText, "the unit refused: 550 Not available.");
    std::vector<std::string> commands = unitCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR " + at(kY, 2)), 0)
        << "the refusal came before the file was asked for, and is not tried again";
    EXPECT_FALSE(manager().busy);
}

// A passing refusal (450) that lasts, and a size declared past the cap, each cost only their file.
TEST_F(SyncStagesTest, AFileRefusedFor450OrDeclaredPastTheCapIsNamedWithItsCauseAndTheOthersAreFetched) {
    const std::string refused = at(kY, 2);
    const std::string huge = at("BrandA_SeriesB_Z", 4);
    // The size is far over the cap of 16 MiB, which is 16777216 bytes, and is known from the
    // unit's answer before any data is sent. The other file is refused with 450, which may pass,
    // so it is worth trying again.
    startUnit(98,
              {"--refuse-file", refused, "--refusal-code", "450", "--declare-size", huge + "=99999999999"});
    speaker(unitTunings(), at(kX, 1));
    speaker(unitTunings(), refused);
    speaker(unitTunings(), huge);
    const std::string amplifier = at("BrandA_SeriesB_Amp", 3);
    writeDataFile(unitFolder("AmplifierData"), amplifier, "BrandA", "SeriesB", "AmplifierData");
    listAll();
    EXPECT_EQ(namesIn(localTunings()), std::set<std::string>{at(kX, 1)});
    EXPECT_EQ(namesIn(localFolder("AmpData")), std::set<std::string>{amplifier});
    // Here the order is checked too: Y is before Z, as in the folder. The two causes must not be
    // mixed up, since one is the unit's answer and the other this side's own limit.
    EXPECT_EQ(manager().failedDownloads, (std::vector<std::string>{refused + " (refused: 450 Not available.)",
                                                                   huge + " (larger than 16 MiB)"}));
    EXPECT_FALSE(manager().networkError);
    const std::vector<std::string> commands = unitCommands();
    const auto asked = std::count(commands.begin(), commands.end(), "RETR " + refused);
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, 3) << "a passing refusal is tried a bounded number of times";
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "RETR " + huge), 0)
        << "a file declared past the cap is not asked for";
}

// 425 says the data connection could not be opened: the network's trouble, not the file's.
TEST_F(SyncStagesTest, AReplyAboutTheConnectionItselfStillEndsTheListingWithOneError) {
    startUnit(99, {"--refuse-file", at(kY, 2), "--refusal-code", "425"});
    speaker(unitTunings(), at(kX, 1));
    speaker(unitTunings(), at(kY, 2));
    // The operation is run without `listAll`, which expects success. Apart from its code, the
    // refusal is made the same way as in the tests above, so the code alone decides between losing
    // one file and ending the listing.
    getListings();
    pump();
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.done, 0);
    EXPECT_TRUE(manager().failedDownloads.empty());
}

// Whatever the unit refuses (a file to serve, take or remove, or a folder to list), the refusal is
// said with the unit's own reason, escaped and cut on a whole character; one file's refusal costs
// only that file, a refused listing ends the operation, and a reply about the connection itself is
// no refusal. The unit holds X older than here and Y only there; W is only here.
TEST_F(SyncStagesTest, EachRefusalOfTheUnitIsSaidWithItsReasonAndCostsOnlyItsFile) {
    const std::string y = at(kY, 2);
    const std::string w = at("BrandA_SeriesB_W", 1);
    // 9 bytes, then two-byte characters: the cut at 512 bytes falls inside one, which goes whole.
    std::string longReply = "Gone!\x1b[2J";
    for (int i = 0; i < 300; ++i) longReply += "\xc3\xa9";
    std::string longShown = "Gone!\\x1b[2J";
    // The limit counts the bytes as received, before escaping: 512 less the 9 at the front leaves
    // 503, which holds 251 two-byte characters and one odd byte. That half character is dropped,
    // for half of one would not be valid UTF-8. Counting the escaped text, whose front is 12 bytes
    // long, would leave room for 250.
    for (int i = 0; i < 251; ++i) longShown += "\xc3\xa9";
    longShown += "... (cut)";
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool apply;  ///< list, then apply; else only list
        std::string failureText;
        bool refusal;
        std::vector<std::string> notFetched;
        std::vector<std::string> notChanged;
        std::vector<std::string> unitAfter;  ///< the unit's tunings at the end
    };
    // Refused uploads leave the unit as it was, since the older X may not go before the newer one
    // is there. When the removal is refused, both uploads have been made, so the unit ends with
    // both versions of X, its own Y, and W. The uploads are named in the order tried, W before X.
    // Without a refusal, as in the last row, no file is named.
    const Case cases[] = {
        {"a file not served for a while",
         {"--refuse-file", y, "--refusal-code", "450", "--refusal", "File busy"},
         false,
         "the unit refused: 450 File busy",
         true,
         {y + " (refused: 450 File busy)"},
         {},
         {at(kX, 1), y}},
        {"a file never served, said at length with terminal controls",
         {"--refuse-file", y, "--refusal", longReply},
         false,
         "the unit refused: 550 " + longShown,
         true,
         {y + " (refused: 550 " + longShown + ")"},
         {},
         {at(kX, 1), y}},
        {"every upload",
         {"--refuse-command", "STOR", "--refusal-code", "450", "--refusal", "File busy"},
         true,
         "the unit refused: 450 File busy",
         true,
         {},
         {w + " (refused: 450 File busy)", at(kX, 2) + " (refused: 450 File busy)"},
         {at(kX, 1), y}},
        {"a removal",
         {"--refuse-command", "DELE", "--refusal", "Delete refused"},
         true,
         "the unit refused: 550 Delete refused",
         true,
         {},
         {at(kX, 1) + " (refused: 550 Delete refused)"},
         {at(kX, 1), at(kX, 2), y, w}},
        {"a listing",
         {"--refuse-command", "NLST", "--refusal-code", "451", "--refusal", "Busy"},
         false,
         "the unit refused: 451 Busy",
         true,
         {},
         {},
         {at(kX, 1), y}},
        // The library reads a 450 to a name list as an empty folder.
        {"a listing, for a while",
         {"--refuse-command", "NLST", "--refusal-code", "450", "--refusal", "Folder busy"},
         false,
         "the unit refused: 450 Folder busy",
         true,
         {},
         {},
         {at(kX, 1), y}},
        {"an upload's data connection",
         {"--refuse-command", "STOR", "--refusal-code", "425"},
         true,
         "",
         false,
         {},
         {},
         {at(kX, 1), y}},
    };
    int host = 150;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The folders are made again at once because the files for this case are written straight
        // into them. What an earlier case fetched or uploaded must not count here.
        for (fs::path const& folder : {unitTunings(), localTunings()}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        startUnit(host++, c.options);
        speaker(unitTunings(), at(kX, 1));
        speaker(unitTunings(), y);
        speaker(localTunings(), at(kX, 2));
        speaker(localTunings(), w);
        const Outcome before = outcome;
        getListings();
        pump();
        if (c.apply) {
            // An apply on top of a failed listing would tell nothing about the refusal under test,
            // so the test stops here.
            ASSERT_EQ(outcome.error, before.error);
            applyChanges();
            pump();
        }
        // A case that merely lists and names no unfetched file is one where the listing itself was
        // refused. Such a case ends with one error, as does each apply in the table; a refused
        // file in a listing adds none.
        const bool listingRefused = !c.apply && c.notFetched.empty();
        EXPECT_EQ(outcome.error, before.error + (c.apply || listingRefused ? 1 : 0));
        EXPECT_FALSE(manager().busy);
        // An empty text in the table means that the wording is not checked for that case, not that
        // it must be empty.
        if (!c.failureText.empty()) EXPECT_EQ(manager().failureText, c.failureText);
        EXPECT_EQ(manager().failureIsRefusal, c.refusal);
        EXPECT_EQ(manager().failedDownloads, c.notFetched);
        EXPECT_EQ(manager().failedChanges, c.notChanged);
        std::set<std::string> const unitAfter(c.unitAfter.begin(), c.unitAfter.end());
        EXPECT_EQ(namesIn(unitTunings()), unitAfter);
    }
}

// --- Groups and applyChanges ---

TEST_F(SyncStagesTest, AGroupPartlyOnTheUnitHasAnUpdateAndApplyingUploadsTheMissingItem) {
    startUnit(88);
    speaker(unitTunings(), at(kX, 1));
    speaker(localTunings(), at(kX, 1));
    // Y is known to the factory folder alone, so one of the group's two items is on the unit and
    // the other is not. That makes the state HAS_UPDATE rather than LOADED or NOT_LOADED.
    speaker(factoryTunings(), at(kY, 1));
    writeManifest(factoryTunings(), {at(kY, 1)});
    listAll();
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::HAS_UPDATE);
    EXPECT_EQ(g->resolution, Group::LOAD);
    // The whole list of commands is compared, so an extra upload of X, which the unit already has,
    // would fail the test. The file is sent from the factory folder without first being copied to
    // the local one.
    EXPECT_EQ(apply(), firstUploadCommands("SpeakerTunings", at(kY, 1)));
    EXPECT_EQ(readBytes(unitTunings() / at(kY, 1)), readBytes(factoryTunings() / at(kY, 1)));
}

TEST_F(SyncStagesTest, AnItemOlderOnTheUnitIsUploadedBeforeTheOlderUnitFileIsDeleted) {
    startUnit(89);
    speaker(unitTunings(), at(kX, 1));
    speaker(localTunings(), at(kX, 2));
    listAll();
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::HAS_UPDATE);
    EXPECT_EQ(g->resolution, Group::LOAD);
    std::vector<std::string> expected = firstUploadCommands("SpeakerTunings", at(kX, 2));
    // The deletion has to be the last command. In the other order, an upload that failed
    // afterwards would leave the unit with no version of the item.
    expected.push_back("DELE SpeakerTunings/" + at(kX, 1));
    EXPECT_EQ(apply(), expected);
    EXPECT_EQ(namesIn(unitTunings()), std::set<std::string>{at(kX, 2)});
}

TEST_F(SyncStagesTest, RemovingAGroupDeletesEveryUnitCopyAndKeepsTheLocalAndFactoryCopies) {
    startUnit(90);
    speaker(unitTunings(), at(kX, 1));
    speaker(localTunings(), at(kX, 1));
    speaker(unitTunings(), at(kY, 1));
    speaker(factoryTunings(), at(kY, 1));
    writeManifest(factoryTunings(), {at(kY, 1)});
    // A second group, on the unit and with another brand, shows that the removal stays within the
    // group chosen.
    speaker(unitTunings(), at("Keep_S_K", 1), "Keep", "S");
    listAll();
    Group* g = group("BrandA.SeriesB");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::LOADED);
    // The listing leaves this group with nothing to do, so the choice to remove it is made here by
    // hand. It has to be set after the listing, which works out the groups' resolutions.
    g->resolution = Group::REMOVE;
    apply();
    EXPECT_EQ(namesIn(unitTunings()), std::set<std::string>{at("Keep_S_K", 1)});
    EXPECT_TRUE(fs::exists(localTunings() / at(kX, 1)));
    EXPECT_TRUE(fs::exists(factoryTunings() / at(kY, 1)));
}

TEST_F(SyncStagesTest, TheCustomGroupIsAlwaysUpdatedAndItsMissingItemsAreUploaded) {
    startUnit(91);
    std::string onUnit = at("Custom_Custom_A", 1);
    std::string missing = at("Custom_Custom_B", 1);
    speaker(unitTunings(), onUnit, "Custom", "Custom");
    speaker(localTunings(), onUnit, "Custom", "Custom");
    listAll();
    Group* g = group("Custom.Custom");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->state, Group::LOADED);
    // Another group in this state would have NO_CHANGE; the custom one asks to be loaded even with
    // nothing missing.
    EXPECT_EQ(g->resolution, Group::LOAD);

    speaker(localTunings(), missing, "Custom", "Custom");
    listAll();
    // The group is looked up again because the second listing builds the groups anew, so the
    // pointer from the first must not be used any more.
    g = group("Custom.Custom");
    ASSERT_NE(g, nullptr);
    // An ordinary group with an item missing on the unit would be HAS_UPDATE. This one stays
    // LOADED, and its standing LOAD is what gets the missing item uploaded.
    EXPECT_EQ(g->state, Group::LOADED);
    EXPECT_EQ(g->resolution, Group::LOAD);
    apply();
    EXPECT_EQ(namesIn(unitTunings()), (std::set<std::string>{onUnit, missing}));
}

// The first upload is refused on each of its tries (a passing 451 that lasts): the next goes on,
// the older copy the refused one was to replace stays, and the apply ends saying so.
TEST_F(SyncStagesTest, AnUploadTheUnitRefusesKeepsTheOlderCopyAndTheOtherChangesGoOn) {
    // Three failures are as many as one upload has tries, so they are all spent on X. Y is tried
    // next and meets a unit that accepts it.
    startUnit(92, {"--fail-stor", "3"});
    speaker(unitTunings(), at(kX, 1));
    speaker(localTunings(), at(kX, 2));
    speaker(localTunings(), at(kY, 1));
    listAll();
    // The `apply` helper expects success, and this one has to end with an error, so the steps are
    // called directly.
    applyChanges();
    pump();
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.done, 1) << "only the listing ended well";
    EXPECT_EQ(namesIn(unitTunings()), (std::set<std::string>{at(kX, 1), at(kY, 1)}))
        << "the older copy is not deleted";
    // One entry stands for the three refused tries, with the unit's last reply.
    EXPECT_EQ(manager().failedChanges,
              std::vector<std::string>{at(kX, 2) + " (refused: 451 Injected failure.)"});
    EXPECT_TRUE(manager().failureIsRefusal);
    const std::vector<std::string> commands = unitCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "DELE SpeakerTunings/" + at(kX, 1)), 0);
}

// A unit that makes the file, then refuses the data connection: Apply fails saying the unit's reply
// and the empty file it left under the new name, and the older copy is not deleted.
TEST_F(SyncStagesTest, AnUploadThatLeavesAFileOnTheUnitSaysItAndDeletesNoOlderCopy) {
    startUnit(94, {"--plain", "--refuse-data-after-create"});
    speaker(unitTunings(), at(kX, 1));
    speaker(localTunings(), at(kX, 2));
    listAll();
    applyChanges();
    pump();
    EXPECT_EQ(outcome.error, 1);
    // Two facts are joined in the text, the unit's reply and what is now in its folder. The second
    // matters because the empty file carries the newer name and would look like an up-to-date copy
    // to anyone listing the folder.
    EXPECT_EQ(manager().failureText, "the unit answered 425 Security: Bad IP connecting; the unit kept " +
                                         at(kX, 2) + " empty (0 bytes)");
    // A 425 is about the data connection, so it does not count as the unit refusing the file.
    EXPECT_FALSE(manager().failureIsRefusal);
    EXPECT_EQ(namesIn(unitTunings()), (std::set<std::string>{at(kX, 1), at(kX, 2)}));
    EXPECT_EQ(fs::file_size(unitTunings() / at(kX, 2)), 0u);
    const std::vector<std::string> commands = unitCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "DELE SpeakerTunings/" + at(kX, 1)), 0);
}

// --- updateFromCloud ---

TEST_F(SyncStagesTest, AnItemOnlyInTheStoreIsDownloadedThenListed) {
    startUnit(93);
    startStore(93);
    std::string tuning = at("Pow_Line_P1", 5);
    writeDataFile(storeFolder("vexo-speaker-tunings"), tuning, "Pow", "Line");
    writeManifest(storeFolder("vexo-speaker-tunings"), {tuning});
    // Same name, other type: both are downloaded, each into its own folder.
    writeDataFile(storeFolder("vexo-amplifier-data"), tuning, "Pow", "Line", "AmplifierData");
    writeManifest(storeFolder("vexo-amplifier-data"), {tuning});
    // Older than the local copy: not downloaded.
    speaker(localTunings(), at(kX, 9));
    speaker(storeFolder("vexo-speaker-tunings"), at(kX, 3));
    // The manifest is written again with both names, now that the older X is in the store too. X
    // stands at minute 3 there and at minute 9 here, so it must not be fetched.
    writeManifest(storeFolder("vexo-speaker-tunings"), {tuning, at(kX, 3)});
    listAll();

    updateFromCloud();
    pump();
    // One success is the listing's and the other the cloud update's; the listing that the update
    // makes for itself is part of it and adds none.
    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(readBytes(localTunings() / tuning), readBytes(storeFolder("vexo-speaker-tunings") / tuning));
    EXPECT_EQ(readBytes(localFolder("AmpData") / tuning),
              readBytes(storeFolder("vexo-amplifier-data") / tuning));
    EXPECT_EQ(namesIn(localTunings()), (std::set<std::string>{tuning, at(kX, 9)}));
    Group* g = group("Pow.Line");
    ASSERT_NE(g, nullptr);
    // The tuning and the amplifier data of one name are two items of the same group, and the unit
    // has neither of them yet.
    EXPECT_EQ(g->items.size(), 2u);
    EXPECT_EQ(g->state, Group::NOT_LOADED);
}

TEST_F(SyncStagesTest, AStoreFileThatCannotBeHadIsReportedAndTheOthersAreFetched) {
    startUnit(94);
    startStore(94);
    std::string good = at(kY, 5);
    std::string missing = at(kX, 5);
    std::string corrupt = at("BrandA_SeriesB_Z", 5);
    speaker(localTunings(), at(kX, 1));
    listAll();
    Bytes local = readBytes(localTunings() / at(kX, 1));
    speaker(storeFolder("vexo-speaker-tunings"), good);
    speaker(storeFolder("vexo-speaker-tunings"), corrupt);
    Bytes bytes = readBytes(storeFolder("vexo-speaker-tunings") / corrupt);
    // One changed bit spoils the check while the file still comes over HTTP without an error,
    // unlike the missing one, which ends in a 404.
    bytes.back() ^= 0x20;
    writeBytes(storeFolder("vexo-speaker-tunings") / corrupt, bytes);
    // The good file is listed last, so it can arrive only if the two failures before it do not
    // stop the queue. The order of the failed names below follows this one.
    writeManifest(storeFolder("vexo-speaker-tunings"), {missing, corrupt, good});
    writeManifest(storeFolder("vexo-amplifier-data"), {});

    Outcome before = outcome;
    updateFromCloud();
    pump();
    EXPECT_EQ(outcome.done, before.done + 1);
    EXPECT_EQ(outcome.error, before.error);
    EXPECT_EQ(manager().failedDownloads,
              (std::vector<std::string>{missing + " (HTTP error 404)", corrupt + " (not a data file)"}));
    // X at minute 5 could not be had, so minute 1 must stay, unchanged. An older copy may go only
    // after its successor has arrived and passed its check.
    EXPECT_EQ(namesIn(localTunings()), (std::set<std::string>{at(kX, 1), good}));
    EXPECT_EQ(readBytes(localTunings() / at(kX, 1)), local);
}

TEST_F(SyncStagesTest, AListingPastItsCapFailsAndNothingIsQueued) {
    startUnit(96);
    startStore(96);
    for (int minute = 1; minute <= 4; ++minute)
        speaker(unitTunings(), at("BrandA_SeriesB_N" + std::to_string(minute), 1));
    std::vector<std::string> names;
    // Four versions of one item, which would make a single item in the end. The cap counts names
    // and not items, so they are still one too many for a limit of 3.
    for (int minute = 1; minute <= 4; ++minute) names.push_back(at(kY, minute));
    writeManifest(storeFolder("vexo-speaker-tunings"), names);
    writeManifest(storeFolder("vexo-amplifier-data"), {});
    struct Case {
        const char* what;
        TransferLimits limits;
        bool store;
        std::string says;  ///< the failure text when it is the cap, said as such; else empty
    };
    TransferLimits fewNames;
    fewNames.maxEntries = 3;
    TransferLimits fewBytes;
    // A name here has 37 or 38 characters, so the second one already passes 64 bytes, and four of
    // them are more than twice the cap.
    fewBytes.maxBytes = 64;
    // The store's address is read when the table is built, so the store has to be running before
    // this point.
    const Case cases[] = {
        {"unit, names", fewNames, false, "more than 3 names in SpeakerTunings"},
        {"unit, bytes", fewBytes, false, ""},
        {"store, names", fewNames, true,
         "more than 3 names in " + FTPFileManager::getStoreUrl() + "vexo-speaker-tunings/Manifest"},
        {"store, bytes", fewBytes, true, ""}};
    for (auto const& c : cases) {
        // The override is global and is lifted again before the checks, so neither the next case
        // nor a later test runs with the small limits.
        TransferLimits::setOverride(c.limits);
        Outcome before = outcome;
        const size_t commands = unitCommands().size();
        c.store ? updateFromCloud() : getListings();
        pump();
        TransferLimits::setOverride(TransferLimits());
        EXPECT_EQ(outcome.error, before.error + 1) << c.what;
        EXPECT_EQ(outcome.done, before.done) << c.what;
        EXPECT_TRUE(manager().queue.empty()) << c.what;
        std::vector<std::string> sent = unitCommands();
        // The search starts behind the commands of earlier cases. Listing the folder is allowed; a
        // RETR would mean that part of a listing that was too long had been used.
        EXPECT_TRUE(std::none_of(sent.begin() + static_cast<long>(commands), sent.end(),
                                 [](std::string const& line) { return line.rfind("RETR", 0) == 0; }))
            << c.what;
        EXPECT_FALSE(fs::exists(localTunings() / at(kY, 1))) << c.what;
        // A listing past its names was answered: the screen says the cap, not a network error.
        if (!c.says.empty()) EXPECT_EQ(manager().failureText, c.says) << c.what;
        // Going over the cap in names has a flag and a text of its own. Going over it in bytes
        // breaks off the transfer and is not marked this way, so the flag must be false there.
        EXPECT_EQ(manager().failureIsListingCap, !c.says.empty()) << c.what;
        EXPECT_FALSE(manager().failureIsRefusal) << c.what << ": no refusal";
    }
}

TEST_F(SyncStagesTest, AStoreThatNeverAnswersEndsTheCloudUpdateWithOneError) {
    shrinkLimits(0, 0, 1);
    // A peer that says nothing stands in for the store. No unit is started, because the update has
    // to end at the store's manifest before it would turn to the unit.
    FtpPeer silent("127.0.25.95", (temp() / "silent").string(), {"--silent"});
    Manager::setStoreUrl("http://127.0.25.95:" + std::to_string(silent.port()) + "/");
    updateFromCloud();
    pump();
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.done, 0);
}

}  // namespace
