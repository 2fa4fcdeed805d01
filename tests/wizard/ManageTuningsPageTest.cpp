// The wizard's manage-tunings page against the fake unit, with pyftpdlib as the unit's FTP server
// on the unit's own loopback address (port 21) and python's http.server as the download store: the
// listing's progress, the tables it fills, the action buttons per group state, applying the chosen
// actions, the network error and its reason, the store files an update could not fetch, and the
// buttons that must not restart a running operation.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/table/RZ4Table.h"
#include "formats/datafiles/WizardInfo.h"
#include "framework/model/base/CCAffineTransform.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/base/CCString.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/RZ4MessageBox.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/wizard/WizardScreenTestSupport.h"
#include "transfer/TransferLimits.h"
#include "wizard/FilterDefinitionBase.h"
#include "wizard/FilterTable.h"
#include "wizard/TuningsDefinitionBase.h"
#include "wizard/TuningsTable.h"

namespace {

namespace fs = std::filesystem;
using Group = FTPFileManager::ItemGroup;
using rz4test::FtpPeer;
using rz4test::HttpPeer;

class ManageTuningsPageTest : public wizardtest::WizardScreenTest {
protected:
    void SetUp() override {
        rz4test::clearProxyVariables();
        std::string pattern = (fs::temp_directory_path() / "rz4tunings.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        temp = pattern;
        setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
        fs::create_directories(temp / "unit" / "SpeakerTunings");
        fs::create_directories(temp / "unit" / "AmplifierData");
        fs::create_directories(temp / "store");

        // On the unit: NRV Arc, current, and Tavel Line, older than this computer's copy. Only here:
        // Acme Stage, nrv Club (a brand that differs from NRV in letter case only) and the custom
        // setting. Each name's version is its last part.
        speaker(unitTunings(), "NRV_Arc_A12_2026_01_01_00_00.zmt", "NRV", "Arc");
        speaker(unitTunings(), "Tavel_Line_L8_2026_01_01_00_00.zmt", "Tavel", "Line");
        WizardScreenTest::SetUp();
        FTPFileManager& files = *FTPFileManager::getInstance();
        files.init();
        speaker(localTunings(), "Tavel_Line_L8_2026_06_01_00_00.zmt", "Tavel", "Line");
        speaker(localTunings(), "Acme_Stage_S10_2026_01_01_00_00.zmt", "Acme", "Stage");
        speaker(localTunings(), "nrv_Club_C1_2026_01_01_00_00.zmt", "nrv", "Club");
        speaker(localTunings(), "Custom_Custom_Custom_2026_01_01_00_00.zmt", "Custom", "Custom");
        ftp = std::make_unique<FtpPeer>(unit->unit.address(), (temp / "unit").string(),
                                        std::vector<std::string>{"--port", "21"});
        store = std::make_unique<HttpPeer>(HttpPeer::serveFolder("127.0.26.1", (temp / "store").string()));
        FTPFileManager::setStoreUrl(store->url());
    }
    void TearDown() override {
        WizardScreenTest::TearDown();
        ftp.reset();
        store.reset();
        FTPFileManager::setStoreUrl(FTPFileManager::DEFAULT_STORE_URL);
        unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::remove_all(temp, ec);
    }

    void speaker(fs::path const& folder, std::string const& name, std::string const& brand,
                 std::string const& series) {
        fs::create_directories(folder);
        const fs::path plain = temp / "plain.xml";
        std::ofstream(plain) << "<?xml version=\"1.0\"?>\n<SpeakerTuning Version=\"1\" Brand=\"" << brand
                             << "\" Series=\"" << series << "\" Model=\"M\"/>\n";
        ASSERT_TRUE(WizardInfo().checksumFile(plain.string(), (folder / name).string(), name, true)) << name;
    }
    /// The store's manifests: `tunings` in the speaker tunings' container, nothing in the other.
    void storeManifest(std::vector<std::string> const& tunings) {
        fs::create_directories(temp / "store" / "vexo-speaker-tunings");
        fs::create_directories(temp / "store" / "vexo-amplifier-data");
        std::ofstream list(temp / "store" / "vexo-speaker-tunings" / "Manifest");
        for (std::string const& name : tunings) list << name << "\n";
        std::ofstream(temp / "store" / "vexo-amplifier-data" / "Manifest");
    }
    /// The notice under the tables; "<hidden>" when there is none or it does not show.
    std::string notice() {
        fw::CCLabelBMFont* label = page()->notice;
        return label && label->isVisible() ? label->getString() : "<hidden>";
    }
    fs::path unitTunings() const { return temp / "unit" / "SpeakerTunings"; }
    fs::path localTunings() const { return temp / "data" / "rz4control" / "SpeakerTunings"; }

    static FTPFileManager& files() { return *FTPFileManager::getInstance(); }

    /// From the set-up menu, SetupManageTunings, then the frame that builds page 102.
    void openTunings() {
        show(104);
        press("SetupManageTunings");
        step();
        ASSERT_NE(page(), nullptr);
        ASSERT_EQ(page()->pageState, 102);
    }
    /// Ticks until the manager is idle and the page has shown it (hang guard in ticks).
    void runOperation() {
        for (int i = 0; i < 400 && (files().busy || page()->operationShown); ++i) {
            tick();
            shown.push_back(message());
        }
        ASSERT_FALSE(files().busy);
    }
    std::string message() {
        RZ4MessageBox* box = page()->messageBox;
        fw::CCString* title = box ? box->getTitleForState(fw::extension::CCControlStateNormal) : nullptr;
        return title ? title->getCString() : "";
    }
    bool visible(std::string const& id) {
        fw::CCNode* node = component<fw::CCNode>(id);
        return node && node->isVisible();
    }
    std::vector<std::string> tuningRows() {
        std::vector<std::string> rows;
        for (DefinitionBase* row : component<TuningsTable>("TuningsTable")->source.rows)
            rows.push_back(dynamic_cast<TuningsDefinitionBase&>(*row).name);
        return rows;
    }
    std::vector<std::string> filterRows() {
        std::vector<std::string> rows;
        for (DefinitionBase* row : component<FilterTable>("FilterTable")->source.rows)
            rows.push_back(dynamic_cast<FilterDefinitionBase&>(*row).name);
        return rows;
    }
    void selectGroup(std::string const& name) {
        TableDataSource& rows = component<TuningsTable>("TuningsTable")->source;
        rows.deselect();
        ASSERT_TRUE(rows.selectDataElement(TuningsDefinitionBase(name), false)) << name;
    }
    std::string title(char const* id) {
        auto* button = component<RZ4ControlButton>(id);
        if (!button || !button->isVisible()) return "<hidden>";
        fw::CCString* t = button->getTitleForState(fw::extension::CCControlStateNormal);
        return t ? t->getCString() : "";
    }
    /// The box's cause shows in lines inside the box, and the box inside the screen.
    void expectCauseInsideTheBoxOnTheScreen() {
        RZ4MessageBox* box = page()->messageBox;
        auto* cause = dynamic_cast<fw::CCLabelBMFont*>(box->getChildByTag(RZ4MessageBox::kCauseTag));
        ASSERT_NE(cause, nullptr);
        const fw::CCRect lines = cause->boundingBox();
        const fw::CCSize size = box->getContentSize();
        EXPECT_GE(lines.getMinX(), 0.f);
        EXPECT_LE(lines.getMaxX(), size.width);
        EXPECT_GE(lines.getMinY(), 0.f);
        EXPECT_LE(lines.getMaxY(), size.height);
        const fw::CCPoint low = box->convertToWorldSpace(fw::CCPointZero);
        const fw::CCPoint high = box->convertToWorldSpace(fw::CCPoint(size.width, size.height));
        const fw::CCSize screen = fw::CCDirector::sharedDirector()->getWinSize();
        EXPECT_GE(low.y, 0.f);
        EXPECT_LE(high.y, screen.height);
    }
    std::vector<std::string> ftpFileCommands() const {
        std::vector<std::string> out;
        for (std::string const& line : ftp->commands()) {
            const std::string verb = line.substr(0, 4);
            // An upload's file lands under a temporary name; its rename names it.
            if (verb == "RNTO" || verb == "DELE") out.push_back(line);
        }
        return out;
    }

    fs::path temp;
    std::unique_ptr<FtpPeer> ftp;
    std::unique_ptr<HttpPeer> store;
    std::vector<std::string> shown;
};

TEST_F(ManageTuningsPageTest, TheListingShowsItsProgressThenTheGroupsAndBrandsButNeverTheCustomSetting) {
    openTunings();
    EXPECT_TRUE(files().busy);
    EXPECT_TRUE(visible("MenuBack")) << "the way back shows before the first tick";
    // A second SetupManageTunings before the next tick does not start the listing again.
    auto* button = component<RZ4ControlButton>("MenuBack");
    const size_t queued = files().queue.size();
    button->setTag(WizardLayer::TAG_SETUP_MANAGE_TUNINGS);
    page()->handleButton(button, 0);
    button->setTag(WizardLayer::TAG_MENU_BACK);
    EXPECT_EQ(files().queue.size(), queued);
    for (char const* id :
         {"MenuApply", "UpdateFromCloud", "Action1", "Action2", "TuningsTable", "FilterTable"})
        EXPECT_FALSE(visible(id)) << id;
    // The first tick shows the operation's start, whatever the first step reported.
    tick();
    EXPECT_TRUE(page()->operationShown);
    EXPECT_TRUE(page()->messageBox->isVisible());
    EXPECT_FALSE(visible("MenuBack"));
    EXPECT_EQ(message(), "Initializing... 0%");
    runOperation();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Initializing... 100%"), shown.end());

    for (char const* id : {"MenuBack", "MenuApply", "UpdateFromCloud", "TuningsTable", "FilterTable"})
        EXPECT_TRUE(visible(id)) << id;
    EXPECT_FALSE(visible("Action1"));
    EXPECT_EQ(tuningRows(), (std::vector<std::string>{"Acme.Stage", "NRV.Arc", "nrv.Club", "Tavel.Line"}));
    EXPECT_EQ(filterRows(), (std::vector<std::string>{"Show All", "NRV", "Tavel", "Acme"}));
    EXPECT_EQ(page()->selectedBrand, "Show All");

    // A brand narrows the groups; its row stands for the brand in any letter case.
    component<FilterTable>("FilterTable")->source.selectDataElementByIndex(1);
    tick();
    EXPECT_EQ(tuningRows(), (std::vector<std::string>{"NRV.Arc", "nrv.Club"}));
    component<FilterTable>("FilterTable")->source.selectDataElementByIndex(2);
    tick();
    EXPECT_EQ(tuningRows(), (std::vector<std::string>{"Tavel.Line"}));
}

TEST_F(ManageTuningsPageTest, TheActionButtonsFollowTheSelectedGroupsStateAndChosenAction) {
    openTunings();
    runOperation();
    ASSERT_EQ(files().itemGroups.at("NRV.Arc")->state, Group::LOADED);
    ASSERT_EQ(files().itemGroups.at("Tavel.Line")->state, Group::HAS_UPDATE);
    ASSERT_EQ(files().itemGroups.at("Acme.Stage")->state, Group::NOT_LOADED);
    files().itemGroups.at("Tavel.Line")->resolution = Group::NO_CHANGE;

    selectGroup("NRV.Arc");
    tick();
    EXPECT_EQ(title("Action1"), "Remove");
    EXPECT_EQ(title("Action2"), "<hidden>");
    press("Action1");
    EXPECT_EQ(files().itemGroups.at("NRV.Arc")->resolution, Group::REMOVE);
    tick();
    EXPECT_EQ(title("Action1"), "Don't Change");
    press("Action1");
    tick();
    EXPECT_EQ(title("Action1"), "Remove");

    selectGroup("Tavel.Line");
    tick();
    EXPECT_EQ(title("Action1"), "Update");
    EXPECT_EQ(title("Action2"), "Remove");
    selectGroup("Acme.Stage");
    tick();
    EXPECT_EQ(title("Action1"), "Load");
    EXPECT_EQ(title("Action2"), "<hidden>");

    component<TuningsTable>("TuningsTable")->source.deselect();
    tick();
    EXPECT_EQ(title("Action1"), "<hidden>");
    EXPECT_EQ(title("Action2"), "<hidden>");
    // A press between a deselection and the next tick names no group and changes none.
    page()->handleButton(component<RZ4ControlButton>("Action1"), 0);
    EXPECT_EQ(files().itemGroups.at("Acme.Stage")->resolution, Group::NO_CHANGE);
    EXPECT_EQ(files().itemGroups.count(""), 0u);
}

TEST_F(ManageTuningsPageTest, ThePageNameIsCentredOnTheTitleAndKeepsClearOfTheCaptionAndTheActionButtons) {
    openTunings();
    runOperation();
    selectGroup("Tavel.Line");  // offers two actions: both buttons show
    tick();
    ASSERT_EQ(title("Action2"), "Remove");
    auto box = [](fw::CCNode* node) {
        return fw::CCRectApplyAffineTransform(
            fw::CCRect(0.f, 0.f, node->getContentSize().width, node->getContentSize().height),
            node->nodeToWorldTransform());
    };
    // The gap between two boxes, whichever side each lies on (negative when they overlap).
    auto apart = [](fw::CCRect const& a, fw::CCRect const& b) {
        return std::max({b.getMinX() - a.getMaxX(), a.getMinX() - b.getMaxX(), b.getMinY() - a.getMaxY(),
                         a.getMinY() - b.getMaxY()});
    };
    auto* name = component<fw::CCLabelBMFont>("Subtitle");
    auto* heading = component<fw::CCLabelBMFont>("title");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(heading, nullptr);
    ASSERT_EQ(std::string(name->getString()), "Manage tunings");
    EXPECT_NEAR(box(name).getMidX(), box(heading).getMidX(), 1.f) << "off the title's axis";

    fw::CCNode* caption = nullptr;
    fw::CCArray* children = component<FilterTable>("FilterTable")->table->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (auto* label = dynamic_cast<fw::CCLabelBMFont*>(children->objectAtIndex(i)))
            if (std::string(label->getString()) == "Filter by:") caption = label;
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(apart(box(name), box(caption)), 12.f) << "crowds \"Filter by:\"";
    for (char const* id : {"Action1", "Action2"}) {
        fw::CCNode* button = component<fw::CCNode>(id);
        EXPECT_GE(apart(box(name), box(button)), 12.f) << id;
        EXPECT_GE(apart(box(caption), box(button)), 12.f) << id;
        // The table's header row is its top and as wide as the table.
        fw::CCNode* header =
            component<TuningsTable>("TuningsTable")->table->getChildByTag(RZ4TableLook::TAG_HEADER);
        ASSERT_NE(header, nullptr);
        const fw::CCRect table = box(header);
        EXPECT_LE(box(button).getMaxX(), table.getMaxX() + 0.5f) << id << " runs past the table";
        EXPECT_GE(box(button).getMinY(), table.getMaxY()) << id << " lies on the table";
    }
}

TEST_F(ManageTuningsPageTest, ApplyingShowsItsProgressAndReturnsToTheSetUpMenuSayingWhatMoved) {
    openTunings();
    runOperation();
    files().itemGroups.at("Tavel.Line")->resolution = Group::NO_CHANGE;
    selectGroup("Acme.Stage");
    tick();
    press("Action1");  // Load
    selectGroup("NRV.Arc");
    tick();
    press("Action1");  // Remove
    const size_t before = ftpFileCommands().size();

    press("MenuApply");
    ASSERT_TRUE(files().busy);
    EXPECT_EQ(files().operation, FTPFileManager::APPLY_CHANGES);
    // A second tap before the next tick must not restart the running operation.
    const size_t queued = files().queue.size();
    press("MenuApply");
    press("UpdateFromCloud");
    EXPECT_EQ(files().operation, FTPFileManager::APPLY_CHANGES);
    EXPECT_EQ(files().queue.size(), queued);

    tick();
    EXPECT_TRUE(page()->operationShown);
    EXPECT_EQ(message().rfind("Applying Changes... ", 0), 0u) << message();
    // The manager reports a fraction; the page shows it truncated, without running a transfer.
    files().progress(0.999f);
    page()->_updateManageTunings(WizardLayer::kUpdateInterval);
    EXPECT_EQ(message(), "Applying Changes... 99%");
    runOperation();
    EXPECT_EQ(mainScene->getRequestedWizardState(), MainScene::WIZARD_SETUP_MENU);
    step();
    EXPECT_EQ(page()->pageState, 104);
    // The set-up menu says what the apply did, until the user acts.
    ASSERT_NE(page()->messageBox, nullptr);
    EXPECT_TRUE(page()->messageBox->awaitsDismissal());
    EXPECT_EQ(message(), WizardLayer::kAppliedText);
    EXPECT_EQ(page()->messageBox->shownCause(), "2 files loaded onto the unit, 1 removed from it");

    std::vector<std::string> commands = ftpFileCommands();
    commands.erase(commands.begin(), commands.begin() + long(before));
    // The custom setting is always loaded with the rest.
    EXPECT_EQ(commands, (std::vector<std::string>{"RNTO Acme_Stage_S10_2026_01_01_00_00.zmt",
                                                  "RNTO Custom_Custom_Custom_2026_01_01_00_00.zmt",
                                                  "DELE SpeakerTunings/NRV_Arc_A12_2026_01_01_00_00.zmt"}))
        << ::testing::PrintToString(ftp->commands());
}

TEST(ManageTuningsWordsTest, AnApplySaysHowManyFilesItLoadedAndRemoved) {
    struct Case {
        int loaded, removed;
        const char* said;
    };
    const Case cases[] = {
        {0, 0, ""},
        {1, 0, "1 file loaded onto the unit"},
        {3, 0, "3 files loaded onto the unit"},
        {0, 1, "1 file removed from the unit"},
        {0, 2, "2 files removed from the unit"},
        {2, 1, "2 files loaded onto the unit, 1 removed from it"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(WizardLayer::changesDoneText(c.loaded, c.removed), c.said) << c.loaded << " " << c.removed;
}

// The set-up menu an apply returns to says what it did: "Changes applied" over the files it moved,
// or, when nothing needed changing, that alone; and only on that menu, only once.
TEST_F(ManageTuningsPageTest, TheSetUpMenuSaysWhatAnApplyDidAndThatNothingChangedAlone) {
    struct Case {
        int loaded, removed;
        const char* title;
        const char* cause;
    };
    const Case cases[] = {
        {0, 0, WizardLayer::kNothingChangedText, ""},
        {2, 1, WizardLayer::kAppliedText, "2 files loaded onto the unit, 1 removed from it"},
        {0, 1, WizardLayer::kAppliedText, "1 file removed from the unit"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.title);
        WizardLayer::appliedNotice = WizardLayer::AppliedChanges{c.loaded, c.removed};
        show(MainScene::WIZARD_SETUP_MENU);
        ASSERT_NE(page()->messageBox, nullptr);
        EXPECT_TRUE(page()->messageBox->awaitsDismissal());
        EXPECT_EQ(message(), c.title);
        EXPECT_EQ(page()->messageBox->shownCause(), c.cause);
        show(MainScene::WIZARD_MAIN_MENU);
        EXPECT_FALSE(page()->messageBox->isActive()) << "said once";
    }
}

TEST_F(ManageTuningsPageTest, ThreeRefusalsShowTheNetworkErrorAndFreezeThePageUntilMenuBack) {
    openTunings();
    runOperation();
    ftp.reset();  // the unit's FTP server goes away
    press("MenuApply");
    ASSERT_TRUE(files().busy);
    // While the manager works the scene switches nothing.
    mainScene->requestWizardState(MainScene::WIZARD_MAIN_MENU);
    WizardLayer* running = page();
    step();
    EXPECT_EQ(page(), running);
    mainScene->requestWizardState(MainScene::WIZARD_MANAGE_TUNINGS);
    for (int i = 0; i < 400 && !page()->errorShown; ++i) tick();
    ASSERT_TRUE(page()->errorShown);
    EXPECT_EQ(message(), "Network error...");
    EXPECT_FALSE(files().networkError) << "the page took the error";
    EXPECT_TRUE(visible("MenuBack"));
    for (char const* id : {"MenuApply", "UpdateFromCloud", "TuningsTable", "FilterTable"})
        EXPECT_FALSE(visible(id)) << id;

    // Frozen: a later listing's end changes nothing on this page.
    files().busy = false;
    files().operation = FTPFileManager::GET_LISTINGS;
    page()->pendingMessage = "Initializing... 50%";
    tick();
    EXPECT_EQ(message(), "Network error...");
    EXPECT_FALSE(visible("TuningsTable"));

    press("MenuBack");
    step();
    EXPECT_EQ(page()->pageState, 104);
}

// The unit refuses the removal of a file with a reason far wider than the box: the box says that
// the unit refused, its reason stands whole in lines inside the box, grown within the screen, and
// the file it cost is named beneath the box, above the buttons.
TEST_F(ManageTuningsPageTest, AUnitThatRefusesForGoodIsSaidToRefuseWithItsWholeReasonNotAsANetworkError) {
    std::string reason = "Delete refused:";
    while (reason.size() < 480) reason += " the flash store is being checked, try again later";
    ftp.reset();
    ftp = std::make_unique<FtpPeer>(
        unit->unit.address(), (temp / "unit").string(),
        std::vector<std::string>{"--port", "21", "--refuse-command", "DELE", "--refusal", reason});
    openTunings();
    runOperation();
    press("MenuApply");  // Tavel Line goes up newer, then its older copy is to be removed
    for (int i = 0; i < 400 && !page()->errorShown; ++i) tick();
    ASSERT_TRUE(page()->errorShown);
    EXPECT_EQ(message(), WizardLayer::kRefusedText);
    // Whatever the transfer keeps of the unit's reply is said, all of it.
    const std::string said = files().failureText;
    const std::string refused = "the unit refused: ";
    ASSERT_EQ(said.rfind(refused + "550 Delete refused: the flash store", 0), 0u) << said;
    EXPECT_EQ(page()->messageBox->shownCause(), said.substr(refused.size()));
    expectCauseInsideTheBoxOnTheScreen();
    EXPECT_EQ(notice().rfind("Not changed: Tavel_Line_L8_2026_01_01_00_00.zmt (refused: 550 Delete", 0), 0u)
        << notice();
    // Beneath the grown box, above the buttons.
    fw::CCNode* line = page()->notice;
    fw::CCNode* back = component<fw::CCNode>("MenuBack");
    EXPECT_LE(line->convertToWorldSpace(fw::CCPoint(0.f, line->getContentSize().height)).y,
              page()->messageBox->convertToWorldSpace(fw::CCPointZero).y);
    EXPECT_GT(line->convertToWorldSpace(fw::CCPointZero).y,
              back->convertToWorldSpace(fw::CCPoint(0.f, back->getContentSize().height)).y);
    EXPECT_TRUE(visible("MenuBack"));
}

// A listing the unit refuses: the box says the refusal and, under it, the unit's whole reason;
// never "Network error...".
TEST_F(ManageTuningsPageTest, ARefusedListingIsSaidWholeWithTheUnitsReason) {
    const std::string reason = "Maintenance in progress, the folders are locked until the unit restarts";
    ftp.reset();
    ftp = std::make_unique<FtpPeer>(
        unit->unit.address(), (temp / "unit").string(),
        std::vector<std::string>{"--port", "21", "--refuse-command", "NLST", "--refusal", reason});
    openTunings();
    for (int i = 0; i < 400 && !page()->errorShown; ++i) tick();
    ASSERT_TRUE(page()->errorShown);
    EXPECT_EQ(message(), WizardLayer::kRefusedText);
    EXPECT_EQ(page()->messageBox->shownCause(), "550 " + reason);
    expectCauseInsideTheBoxOnTheScreen();
    EXPECT_EQ(notice(), "<hidden>");
}

// The unit lists more names than a listing takes: the box says so, with the count under it, and
// calls it neither a refusal nor a network error.
TEST_F(ManageTuningsPageTest, AListingPastItsCapIsSaidAsSuch) {
    TransferLimits fewNames;
    fewNames.maxEntries = 1;
    TransferLimits::setOverride(fewNames);
    openTunings();
    for (int i = 0; i < 400 && !page()->errorShown; ++i) tick();
    TransferLimits::setOverride(TransferLimits());
    ASSERT_TRUE(page()->errorShown);
    EXPECT_TRUE(files().failureIsListingCap);
    EXPECT_FALSE(files().failureIsRefusal);
    EXPECT_EQ(message(), WizardLayer::kListingCapText);
    EXPECT_EQ(page()->messageBox->shownCause(), "More than 1 names in SpeakerTunings");
    EXPECT_EQ(notice(), "<hidden>");
}

TEST_F(ManageTuningsPageTest, AnUpdateFetchesWhatItCanAndNamesTheStoreFilesItCouldNot) {
    openTunings();
    runOperation();
    const std::string newer = "Acme_Stage_S10_2026_09_01_00_00.zmt";
    const std::string gone = "Zeta_Wave_W1_2026_01_01_00_00.zmt";
    const std::string alsoGone = "Zeta_Tide_T2_2026_01_01_00_00.zmt";
    speaker(temp / "store" / "vexo-speaker-tunings", newer, "Acme", "Stage");
    storeManifest({gone, newer, alsoGone});
    EXPECT_EQ(notice(), "<hidden>");

    press("UpdateFromCloud");
    runOperation();
    EXPECT_TRUE(fs::exists(localTunings() / newer));
    EXPECT_FALSE(page()->errorShown);
    EXPECT_FALSE(page()->messageBox->isVisible());
    for (char const* id : {"MenuBack", "MenuApply", "UpdateFromCloud", "TuningsTable"})
        EXPECT_TRUE(visible(id)) << id;
    // Each named with its cause; the line shows their count and as many whole ones as fit.
    EXPECT_EQ(files().failedDownloads,
              (std::vector<std::string>{alsoGone + " (HTTP error 404)", gone + " (HTTP error 404)"}));
    const std::string both =
        "Not fetched (2): " + alsoGone + " (HTTP error 404), " + gone + " (HTTP error 404)";
    const std::string first = "Not fetched (2): " + alsoGone + " (HTTP error 404), and 1 more";
    EXPECT_TRUE(notice() == both || notice() == first) << notice();

    // The next operation starts afresh; an update with nothing left to fetch names nothing.
    storeManifest({newer});
    press("UpdateFromCloud");
    tick();
    EXPECT_EQ(notice(), "<hidden>");
    runOperation();
    EXPECT_EQ(notice(), "<hidden>");
}

TEST_F(ManageTuningsPageTest, AFailedUpdateKeepsTheNetworkErrorInTheBoxAndSaysWhyBeneath) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string notice;
    };
    const std::string newer = "Acme_Stage_S10_2026_09_01_00_00.zmt";
    const Case cases[] = {
        {"no manifest", [&] { fs::remove_all(temp / "store"); }, "HTTP error 404"},
        {"a local folder that takes nothing",
         [&] {
             speaker(temp / "store" / "vexo-speaker-tunings", newer, "Acme", "Stage");
             storeManifest({newer});
             fs::remove_all(localTunings());
             std::ofstream(localTunings()) << "in the way";
         },
         "Cannot write " + (localTunings() / newer).string() + ": Not a directory"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        openTunings();
        runOperation();
        c.arrange();
        press("UpdateFromCloud");
        for (int i = 0; i < 400 && !page()->errorShown; ++i) tick();
        ASSERT_TRUE(page()->errorShown);
        EXPECT_EQ(message(), WizardLayer::kNetworkErrorText);
        EXPECT_EQ(page()->messageBox->shownCause(), c.notice);
        EXPECT_EQ(notice(), "<hidden>");
        EXPECT_FALSE(visible("TuningsTable"));
        press("MenuBack");
        step();
        fs::remove_all(localTunings());
        fs::create_directories(temp / "store");
    }
}

// A list of files on the notice's line: their count, as many whole entries as the line holds, and
// how many more; an entry too long for the line alone is cut there, its count still shown, and
// the message box says every entry whole.
TEST_F(ManageTuningsPageTest, AListOfFilesShowsItsCountWholeEntriesAndHowManyMore) {
    openTunings();
    runOperation();
    const float width = fw::CCDirector::sharedDirector()->getWinSize().width * (900.f / 1024.f);
    const std::string entry = "Zeta_W1.zmt (HTTP error 404)";
    struct Case {
        const char* what;
        std::vector<std::string> fetched, changed;
        std::string start;
        bool whole;  ///< entries shown whole, the rest counted; else cut with "..."
    };
    const Case cases[] = {
        {"one", {entry}, {}, "Not fetched: " + entry, true},
        {"many", std::vector<std::string>(40, entry), {}, "Not fetched (40): " + entry, true},
        {"both kinds", {entry}, {entry}, "Not fetched or changed (2): " + entry, true},
        {"one past the line", {std::string(300, 'W')}, {entry}, "Not fetched or changed (2): WWW", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        page()->messageBox->endMessage(false);
        page()->showFileList(c.fetched, c.changed);
        const std::string shown = notice();
        EXPECT_EQ(shown.rfind(c.start, 0), 0u) << shown;
        EXPECT_LE(page()->notice->getContentSize().width, width);
        const size_t count = c.fetched.size() + c.changed.size();
        if (!c.whole) {
            EXPECT_EQ(shown.substr(shown.size() - 3), "...");
            // The line cuts the entry; the message box says every entry whole until it is read.
            EXPECT_TRUE(page()->messageBox->awaitsDismissal());
            EXPECT_EQ(message(), "Not fetched or changed (2)");
            EXPECT_EQ(page()->messageBox->shownCause(), c.fetched[0] + ", " + c.changed[0]);
            continue;
        }
        EXPECT_FALSE(page()->messageBox->isActive()) << "the line holds them";
        EXPECT_EQ(shown.find("..."), std::string::npos) << shown;
        // Whole entries, then what they leave: "and N more" adds up to the count.
        size_t listed = 0;
        for (size_t at = shown.find(entry); at != std::string::npos; at = shown.find(entry, at + 1)) ++listed;
        const size_t more = listed < count ? std::stoul(shown.substr(shown.rfind(", and ") + 6)) : 0;
        EXPECT_EQ(listed + more, count) << shown;
        EXPECT_GE(listed, 1u);
    }
    page()->showFileList({}, {});
    EXPECT_EQ(notice(), "<hidden>");
}

TEST_F(ManageTuningsPageTest, ANoticeFromOutsideIsCutToItsLineOnACharacterBoundary) {
    openTunings();
    runOperation();
    std::string reason;
    for (int i = 0; i < 50000; ++i) reason += "\xc3\xa9";  // 100,000 bytes of two-byte characters
    // Wrapped under the box, the reason keeps its characters whole; on the line under the tables,
    // it is cut to the line's width.
    page()->showNotice(reason, true);
    std::string shown = notice();
    ASSERT_GT(shown.size(), 3u);
    EXPECT_LE(shown.size(), WizardLayer::kNoticeBytes + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    shown.resize(shown.size() - 3);
    EXPECT_EQ(shown.size() % 2, 0u) << "a character cut in two";
    // The widest letters at full length still end above the buttons.
    page()->showNotice(std::string(100000, 'W'), true);
    fw::CCNode* back = component<fw::CCNode>("MenuBack");
    fw::CCNode* line = page()->notice;
    EXPECT_GT(line->convertToWorldSpace(fw::CCPointZero).y,
              back->convertToWorldSpace(fw::CCPoint(0.f, back->getContentSize().height)).y);
    page()->showNotice(reason, false);
    shown = notice();
    ASSERT_GT(shown.size(), 3u);
    EXPECT_LT(shown.size(), 400u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ((shown.size() - 3) % 2, 0u) << "a character cut in two";

    // Ten thousand names that cannot be fetched are not all joined for a line that shows a few.
    const std::vector<std::string> names(10000, "Zeta_Wave_W1_2026_01_01_00_00.zmt");
    const std::string joined = WizardLayer::failedFilesText("Not fetched", names);
    EXPECT_EQ(joined.rfind("Not fetched: Zeta_Wave_W1_2026_01_01_00_00.zmt, Zeta_Wave_W1", 0), 0u);
    EXPECT_LT(joined.size(), 2 * WizardLayer::kNoticeBytes);
}

}  // namespace
