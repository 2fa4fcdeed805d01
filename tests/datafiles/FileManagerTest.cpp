// The data-file manager's queue, progress, retries, folders and addresses, run through whole
// operations against the loopback FTP server as the unit and the HTTP server as the store.
#include <gtest/gtest.h>

#include "shell/FileManagerService.h"
#include "shell/TransferProgress.h"
#include "tests/datafiles/DataFilesTestSupport.h"

using namespace rz4test;

namespace {

using Manager = FTPFileManager;

const std::string kAmp = "AmpCo_Line_A10_2013_05_01_12_30.zmt";

// The suite adds no state of its own: the servers, folders, manager and the counting of results
// come from the shared fixture, so what the tests below say about `outcome` holds for the
// fixture's callbacks.
class FileManagerTest : public DataFilesTest {};

/// The window's side of a blocked transfer, on a clock that moves a second at every look, so that
/// every report presents a frame; cancels at the `cancelAt`-th frame when that is set.
struct StepFrames : TransferProgress::Presenter {
    // The clock captures `this` and the presenter is this very object, so it has to stay where it
    // was built until the destructor has taken both away. Build it before the operation whose
    // frames are to be counted.
    StepFrames() {
        TransferProgress::setClock([this] { return seconds += 1.0; });
        TransferProgress::setPresenter(this);
    }
    // Both registrations are global and point into an object on the test's stack. Leaving either
    // one set would let a later transfer call into a frame that no longer exists, also when an
    // assertion ends the test early.
    ~StepFrames() {
        TransferProgress::setPresenter(nullptr);
        TransferProgress::setClock(nullptr);
    }
    // Names go into a set, so many frames for one file count as one name. The count is raised
    // before it is compared, so the first frame is number 1; the cancel is asked for from inside
    // the frame, while the operation is still running.
    void present(std::string const& what, double) override {
        named.insert(what);
        if (++presented == cancelAt) TransferProgress::cancel();
    }
    void finish() override { ++finished; }

    // Raised before it is returned, so the first look at the clock reads 1.0 and the next 2.0.
    double seconds = 0;
    int presented = 0;
    int finished = 0;
    // Zero means no cancel: `presented` is at least 1 when the two are compared, so they cannot
    // match.
    int cancelAt = 0;
    std::set<std::string> named;  ///< what the frames named
};

// The results are compared with exact equality, so the division is made in float here as well. A
// numerator of 7 gives exactly 1, while 1 gives the float nearest to one seventh; a double
// quotient would not compare equal to it.
std::vector<float> sevenths(std::vector<int> const& numerators) {
    std::vector<float> out;
    for (int n : numerators) out.push_back(static_cast<float>(n) / 7.f);
    return out;
}

// --- Set-up, folders and addresses ---

TEST_F(FileManagerTest, InitTakesTheWritableFolderAndTheFolderHoldingThePanels) {
    // The closing slash is part of what is checked, for both roots.
    EXPECT_EQ(manager().localRoot, (temp() / "local").string() + "/");
    EXPECT_EQ(manager().bundleRoot, (temp() / "res" / "data").string() + "/");

    // The scene reaches the manager only through the shell's interface.
    FileManagerService::setInstance(&manager());
    // The flag is set by hand, so the interface is tested without a queue or a server. The
    // instance is global, hence the reset to null at the end of the test, which keeps later tests
    // from reaching this manager through it.
    manager().busy = true;
    EXPECT_TRUE(FileManagerService::getInstance()->isBusy());
    manager().busy = false;
    EXPECT_FALSE(FileManagerService::getInstance()->isBusy());
    FileManagerService::setInstance(nullptr);
}

TEST_F(FileManagerTest, ListingTypesNameTheirFoldersAndTheTestModeContainers) {
    // Given without a closing slash, while the expected addresses have one before the container's
    // name: the manager has to supply it. The cloud update against a silent store further on gives
    // the slash itself, so both forms must work.
    Manager::setStoreUrl("http://127.0.25.40:8000");
    struct Case {
        Manager::ListingType type;
        std::string normal;
        std::string test;
    };
    std::string base = "http://127.0.25.40:8000/";
    // Test mode changes just the two cloud rows; the unit, factory and local folders stay the
    // same. The last row is a value outside the enumeration, which has to fall back to the unit's
    // amplifier folder instead of an empty path.
    const Case cases[] = {
        {Manager::SPEAKER_UNIT, "SpeakerTunings", "SpeakerTunings"},
        {Manager::SPEAKER_FACTORY, "SpeakerTunings", "SpeakerTunings"},
        {Manager::SPEAKER_LOCAL, "SpeakerTunings", "SpeakerTunings"},
        {Manager::SPEAKER_CLOUD, base + "vexo-speaker-tunings/", base + "vexo-speaker-tunings-test/"},
        {Manager::AMP_UNIT, "AmplifierData", "AmplifierData"},
        {Manager::AMP_FACTORY, "AmpData", "AmpData"},
        {Manager::AMP_LOCAL, "AmpData", "AmpData"},
        {Manager::AMP_CLOUD, base + "vexo-amplifier-data/", base + "vexo-amplifier-data-test/"},
        {static_cast<Manager::ListingType>(9), "AmplifierData", "AmplifierData"}};
    // The order matters after the loop: the last pass leaves test mode on, and the check of
    // `urlForItemType` below expects the test container because of it.
    for (bool testMode : {false, true}) {
        ProxySettings::getInstance()->testMode = testMode;
        for (auto const& c : cases) {
            std::string path = Manager::pathForListingType(c.type);
            EXPECT_EQ(path, testMode ? c.test : c.normal) << c.type << " test mode " << testMode;
            // Every place of a type is classified back to that type by its path.
            if (c.type <= Manager::AMP_CLOUD) {
                // The types come in two blocks of four places, speaker first, so the whole-number
                // division gives the item type: SPEAKER_CLOUD is 3 and gives 0, AMP_FACTORY is 5
                // and gives 1. Reordering the enumeration would break this and the listing tests.
                EXPECT_EQ(Manager::itemTypeForPath(path + "Manifest"), c.type / 4);
            }
        }
    }
    EXPECT_EQ(Manager::localPathForItemType(Manager::AMPLIFIER_DATA), "AmpData");
    EXPECT_EQ(Manager::remotePathForItemType(Manager::AMPLIFIER_DATA), "AmplifierData");
    EXPECT_EQ(Manager::urlForItemType(Manager::SPEAKER_TUNING), base + "vexo-speaker-tunings-test/");
    std::string defaultStore = Manager::DEFAULT_STORE_URL;
    // An item's type is read from its whole path, address included. A default store address
    // holding one of these words could make the speaker container look like an amplifier one.
    EXPECT_EQ(defaultStore.find("Amp"), std::string::npos);
    EXPECT_EQ(defaultStore.find("amplifier"), std::string::npos);
}

// --- Queue and progress ---

TEST_F(FileManagerTest, ListingsWithNothingToTransferReportSevenStepsAndEndInTheEighthCall) {
    startUnit(41);
    getListings();
    EXPECT_TRUE(manager().busy);
    EXPECT_EQ(manager().operation, Manager::GET_LISTINGS);
    int calls = 0;
    // The bound of 20 turns an operation that never ends into a failed count instead of a test
    // that hangs.
    while (outcome.done == 0 && calls < 20) {
        manager().process();
        ++calls;
    }
    EXPECT_EQ(calls, 8);
    // Eight calls leave eight values for seven steps: one seventh is reported twice at the start,
    // and the last value, 7/7, comes with the end of the operation.
    EXPECT_EQ(outcome.progress, sevenths({1, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(outcome.error, 0);
    EXPECT_FALSE(manager().busy);
    EXPECT_TRUE(manager().queue.empty());
    EXPECT_TRUE(manager().itemGroups.empty());
    EXPECT_FALSE(FTPAction::curl) << "the handle is released when the operation ends";
}

// The page's call: the opening empty steps one a call, so the page shows the operation first,
// then every step in one call, the window kept alive between them.
TEST_F(FileManagerTest, ThePagesCallRunsTheOpeningStepsOneACallThenTheWholeOperation) {
    startUnit(45);
    for (int i = 0; i < 3; ++i)
        writeDataFile(unitFolder("SpeakerTunings"),
                      "BrandA_SeriesB_Model" + std::to_string(i) + "_2013_05_01_12_30.zmt", "BrandA",
                      "SeriesB");
    StepFrames frames;
    getListings();
    // Two calls take the two opening steps, giving two progress values and no frame. The third
    // call does not return until the listings and the three downloads are over, which is why
    // `done` is checked right after it.
    manager().processSteps();
    manager().processSteps();
    EXPECT_TRUE(manager().busy);
    EXPECT_EQ(outcome.progress.size(), 2u);
    EXPECT_EQ(frames.presented, 0);
    manager().processSteps();
    EXPECT_FALSE(manager().busy);
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(namesIn(localFolder("SpeakerTunings")).size(), 3u);
    EXPECT_GT(frames.presented, 0) << "the window was kept alive between the steps";
    EXPECT_EQ(frames.finished, 1) << "one band for the whole operation";
    EXPECT_EQ(frames.named.count("BrandA_SeriesB_Model1_2013_05_01_12_30.zmt"), 1u)
        << "the band names each file as it begins";
}

// A cancel asked for between two steps (a local listing, no transfer under way) ends the operation
// as a cancelled transfer does: one error, and nothing of the unit fetched.
TEST_F(FileManagerTest, ACancelBetweenTwoStepsEndsTheOperationWithOneError) {
    startUnit(46);
    writeDataFile(unitFolder("SpeakerTunings"), rz4test::kTuning, "BrandA", "SeriesB");
    StepFrames frames;
    frames.cancelAt = 1;
    getListings();
    // As in the test above, the first two calls present nothing, so the first frame, and with it
    // the cancel, falls in the third call. Three calls are therefore enough, and the unit has not
    // even been asked for a listing by then.
    for (int i = 0; i < 3 && manager().busy; ++i) manager().processSteps();
    EXPECT_FALSE(manager().busy);
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.done, 0);
    EXPECT_EQ(manager().failureText, "cancelled");
    EXPECT_TRUE(manager().queue.empty());
    EXPECT_TRUE(unitCommands().empty()) << ::testing::PrintToString(unitCommands());
    EXPECT_TRUE(namesIn(localFolder("SpeakerTunings")).empty());
}

TEST_F(FileManagerTest, ProcessWithAnEmptyQueueDoesNothing) {
    startUnit(42);
    // Tried twice: here before any operation has filled the queue, and again below after one has
    // emptied it. Neither may report progress, end an operation a second time or contact the unit.
    manager().process();
    getListings();
    pump();
    Outcome before = outcome;
    size_t commands = unitRequestCount();
    for (int i = 0; i < 3; ++i) manager().process();
    EXPECT_EQ(outcome.done, before.done);
    EXPECT_EQ(outcome.error, before.error);
    EXPECT_EQ(outcome.progress, before.progress);
    EXPECT_EQ(unitRequestCount(), commands);
    EXPECT_FALSE(manager().busy);
}

TEST_F(FileManagerTest, ATransferThatFailsTwiceIsRetriedAndTheOperationGoesOn) {
    startUnit(43, {"--fail-nlst", "2"});
    // One byte is enough on the unit's side, because the same version is already in the local
    // folder and nothing has to be fetched. The brand and series of the group come from the local
    // file, which is a real one.
    writeText(unitFolder("SpeakerTunings") / kTuning, "x");
    writeDataFile(localFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
    getListings();
    pump();
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.progress.back(), 1.f);
    ASSERT_NE(group("BrandA.SeriesB"), nullptr);
    EXPECT_EQ(group("BrandA.SeriesB")->state, Manager::ItemGroup::LOADED);
}

TEST_F(FileManagerTest, ThreeFailuresAbandonTheOperationWithOneError) {
    // One failure more than in the test above, which is what uses up the tries of a single
    // listing. The three failures still count as one error for the page.
    startUnit(44, {"--fail-nlst", "3"});
    getListings();
    pump();
    EXPECT_EQ(outcome.error, 1);
    EXPECT_EQ(outcome.done, 0);
    EXPECT_FALSE(manager().busy);
    EXPECT_TRUE(manager().queue.empty());
    EXPECT_FALSE(FTPAction::curl);
    EXPECT_TRUE(manager().networkError);
    size_t commands = unitRequestCount();
    manager().process();
    EXPECT_EQ(unitRequestCount(), commands) << "nothing of the abandoned operation runs later";

    // The next operation starts clean and succeeds (the peer's failures are spent).
    getListings();
    EXPECT_FALSE(manager().networkError);
    pump();
    EXPECT_EQ(outcome.done, 1);
    // The counts run on across operations: the one error is from the abandoned listing, the one
    // success from the listing just ended.
    EXPECT_EQ(outcome.error, 1);
}

TEST_F(FileManagerTest, EachListingIsStoredUnderTheTypeItsPathShows) {
    startUnit(45);
    startStore(45);
    auto named = [](std::string const& brand) { return brand + "_S_M_2013_05_01_12_30.zmt"; };
    writeManifest(factoryFolder("SpeakerTunings"), {named("SpkFactory")});
    writeDataFile(factoryFolder("SpeakerTunings"), named("SpkFactory"), "F", "S");
    writeDataFile(localFolder("SpeakerTunings"), named("SpkLocal"), "L", "S");
    writeDataFile(unitFolder("SpeakerTunings"), named("SpkUnit"), "U", "S");
    // A manifest without its file will do here: the factory listing is the manifest's text, and
    // this test looks at listings, not at contents.
    writeManifest(factoryFolder("AmpData"), {named("AFactory")});
    writeDataFile(localFolder("AmpData"), named("ALocal"), "L", "S", "AmplifierData");
    writeDataFile(unitFolder("AmplifierData"), named("AUnit"), "U", "S", "AmplifierData");
    // The store offers what is already local: nothing to download.
    writeManifest(storeFolder("vexo-speaker-tunings"), {named("SpkLocal")});
    writeManifest(storeFolder("vexo-amplifier-data"), {named("ALocal")});

    getListings();
    pump();
    size_t commands = unitRequestCount();
    updateFromCloud();
    int calls = pump();
    ASSERT_EQ(outcome.done, 2);
    // This count holds because the listing before it has already told the manager what is local;
    // with something to download, steps for the files and a new listing would follow.
    EXPECT_EQ(calls, 4) << "two empty steps and two manifests, then the cloud update ends";
    EXPECT_EQ(unitRequestCount(), commands) << "nothing newer in the store: no listing again";

    // The unit-only items were downloaded during getListings, so the re-listings hold them too.
    const std::string expected[8] = {named("SpkUnit"),  named("SpkFactory"), named("SpkLocal"),
                                     named("SpkLocal"), named("AUnit"),      named("AFactory"),
                                     named("ALocal"),   named("ALocal")};
    for (int type = 0; type < 8; ++type) {
        EXPECT_NE(manager().listings[type].find(expected[type]), std::string::npos)
            << "listing type " << type << ": " << manager().listings[type];
    }
    EXPECT_EQ(manager().listings[Manager::AMP_CLOUD], named("ALocal") + "\n");
    EXPECT_EQ(manager().listings[Manager::SPEAKER_CLOUD], named("SpkLocal") + "\n");
}

TEST_F(FileManagerTest, TestModeSwitchesTheStoreContainersBetweenOperations) {
    startUnit(46);
    startStore(46);
    std::string normal = "Norm_S_M_2013_05_01_12_30.zmt";
    std::string test = "Test_S_M_2013_05_01_12_30.zmt";
    // The two modes offer different types of item, a tuning in one and amplifier data in the
    // other. The folder that fills up therefore shows which containers were read.
    writeDataFile(storeFolder("vexo-speaker-tunings"), normal, "Norm", "S");
    writeManifest(storeFolder("vexo-speaker-tunings"), {normal});
    writeDataFile(storeFolder("vexo-amplifier-data-test"), test, "Test", "S", "AmplifierData");
    writeManifest(storeFolder("vexo-amplifier-data-test"), {test});
    // Each mode's other container is there and empty: a missing manifest is an error.
    writeManifest(storeFolder("vexo-amplifier-data"), {});
    writeManifest(storeFolder("vexo-speaker-tunings-test"), {});

    updateFromCloud();
    pump();
    EXPECT_EQ(namesIn(localFolder("SpeakerTunings")), std::set<std::string>{normal});
    EXPECT_TRUE(namesIn(localFolder("AmpData")).empty());

    // Nothing but the flag changes between the two updates, so the container has to be worked out
    // anew for each operation and not kept from the first.
    ProxySettings::getInstance()->testMode = true;
    updateFromCloud();
    pump();
    EXPECT_EQ(outcome.done, 2);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(namesIn(localFolder("AmpData")), std::set<std::string>{test});
}

TEST_F(FileManagerTest, AStoreManifestThatIsMissingOrNoManifestFailsTheCloudUpdate) {
    startUnit(49);
    startStore(49);
    // The other container's manifest is in order, so the failure can come from the speaker
    // manifest alone.
    writeManifest(storeFolder("vexo-amplifier-data"), {});
    const struct {
        const char* what;
        std::string manifest;  // empty: none
    } cases[] = {
        {"missing", ""},
        {"an error page", "<html><body>Service unavailable</body></html>\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a file that is not there is no error for the standard library, so the first
        // case passes through here too. The removal keeps one case's manifest from serving the
        // next.
        std::filesystem::remove(storeFolder("vexo-speaker-tunings") / "Manifest");
        if (!c.manifest.empty()) writeText(storeFolder("vexo-speaker-tunings") / "Manifest", c.manifest);
        outcome = Outcome();
        updateFromCloud();
        pump();
        EXPECT_EQ(outcome.error, 1);
        EXPECT_EQ(outcome.done, 0);
        EXPECT_TRUE(manager().networkError);
    }
}

TEST_F(FileManagerTest, ApplyingWithNoChangeRunsTwoEmptyStepsThenEnds) {
    startUnit(47);
    writeDataFile(unitFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
    writeDataFile(localFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
    getListings();
    pump();
    ASSERT_NE(group("BrandA.SeriesB"), nullptr);
    size_t commands = unitRequestCount();
    // Starting the counts again leaves those of the apply alone, so its first call must give
    // `done` 0 and its second 1.
    outcome = Outcome();
    applyChanges();
    EXPECT_EQ(manager().operation, Manager::APPLY_CHANGES);
    manager().process();
    EXPECT_EQ(outcome.done, 0);
    manager().process();
    EXPECT_EQ(outcome.done, 1);
    // With no change queued there is nothing to divide the progress by, and the bar stands at the
    // full value from the first empty step.
    EXPECT_EQ(outcome.progress, (std::vector<float>{1.f, 1.f}));
    EXPECT_FALSE(manager().busy);
    EXPECT_EQ(unitRequestCount(), commands);
}

TEST_F(FileManagerTest, TheOperationStaysACloudUpdateWhileItListsAgain) {
    startUnit(48);
    startStore(48);
    writeDataFile(storeFolder("vexo-speaker-tunings"), kTuning, "BrandA", "SeriesB");
    writeManifest(storeFolder("vexo-speaker-tunings"), {kTuning});
    writeManifest(storeFolder("vexo-amplifier-data"), {});
    updateFromCloud();
    std::set<int> operations;
    int guard = 0;
    while (manager().busy && ++guard < 100) {
        manager().process();
        // Read after each step, the last one included, so a switch to GET_LISTINGS for even one
        // step of the second phase would add a second member to the set.
        operations.insert(manager().operation);
    }
    EXPECT_EQ(operations, std::set<int>{Manager::UPDATE_FROM_CLOUD});
    EXPECT_EQ(outcome.done, 1);
    EXPECT_EQ(outcome.error, 0);
    // Downloaded, then listed: the item is grouped as a local copy not on the unit.
    ASSERT_NE(group("BrandA.SeriesB"), nullptr);
    EXPECT_EQ(group("BrandA.SeriesB")->state, Manager::ItemGroup::NOT_LOADED);
    EXPECT_EQ(unitCommands().size(), 2u) << "the unit's two folders were listed once";
}

}  // namespace
