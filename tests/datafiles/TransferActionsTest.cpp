// The transfer actions run one at a time against the loopback FTP server as the unit and the HTTP
// server as the download store, as the manager runs them, on a handle the test makes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "datafiles/CloudDownload.h"
#include "datafiles/FTPDelete.h"
#include "datafiles/FTPDownload.h"
#include "datafiles/FTPListing.h"
#include "datafiles/FTPUpload.h"
#include "tests/datafiles/DataFilesTestSupport.h"

using namespace rz4test;

namespace {

// Each test gets a fresh fixture, but the transfer handle is a static member of FTPAction that the
// actions share. A test builds an action with one of the helpers below, passes it to run(), and
// then calls expectDone() or expectError(), which judge the most recent run alone.
class TransferActionsTest : public DataFilesTest {
protected:
    void SetUp() override {
        DataFilesTest::SetUp();
        // Replacing the shared handle here keeps options and connections of one test out of the
        // next. It also restores the handle after the test that resets it on purpose.
        FTPAction::curl = CurlHandle::make();
    }

    /// Runs the action once and records which callbacks it called.
    void run(FTPAction& action) {
        // The counts start over so that an action can be run twice in one test, as the retry after
        // a failed listing is, and each run is judged by itself.
        doneCalls = 0;
        errorCalls = 0;
        // The counters are read as soon as start() returns, so an action must have made its
        // callback by then. The null progress argument also means that an action has to work with
        // nobody listening to its progress.
        action.start([this] { ++doneCalls; }, nullptr, [this] { ++errorCalls; });
    }
    // Exactly one success callback and no error callback: an action that reports twice, or reports
    // both ways, fails here too. The text names the case when a test loops over several.
    void expectDone(char const* what = "") {
        EXPECT_EQ(doneCalls, 1) << what;
        EXPECT_EQ(errorCalls, 0) << what;
    }
    void expectError(char const* what = "") {
        EXPECT_EQ(doneCalls, 0) << what;
        EXPECT_EQ(errorCalls, 1) << what;
    }

    // Callbacks counted since the last run() began. A test that calls start() itself relies on the
    // zeros set here.
    int doneCalls = 0;
    int errorCalls = 0;
};

// What the path means depends on the mode: a folder name for UNIT, FACTORY and LOCAL, but the full
// address of the manifest for CLOUD.
std::unique_ptr<FTPListing> listing(FTPListing::Mode mode, std::string const& path) {
    auto action = std::make_unique<FTPListing>();
    action->mode = mode;
    action->path = path;
    return action;
}

// With fromBundle set, the source is the factory copy of the folder instead of the local one. The
// destination on the unit is the same either way.
std::unique_ptr<FTPUpload> upload(std::string const& name, bool fromBundle = false) {
    auto action = std::make_unique<FTPUpload>();
    action->name = name;
    action->localFolder = "SpeakerTunings";
    action->remoteFolder = "SpeakerTunings";
    action->fromBundle = fromBundle;
    return action;
}

std::unique_ptr<FTPDownload> download(std::string const& name) {
    auto action = std::make_unique<FTPDownload>();
    action->name = name;
    action->localFolder = "SpeakerTunings";
    action->remoteFolder = "SpeakerTunings";
    return action;
}

// With isLocal set, the folder is one of the local data folders; otherwise it is a folder on the
// unit and the deletion goes out as a DELE command.
std::unique_ptr<FTPDelete> removal(std::string const& name, bool isLocal, std::string const& folder) {
    auto action = std::make_unique<FTPDelete>();
    action->name = name;
    action->isLocal = isLocal;
    action->folder = folder;
    return action;
}

// The name decides the file written below the local folder and is independent of the last part of
// the address. An empty name means that nothing is written.
std::unique_ptr<CloudDownload> cloudDownload(std::string const& url, std::string const& name) {
    auto action = std::make_unique<CloudDownload>();
    action->url = url;
    action->name = name;
    action->localFolder = "SpeakerTunings";
    return action;
}

// --- Construction and callbacks ---

TEST_F(TransferActionsTest, AnActionAddressesTheUnitConnectedWhenItWasMadeWithTheUnitsLogin) {
    ControlServices::_deviceDefinition.address = "127.0.25.99";
    FTPDownload action;
    // The address changes after the action was made. An action that looked it up late would show
    // the second address, so the check below proves that the host is copied at construction.
    ControlServices::_deviceDefinition.address = "127.0.25.98";
    EXPECT_EQ(action.host, "127.0.25.99");
    EXPECT_EQ(action.port, 21);
    EXPECT_EQ(action.login, "rz4ftp:wokrunel@907");
    EXPECT_EQ(action.actionType, FTPAction::FTP_DOWNLOAD);
    EXPECT_EQ(FTPListing().actionType, FTPAction::FTP_LISTING);
    EXPECT_EQ(FTPUpload().actionType, FTPAction::FTP_UPLOAD);
    EXPECT_EQ(FTPDelete().actionType, FTPAction::FTP_DELETE);
    EXPECT_EQ(CloudDownload().actionType, FTPAction::CLOUD_DOWNLOAD);

    // The unit's FTP server may listen elsewhere (--ftp-port): actions made then go there.
    ControlServices::unitFtpPort = 2121;
    FTPListing moved;
    // The port is static, so it goes back before the check: later tests see the usual value, and
    // the action has to have kept 2121 by itself.
    ControlServices::unitFtpPort = 21;
    EXPECT_EQ(moved.port, 2121);
}

TEST_F(TransferActionsTest, TheProgressFunctionReportsTheFractionAndWhetherToGoOn) {
    struct Case {
        long long done, total;
        float fraction;
    };
    // 50 of 200 and 100 of 400 both give 0.25. A total of 0, meaning the size is not known yet,
    // has to give 0 and not the result of dividing by zero.
    const Case cases[] = {{50, 200, 0.25f}, {100, 400, 0.25f}, {0, 0, 0.f}, {100, 100, 1.f}};
    FTPListing action;
    std::vector<float> reported;
    action.progress = [&](float f) { reported.push_back(f); };
    for (auto const& c : cases) {
        reported.clear();
        EXPECT_TRUE(action.reportProgress(c.done, c.total));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_FLOAT_EQ(reported[0], c.fraction) << c.done << " " << c.total;
    }
    // Without a progress function there is nobody to tell, yet the answer must still be true,
    // since false would mean not to go on.
    action.progress = nullptr;
    EXPECT_TRUE(action.reportProgress(50, 200));
}

// --- Listings ---

TEST_F(TransferActionsTest, AUnitListingKeepsTheNameListAsTheUnitSentIt) {
    struct Case {
        char const* form;  ///< how the unit lists (ftpserver.py --nlst-form; empty: plainly)
        // A multiset, because the order of the names is left open while a name listed twice must
        // count twice.
        std::multiset<std::string> lines;
    };
    // A lone CR inside a line stays there (the text-mode transfer would have made two names of it),
    // so the manager refuses that name instead of reading two.
    const Case cases[] = {
        {"", {kTuning + "\r", "notes.txt\r"}},
        {"cr-split", {kTuning + "\r" + kTuning + "\r", "notes.txt\rnotes.txt\r"}},
    };
    // The first pass uses peer 1 and the second peer 20, a number that no other unit in these
    // tests takes.
    int peer = 1;
    for (auto const& c : cases) {
        startUnit(peer,
                  *c.form ? std::vector<std::string>{"--nlst-form", c.form} : std::vector<std::string>{});
        writeText(unitFolder("SpeakerTunings") / kTuning, "x");
        writeText(unitFolder("SpeakerTunings") / "notes.txt", "x");
        auto action = listing(FTPListing::UNIT, "SpeakerTunings");
        run(*action);
        expectDone(c.form);
        std::string result = action->result;
        std::multiset<std::string> lines;
        size_t start = 0;
        // Splits at line feeds alone, so a carriage return stays part of its line. For
        // "a\r\nb\r\n" the feeds are at 2 and 5, and start ends at 6, the size of the text; a last
        // line without its feed would leave start short of the size.
        for (size_t end; (end = result.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.insert(result.substr(start, end - start));
        }
        EXPECT_EQ(start, result.size()) << c.form << ": the list ends with its line end";
        EXPECT_EQ(lines, c.lines) << c.form << ": " << result;
        peer = 20;
    }
}

TEST_F(TransferActionsTest, AFailedUnitListingKeepsItsResultAndARetryHoldsOnlyTheNewText) {
    // The option makes the first listing fail and lets the second through, so one action sees a
    // failure and then a success.
    startUnit(2, {"--fail-nlst", "1"});
    writeText(unitFolder("SpeakerTunings") / kTuning, "x");
    auto action = listing(FTPListing::UNIT, "SpeakerTunings");
    // Text from before the run shows both halves of the rule: the failed run must leave it alone,
    // and the successful one must replace it and not append to it.
    action->result = "earlier\n";
    run(*action);
    expectError("failed run");
    EXPECT_EQ(action->result, "earlier\n");
    run(*action);
    expectDone("retry");
    EXPECT_EQ(action->result, kTuning + "\r\n");
}

TEST_F(TransferActionsTest, AFactoryListingGivesTheManifestUpToItsFirstNulOrNothingWhenItIsMissing) {
    auto action = listing(FTPListing::FACTORY, "AmpData");
    // A missing manifest counts as success with an empty list, so the old text has to be cleared
    // and not merely left in place.
    action->result = "stale";
    run(*action);
    expectDone("missing manifest");
    EXPECT_EQ(action->result, "");

    // Seven bytes with a NUL at index 5. The result is the five bytes before it, with the carriage
    // return kept, and the 'c' after it is dropped.
    writeBytes(factoryFolder("AmpData") / "Manifest", Bytes{'a', '\r', '\n', 'b', '\n', 0, 'c'});
    run(*action);
    expectDone("manifest");
    EXPECT_EQ(action->result, "a\r\nb\n");
}

TEST_F(TransferActionsTest, ALocalListingNamesTheRegularFilesWithoutQuotesAndNothingForAMissingFolder) {
    auto action = listing(FTPListing::LOCAL, "SpeakerTunings");
    action->result = "stale";
    run(*action);
    expectDone("missing folder");
    EXPECT_EQ(action->result, "");

    fs::path folder = localFolder("SpeakerTunings");
    writeText(folder / "one.zmt", "1");
    // The quotes are removed from the listed name, so this file appears as two.zmt.
    writeText(folder / "t\"w\"o.zmt", "2");
    // The folder has the same ending as the data files, so a listing that looked at names alone
    // would include it.
    fs::create_directories(folder / "sub.zmt");
    // Links are judged by what they point to: this one leads to a regular file and is listed,
    // while the next leads to a folder and is left out.
    fs::create_symlink(folder / "one.zmt", folder / "link.zmt");
    fs::create_symlink(folder / "sub.zmt", folder / "dirlink.zmt");
    run(*action);
    expectDone("folder");
    std::multiset<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = action->result.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.insert(action->result.substr(start, end - start));
    }
    EXPECT_EQ(start, action->result.size()) << "every name ends with a line feed";
    EXPECT_EQ(lines, (std::multiset<std::string>{"link.zmt", "one.zmt", "two.zmt"}));
}

TEST_F(TransferActionsTest, AStoreListingFetchesTheManifestUnchanged) {
    startStore(3);
    writeText(storeFolder("vexo-speaker-tunings") / "Manifest", kTuning + "\r\nother\n");
    auto action = listing(FTPListing::CLOUD, FTPFileManager::getStoreUrl() + "vexo-speaker-tunings/Manifest");
    std::vector<float> reported;
    // Started directly because run() passes no progress function. The counters are still zero from
    // the fixture, so expectDone() works as usual.
    action->start([this] { ++doneCalls; }, [&](float f) { reported.push_back(f); }, [this] { ++errorCalls; });
    expectDone();
    EXPECT_EQ(action->result, kTuning + "\r\nother\n");
    EXPECT_FALSE(reported.empty()) << "a store listing reports progress";
}

TEST_F(TransferActionsTest, AStoreListingFailsOnAnErrorStatusOrAnAnswerThatIsNoManifest) {
    startStore(9);
    const std::string base = FTPFileManager::getStoreUrl() + "vexo-speaker-tunings/";
    // This page and the two files after it are delivered with a good status, so it is the content
    // that decides. Only the missing file tests the status itself.
    writeText(storeFolder("vexo-speaker-tunings") / "Html", "<html><body>Moved</body></html>\n");
    writeBytes(storeFolder("vexo-speaker-tunings") / "Binary", Bytes{'P', 'K', 3, 4, 0, 0, 0xff});
    // An empty manifest is a valid answer that names no files. It must not be treated like the
    // page or the binary bytes.
    writeText(storeFolder("vexo-speaker-tunings") / "Empty", "");
    struct Case {
        const char* what;
        const char* file;
        bool listed;
    } const cases[] = {
        {"not found", "Missing", false},
        {"an error page", "Html", false},
        {"binary bytes", "Binary", false},
        {"an empty manifest names nothing", "Empty", true},
    };
    for (auto const& c : cases) {
        auto action = listing(FTPListing::CLOUD, base + c.file);
        run(*action);
        if (c.listed)
            expectDone(c.what);
        else
            expectError(c.what);
    }
}

// --- Uploads and downloads ---

// On a unit that renames and on a plain one (which knows no rename, SIZE nor REST), each upload
// lands under its own name whole, sent once.
TEST_F(TransferActionsTest, UploadsAndDownloadsMoveTheBytesExactly) {
    struct Case {
        int unit;
        std::vector<std::string> options;
        std::vector<std::string> commands;
    };
    // The first upload to a unit has its own command sequence and the second a different one, so
    // the expected list is put together from both helpers, followed by the single download. On the
    // plain unit, RNFR is expected once and not again before the second STOR: what the first
    // upload learned about renaming is kept for the next action.
    std::vector<std::string> renamed = firstUploadCommands("SpeakerTunings", "local.zmt");
    for (auto const& command : uploadCommands("factory.zmt")) renamed.push_back(command);
    renamed.push_back("RETR " + std::string(kTuning));
    const Case cases[] = {
        {4, {}, renamed},
        {24,
         {"--plain"},
         {"RNFR SpeakerTunings/<temporary>", "STOR local.zmt", "STOR factory.zmt",
          "RETR " + std::string(kTuning)}},
    };
    for (Case const& c : cases) {
        startUnit(c.unit, c.options);
        // Both folders are emptied for each unit, since the name checks at the end would otherwise
        // count files from the pass before.
        fs::remove_all(unitFolder("SpeakerTunings"));
        fs::remove_all(localFolder("SpeakerTunings"));
        // The two sources differ in length and pattern, so a file sent under the wrong name or
        // from the wrong folder cannot pass the comparison.
        Bytes local = pattern(70000, 1);
        Bytes factory = pattern(1000, 2);
        writeBytes(localFolder("SpeakerTunings") / "local.zmt", local);
        writeBytes(factoryFolder("SpeakerTunings") / "factory.zmt", factory);
        // The file to download must be a real data file, because a download refuses anything else.
        // The uploads above are plain byte patterns and are still accepted.
        writeDataFile(unitFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
        Bytes unit = readBytes(unitFolder("SpeakerTunings") / kTuning);

        auto fromLocal = upload("local.zmt");
        run(*fromLocal);
        expectDone("upload from the local folder");
        auto fromFactory = upload("factory.zmt", true);
        run(*fromFactory);
        expectDone("upload from the factory files");
        auto fetch = download(kTuning);
        run(*fetch);
        expectDone("download");

        EXPECT_EQ(unitCommands(), c.commands);
        EXPECT_EQ(readBytes(unitFolder("SpeakerTunings") / "local.zmt"), local);
        EXPECT_EQ(readBytes(unitFolder("SpeakerTunings") / "factory.zmt"), factory);
        EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), unit);
        // The whole set of names is compared, so a leftover file of any name makes the check fail,
        // as does a missing one.
        EXPECT_EQ(namesIn(localFolder("SpeakerTunings")), (std::set<std::string>{"local.zmt", kTuning}))
            << "no temporary file stays behind";
        EXPECT_EQ(namesIn(unitFolder("SpeakerTunings")),
                  (std::set<std::string>{"local.zmt", "factory.zmt", kTuning}))
            << "no temporary file stays behind on the unit";
        EXPECT_TRUE(fromLocal->data.bytes.empty()) << "the upload's buffer is released";
    }
}

TEST_F(TransferActionsTest, OneHandleCarriesNoOptionFromOneRunIntoTheNext) {
    startUnit(5);
    writeBytes(localFolder("SpeakerTunings") / "up.zmt", pattern(100));
    writeDataFile(unitFolder("SpeakerTunings"), "down.zmt", "BrandA", "SeriesB");
    writeBytes(unitFolder("SpeakerTunings") / "gone.zmt", pattern(10));

    // Uploads, downloads, a deletion and a listing alternate on the one handle. An upload setting
    // or a custom command left over from the previous run would show up as a wrong or extra
    // command in the unit's log.
    run(*upload("up.zmt"));
    run(*download("down.zmt"));
    run(*upload("up.zmt"));
    run(*removal("gone.zmt", false, "SpeakerTunings"));
    run(*listing(FTPListing::UNIT, "SpeakerTunings"));
    run(*download("down.zmt"));
    // Only the first upload uses the longer opening sequence. The second uses the later one even
    // though a download ran in between.
    std::vector<std::string> expected = firstUploadCommands("SpeakerTunings", "up.zmt");
    expected.push_back("RETR down.zmt");
    for (auto const& command : uploadCommands("up.zmt")) expected.push_back(command);
    expected.insert(expected.end(), {"DELE SpeakerTunings/gone.zmt", "NLST", "RETR down.zmt"});
    EXPECT_EQ(unitCommands(), expected);
}

TEST_F(TransferActionsTest, AFailedDownloadLeavesTheLocalFileAsItWas) {
    startUnit(6, {"--fail-retr", "1"});
    writeBytes(unitFolder("SpeakerTunings") / kTuning, pattern(500, 7));
    // The local copy differs from the unit's file in length and pattern, so even a partly written
    // download would be noticed.
    writeBytes(localFolder("SpeakerTunings") / kTuning, pattern(40, 9));
    auto action = download(kTuning);
    run(*action);
    expectError("refused transfer");
    // This file does not exist on the unit, so the run fails whether or not the refusal option has
    // been used up.
    run(*download("missing.zmt"));
    expectError("missing remote file");
    EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), pattern(40, 9));
    // The set also shows that neither a temporary file nor an empty missing.zmt was created.
    EXPECT_EQ(namesIn(localFolder("SpeakerTunings")), std::set<std::string>{kTuning});
}

// A file whose data ended short of the size the unit declared is read once more: when the second
// reading comes whole, it is the file, kept; when it ends at the same byte again, that is the
// unit's word and the file is refused, the local copy kept.
TEST_F(TransferActionsTest, ADownloadCutOnceIsReadAgainAndKeptWhenTheSecondReadingComesWhole) {
    writeDataFile(unitFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
    const Bytes whole = readBytes(unitFolder("SpeakerTunings") / kTuning);
    startUnit(22, {"--cut-retr-once", "50"});
    auto action = download(kTuning);
    run(*action);
    expectDone("cut once");
    EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), whole);
    // The first reading did fall short, but a run that ends well must not leave that text behind.
    EXPECT_EQ(action->failureText, "");
    const std::vector<std::string> commands = unitCommands();
    // Counting commands that begin with RETR shows that the second reading happened inside the
    // same run: the test started the action once.
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](std::string const& c) { return c.rfind("RETR ", 0) == 0; }),
              2)
        << "the whole second reading is the file: no third";

    // Puts a recognisable file over the good download from the first half, so the last check can
    // tell a kept copy from one written again.
    writeBytes(localFolder("SpeakerTunings") / kTuning, pattern(40, 9));
    // The declared size is 100 bytes more than the file holds, so each reading ends at the same
    // place. A file of 300 bytes would give "the unit declared 400 bytes and sent 300".
    startUnit(23, {"--declare-size", kTuning + "=" + std::to_string(whole.size() + 100)});
    auto again = download(kTuning);
    run(*again);
    expectError("ends short every time");
    EXPECT_EQ(again->failureText, "the unit declared " + std::to_string(whole.size() + 100) +
                                      " bytes and sent " + std::to_string(whole.size()));
    EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), pattern(40, 9));
}

TEST_F(TransferActionsTest, ADownloadThatCannotReplaceItsTargetFailsAndKeepsTheOldFile) {
    startUnit(7);
    writeBytes(unitFolder("SpeakerTunings") / kTuning, pattern(50));
    // A folder in the file's place cannot be replaced by a rename.
    fs::create_directories(localFolder("SpeakerTunings") / kTuning / "inside");
    run(*download(kTuning));
    expectError();
    EXPECT_TRUE(fs::is_directory(localFolder("SpeakerTunings") / kTuning / "inside"));
    // The folder that stands in the file's place is the sole entry, so the failed run left nothing
    // beside it.
    EXPECT_EQ(namesIn(localFolder("SpeakerTunings")), std::set<std::string>{kTuning});
}

TEST_F(TransferActionsTest, AnUnreadableUploadSourceSendsNothing) {
    startUnit(8);
    writeBytes(unitFolder("SpeakerTunings") / kTuning, pattern(50));
    // No local file of this name was written, so there is nothing to read. The source has to be
    // read before the first command goes out; otherwise the unit's own copy could be replaced by
    // an empty one.
    run(*upload(kTuning));
    expectError();
    EXPECT_EQ(readBytes(unitFolder("SpeakerTunings") / kTuning), pattern(50));
    EXPECT_TRUE(unitCommands().empty());
}

// --- Deletions ---

TEST_F(TransferActionsTest, AUnitDeleteRemovesTheFile) {
    startUnit(9);
    writeText(unitFolder("AmplifierData") / kTuning, "x");
    run(*removal(kTuning, false, "AmplifierData"));
    expectDone();
    EXPECT_FALSE(fs::exists(unitFolder("AmplifierData") / kTuning));
}

TEST_F(TransferActionsTest, ARefusedUnitDeleteIsAFailureAndTheFileStays) {
    startUnit(10, {"--refuse-dele"});
    writeText(unitFolder("AmplifierData") / kTuning, "x");
    run(*removal(kTuning, false, "AmplifierData"));
    expectError();
    // The file check matters beside the error: it shows that the failure reported is the unit's
    // refusal and that nothing was removed.
    EXPECT_TRUE(fs::exists(unitFolder("AmplifierData") / kTuning));
}

TEST_F(TransferActionsTest, AUnitDeleteSendsALongNameWhole) {
    startUnit(11);
    // The command is longer than 255 characters, the name alone fits the file system.
    std::string name = std::string(215, 'n') + "_x_y_2013_05_01_12_30.zmt";
    writeText(unitFolder("SpeakerTunings") / name, "x");
    run(*removal(name, false, "SpeakerTunings"));
    expectDone();
    EXPECT_EQ(unitCommands(), std::vector<std::string>{"DELE SpeakerTunings/" + name});
    EXPECT_FALSE(fs::exists(unitFolder("SpeakerTunings") / name));
}

TEST_F(TransferActionsTest, ALocalDeleteRemovesTheFileAndAMissingFileIsNoFailure) {
    writeText(localFolder("AmpData") / kTuning, "x");
    run(*removal(kTuning, true, "AmpData"));
    expectDone("existing file");
    EXPECT_FALSE(fs::exists(localFolder("AmpData") / kTuning));
    // The same deletion again, now with the file gone. The wanted state is already reached, so
    // this is a success, unlike a deletion that the unit refuses.
    run(*removal(kTuning, true, "AmpData"));
    expectDone("missing file");
}

TEST_F(TransferActionsTest, ADownloadThatIsNoDataFileFailsForGoodAndKeepsTheLocalCopy) {
    startUnit(21);
    writeDataFile(localFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
    Bytes before = readBytes(localFolder("SpeakerTunings") / kTuning);
    // One answer has no bytes and the other has 300 that do not form a data file. Both transfers
    // succeed as such, so the refusal comes from checking the content before the local copy is
    // replaced.
    const std::pair<char const*, Bytes> answers[] = {{"empty", {}}, {"no data file", pattern(300)}};
    for (auto const& [what, bytes] : answers) {
        writeBytes(unitFolder("SpeakerTunings") / kTuning, bytes);
        auto action = download(kTuning);
        run(*action);
        expectError(what);
        // The outcome is checked as well as the callback because it tells a refused file from a
        // transfer that broke off.
        EXPECT_EQ(action->outcome, CurlTransfer::Outcome::Refused) << what;
        EXPECT_EQ(action->failureText, "not a data file: " + kTuning) << what;
        EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), before) << what;
        EXPECT_EQ(namesIn(localFolder("SpeakerTunings")), std::set<std::string>{kTuning}) << what;
    }
}

TEST_F(TransferActionsTest, ALocalCopyGivesWayOnlyToAReplacementThatIsInPlaceAndADataFile) {
    std::string newer = "BrandA_SeriesB_ModelC_2013_05_01_12_31.zmt";
    struct Case {
        char const* what;
        bool replacement;  ///< the newer file lies in the folder
        bool valid;        ///< ... and is a data file
        // Whether the old copy should be gone. All three cases end in the success callback, so
        // keeping the file is not reported as an error.
        bool removed;
    };
    const Case cases[] = {
        {"no replacement", false, false, false},
        {"a replacement that is no data file", true, false, false},
        {"a replacement in place", true, true, true},
    };
    for (auto const& c : cases) {
        fs::remove_all(localFolder("SpeakerTunings"));
        writeDataFile(localFolder("SpeakerTunings"), kTuning, "BrandA", "SeriesB");
        if (c.replacement && c.valid)
            writeDataFile(localFolder("SpeakerTunings"), newer, "BrandA", "SeriesB");
        // An empty file under the newer name: it exists, so a check for existence alone would let
        // the old copy be deleted.
        if (c.replacement && !c.valid) writeBytes(localFolder("SpeakerTunings") / newer, {});
        auto action = removal(kTuning, true, "SpeakerTunings");
        // Makes the deletion conditional: the old copy goes only if this file is in the same
        // folder and is a data file.
        action->replacement = newer;
        run(*action);
        expectDone(c.what);
        EXPECT_EQ(fs::exists(localFolder("SpeakerTunings") / kTuning), !c.removed) << c.what;
    }
}

TEST_F(TransferActionsTest, ALocalDeleteNeverRemovesAFolder) {
    // The folder is empty on purpose. The usual remove calls delete an empty folder as readily as
    // a file, so the action has to look at the type first.
    fs::create_directories(localFolder("AmpData") / "empty");
    run(*removal("empty", true, "AmpData"));
    expectError();
    EXPECT_TRUE(fs::is_directory(localFolder("AmpData") / "empty"));
}

TEST_F(TransferActionsTest, ANameThatCouldLeaveItsFolderOrBreakACommandIsRefusedUntried) {
    startUnit(12);
    startStore(12);
    // This is the file a shortened name would hit: a name cut at its NUL or carriage return
    // becomes "a".
    writeText(localFolder("SpeakerTunings") / "a", "local");
    // A file next to the data folder, exactly where "../a" leads from inside it.
    writeText(localFolder("a"), "outside");
    // The explicit length of 3 is needed for the name with a NUL; built from the literal alone,
    // the string would end there and be the harmless "a". The line breaks stand for names that
    // would add a second command to the one being sent.
    const std::string names[] = {
        "../a", "a/b", std::string("a\rDELE x", 8), "a\nDELE x", std::string("a\0b", 3), "..", ".", ""};
    for (auto const& name : names) {
        // The cases are labelled by their position in the array, because several names hold
        // control characters that would spoil the output.
        std::string shown = "name " + std::to_string(&name - names);
        run(*upload(name));
        expectError((shown + " upload").c_str());
        run(*download(name));
        expectError((shown + " download").c_str());
        run(*removal(name, false, "SpeakerTunings"));
        expectError((shown + " unit delete").c_str());
        run(*removal(name, true, "SpeakerTunings"));
        expectError((shown + " local delete").c_str());
        // The empty name is left out here because a store download accepts it: it transfers the
        // data and writes no file.
        if (!name.empty()) {
            run(*cloudDownload(FTPFileManager::getStoreUrl() + "x", name));
            expectError((shown + " store download").c_str());
        }
    }
    // The refusals have to come before any command, so the unit's log stays empty after the whole
    // loop.
    EXPECT_TRUE(unitCommands().empty());
    EXPECT_TRUE(fs::exists(localFolder("a")));
    EXPECT_TRUE(fs::exists(localFolder("SpeakerTunings") / "a"));
}

// --- Without a handle ---

TEST_F(TransferActionsTest, WithoutAHandleEveryUnitTransferFailsAndSendsNothing) {
    startUnit(13);
    writeText(localFolder("SpeakerTunings") / kTuning, "x");
    writeText(unitFolder("SpeakerTunings") / kTuning, "x");
    // Drops the handle that the fixture made. The next test gets a new one in SetUp().
    FTPAction::curl.reset();
    auto list = listing(FTPListing::UNIT, "SpeakerTunings");
    list->result = "earlier";
    // The listing is moved into the array, so list is empty afterwards and its result has to be
    // read through the first element.
    std::unique_ptr<FTPAction> actions[] = {std::move(list), upload(kTuning), download(kTuning),
                                            removal(kTuning, false, "SpeakerTunings")};
    for (auto& action : actions) {
        run(*action);
        expectError(std::to_string(action->actionType).c_str());
    }
    // The cast is valid because element 0 is the listing moved in above; reordering the array
    // would break it.
    EXPECT_EQ(static_cast<FTPListing&>(*actions[0]).result, "earlier");
    // The whole log is checked here and not just the commands, since a connection without a
    // command would already be too much.
    EXPECT_TRUE(unitLog().empty()) << "no connection was made";
}

// --- Download store ---

TEST_F(TransferActionsTest, AStoreDownloadWritesOnlyARealDataFileOfItsName) {
    startStore(14);
    fs::path store = storeFolder("vexo-speaker-tunings");
    writeDataFile(store, kTuning, "BrandA", "SeriesB");
    // A valid data file of another name fails the check under this one.
    std::string otherName = "BrandA_SeriesB_ModelC_2014_01_01_00_00.zmt";
    fs::copy_file(store / kTuning, store / otherName);
    writeText(store / "portal.zmt", "<html>Please log in</html>");
    // Read before any download so that the local file is compared with the store's own bytes, both
    // after the success and after each failure.
    Bytes good = readBytes(store / kTuning);
    std::string base = FTPFileManager::getStoreUrl() + "vexo-speaker-tunings/";

    auto fetch = cloudDownload(base + kTuning, kTuning);
    run(*fetch);
    expectDone("data file");
    EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), good);

    struct Case {
        char const* what;
        std::string url;
        std::string name;
    };
    // Each failure runs while the good local file exists. Three of them aim at that very name, so
    // a write before the check would damage it; the third uses a name of its own, which must not
    // appear in the folder.
    const Case failures[] = {{"missing file (404)", base + "missing.zmt", kTuning},
                             {"page that is no data file", base + "portal.zmt", kTuning},
                             {"data file written under another name", base + otherName, otherName},
                             {"nothing listening", "http://127.0.25.14:1/" + kTuning, kTuning}};
    for (auto const& c : failures) {
        run(*cloudDownload(c.url, c.name));
        expectError(c.what);
        EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), good) << c.what;
    }
    EXPECT_EQ(namesIn(localFolder("SpeakerTunings")), std::set<std::string>{kTuning});
}

TEST_F(TransferActionsTest, AStoreDownloadWithoutANameTransfersAndWritesNothing) {
    startStore(15);
    writeDataFile(storeFolder("vexo-speaker-tunings"), kTuning, "BrandA", "SeriesB");
    auto fetch = cloudDownload(FTPFileManager::getStoreUrl() + "vexo-speaker-tunings/" + kTuning, "");
    run(*fetch);
    expectDone();
    // The bytes were fetched and stay in the action's buffer, so the caller can use them without a
    // file.
    EXPECT_FALSE(fetch->data.empty());
    // Not even the folder may be created when there is no name to write.
    EXPECT_FALSE(fs::exists(localFolder("SpeakerTunings")));
}

TEST_F(TransferActionsTest, StoreTransfersGoThroughTheProxyOnlyWhenItIsOn) {
    startStore(16);
    writeDataFile(storeFolder("vexo-amplifier-data"), kTuning, "BrandA", "SeriesB", "AmplifierData");
    writeManifest(storeFolder("vexo-amplifier-data"), {kTuning});
    HttpPeer proxy = HttpPeer::proxy("127.0.25.16", (temp() / "proxy.log").string());
    std::string base = FTPFileManager::getStoreUrl() + "vexo-amplifier-data/";
    // A request sent to an HTTP proxy carries the full address in its first line, not just the
    // path. The log puts a tab after that line and then the credentials, which are empty when none
    // were sent.
    std::string manifestRequest = "GET " + base + "Manifest HTTP/1.1\t";
    std::string fileRequest = "GET " + base + kTuning + " HTTP/1.1\t";

    struct Case {
        char const* what;
        bool enable;
        bool authenticate;
        std::string port;
        std::string credentials;
    };
    // The first case has authentication on but the proxy off, and must leave no request at the
    // proxy: the main switch outranks the other.
    const Case cases[] = {{"proxy off", false, true, std::to_string(proxy.port()), ""},
                          {"proxy", true, false, std::to_string(proxy.port()), ""},
                          {"proxy with credentials", true, true, std::to_string(proxy.port()),
                           "Basic cHmatBWpdinbJ6GqIDU0pP=="}};
    // The settings are one shared object, so each pass sets all the values it depends on and does
    // not rely on those from the pass before.
    ProxySettings& settings = *ProxySettings::getInstance();
    // The proxy's log only grows, so this marks how much of it earlier passes account for. After
    // the case without credentials it is 2, and the next pass looks at entries 2 and 3.
    size_t seen = 0;
    for (auto const& c : cases) {
        settings.proxyEnable = c.enable;
        settings.proxyIP = proxy.host();
        settings.proxyPort = c.port;
        settings.proxyAuthentication = c.authenticate;
        settings.proxyUser = "px user";
        // The colon is intended: Basic authentication splits user and password at the first colon,
        // so a password may contain one.
        settings.proxyPassword = "s3cret:x";
        auto list = listing(FTPListing::CLOUD, base + "Manifest");
        run(*list);
        expectDone(c.what);
        EXPECT_EQ(list->result, kTuning + "\n") << c.what;
        auto fetch = cloudDownload(base + kTuning, kTuning);
        // Replaces the tunings folder that the helper sets, as the file here is amplifier data.
        fetch->localFolder = "AmpData";
        run(*fetch);
        expectDone(c.what);
        std::vector<std::string> requests = proxy.requests();
        std::vector<std::string> fresh(requests.begin() + static_cast<long>(seen), requests.end());
        seen = requests.size();
        std::vector<std::string> expected;
        if (c.enable) expected = {manifestRequest + c.credentials, fileRequest + c.credentials};
        EXPECT_EQ(fresh, expected) << c.what;
    }

    // No port saved: the address's own port is asked, not the default one.
    settings.proxyEnable = true;
    settings.proxyAuthentication = false;
    settings.proxyIP = proxy.host() + ":" + std::to_string(proxy.port());
    settings.proxyPort = "";
    auto list = listing(FTPListing::CLOUD, base + "Manifest");
    run(*list);
    expectDone("the port in the address");
    // The loop left 0 + 2 + 2 = 4 requests, so the manifest request here must be the fifth. It
    // would be missing if the transfer had gone to a default port.
    EXPECT_EQ(proxy.requests().size(), seen + 1);
}

// The transcript of a store transfer through a proxy shows that credentials went, never what they are.
TEST_F(TransferActionsTest, TheTransferTranscriptHidesTheProxyCredentials) {
    startStore(77);
    writeManifest(storeFolder("vexo-amplifier-data"), {kTuning});
    HttpPeer proxy = HttpPeer::proxy("127.0.25.77", (temp() / "proxy.log").string());
    ProxySettings& settings = *ProxySettings::getInstance();
    settings.proxyEnable = true;
    settings.proxyIP = proxy.host();
    settings.proxyPort = std::to_string(proxy.port());
    settings.proxyAuthentication = true;
    settings.proxyUser = "px user";
    settings.proxyPassword = "s3cret:x";
    auto list = listing(FTPListing::CLOUD, FTPFileManager::getStoreUrl() + "vexo-amplifier-data/Manifest");
    // The transcript goes to standard error, so capturing starts just before the run and ends
    // right after it, before any check can print.
    testing::internal::CaptureStderr();
    run(*list);
    std::string transcript = testing::internal::GetCapturedStderr();
    expectDone();
    // Confirms that the transfer really passed through the proxy; without a request, the absence
    // of the credentials below would prove nothing.
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_NE(transcript.find("> Proxy-Authorization: Basic ****"), std::string::npos) << transcript;
    // Looks for the password in clear and for the encoded form sent in the header, because the
    // encoding can be undone by anyone.
    for (char const* secret : {"s3cret", "cHmatBWpdinbJ6GqIDU0pP=="}) {
        EXPECT_EQ(transcript.find(secret), std::string::npos) << secret << "\n" << transcript;
    }
}

TEST_F(TransferActionsTest, AProxyPortTextThatIsNoPortLeavesThePortToTheProxyAddress) {
    startStore(17);
    writeManifest(storeFolder("vexo-amplifier-data"), {kTuning});
    HttpPeer proxy = HttpPeer::proxy("127.0.25.17", (temp() / "proxy.log").string());
    ProxySettings& settings = *ProxySettings::getInstance();
    settings.proxyEnable = true;
    // The address carries the working port, so a port text that is wrongly used shows up as a
    // failed transfer.
    settings.proxyIP = proxy.host() + ":" + std::to_string(proxy.port());
    // A number too large for any integer type here, one just above the highest port 65535, a
    // negative one, and an empty text.
    const std::string ports[] = {"99999999999999999999", "65536", "-1", ""};
    for (auto const& port : ports) {
        settings.proxyPort = port;
        auto list =
            listing(FTPListing::CLOUD, FTPFileManager::getStoreUrl() + "vexo-amplifier-data/Manifest");
        run(*list);
        expectDone(port.c_str());
    }
    // One request for each of the four texts: none of the transfers bypassed the proxy and reached
    // the store directly.
    EXPECT_EQ(proxy.requests().size(), 4u);
}

// --- Stalls ---

TEST_F(TransferActionsTest, ATransferThatStopsMovingFailsAfterTheIdleLimit) {
    // The limits are lowered so that the stalled transfer is given up soon and the test does not
    // wait for the normal ones.
    shrinkLimits(2, 1);
    startUnit(18, {"--stall", "RETR"});
    writeBytes(unitFolder("SpeakerTunings") / kTuning, pattern(10));
    // Shorter than the unit's file and from an older copy's point of view still complete, so it
    // must survive a transfer that never finishes.
    writeBytes(localFolder("SpeakerTunings") / kTuning, pattern(5));
    run(*download(kTuning));
    expectError("stalled download");
    EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), pattern(5));
}

TEST_F(TransferActionsTest, APeerThatNeverAnswersFailsUploadsDeletesAndStoreDownloads) {
    shrinkLimits(1, 1);
    // This peer never answers, so each action has to end through its time limit and still report
    // its error once.
    startUnit(19, {"--silent"});
    writeBytes(localFolder("SpeakerTunings") / kTuning, pattern(10));
    run(*upload(kTuning));
    expectError("upload");
    run(*removal(kTuning, false, "SpeakerTunings"));
    expectError("unit delete");
    // The store download is pointed at the silent unit's port, so an HTTP transfer meets the same
    // lack of an answer as the FTP ones.
    std::string url = "http://127.0.25.19:21/" + kTuning;
    run(*cloudDownload(url, kTuning));
    expectError("store download");
    // The file was the upload's source and then the target of the store download, and neither
    // failure may change it.
    EXPECT_EQ(readBytes(localFolder("SpeakerTunings") / kTuning), pattern(10));
}

}  // namespace
