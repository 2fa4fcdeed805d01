// The discovery screen's state machine against the application's manager with scripted
// connections: the unit list and grid, the default and typed passwords, the time-outs, units
// entered by address with their version and name read, abandoned logins dropped, and the failures
// the user is told about (and how long they stay). Each call of update stands for the screen's
// half-second tick.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/table/TableDataSource.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "core/OV4Exception.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccUTF8.h"
#include "framework/model/input/CCKeypadDispatcher.h"
#include "framework/model/nodes/CCBMFontConfiguration.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "framework/model/runtime/CCEGLView.h"
#include "shell/RZ4Dialog.h"
#include "shell/RZ4MessageBox.h"
#include "shell/discovery/DiscoLayer.h"
#include "shell/discovery/DiscoUnitList.h"
#include "tests/shell/ScreenTestSupport.h"

namespace {

using screentest::ScriptedUnit;
using State = DiscoLayer::State;
using Tarnhollow::DeviceInfo;
using Tarnhollow::NetPath;

// The scripted connection's password() gives back the user name, a slash and the password as one
// string. The tests with a typed password therefore expect "administrator/" in front of what was
// typed, and this whole string stands for the login tried without asking.
constexpr char const* kDefaultLogin = "administrator/quellbrightox";

// A test plays both ends of the screen. hear puts units into the manager's list, update moves the
// state machine one step, and units->latest(address) yields the scripted connection whose status
// or answers the test then sets for the next call to find. Nothing moves by itself between two
// calls, so the number of update calls is part of what the tests prove.
class DiscoLayerTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The manual entries and the unit rows are static members and outlive a screen. Left as
        // they were, the units of one test would take the first grid rows of the next and shift
        // the row numbers it counts on.
        DiscoLayer::_manualDevices.clear();
        std::vector<DefinitionBase*> none;
        DiscoLayer::_discoveredDevices.updateDataSource<DeviceDefinition>(none);
        Tarnhollow::TarnhollowConsoleDiscovery::Timing stepped;
        stepped.stepped = true;  // no query leaves unless a test asks for a round
        // The timing is static as well and is set before a test creates its screen; TearDown puts
        // the default back so that the stepped mode does not reach other tests.
        DiscoLayer::setDiscoveryTiming(stepped);
        units = std::make_unique<screentest::ScriptedUnits>();
    }
    void TearDown() override {
        // The manager is reached through units, so the heard units must be reported gone before
        // units is reset. An address heard twice is in the list twice and is simply reported
        // twice.
        for (NetPath const& key : heardKeys) units->manager().deviceHasGone(key);
        units.reset();
        ScreenTest::TearDown();
        DiscoLayer::setDiscoveryTiming({});
    }

    // The screen is put into the scene before load is called, and no update is made here. The
    // caller gets a screen still in STATE_SEARCHING and counts its calls from zero.
    DiscoLayer* open() {
        DiscoLayer* screen = DiscoLayer::create();
        scene->addChild(screen);
        screen->load();
        return screen;
    }
    // The unit goes straight into the manager, without any network traffic. The default class name
    // is one the list accepts; another one, such as the amplifier's, is left out of the rows.
    // Hearing a known address again under a new name renames its row and adds none.
    void hear(std::string const& address, std::string const& name,
              std::string const& className = "kovOrbitlineRZ4") {
        Tarnhollow::DiscoveredDeviceInfo info;
        info.instanceName = name;
        info.className = className;
        // This version is what a connected unit found by discovery must carry in
        // ControlServices::_deviceDefinition, as it is taken from here and not read over the
        // connection.
        info.softwareVersion = "2.1.0";
        NetPath key;
        key.setNode(address);
        units->manager().deviceDiscoved(key, info);
        heardKeys.push_back(key);
    }
    /// Calls update until the machine is in `state`; fails after `most` calls.
    void updateUntil(DiscoLayer* screen, State state, int most = 40) {
        // The state is looked at before each call, so a machine already in the wanted state gets
        // no call at all. The ASSERT leaves only this helper: after a failure the calling test
        // runs on.
        for (int i = 0; i < most && screen->getState() != state; ++i) screen->update(0.5f);
        ASSERT_EQ(screen->getState(), state);
    }
    /// From the first call to the grid: searching, settling, then one call in the list state.
    void toGrid(DiscoLayer* screen) {
        // With a unit already heard, one call leads to STATE_SETTLING and kSettleCalls + 1 more
        // lead to STATE_LIST, well inside the default limit of 40. Reaching the state is not
        // enough for the tests, because the buttons are laid out by a call made in it.
        updateUntil(screen, DiscoLayer::STATE_LIST);
        screen->update(0.5f);
    }
    RZ4ControlButton* unitButton(DiscoLayer* screen, int row) {
        // The tag is the unit's index in the list and not its place on the screen, so it stays the
        // same when the grid is scrolled. A row without a button gives null, which the tests use
        // as the sign that it is not shown.
        return dynamic_cast<RZ4ControlButton*>(screen->getChildByTag(DiscoLayer::TAG_UNIT_FIRST + row));
    }
    /// The name line of the tile of grid row `row`; "<none>" without one.
    std::string tileName(DiscoLayer* screen, int row) {
        RZ4ControlButton* button = unitButton(screen, row);
        fw::CCArray* children = button ? button->getChildren() : nullptr;
        for (unsigned int c = 0; children && c < children->count(); ++c) {
            auto* label = dynamic_cast<fw::CCLabelBMFont*>(children->objectAtIndex(c));
            // The labels of a tile carry no tag, so the name is told from the others by its height
            // in the button. The exact comparison works because 40 is held exactly in a float; a
            // change of the tile's layout has to be followed here and in the test of the name
            // widths.
            if (label && label->getPosition().y == 40.f) return label->getString();
        }
        return "<none>";
    }
    void press(DiscoLayer* screen, fw::CCNode* sender) {
        ASSERT_NE(sender, nullptr);
        // The event goes directly to the screen's handler and not through the touch dispatcher.
        // The screen's own state check is therefore what has to turn away a press at the wrong
        // time. The sender may also be a dialog's text box, which is how Return in the box
        // arrives.
        screen->handleButton(sender, fw::extension::CCControlEventTouchUpInside);
    }
    fw::CCNode* dialogButton(RZ4Dialog* dialog, bool ok) {
        return ok ? static_cast<fw::CCNode*>(dialog->getOkButton()) : dialog->getCancelButton();
    }
    static std::string message(DiscoLayer* screen) {
        // This reads the title the box holds, whether or not the box can be seen. Tests that care
        // about it being on the screen ask isActive or isVisible as well.
        fw::CCString* title = screen->getMessageBox()->getTitleForState(fw::extension::CCControlStateNormal);
        return title ? title->getCString() : "";
    }
    /// Selects grid row `row` and runs the machine up to the wait for the login.
    ScriptedUnit* startLogin(DiscoLayer* screen, int row, std::string const& address) {
        press(screen, unitButton(screen, row));
        // The press only changes the state. The first call after it puts up "Connecting" and the
        // second ends in STATE_WAIT_LOGIN, after which the connection can be looked up by its
        // address.
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_CONNECT);
        screen->update(0.5f);
        EXPECT_EQ(message(screen), "Connecting");
        screen->update(0.5f);
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);
        return units->latest(address);
    }
    /// A login to the unit of that row whose default password is refused, on to the open dialog.
    ScriptedUnit* refusedAtTheDialog(DiscoLayer* screen, int row, std::string const& address) {
        ScriptedUnit* unit = startLogin(screen, row, address);
        // The refusal is set only once the machine is waiting. Two calls are then needed, one to
        // STATE_ASK_PASSWORD and one to STATE_PASSWORD_OPEN, so the limit of three leaves one to
        // spare.
        unit->status = DeviceInfo::STATUS_LOGIN_REFUSED;
        updateUntil(screen, DiscoLayer::STATE_PASSWORD_OPEN, 3);
        return unit;
    }

    // Holds the scripted connections and gives access to the manager. It is made after the base
    // fixture's SetUp and dropped before its TearDown, so it lives inside the span of the scene.
    std::unique_ptr<screentest::ScriptedUnits> units;
    // One key for each call of hear, repeats included. Besides TearDown, the test of the abandoned
    // login uses it to report all its units gone at once.
    std::vector<NetPath> heardKeys;
};

// --- The list and the grid -------------------------------------------------------------------

TEST_F(DiscoLayerTest, TheScreenSearchesUntilAUnitAnswersThenSettlesForFiveCallsBeforeTheGrid) {
    DiscoLayer* screen = open();
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_SEARCHING);
    // Without a unit the number of calls does not matter: the search has no time-out of its own
    // here, and the message stays up.
    for (int i = 0; i < 3; ++i) screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_SEARCHING);
    EXPECT_EQ(message(screen), "Searching for devices");
    EXPECT_TRUE(screen->getMessageBox()->isActive());

    hear("127.0.0.2", "Stage Left");
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_SETTLING);
    // The call that found the unit is not counted. After kSettleCalls further calls the screen is
    // still settling, and only the one after them moves it to the list, which gives later units
    // time to be heard before the grid appears.
    for (int i = 0; i < DiscoLayer::kSettleCalls; ++i) screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_SETTLING);
    EXPECT_EQ(unitButton(screen, 0), nullptr);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);

    // STATE_LIST was reached by the call before, but that call drew nothing. This one lays out the
    // buttons and takes the search message away.
    screen->update(0.5f);
    ASSERT_NE(unitButton(screen, 0), nullptr);
    EXPECT_FALSE(screen->getMessageBox()->isActive());
    EXPECT_EQ(DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(0).name, "Stage Left");
}

TEST_F(DiscoLayerTest, TheDiscoveryIsAimedAtTheBroadcastAddressOfEachListedNetwork) {
    NetworkInterfaces::setSource(NetworkInterfaces::fixed(
        {{"127.0.0.9", "255.255.255.255"}, {"0.0.0.0", "255.0.0.0"}, {"127.0.0.12", "255.255.255.255"}}));
    DiscoLayer* screen = open();
    screen->update(0.5f);
    std::vector<std::string> destinations;
    for (auto const& bytes : screen->getDiscovery()->getEndPoints())
        destinations.push_back(std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
                               std::to_string(bytes[2]) + "." + std::to_string(bytes[3]));
    EXPECT_EQ(destinations, (std::vector<std::string>{"127.0.0.9", "127.0.0.12"}));
}

// The amplifier is heard first, so it would take row 0 if the class were not checked. The loop
// from 2 to 18 adds 17 processors: all 17 are in the rows, while buttons exist for rows 0 to 15
// and row 16 has none.
TEST_F(DiscoLayerTest, OnlyProcessorsAreListedAndTheGridShowsTheFirstSixteen) {
    hear("127.0.1.1", "Amplifier", "kovOrbitlineAmp");
    for (int i = 2; i <= 18; ++i) hear("127.0.1." + std::to_string(i), "Unit " + std::to_string(i));
    DiscoLayer* screen = open();
    toGrid(screen);
    EXPECT_EQ(DiscoLayer::_discoveredDevices.rows.size(), 17u);
    for (int row = 0; row < 16; ++row) EXPECT_NE(unitButton(screen, row), nullptr) << row;
    EXPECT_EQ(unitButton(screen, 16), nullptr);
    for (size_t i = 0; i < DiscoLayer::_discoveredDevices.rows.size(); ++i)
        EXPECT_NE(DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(unsigned(i)).name, "Amplifier");

    // The grid is rebuilt on every call without piling up buttons.
    const size_t children = screen->getChildrenCount();
    // The child count is compared, and not only the buttons, because a rebuild that left old tiles
    // behind would still find a button under each tag.
    screen->update(0.5f);
    EXPECT_EQ(screen->getChildrenCount(), children);
}

// The 17 units fill five grid rows of four, of which four fit in the window. The grid can
// therefore move by one row at most: it shows either units 0 to 15 or units 4 to 16.
TEST_F(DiscoLayerTest, TheWheelOverTheGridBringsTheUnitsBeyondTheSixteenthARowANotch) {
    for (int i = 2; i <= 18; ++i) hear("127.0.1." + std::to_string(i), "Unit " + std::to_string(i));
    DiscoLayer* screen = open();
    screen->setTouchEnabled(true);  // as the scene does for the screen it shows
    toGrid(screen);
    const fw::CCPoint centre = screen->getWindowCentre();
    auto wheel = [&](float y, float lines) {
        // The view counts the wheel's height from the top of the 768 high screen while nodes count
        // from the bottom, hence the subtraction. The result tells whether something took the
        // wheel.
        return fw::CCEGLView::sharedOpenGLView()->handleWheel(centre.x, 768.f - y, lines);
    };
    // Gives the lowest and the highest unit index that has a button. It needs at least one button
    // to be there, since front and back may not be used on an empty vector.
    auto shown = [&] {
        std::vector<int> rows;
        for (int row = 0; row < 17; ++row)
            if (unitButton(screen, row)) rows.push_back(row);
        return std::make_pair(rows.front(), rows.back());
    };
    struct Case {
        const char* name;
        float y, lines;
        bool taken;
        std::pair<int, int> rows;
    };
    // The cases build on each other, each starting where the one before left the grid. One notch
    // down shows 4 to 16; two more are taken but change nothing, because the last row is already
    // in view. At height 750 the wheel is outside the window and is refused, and three notches up
    // stop at the first row instead of going past it.
    const Case cases[] = {
        {"towards the user: the next grid row", centre.y, -1.f, true, {4, 16}},
        {"at the last row: held", centre.y, -2.f, true, {4, 16}},
        {"outside the window: not taken", 750.f, 1.f, false, {4, 16}},
        {"away: back to the first", centre.y, 3.f, true, {0, 15}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wheel(c.y, c.lines), c.taken) << c.name;
        EXPECT_EQ(shown(), c.rows) << c.name;
        screen->update(0.5f);  // the list's rebuild keeps the place
        EXPECT_EQ(shown(), c.rows) << c.name;
    }
    // A button brought in by the wheel connects to its own unit.
    wheel(centre.y, -1.f);
    // Unit 16 sits in the last grid row on the screen, yet the selected index must be 16. A
    // handler that counted places in the window would pick another unit.
    press(screen, unitButton(screen, 16));
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_CONNECT);
    EXPECT_EQ(DiscoLayer::_discoveredDevices.getSelectedIndex(), 16u);
    // Outside the list state the grid stays.
    EXPECT_FALSE(wheel(centre.y, 1.f));
}

TEST_F(DiscoLayerTest, NamesFitTheirButtonsWholeCharactersCutWithAnEllipsisAndManualEntryFitsItsButton) {
    struct Case {
        const char* name;
        const char* shown;  // null: cut with "..."
    };
    // The literals are broken up after some hex escapes because such an escape takes in each hex
    // digit that follows. A "d" or "a" written directly behind one would become part of the escape
    // and not a letter of the name.
    const Case cases[] = {
        {"Stage Left", "Stage Left"},
        {"B\xC3\xBChne S\xC3\xBC"
         "d \xE2\x80\x93 \xC3\x91"
         "and\xC3\xBA",
         "B\xC3\xBChne S\xC3\xBC"
         "d \xE2\x80\x93 \xC3\x91"
         "and\xC3\xBA"},
        {"Front of House Main Left Array Processor", nullptr},
        {"\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C"
         "\xC3\x9C\xC3\x9C"
         "\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C",
         nullptr},
    };
    // Case i is heard at the address ending in i + 1 and is expected in grid row i, so the order
    // of the cases is also the order of the tiles.
    for (size_t i = 0; i < std::size(cases); ++i) hear("127.0.2." + std::to_string(i + 1), cases[i].name);
    DiscoLayer* screen = open();
    toGrid(screen);
    const fw::CCBMFontConfiguration* font =
        fw::CCBMFontConfiguration::createWithFNTFile("Fonts/HelMid15pt.fnt");
    // The font is loaded apart from the screen, only to ask it for glyphs. If the tiles change
    // their font, this file name has to change with them.
    ASSERT_NE(font, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        RZ4ControlButton* button = unitButton(screen, int(i));
        ASSERT_NE(button, nullptr) << i;
        fw::CCLabelBMFont* name = nullptr;
        fw::CCArray* children = button->getChildren();
        for (unsigned int c = 0; children && c < children->count(); ++c) {
            auto* label = dynamic_cast<fw::CCLabelBMFont*>(children->objectAtIndex(c));
            if (label && label->getPosition().y == 40.f) name = label;
        }
        ASSERT_NE(name, nullptr) << i;
        const std::string shown = name->getString();
        if (cases[i].shown) {
            EXPECT_EQ(shown, cases[i].shown) << i;
        } else {
            // The length is checked first, because the subtraction of three below would wrap
            // around for a shorter text and substr would throw.
            ASSERT_GE(shown.size(), 3u) << i;
            EXPECT_EQ(shown.substr(shown.size() - 3), "...") << i;
            const std::string kept = shown.substr(0, shown.size() - 3);
            // What stands before the dots must be the beginning of the real name, byte for byte.
            // The check after it rules out a label of nothing but dots, which would pass this
            // comparison too.
            EXPECT_EQ(std::string(cases[i].name).compare(0, kept.size(), kept), 0) << i;
            EXPECT_GT(kept.size(), 0u) << i;
        }
        // A tile is 200 wide and keeps a margin of 10 on each side, so the name may take 180. The
        // limit holds for the cut names with their dots as well as for the whole ones.
        EXPECT_LE(name->getContentSize().width, 200.f - 2 * 10.f) << i;
        // Decoding the shown text and asking the font for each character is how a cut in the
        // middle of a multi-byte character would be noticed, as the width alone would not tell.
        for (uint32_t c : fw::ccUTF8ToCodePoints(shown))
            EXPECT_NE(font->glyph(c), nullptr) << i << ": U+" << c;
    }

    auto* manual = dynamic_cast<RZ4ControlButton*>(screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY));
    ASSERT_NE(manual, nullptr);
    fw::CCNode* title = manual->getTitleLabelForState(fw::extension::CCControlStateNormal);
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(manual->getContentSize().width, 160.f);
    // The bounding box is measured and not the content size, because it includes the node's scale
    // and so gives the width the title really takes: at most 140 of the button's 160.
    EXPECT_LE(title->boundingBox().size.width, 160.f - 2 * 10.f);
    const fw::ccColor3B colour = manual->getTitleColorForState(fw::extension::CCControlStateNormal);
    // Each channel is at most 255, so the sum can be 765 only when all three are at their maximum.
    // One comparison is thus enough to prove pure white.
    EXPECT_EQ(colour.r + colour.g + colour.b, 3 * 255) << "the start screen's text on the accent button";
}

// --- Logging in ------------------------------------------------------------------------------

TEST_F(DiscoLayerTest, TheDefaultPasswordAcceptedMakesTheUnitTheConnectedOne) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
    ASSERT_NE(unit, nullptr);
    // The default login goes out without a question to the user; the password dialog comes up only
    // when it is refused.
    EXPECT_EQ(unit->password(), kDefaultLogin);
    EXPECT_TRUE(unitButton(screen, 0)->isSelected());

    // A call with the status unchanged must leave the machine waiting. Success is taken from the
    // connection's status and not from the passing of time.
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);
    unit->status = DeviceInfo::STATUS_LOGGED_IN;
    updateUntil(screen, DiscoLayer::STATE_DONE, 4);
    EXPECT_EQ(ControlServices::_deviceDefinition.address, "127.0.0.2");
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Stage Left");
    EXPECT_EQ(ControlServices::_deviceDefinition.version, "2.1.0");
    EXPECT_EQ(ControlServices::_deviceDefinition.discoveryMethod, DeviceDefinition::DM_DISCOVERY);
    EXPECT_EQ(units->live(), 1);
}

// What the screen names is what answers at an address now: another unit put there, or the same
// one renamed, on its tile and, once connected, for the screens that follow.
TEST_F(DiscoLayerTest, AUnitAnsweringUnderAnotherNameIsNamedSoOnItsTileAndOnceConnected) {
    hear("127.0.0.2", "Stage Left");
    hear("127.0.0.3", "Stage Right");
    DiscoLayer* screen = open();
    toGrid(screen);
    ASSERT_EQ(tileName(screen, 0), "Stage Left");
    // The same address is heard again under another name. The next call must rename the tile in
    // place: row 0 stays the same unit, and Stage Right does not move.
    hear("127.0.0.2", "Balcony");
    screen->update(0.5f);
    EXPECT_EQ(tileName(screen, 0), "Balcony");
    EXPECT_EQ(tileName(screen, 1), "Stage Right");

    // Renamed again between the touch and the login's success.
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
    ASSERT_NE(unit, nullptr);
    // This name arrives when the login is already under way. If the connected definition were a
    // plain copy made at the press, it would still say "Balcony".
    hear("127.0.0.2", "Gallery");
    unit->status = DeviceInfo::STATUS_LOGGED_IN;
    updateUntil(screen, DiscoLayer::STATE_DONE, 4);
    EXPECT_EQ(ControlServices::_deviceDefinition.address, "127.0.0.2");
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Gallery");
}

// The rows outlive the screen: the unit connected before, left through the home screen, is not
// drawn as chosen when the screen is shown again, whether it was heard or entered by address.
TEST_F(DiscoLayerTest, NoTileIsChosenWhenTheScreenIsShownAnew) {
    // Both kinds of unit are tried because they take different ways to STATE_DONE: a heard one
    // goes there after the login, while one entered by address must first answer two reads.
    for (bool manual : {false, true}) {
        SCOPED_TRACE(manual ? "entered by address" : "heard");
        const std::string address = manual ? "127.0.0.5" : "127.0.0.4";
        if (manual)
            DiscoLayer::_manualDevices.push_back(DiscoUnitList::manualEntry(address));
        else
            hear(address, "Stage Left");
        DiscoLayer* screen = open();
        toGrid(screen);
        // The next connection starts out as logged in, so the test does not have to change its
        // status in the middle. It must be set before startLogin, which makes the connection.
        units->nextStatus = DeviceInfo::STATUS_LOGGED_IN;
        ScriptedUnit* unit = startLogin(screen, 0, address);
        ASSERT_NE(unit, nullptr);
        if (manual) {
            updateUntil(screen, DiscoLayer::STATE_READ_INFO, 3);
            // In the source each backslash is doubled, so the line received is get
            // "\\Node\AT\Software_Version" "3.2.2". Both answers are given at once, since the read
            // ends only when version and name are there.
            units->receive(*unit, {"get \"\\\\Node\\AT\\Software_Version\" \"3.2.2\"",
                                   "get \"\\\\Node\\AT\\Instance_Name\" \"Balcony\""});
        }
        updateUntil(screen, DiscoLayer::STATE_DONE, 3);
        // unload comes before the removal from the scene, the same order in which a screen is left
        // elsewhere in these tests. The rows are static and survive both.
        screen->unload();
        screen->removeFromParentAndCleanup(true);

        DiscoLayer* again = open();
        toGrid(again);
        ASSERT_NE(unitButton(again, 0), nullptr);
        EXPECT_FALSE(unitButton(again, 0)->isSelected());
        // The index in the list is checked as well as the button. A selection left in the list
        // would mark a tile again at the next rebuild.
        EXPECT_EQ(DiscoLayer::_discoveredDevices.selectedIndex, TableDataSource::NO_INDEX);
        again->unload();
        again->removeFromParentAndCleanup(true);
        units->nextStatus = DeviceInfo::STATUS_NOT_LOGGED_IN;
    }
}

TEST_F(DiscoLayerTest, ARefusedDefaultPasswordOpensThePasswordDialogAndTheTypedOneLogsIn) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
    unit->status = DeviceInfo::STATUS_LOGIN_REFUSED;
    // A refusal of the default password ends the wait with the next call. This differs from a
    // typed password, whose refusal is reported only after the countdown.
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_ASK_PASSWORD);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_OPEN);
    RZ4Dialog* dialog = screen->getPasswordDialog();
    EXPECT_TRUE(dialog->isShown());

    dialog->setContentText("open sesame");
    // The text box itself is the sender here. The handler must treat it like the "OK" button and
    // move to STATE_LOGIN at once, before the next call of update.
    press(screen, dialog->getTextBox());  // Return in the box
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LOGIN);
    screen->update(0.5f);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(message(screen), "Attempting login");
    // The pointer is compared to prove that no second connection was made to the same address: the
    // open one gets the new password.
    EXPECT_EQ(units->latest("127.0.0.2"), unit) << "the typed password goes to the same connection";
    EXPECT_EQ(unit->password(), "administrator/open sesame");

    unit->status = DeviceInfo::STATUS_LOGGED_IN;
    updateUntil(screen, DiscoLayer::STATE_DONE, 4);
    EXPECT_EQ(ControlServices::_deviceDefinition.address, "127.0.0.2");
}

TEST_F(DiscoLayerTest, ARefusedTypedPasswordIsReportedOnlyWhenTheCountdownRunsOut) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = refusedAtTheDialog(screen, 0, "127.0.0.2");
    screen->getPasswordDialog()->setContentText("wrong");
    press(screen, dialogButton(screen->getPasswordDialog(), true));
    screen->update(0.5f);
    // The status still says refused, as no line of this test has changed it since the default
    // password failed. The wait must not end on it, or the old refusal would be taken for the
    // answer to the password just typed.
    ASSERT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);

    // All kLoginCalls calls leave the machine waiting, and the one after them gives up. An
    // accepted password would end the wait earlier, as the tests of a successful login show.
    for (int call = 0; call < DiscoLayer::kLoginCalls; ++call) {
        screen->update(0.5f);
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN) << call;
        // Said, turning and not fading, until the outcome is known.
        EXPECT_EQ(message(screen), "Attempting login") << call;
        EXPECT_TRUE(screen->getMessageBox()->isVisible());
        EXPECT_TRUE(screen->getMessageBox()->getBusyIndicator()->isVisible());
        EXPECT_FALSE(screen->getMessageBox()->isFading());
    }
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_FAILED);
    // A single call does both things: it puts up the message and opens the dialog again with an
    // empty field, so there is no moment in which the user has the one without the other.
    screen->update(0.5f);
    EXPECT_EQ(message(screen), "Password Failed");
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_OPEN);
    EXPECT_TRUE(screen->getPasswordDialog()->isShown());
    EXPECT_EQ(screen->getPasswordDialog()->getContentText(), "");
    EXPECT_FALSE(unit->stopped) << "the dialog is open again for the same unit";
    // The message keeps clear of the dialog's buttons.
    const fw::CCRect panel = screen->getPasswordDialog()->getPanel()->boundingBox();
    // Heights grow upwards, so the message lies below the dialog when its top edge is under the
    // panel's bottom edge.
    EXPECT_LT(screen->getMessageBox()->boundingBox().getMaxY(), panel.getMinY());
}

TEST_F(DiscoLayerTest, AnEmptyPasswordIsNeverSentAndTheDialogStaysOpenForOne) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = refusedAtTheDialog(screen, 0, "127.0.0.2");
    RZ4Dialog* dialog = screen->getPasswordDialog();
    // At this point it holds the default login that was refused. If it is unchanged at the end,
    // nothing was sent in between.
    const std::string sent = unit->password();
    // Return in the empty field, then "OK": nothing moves and nothing is sent, and the dialog says
    // why each time.
    for (bool byReturn : {true, false}) {
        // The reason is cleared before each attempt. Without this the text left by Return would
        // make the check after "OK" pass even if that button said nothing.
        dialog->showReason("");
        if (byReturn)
            dialog->getTextBox()->insertText("\r", 1);
        else
            press(screen, dialogButton(dialog, true));
        EXPECT_EQ(dialog->getReason(), DiscoLayer::kPasswordEmpty) << byReturn;
    }
    for (int call = 0; call < 3; ++call) screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_OPEN);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(unit->password(), sent);
    EXPECT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox()) << "the field still takes what is typed";
    // The five letters and the Return come in one insertion. The text before the Return must be in
    // the field before it is submitted, or an empty or shortened password would be judged.
    dialog->getTextBox()->insertText("right\r", 6);
    screen->update(0.5f);
    EXPECT_EQ(unit->password(), "administrator/right");
}

TEST_F(DiscoLayerTest, APasswordGoesWholeBlanksIncludedAndOneTheLoginLineCannotCarryIsToldSo) {
    struct Case {
        const char* name;
        std::string password;
        std::string problem;
    };
    const std::string cannot = DiscoLayer::kPasswordCannotBeSent;
    // An empty problem means that the password may be sent. CR and LF would end the login line
    // early. The NUL case gives its length of 5 explicitly, because a string built from the
    // literal alone would stop at the NUL and be the harmless "nul".
    const Case cases[] = {
        {"a blank inside", "my pass", ""},  {"a leading blank", " lead", ""},
        {"a trailing blank", "trail ", ""}, {"a CR", "pass\r", cannot},
        {"an LF", "two\nlines", cannot},    {"a NUL", std::string("nul\0x", 5), cannot},
    };
    for (Case const& c : cases) EXPECT_EQ(DiscoLayer::passwordProblem(c.password), c.problem) << c.name;

    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = refusedAtTheDialog(screen, 0, "127.0.0.2");
    RZ4Dialog* dialog = screen->getPasswordDialog();
    // The nine bytes include a blank at each end. Trimming anywhere between the field and the
    // connection would show in the comparison below.
    dialog->getTextBox()->insertText(" my pass ", 9);
    press(screen, dialogButton(dialog, true));
    EXPECT_EQ(dialog->getReason(), "");
    screen->update(0.5f);
    EXPECT_EQ(unit->password(), "administrator/ my pass ") << "blanks and all";
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);
}

TEST_F(DiscoLayerTest, ALostConnectionIsSaidOverTheSearchUntilTheUserActs) {
    DiscoLayer* screen = open();
    // The message is put up before the first update. Each of the eight calls that follow is made
    // in the searching state, which would otherwise put its own text there.
    screen->tellConnectionLost(DeviceDefinition(DeviceDefinition::DM_DISCOVERY, "Stage Left", "127.0.0.2",
                                                "00:00:00:00:00:00", "1.0"));
    for (int call = 0; call < 8; ++call) screen->update(0.5f);
    EXPECT_EQ(message(screen), "Connection to Stage Left lost");
    EXPECT_EQ(screen->getMessageBox()->shownCause(), "\"Stage Left\" at 127.0.0.2");
    EXPECT_TRUE(screen->getMessageBox()->awaitsDismissal());
    // The next call finds the box free again and only then says that it is searching, so the
    // search message is held back and not lost.
    screen->getMessageBox()->keyReturnClicked();
    screen->update(0.5f);
    EXPECT_EQ(message(screen), "Searching for devices");
}

// The line names a short name whole; a name too long for it is never cut there but said whole under
// it, with the address, so that of two units of like names the user can tell which one went.
TEST_F(DiscoLayerTest, ALostUnitIsNamedWholeWithItsAddress) {
    const std::string longName = "Balcony Left Rack RZ4 with a rather long instance name for testing";
    // The fixed words take 19 bytes. A name of 13 bytes gives a line of 32 and is still named,
    // while one of 14 would give 33 and is replaced by "the unit". Bytes count and not letters:
    // "Bühnenlicht" has 11 letters but 12 bytes and gives 31. Without a name the address stands in
    // for it, in the line and in the cause.
    const struct {
        std::string name;
        const char* text;
        std::string cause;
    } cases[] = {
        {"", "Connection to 127.0.0.2 lost", "The unit at 127.0.0.2"},
        {"Thirteen char", "Connection to Thirteen char lost", "\"Thirteen char\" at 127.0.0.2"},
        {"Fourteen chars", "Connection to the unit lost", "\"Fourteen chars\" at 127.0.0.2"},
        {"Bühnenlicht", "Connection to Bühnenlicht lost", "\"Bühnenlicht\" at 127.0.0.2"},
        {longName, "Connection to the unit lost", "\"" + longName + "\" at 127.0.0.2"},
    };
    for (auto const& c : cases) {
        const DeviceDefinition unit(DeviceDefinition::DM_DISCOVERY, c.name, "127.0.0.2", "00:00:00:00:00:00",
                                    "1.0");
        EXPECT_EQ(DiscoLayer::connectionLostText(unit), c.text) << c.name;
        EXPECT_LE(DiscoLayer::connectionLostText(unit).size(), RZ4MessageBox::kMaxTextBytes) << c.name;
        EXPECT_EQ(DiscoLayer::connectionLostCause(unit), c.cause) << c.name;
    }
    // Said whole: the cause's lines hold all of the long name.
    DiscoLayer* screen = open();
    screen->tellConnectionLost(
        DeviceDefinition(DeviceDefinition::DM_DISCOVERY, longName, "127.0.0.2", "00:00:00:00:00:00", "1.0"));
    EXPECT_EQ(screen->getMessageBox()->shownCause(), "\"" + longName + "\" at 127.0.0.2");
}

TEST_F(DiscoLayerTest, ALoginThatTimesOutFailsTheConnectionAndIsDropped) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
    // The status is left alone, so the connection neither succeeds nor is refused. The countdown
    // is the same as for a typed password: kLoginCalls calls of waiting, then one that gives up.
    for (int call = 0; call < DiscoLayer::kLoginCalls; ++call) screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_WAIT_LOGIN);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_CONNECTION_FAILED);
    // The failure state lasts for one call, which puts up the message, returns to the list and
    // drops the connection. With live at 0 nothing is left that could still log in later.
    screen->update(0.5f);
    EXPECT_EQ(message(screen), DiscoLayer::kConnectionNoAnswer);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    EXPECT_TRUE(unit->stopped);
    EXPECT_EQ(units->live(), 0);
}

TEST_F(DiscoLayerTest, AFailedConnectionSaysWhyAndStaysUntilTheUserActs) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    struct Case {
        int failure;  ///< what the link learnt of the last attempt
        const char* text;
        fw::ccKeypadMSGType key;
    };
    // The third case has learnt no reason at all and is told as no answer, so the user gets a text
    // in each case. Escape and Return are both used, as either key must close the message.
    const Case cases[] = {
        {DeviceInfo::CONNECT_REFUSED, DiscoLayer::kConnectionRefused, fw::kTypeEscapeClicked},
        {DeviceInfo::CONNECT_NO_ANSWER, DiscoLayer::kConnectionNoAnswer, fw::kTypeReturnClicked},
        {DeviceInfo::CONNECT_NO_FAILURE, DiscoLayer::kConnectionNoAnswer, fw::kTypeEscapeClicked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
        ASSERT_NE(unit, nullptr);
        unit->connectFailure = c.failure;
        // The limit is the full countdown of kLoginCalls + 1 calls with one to spare, so the test
        // also holds for a failure that is noticed sooner.
        updateUntil(screen, DiscoLayer::STATE_CONNECTION_FAILED, DiscoLayer::kLoginCalls + 2);
        screen->update(0.5f);
        EXPECT_EQ(message(screen), c.text);
        EXPECT_FALSE(unitButton(screen, 0)->isSelected()) << "no unit is being connected";
        // The list goes on being rebuilt beneath it; the failure stays.
        for (int call = 0; call < 10; ++call) screen->update(0.5f);
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
        EXPECT_TRUE(screen->getMessageBox()->isVisible());
        EXPECT_TRUE(screen->getMessageBox()->awaitsDismissal());
        EXPECT_EQ(message(screen), c.text);
        // The key goes through the dispatcher and not to the box directly. This also proves that
        // the box is registered for keys while its message waits.
        fw::CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(c.key);
        EXPECT_FALSE(screen->getMessageBox()->isVisible());
        hear("127.0.0.2", "Stage Left");  // the reset after the failure forgot the unit
        screen->update(0.5f);
    }
}

// One message says a refused password, "Password Failed" below the dialog, which asks as it did with
// its box empty; the first Escape closes the message, the second the dialog.
TEST_F(DiscoLayerTest, ARefusedPasswordIsOneMessageBelowTheDialogClosedByTheFirstEscape) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    RZ4Dialog* dialog = screen->getPasswordDialog();
    // The title is copied into a string on each call, so a later change of the label cannot alter
    // a text already taken.
    auto title = [&] { return std::string(dialog->getTitleLabel()->getString()); };
    refusedAtTheDialog(screen, 0, "127.0.0.2");
    EXPECT_EQ(title(), "Enter password to login") << "the default was refused: only asked";

    fw::CCKeypadDispatcher* keys = fw::CCDirector::sharedDirector()->getKeypadDispatcher();
    // Both rounds start with the dialog open. The first stops after one Escape, to show that the
    // dialog is still usable for another password; the second goes on to close it.
    for (int escapes : {1, 2}) {
        dialog->setContentText("wrong");
        press(screen, dialogButton(dialog, true));
        // updateUntil looks at the state before its first call. This works only because the press
        // has already left STATE_PASSWORD_OPEN; otherwise it would return at once and the wrong
        // password would not have been tried.
        updateUntil(screen, DiscoLayer::STATE_PASSWORD_OPEN, DiscoLayer::kLoginCalls + 4);
        EXPECT_EQ(title(), "Enter password to login") << "not a second message";
        EXPECT_EQ(dialog->getContentText(), "");
        for (int call = 0; call < 6; ++call) screen->update(0.5f);
        EXPECT_EQ(message(screen), "Password Failed") << "still there three seconds later";
        EXPECT_TRUE(screen->getMessageBox()->awaitsDismissal());

        keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        screen->update(0.5f);
        EXPECT_FALSE(screen->getMessageBox()->isVisible()) << escapes;
        EXPECT_TRUE(dialog->isShown()) << "the first Escape is the message's";
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_OPEN);
        // The first round ends here with the dialog shown and STATE_PASSWORD_OPEN in force, which
        // is what the next round needs to type into it.
        if (escapes == 1) continue;
        keys->dispatchKeypadMSG(fw::kTypeEscapeClicked);
        screen->update(0.5f);
        EXPECT_FALSE(dialog->isShown()) << "the second closes the dialog";
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    }

    // The next refusal of the default only asks again; cancelled, the dialog and a failure go.
    hear("127.0.0.2", "Stage Left");
    // Closing the dialog ended the login and restarted the discovery. The unit is heard again and
    // one call in the list state brings the grid up to date before its button is pressed.
    screen->update(0.5f);
    refusedAtTheDialog(screen, 0, "127.0.0.2");
    dialog->setContentText("wrong");
    press(screen, dialogButton(dialog, true));
    updateUntil(screen, DiscoLayer::STATE_PASSWORD_OPEN, DiscoLayer::kLoginCalls + 4);
    EXPECT_EQ(message(screen), "Password Failed");
    // Cancel is pressed while the failure is still on the screen. The message belongs to the
    // dialog's question, so it must go with it and not remain over the grid.
    press(screen, dialogButton(dialog, false));
    screen->update(0.5f);
    EXPECT_FALSE(screen->getMessageBox()->isVisible());
    hear("127.0.0.2", "Stage Left");
    screen->update(0.5f);
    refusedAtTheDialog(screen, 0, "127.0.0.2");
    EXPECT_EQ(title(), "Enter password to login");
}

TEST_F(DiscoLayerTest, ACancelledLoginIsDroppedSoALaterLoginToAnotherUnitIsTheOnlyConnection) {
    hear("127.0.0.2", "Stage Left");
    hear("127.0.0.3", "Stage Right");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* left = refusedAtTheDialog(screen, 0, "127.0.0.2");
    EXPECT_TRUE(unitButton(screen, 0)->isSelected());
    // Cancelling takes effect with the next call: back to the list, the dialog closed and the
    // connection stopped. Dropping it matters because the unit could otherwise still accept the
    // login behind the user's back.
    press(screen, dialogButton(screen->getPasswordDialog(), false));
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    EXPECT_FALSE(screen->getPasswordDialog()->isShown());
    EXPECT_TRUE(left->stopped);
    // No unit is being connected: no tile looks chosen, then or once the grid is laid out again.
    EXPECT_FALSE(unitButton(screen, 0)->isSelected());
    screen->update(0.5f);
    EXPECT_FALSE(unitButton(screen, 0)->isSelected());

    // The manager's reset stopped the discovery too; it runs again.
    hear("127.0.0.2", "Stage Left");
    hear("127.0.0.3", "Stage Right");
    screen->update(0.5f);
    // The second login uses row 1, so both units must have kept their order after being heard
    // again. A live count of 1 further down shows that the cancelled connection is not still held.
    ScriptedUnit* right = startLogin(screen, 1, "127.0.0.3");
    ASSERT_NE(right, nullptr);
    right->status = DeviceInfo::STATUS_LOGGED_IN;
    updateUntil(screen, DiscoLayer::STATE_DONE, 4);
    EXPECT_EQ(units->live(), 1);
    EXPECT_EQ(ControlServices::_deviceDefinition.address, "127.0.0.3");
}

// An abandoned login restarts the discovery, which forgets every unit it heard: the grid keeps them
// while the new discovery hears them again, and lets go of one that no longer answers only once the
// discovery would have.
TEST_F(DiscoLayerTest, UnitsHeardBeforeAnAbandonedLoginStayInTheGridWhileTheDiscoveryHearsThemAgain) {
    hear("127.0.0.2", "Demo RZ4");
    hear("127.0.0.3", "Stage Right");
    DiscoLayer* screen = open();
    toGrid(screen);
    // Walks the buttons from row 0 to the first gap and takes the names from the list's rows. A
    // unit counts only if it has a button, so this gives what the grid shows, in its order.
    auto names = [&] {
        std::vector<std::string> out;
        for (int row = 0; unitButton(screen, row); ++row)
            out.push_back(DiscoLayer::_discoveredDevices.getAtIndex<DeviceDefinition>(unsigned(row)).name);
        return out;
    };
    ASSERT_EQ(names(), (std::vector<std::string>{"Demo RZ4", "Stage Right"}));
    refusedAtTheDialog(screen, 1, "127.0.0.3");
    EXPECT_EQ(names(), (std::vector<std::string>{"Demo RZ4", "Stage Right"}));
    press(screen, dialogButton(screen->getPasswordDialog(), false));
    screen->update(0.5f);
    // What the stopped discovery reports of the units it knew.
    for (NetPath const& key : heardKeys) units->manager().deviceHasGone(key);
    // The manager now knows neither unit, yet this call must not empty the grid. It is also the
    // first call of the waiting time counted below.
    screen->update(0.5f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Demo RZ4", "Stage Right"})) << "no tile left the grid";

    // The demonstration unit answers again; the other no longer does.
    hear("127.0.0.2", "Demo RZ4");
    // The grace time is one second and three lifetimes, turned into calls by the half second each
    // stands for: a lifetime of T seconds gives 2 + 6T calls. Together with the call made before,
    // the first loop stops one short of that number, and the three calls after it go past it. A
    // change of the screen's grace time has to be repeated here.
    const double forget = (1.0 + 3.0 * Tarnhollow::DiscoveredDeviceInfo::kTimeToLive) / 0.5;
    for (int call = 0; call < int(forget) - 2; ++call) screen->update(0.5f);
    EXPECT_EQ(names(), (std::vector<std::string>{"Demo RZ4", "Stage Right"}));
    for (int call = 0; call < 3; ++call) screen->update(0.5f);
    EXPECT_EQ(names(), std::vector<std::string>{"Demo RZ4"});
}

TEST_F(DiscoLayerTest, UnitButtonsActOnlyInTheListState) {
    hear("127.0.0.2", "Stage Left");
    hear("127.0.0.3", "Stage Right");
    DiscoLayer* screen = open();
    toGrid(screen);
    // The button is fetched before the login starts and pressed afterwards. This is possible
    // because the grid is not rebuilt outside the list state, so the pointer stays good.
    RZ4ControlButton* second = unitButton(screen, 1);
    refusedAtTheDialog(screen, 0, "127.0.0.2");

    press(screen, second);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_PASSWORD_OPEN);
    // The index must still be that of the unit being logged in to. If the press moved it, the
    // typed password could go with the name and address of the wrong row.
    EXPECT_EQ(DiscoLayer::_discoveredDevices.getSelectedIndex(), 0u);
    EXPECT_FALSE(second->isSelected());
}

TEST_F(DiscoLayerTest, ALoginStatusTheLinkNeverGivesIsAnErrorThatStaysInsideTheUpdateHandler) {
    hear("127.0.0.2", "Stage Left");
    DiscoLayer* screen = open();
    toGrid(screen);
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
    unit->status = 7;
    // The exception is caught by hand because its text is checked too. ADD_FAILURE covers the case
    // that update returns normally, which would otherwise pass unnoticed.
    try {
        screen->update(0.5f);
        ADD_FAILURE() << "no exception";
    } catch (OV4::OV4Exception const& e) {
        EXPECT_STREQ(e.what(), "Unknown connection type when logging in to device");
    }
    // The update handler keeps it from the scheduler.
    EXPECT_NO_THROW(screen->updateHandler(0.5f));
}

// --- Units entered by address ----------------------------------------------------------------

TEST_F(DiscoLayerTest, AnAddressIsTakenOnlyWhenCompleteAndOnlyOnce) {
    DiscoLayer* screen = open();
    RZ4Dialog* dialog = screen->getAddressDialog();
    // No unit has been heard, so the screen is still searching. The manual entry must be open then
    // too, since an address is the way in when discovery finds nothing.
    press(screen, screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY));
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_ADDRESS_OPEN);
    EXPECT_TRUE(dialog->isShown());

    // The characters go in one at a time, as from a keyboard. Each passing state such as "10."
    // must be accepted by the field, because the address is judged only when it is submitted.
    for (char c : std::string("10.0.0.")) dialog->getTextBox()->insertText(&c, 1);  // not complete yet
    ASSERT_EQ(dialog->getContentText(), "10.0.0.");
    press(screen, dialogButton(dialog, true));
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_ADDRESS_OPEN);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->getContentText(), "10.0.0.") << "kept for correction";
    EXPECT_TRUE(DiscoLayer::_manualDevices.empty());

    // The same address is entered twice and each round ends by opening the dialog again. The
    // second entry is accepted like the first, but the list must still hold one. The dialog left
    // open by the last round is the one cancelled below.
    for (int entry = 0; entry < 2; ++entry) {
        dialog->setContentText("10.0.0.5");
        press(screen, dialogButton(dialog, true));
        screen->update(0.5f);
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_ADDRESS_CLOSED);
        screen->update(0.5f);
        EXPECT_FALSE(dialog->isShown());
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
        press(screen, screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY));
        screen->update(0.5f);
    }
    ASSERT_EQ(DiscoLayer::_manualDevices.size(), 1u);
    EXPECT_EQ(DiscoLayer::_manualDevices.front().address, "10.0.0.5");
    EXPECT_EQ(DiscoLayer::_manualDevices.front().discoveryMethod, DeviceDefinition::DM_MANUAL);

    // Cancel is back in the list after one call, where an accepted address takes a further one
    // through STATE_ADDRESS_CLOSED. The call after it lays out the tile of the entered unit.
    press(screen, dialogButton(dialog, false));
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LIST);
    screen->update(0.5f);
    ASSERT_NE(unitButton(screen, 0), nullptr);
}

TEST_F(DiscoLayerTest, AnAddressIsJudgedWholeAndRefusedWithAReasonInTheDialogKeepingTheText) {
    DiscoLayer* screen = open();
    RZ4Dialog* dialog = screen->getAddressDialog();
    press(screen, screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY));
    screen->update(0.5f);
    struct Case {
        const char* typed;
        bool enter;  ///< Return in the box; else "OK"
    };
    // The cases are a number above 255, five numbers instead of four, an unfinished address and an
    // empty field. They run in the same open dialog, so each refusal also proves that the next
    // attempt is possible.
    for (const Case& c :
         {Case{"999.1.2.3", true}, Case{"1.2.3.4.5", false}, Case{"10.0.0.", true}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        dialog->clearContentText();
        // The loop ends at the terminating zero, so the empty case types nothing and is submitted
        // as it is.
        for (const char* k = c.typed; *k; ++k) dialog->getTextBox()->insertText(k, 1);
        EXPECT_EQ(dialog->getContentText(), c.typed) << "every digit typed is kept";
        if (c.enter)
            dialog->getTextBox()->insertText("\n", 1);
        else
            press(screen, dialogButton(dialog, true));
        screen->update(0.5f);
        EXPECT_EQ(screen->getState(), DiscoLayer::STATE_ADDRESS_OPEN);
        EXPECT_TRUE(dialog->isShown());
        EXPECT_EQ(dialog->getReason(), DiscoLayer::kNotAnAddress);
        EXPECT_EQ(dialog->getContentText(), c.typed) << "kept for correction";
        EXPECT_EQ(RZ4TextBox::hasFocus, dialog->getTextBox()) << "and typing goes on into it";
        EXPECT_FALSE(screen->getMessageBox()->awaitsDismissal()) << "nothing said behind the dialog";
        EXPECT_TRUE(DiscoLayer::_manualDevices.empty()) << "nothing else was made of it";
    }
    // Corrected, a good address closes the dialog and its reason.
    dialog->clearContentText();
    for (const char* k = "10.0.0.9"; *k; ++k) dialog->getTextBox()->insertText(k, 1);
    press(screen, dialogButton(dialog, true));
    // Two calls are needed: the first accepts the address and the second closes the dialog and
    // returns to the list.
    screen->update(0.5f);
    screen->update(0.5f);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(screen->getMessageBox()->isVisible());
    ASSERT_EQ(DiscoLayer::_manualDevices.size(), 1u);
    EXPECT_EQ(DiscoLayer::_manualDevices.front().address, "10.0.0.9");
    press(screen, screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY));
    screen->update(0.5f);
    EXPECT_EQ(dialog->getReason(), "") << "a new entry starts without the old reason";
}

TEST_F(DiscoLayerTest, TheAddressReasonGoesOnceTheTextIsEditedAndComesBackOnlyWithTheNextRefusal) {
    DiscoLayer* screen = open();
    RZ4Dialog* dialog = screen->getAddressDialog();
    press(screen, screen->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY));
    screen->update(0.5f);
    dialog->getTextBox()->insertText("10.0.0", 6);
    press(screen, dialogButton(dialog, true));
    screen->update(0.5f);
    ASSERT_EQ(dialog->getReason(), DiscoLayer::kNotAnAddress);
    // The refused text is kept, all selected, with the focus: one key replaces it.
    RZ4TextBox* box = dialog->getTextBox();
    EXPECT_EQ(RZ4TextBox::hasFocus, box);
    EXPECT_EQ(box->getSelectionStart(), 0u);
    // The selection from 0 to 6 covers all six characters of "10.0.0". The later steps have to
    // move the caret to the end first, as typing or deleting would otherwise act on the whole
    // text.
    EXPECT_EQ(box->getSelectionEnd(), 6u);

    // A character typed at the end, then one taken back: each edit leaves the reason gone for good.
    box->moveCaret(fw::CCIMECaretMove::End, false);
    dialog->getTextBox()->insertText(".", 1);
    EXPECT_EQ(dialog->getReason(), "");
    // Calls of update alone must not judge the text again. "10.0.0." is still incomplete, but it
    // is refused only when it is submitted.
    for (int call = 0; call < 3; ++call) screen->update(0.5f);
    EXPECT_EQ(dialog->getReason(), "");
    press(screen, dialogButton(dialog, true));
    screen->update(0.5f);
    EXPECT_EQ(dialog->getReason(), DiscoLayer::kNotAnAddress) << "10.0.0. is refused in turn";
    box->moveCaret(fw::CCIMECaretMove::End, false);
    // Takes away the last dot only, leaving "10.0.0". The reason goes although the text is still
    // no address, because it belonged to the text that was refused.
    dialog->getTextBox()->deleteBackward();
    EXPECT_EQ(dialog->getReason(), "");
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->getContentText(), "10.0.0");
}

TEST_F(DiscoLayerTest, AUnitEnteredByAddressHasItsVersionAndNameReadBeforeItIsConnected) {
    DiscoLayer::_manualDevices.push_back(DiscoUnitList::manualEntry("127.0.0.4"));
    DiscoLayer* screen = open();
    toGrid(screen);
    units->nextStatus = DeviceInfo::STATUS_LOGGED_IN;
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.4");
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_LOGGED_IN);
    // The result is dropped on purpose. It takes off the lines sent for the login, so that the
    // next sent() shows what the step to STATE_READ_INFO asked for.
    unit->sent();
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_READ_INFO);
    const screentest::Lines asked = unit->sent();
    EXPECT_NE(std::find(asked.begin(), asked.end(), "get \"\\\\Node\\AT\\Software_Version\""), asked.end())
        << ::testing::PrintToString(asked);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "get \"\\\\Node\\AT\\Instance_Name\""), asked.end());

    // Only the version is answered. The machine must stay in STATE_READ_INFO until the name has
    // come as well, or the unit would be connected without a name.
    units->receive(*unit, {"get \"\\\\Node\\AT\\Software_Version\" \"3.2.1\""});
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_READ_INFO);
    units->receive(*unit, {"get \"\\\\Node\\AT\\Instance_Name\" \"Balcony\""});
    updateUntil(screen, DiscoLayer::STATE_DONE, 3);
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Balcony");
    EXPECT_EQ(ControlServices::_deviceDefinition.version, "3.2.1");
    EXPECT_EQ(ControlServices::_deviceDefinition.discoveryMethod, DeviceDefinition::DM_MANUAL);
}

TEST_F(DiscoLayerTest, AUnitEnteredByAddressThatDoesNotAnswerInTwentyCallsFailsAndLeavesNothingBehind) {
    DiscoLayer::_manualDevices.push_back(DiscoUnitList::manualEntry("127.0.0.4"));
    DiscoLayer* screen = open();
    toGrid(screen);
    units->nextStatus = DeviceInfo::STATUS_LOGGED_IN;
    ScriptedUnit* first = startLogin(screen, 0, "127.0.0.4");
    updateUntil(screen, DiscoLayer::STATE_READ_INFO, 3);
    units->receive(*first, {"get \"\\\\Node\\AT\\Software_Version\" \"3.2.1\""});
    // The count starts at 1, so this makes kInfoCalls - 1 calls and the machine is still reading.
    // The next one is the last allowed and fails. The call that entered the state is not counted,
    // and the version received does not start the time again.
    for (int call = 1; call < DiscoLayer::kInfoCalls; ++call) screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_READ_INFO);
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_CONNECTION_FAILED);
    screen->update(0.5f);
    EXPECT_EQ(message(screen), DiscoLayer::kConnectionNoAnswer);
    // The bindings wait for the two answers. They have to go with the failed attempt, or a late
    // answer would be written into the definition of the next one.
    EXPECT_FALSE(screen->hasInfoBindings());
    EXPECT_TRUE(first->stopped);

    // A second attempt starts afresh: a late answer of the first connection names nothing.
    screen->update(0.5f);
    ScriptedUnit* second = startLogin(screen, 0, "127.0.0.4");
    ASSERT_NE(second, first);
    updateUntil(screen, DiscoLayer::STATE_READ_INFO, 3);
    first->pushReceivedLine("get \"\\\\Node\\AT\\Instance_Name\" \"Stale\"\n");
    // The second connection gets its version but no name. If the late "Stale" were accepted, both
    // answers would seem to be there and the machine would go on to connect.
    units->receive(*second, {"get \"\\\\Node\\AT\\Software_Version\" \"3.2.2\""});
    screen->update(0.5f);
    EXPECT_EQ(screen->getState(), DiscoLayer::STATE_READ_INFO);
    EXPECT_EQ(screen->getConnectingDevice().name, "");
    units->receive(*second, {"get \"\\\\Node\\AT\\Instance_Name\" \"Balcony\""});
    updateUntil(screen, DiscoLayer::STATE_DONE, 3);
    EXPECT_EQ(ControlServices::_deviceDefinition.name, "Balcony");
}

// --- Leaving and coming back -----------------------------------------------------------------

TEST_F(DiscoLayerTest, ReturningToTheScreenKeepsTheManualEntriesAndEndsTheConnectionMadeBefore) {
    DiscoLayer::_manualDevices.push_back(DiscoUnitList::manualEntry("127.0.0.4"));
    DiscoLayer* screen = open();
    toGrid(screen);
    units->nextStatus = DeviceInfo::STATUS_LOGGED_IN;
    ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.4");
    updateUntil(screen, DiscoLayer::STATE_READ_INFO, 3);
    units->receive(*unit, {"get \"\\\\Node\\AT\\Software_Version\" \"3.2.2\"",
                           "get \"\\\\Node\\AT\\Instance_Name\" \"Balcony\""});
    updateUntil(screen, DiscoLayer::STATE_DONE, 3);
    // Only the screen is taken down here. The connection has to survive it, because the screens
    // shown afterwards work with the unit just connected.
    screen->unload();
    screen->removeFromParentAndCleanup(true);
    EXPECT_FALSE(unit->stopped) << "leaving keeps the connection for the screens that follow";

    DiscoLayer* again = open();
    // Opening the screen again ends the old connection, before any call of update. The first call
    // then finds the manual entry in the static list and starts settling without waiting for
    // discovery.
    EXPECT_TRUE(unit->stopped);
    again->update(0.5f);
    EXPECT_EQ(again->getState(), DiscoLayer::STATE_SETTLING) << "the manual entry is listed at once";
    ASSERT_EQ(DiscoLayer::_manualDevices.size(), 1u);
}

TEST_F(DiscoLayerTest, ALoginLeftForAnyOtherStateIsDropped) {
    // Every way out of a login under way that the screen does not handle as a failure itself.
    struct Case {
        const char* what;
        std::function<void(DiscoLayer*)> leave;
    };
    const Case cases[] = {
        {"manual entry", [this](DiscoLayer* s) { press(s, s->getChildByTag(DiscoLayer::TAG_MANUAL_ENTRY)); }},
        {"leaving the screen", [](DiscoLayer* s) { s->unload(); }},
    };
    for (const Case& c : cases) {
        // The unit is announced in each round, since dropping the login before also made the
        // manager forget what it had heard.
        hear("127.0.0.2", "Stage Left");
        DiscoLayer* screen = open();
        toGrid(screen);
        ScriptedUnit* unit = startLogin(screen, 0, "127.0.0.2");
        ASSERT_NE(unit, nullptr) << c.what;
        c.leave(screen);
        // The connection must be stopped by the act of leaving itself. No call of update comes
        // between, and after unload none could be relied on.
        EXPECT_TRUE(unit->stopped) << c.what;
        // Only the manual entry leaves the screen in use. It has to go on to its dialog although a
        // login was just dropped, and is then unloaded here, so that both cases are removed from
        // the scene in the same condition.
        if (screen->getState() == DiscoLayer::STATE_MANUAL_ENTRY) {
            screen->update(0.5f);
            EXPECT_TRUE(screen->getAddressDialog()->isShown()) << c.what;
            screen->unload();
        }
        screen->removeFromParentAndCleanup(true);
    }
}

}  // namespace
