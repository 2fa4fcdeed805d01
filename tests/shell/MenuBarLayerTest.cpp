// The menu bar through touches at view points, with a scene stand-in as its navigator and a screen
// layer below it that records the touches the bar lets through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/MenuBarLayer.h"
#include "shell/MiniMeters.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

/// The scene as the bar sees it: fields the test sets, requests it records.
class FakeNavigator : public MenuBarLayer::Navigator {
public:
    // The getters hand out the public fields below, so a test changes what the bar sees by
    // assigning them and then calling refresh() or tapping.
    int getCurrentScreen() const override { return screen; }
    bool hasCurrentLayer() const override { return hasLayer; }
    int getSavedScreen() const override { return savedScreen; }
    int getSavedWizardState() const override { return savedWizardState; }
    // Both kinds of request go into one list as text, which keeps their order checkable. A request
    // does not change the screen field; a test that wants the new screen sets it itself.
    void requestScreen(int id) override { requests.push_back("screen " + std::to_string(id)); }
    void requestWizardState(int state) override { requests.push_back("wizard " + std::to_string(state)); }
    std::string GetPresetName() const override { return presetName; }
    int GetPresetNum() const override { return presetNum; }
    int GetPresetState() const override { return presetState; }

    // By default the bar sees the home screen with a layer present, the state in which its tiles
    // act normally.
    int screen = 3;
    bool hasLayer = true;
    int savedScreen = 0;
    int savedWizardState = 0;
    std::string presetName;
    int presetNum = 0;
    int presetState = 0;
    std::vector<std::string> requests;
};

// The names double as image file names, with "On" added for the highlighted picture, so their
// spelling has to match what the bar asks for.
const char* const kTiles[] = {"Meters", "Info", "Utilities", "Presets", "Wizard", "Home"};

// Puts a touch catcher at order 2000 and the bar at 4000 above it, so a touch the bar does not
// claim is counted by the catcher. A test calls addAssets() before makeBar() if it wants images,
// since the bar loads them when it is built.
class MenuBarLayerTest : public shelltest::OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        screen = shelltest::Catcher::create(shelltest::Catcher::kScreenPriority);
        scene->addChild(screen, 2000);
    }

    /// Every image and font of the bar, each image its own size so textures tell them apart.
    void addAssets() {
        for (const char* tile : kTiles) {
            // The meters tile is 128 wide and the others 72, which puts the tile edges at 896,
            // 824, 752, 680 and 608.
            const int width = std::string(tile) == "Meters" ? 128 : 72;
            image(std::string("MenuBar/") + tile + ".png", width, 70);
            image(std::string("MenuBar/") + tile + "On.png", width, 70);
        }
        image("MenuBar/TopTile.png", 8, 70);
        image("MenuBar/TopLogo.png", 107, 70);
        image("MenuBar/PresetUser.png", 30, 26);
        image("MenuBar/PresetFact.png", 30, 26);
        image("MenuBar/PresetEdit.png", 30, 26);
        font("Fonts/HelNeueBold30.fnt");
        font("Fonts/HelLight43pt.fnt");
    }
    MenuBarLayer* makeBar() {
        MenuBarLayer* bar = MenuBarLayer::create(navigator);
        scene->addChild(bar, 4000);
        return bar;
    }
    // The cache returns the same texture for the same file, so a test can compare pointers to tell
    // which image a sprite shows.
    fw::CCTexture2D* texture(const std::string& file) {
        return fw::CCTextureCache::sharedTextureCache()->addImage(file.c_str());
    }
    // The list is emptied on reading, so each check sees just the requests made since the last
    // one.
    std::vector<std::string> takeRequests() {
        std::vector<std::string> r = navigator.requests;
        navigator.requests.clear();
        return r;
    }

    FakeNavigator navigator;
    shelltest::Catcher* screen = nullptr;  ///< a screen below the bar
};

TEST_F(MenuBarLayerTest, ATouchInTheBandRequestsTheScreenOfTheZoneUnderIt) {
    addAssets();
    makeBar();
    struct Case {
        float x, y;
        bool claimed;
        std::vector<std::string> requests;
    };
    using R = std::vector<std::string>;
    // The band covers y from 0 to 69, counted from the top. A tile's left edge belongs to its
    // neighbour: 897 is still the meters zone and 896 already info. The last claimed slot ends at
    // 1024 - (128 + 6 x 72) = 464, so 465 is claimed and 464 passes through.
    const Case cases[] = {
        {1023, 0, true, R{"screen 7"}},
        {897, 69, true, R{"screen 7"}},
        {897, 70, false, R{}},
        {896, 69, true, R{"screen 4"}},
        {825, 35, true, R{"screen 4"}},
        {824, 35, true, R{"screen 5"}},
        {753, 35, true, R{"screen 5"}},
        {752, 35, true, R{"screen 6"}},
        {681, 35, true, R{"screen 6"}},
        {680, 35, true, R{"screen 3"}},
        {609, 35, true, R{"screen 3"}},
        {608, 35, true, R{"screen 20"}},
        {537, 35, true, R{"screen 20"}},
        {536, 35, true, R{}},  // the free slot left of the wizard tile
        {465, 35, true, R{}},
        {464, 35, false, R{}},
        {300, 10, false, R{}},
        {1023, 400, false, R{}},
    };
    for (const Case& c : cases) {
        const int before = screen->touches;
        tap(c.x, c.y);
        // The catcher's count stays the same exactly when the bar kept the touch to itself.
        EXPECT_EQ(screen->touches == before, c.claimed) << c.x << "," << c.y;
        EXPECT_EQ(takeRequests(), c.requests) << c.x << "," << c.y;
    }
}

TEST_F(MenuBarLayerTest,
       TheStartScreenClaimsTheBandWithoutActingAndTheDiscoveryScreenActsOnTheMetersZoneOnly) {
    addAssets();
    makeBar();
    // One point in each of the seven slots from right to left, the free slot left of the wizard
    // tile included.
    const float zones[] = {1000, 850, 780, 700, 650, 560, 500};
    navigator.screen = 1;
    for (float x : zones) tap(x, 30);
    EXPECT_EQ(screen->touches, 0);
    EXPECT_EQ(takeRequests(), std::vector<std::string>{});

    navigator.screen = 2;
    for (float x : zones) tap(x, 30);
    EXPECT_EQ(screen->touches, 0);
    // Seven taps leave a single request, the one for the meters zone, and here it names screen 2
    // in place of the usual 7.
    EXPECT_EQ(takeRequests(), std::vector<std::string>{"screen 2"});
}

TEST_F(MenuBarLayerTest, TheInfoTileLeavesHelpForTheSavedScreenAndWizardSubState) {
    addAssets();
    makeBar();
    // On screen 4 the info tile works as a way back: it asks for the saved screen first and then
    // for the saved wizard state. From any other screen used here it asks for screen 4.
    navigator.screen = 4;
    navigator.savedScreen = 20;
    navigator.savedWizardState = 104;
    tap(860, 30);
    EXPECT_EQ(takeRequests(), (std::vector<std::string>{"screen 20", "wizard 104"}));
    navigator.screen = 20;
    tap(860, 30);
    EXPECT_EQ(takeRequests(), std::vector<std::string>{"screen 4"});
}

TEST_F(MenuBarLayerTest, ALockedBarLetsTouchesOnItsTilesReachTheScreenAndLooksLocked) {
    addAssets();
    MenuBarLayer* bar = makeBar();
    using S = MenuBarLayer::Sprites;
    const S tiles[] = {S::Meters, S::Info, S::Utilities, S::Presets, S::Wizard, S::Home};
    // One colour channel is enough to read the tint: 255 is the untouched image, and a locked tile
    // shows kLockedTint.
    auto tint = [&](S tile) { return int(bar->getSprite(tile)->getColor().r); };
    for (S tile : tiles) EXPECT_EQ(tint(tile), 255) << tile;
    bar->setLocked(true);
    for (S tile : tiles) EXPECT_EQ(tint(tile), MenuBarLayer::kLockedTint) << tile << ": dimmed";
    tap(1000, 30);
    tap(650, 30);
    // Both taps land on tiles and would otherwise be claimed; while locked the bar makes no
    // request and does not hold them back either.
    EXPECT_EQ(screen->touches, 2);
    EXPECT_EQ(takeRequests(), std::vector<std::string>{});
    bar->setLocked(false);
    for (S tile : tiles) EXPECT_EQ(tint(tile), 255) << tile;
    tap(1000, 30);
    // The count is still 2, so after unlocking the bar claims the touch again as well as acting on
    // it.
    EXPECT_EQ(screen->touches, 2);
    EXPECT_EQ(takeRequests(), std::vector<std::string>{"screen 7"});
}

TEST_F(MenuBarLayerTest, ALongPresetNameIsCutBackUntilItFitsWithAnEllipsis) {
    addAssets();
    MenuBarLayer* bar = makeBar();
    // 1024 - (107 + 128 + 6 x 72) + 72 - 30 - 40: room for 35 characters of the test font.
    ASSERT_FLOAT_EQ(bar->getNameWidthLimit(), 359.f);
    struct Case {
        std::string name;
        std::string shown;
    };
    // This character takes two bytes in UTF-8, so cutting by bytes could split it.
    const std::string e = "\xC3\xA9";
    std::string thirtyTwoE;
    for (int i = 0; i < 32; ++i) thirtyTwoE += e;
    // At about 10 points a character 35 take some 350 of the 359 points and fit, while 36 do not.
    // A cut name keeps 32 characters, which with the three dots makes 35 again.
    const Case cases[] = {
        {std::string(35, 'A'), std::string(35, 'A')},
        {std::string(36, 'A'), std::string(32, 'A') + "..."},
        {std::string(80, 'B'), std::string(32, 'B') + "..."},
        // Two-byte characters go whole, so the label never shows half of one.
        {thirtyTwoE + e + e + e + e, thirtyTwoE + "..."},
        // A name from the unit may be any length; it is cut as quickly as a short one.
        {std::string(200000, 'B'), std::string(32, 'B') + "..."},
        {thirtyTwoE + std::string(200000, 'A'), thirtyTwoE + "..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        navigator.presetName = c.name;
        bar->refresh();
        EXPECT_EQ(std::string(bar->getPresetNameLabel()->getString()), c.shown) << c.name;
        // The width is checked as well as the text, so the limit holds with the dots included.
        EXPECT_LE(bar->getPresetNameLabel()->getContentSize().width, bar->getNameWidthLimit()) << c.name;
    }
}

TEST_F(MenuBarLayerTest, RefreshShowsThePresetAndItsStateIcon) {
    addAssets();
    MenuBarLayer* bar = makeBar();
    // The index is the preset state the navigator reports: 0, 1 and 2 pick these files in order.
    const char* icons[] = {"MenuBar/PresetUser.png", "MenuBar/PresetFact.png", "MenuBar/PresetEdit.png"};
    for (int state = 0; state < 3; ++state) {
        navigator.presetName = "Stage";
        navigator.presetNum = 80;
        navigator.presetState = state;
        bar->refresh();
        EXPECT_EQ(std::string(bar->getPresetNameLabel()->getString()), "Stage");
        EXPECT_EQ(std::string(bar->getPresetNumberLabel()->getString()), "80");
        EXPECT_EQ(bar->getPresetIcon()->getTexture(), texture(icons[state])) << state;
    }

    // Back on the discovery screen the scene reports no preset: the name goes, the number shows 0.
    navigator.screen = 2;
    navigator.presetName = "";
    navigator.presetNum = 0;
    navigator.presetState = 0;
    bar->refresh();
    EXPECT_EQ(std::string(bar->getPresetNameLabel()->getString()), "");
    EXPECT_EQ(std::string(bar->getPresetNumberLabel()->getString()), "0");

    // Without a screen object the name is empty and number and icon keep what they show.
    navigator.screen = 3;
    navigator.presetName = "Hall";
    navigator.presetNum = 5;
    navigator.presetState = 2;
    bar->refresh();
    // Number and state are changed along with the missing layer, so the old 5 and the edit icon
    // can remain only if refresh() leaves them alone.
    navigator.hasLayer = false;
    navigator.screen = 25;
    navigator.presetNum = 9;
    navigator.presetState = 0;
    bar->refresh();
    EXPECT_EQ(std::string(bar->getPresetNameLabel()->getString()), "");
    EXPECT_EQ(std::string(bar->getPresetNumberLabel()->getString()), "5");
    EXPECT_EQ(bar->getPresetIcon()->getTexture(), texture("MenuBar/PresetEdit.png"));
}

TEST_F(MenuBarLayerTest, TheScreenShownDecidesVisibilityBackgroundWidthAndHighlights) {
    addAssets();
    MenuBarLayer* bar = makeBar();
    // The background starts at 107, where the logo ends, and is the part whose width follows the
    // screen: 357 as built, 429 beside the tiles and 917 when it runs to the right edge.
    fw::CCSprite* background = bar->getSprite(MenuBarLayer::TopTile);
    ASSERT_NE(background, nullptr);
    // Built: from the logo to one narrow tile short of the wizard tile.
    EXPECT_FLOAT_EQ(background->getTextureRect().size.width, 1024.f - 107.f - (128.f + 6 * 72.f));
    EXPECT_FLOAT_EQ(background->getTextureRect().size.height, 70.f);
    // The image is 8 points wide and the rectangle far wider, so the texture has to repeat to fill
    // it.
    EXPECT_EQ(background->getTexture()->getTexParameters().wrapS, fw::TexWrap::Repeat);

    struct Case {
        int screen;
        bool barVisible;
        bool tilesVisible;
        float backgroundWidth;
        int highlighted;  // sprite slot, or -1
    };
    // Screen 2 keeps the bar but hides its tiles, while screen 1 hides the bar and leaves the
    // tiles' own flags on. Both use the full width of 917. Screen 12 shows the tiles with none
    // lit.
    const Case cases[] = {
        {2, true, false, 1024.f - 107.f, -1},
        {7, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), MenuBarLayer::Meters},
        {4, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), MenuBarLayer::Info},
        {5, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), MenuBarLayer::Utilities},
        {6, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), MenuBarLayer::Presets},
        {3, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), MenuBarLayer::Home},
        {20, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), MenuBarLayer::Wizard},
        {12, true, true, 1024.f - 107.f - (128.f + 5 * 72.f), -1},
        {1, false, true, 1024.f - 107.f, -1},
    };
    for (const Case& c : cases) {
        navigator.screen = c.screen;
        bar->refresh();
        EXPECT_EQ(bar->isVisible(), c.barVisible) << c.screen;
        // The loop takes the slots from Meters to Home as one consecutive run, so a slot added
        // between them would be checked here too.
        for (int s = MenuBarLayer::Meters; s <= MenuBarLayer::Home; ++s) {
            fw::CCSprite* tile = bar->getSprite(MenuBarLayer::Sprites(s));
            EXPECT_EQ(tile->isVisible(), c.tilesVisible) << c.screen << " tile " << s;
            // The expected file comes from assetForSprite() itself, so this checks which tile is
            // lit; the file names are a matter for other tests.
            const std::string expected = bar->assetForSprite(MenuBarLayer::Sprites(s), s == c.highlighted);
            EXPECT_EQ(tile->getTexture(), texture(expected)) << c.screen << " tile " << s;
        }
        EXPECT_EQ(bar->getPresetIcon()->isVisible(), c.tilesVisible) << c.screen;
        EXPECT_EQ(bar->getPresetNumberLabel()->isVisible(), c.tilesVisible) << c.screen;
        EXPECT_FLOAT_EQ(background->getTextureRect().size.width, c.backgroundWidth) << c.screen;
        EXPECT_FLOAT_EQ(background->getPosition().x, 107.f) << c.screen;
        EXPECT_FLOAT_EQ(background->getPosition().y, 768.f) << c.screen;
    }
}

TEST_F(MenuBarLayerTest, TilesSitRightToLeftOnTheTopEdgeWithTheMiniMetersInsideTheMetersTile) {
    addAssets();
    MenuBarLayer* bar = makeBar();
    // The right edges follow from the widths: 1024 less 128 gives 896, and each further tile takes
    // off 72. Home sits to the right of the wizard tile.
    const struct {
        MenuBarLayer::Sprites sprite;
        float right;
    } cases[] = {
        {MenuBarLayer::Meters, 1024}, {MenuBarLayer::Info, 896}, {MenuBarLayer::Utilities, 824},
        {MenuBarLayer::Presets, 752}, {MenuBarLayer::Home, 680}, {MenuBarLayer::Wizard, 608},
    };
    for (const auto& c : cases) {
        const fw::CCRect box = bar->getSprite(c.sprite)->boundingBox();
        EXPECT_FLOAT_EQ(box.getMaxX(), c.right) << c.sprite;
        EXPECT_FLOAT_EQ(box.getMaxY(), 768.f) << c.sprite;
    }
    EXPECT_EQ(bar->getMiniMeters()->getParent(), bar->getSprite(MenuBarLayer::Meters));
    EXPECT_EQ(bar->assetForSprite(MenuBarLayer::PresetUser, true), "MenuBar/PresetUserOn.png");
    // A slot number without a file gives an empty name instead of failing.
    EXPECT_EQ(bar->assetForSprite(MenuBarLayer::Sprites(8), false), "");
}

// Here addAssets() is left out on purpose. Sprites and labels are then null, so refresh(),
// setHighlight() and a frame must each cope with that, and the touch zones must work without any
// tile images.
TEST_F(MenuBarLayerTest, ABarWithoutItsImagesAndFontsStillWorks) {
    MenuBarLayer* bar = makeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getSprite(MenuBarLayer::Meters), nullptr);
    EXPECT_EQ(bar->getPresetNameLabel(), nullptr);
    navigator.presetName = "Hall";
    bar->refresh();
    bar->setHighlight(MenuBarLayer::Info, true);
    step();
    tap(1000, 30);
    EXPECT_EQ(takeRequests(), std::vector<std::string>{"screen 7"});
    // With no meters tile to sit in, the mini meters become a child of the bar itself.
    EXPECT_EQ(bar->getMiniMeters()->getParent(), bar);
}

TEST_F(MenuBarLayerTest, ResubscribingKeepsTheLevelsAndUnsubscribingForTheUnitsGoingClearsThem) {
    shelltest::OfflineUnit unit("127.0.4.1");
    MenuBarLayer* bar = makeBar();
    bar->subscribe();
    EXPECT_TRUE(bar->getMiniMeters()->isSubscribed());
    // One report for the first meter gives it a level of -6, which the later steps either keep or
    // clear.
    unit.receive({"get \"\\\\Preset\\InputMeters\\SV\\LeftInput\\f\" \"-6\""});
    ASSERT_FLOAT_EQ(bar->getMiniMeters()->getValue(0), -6.f);
    // Discards the lines sent for the first subscription, so the next call returns just those of
    // resubscribe().
    unit.sent();
    bar->resubscribe();
    const std::vector<std::string> lines = unit.sent();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0].rfind("unsub ", 0), 0u);
    EXPECT_EQ(lines[6].rfind("sub ", 0), 0u);
    EXPECT_FLOAT_EQ(bar->getMiniMeters()->getValue(0), -6.f) << "a new configuration keeps the level";
    bar->unsubscribe();
    EXPECT_FALSE(bar->getMiniMeters()->isSubscribed());
    EXPECT_FALSE(bar->getMiniMeters()->hasReading(0)) << "the unit went: its level goes with it";
    // Subscribing alone brings no reading back; a level exists only after the unit has reported
    // one.
    bar->subscribe();
    EXPECT_FALSE(bar->getMiniMeters()->hasReading(0)) << "the next connection starts blank";
    bar->unsubscribe();
}

}  // namespace
