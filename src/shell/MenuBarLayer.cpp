/*
 * Draws the strip along the top of the screen and turns touches on it into screen requests. init
 * places the tiles from the right edge in steps of one wide and several narrow widths, and
 * ccTouchBegan repeats that arithmetic to find the tile that was hit, so the two must change
 * together. Touches only leave requests with the Navigator; refresh later reads the current screen
 * and preset back from it and sets the highlights, the visible tiles and the preset display. A
 * tile whose image fails to load stays a null pointer, so code that uses the sprites checks them
 * first.
 */
#include "shell/MenuBarLayer.h"

#include <cstdio>

#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCTexture2D.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/model/runtime/CCDirector.h"
#include "shell/LabelFit.h"
#include "shell/MiniMeters.h"

namespace {

// Indexed by the Sprites value, so the order must follow that enum. The names are also the stems
// of the image files that assetForSprite builds.
const char* const kSpriteNames[MenuBarLayer::SpriteCount] = {
    "Meters", "Info", "Utilities", "Presets", "Wizard", "Home", "TopTile", "PresetUser",
};

// Screen ids the bar requests and highlights.
constexpr int kStartScreen = 1;
constexpr int kDiscoveryScreen = 2;
constexpr int kHomeScreen = 3;
constexpr int kHelpScreen = 4;
constexpr int kUtilitiesScreen = 5;
constexpr int kPresetScreen = 6;
constexpr int kMetersScreen = 7;
constexpr int kWizardScreen = 20;

// Higher values draw on top: the stretched background lies under the labels, and the labels under
// the tiles.
constexpr int kTileZ = 3;
constexpr int kLabelZ = 2;
constexpr int kMenuBarBackgroundZ = 1;
// Lower numbers are served first by the touch dispatcher, so the bar sees a touch before delegates
// registered at the default 0.
constexpr int kTouchPriority = -50;

const fw::ccColor3B kLabelColour{200, 200, 200};

// Indexed by GetPresetState: 0 user, 1 factory, 2 edited. An unedited preset 80 gives 1 and so
// shows PresetFact.png.
const char* const kPresetIcons[3] = {"MenuBar/PresetUser.png", "MenuBar/PresetFact.png",
                                     "MenuBar/PresetEdit.png"};

}  // namespace

// ============================================================================================
// Creation
// ============================================================================================

MenuBarLayer::MenuBarLayer(Navigator& navigator, bool mobile)
    : _navigator(navigator),
      _mobile(mobile),
      _wideTileWidth(mobile ? 80.f : 128.f),
      _narrowTileWidth(mobile ? 45.f : 72.f),
      _logoWidth(mobile ? 0.f : 107.f) {}

MenuBarLayer* MenuBarLayer::create(Navigator& navigator, int layout) {
    // Layout 1 picks the large artwork and widths; any other value picks the mobile ones. The
    // choice is fixed for the life of the bar because the constructor derives the widths from it.
    return fw::ccCreate<MenuBarLayer>(fw::ccOwnInit{}, navigator, layout != 1);
}

bool MenuBarLayer::init() {
    if (!fw::CCLayer::init()) return false;
    _locked = false;
    for (fw::CCSprite*& s : _sprites) s = nullptr;
    setTouchEnabled(true);

    fw::CCDirector* director = fw::CCDirector::sharedDirector();
    const fw::CCSize size = director->getVisibleSize();
    const fw::CCPoint origin = director->getVisibleOrigin();
    const float W = size.width, H = size.height, L = _logoWidth;
    const float w = _wideTileWidth, n = _narrowTileWidth;
    const float top = origin.y + H;

    if (!_mobile) {
        if (fw::CCSprite* logo = fw::CCSprite::create("MenuBar/TopLogo.png")) {
            logo->setAnchorPoint(fw::CCPoint(0.f, 1.f));
            logo->setPosition(fw::CCPoint(origin.x, top));
            addChild(logo, kTileZ);
        }
    }

    const float right = origin.x + W;
    // Each tile is given its right edge, so the offsets add up the widths of the tiles to its
    // right. With the large widths 128 and 72, Info ends 128 from the right edge, Utilities 200,
    // and Wizard 416, which puts Wizard's left edge at 488.
    fw::CCSprite* meters = addTile(Meters, right);
    _miniMeters = MiniMeters::create(_mobile ? 0 : 1);
    if (meters) {
        // As a child of the tile the meters are hidden along with it when setTileVisibility
        // switches the tiles off.
        meters->addChild(_miniMeters);
    } else {
        // Without the tile's image the meters still sit where the tile would be.
        _miniMeters->setPosition(fw::CCPoint(right - w, top - nsGuiSpecification::MENU_BAR_TOP_TILE_HEIGHT));
        addChild(_miniMeters, kTileZ);
    }
    addTile(Info, right - w);
    addTile(Utilities, right - (w + n));
    addTile(Presets, right - (w + 2 * n));
    addTile(Home, right - (w + 3 * n));
    addTile(Wizard, right - (w + 4 * n));

    if (fw::CCTexture2D* texture =
            fw::CCTextureCache::sharedTextureCache()->addImage(assetForSprite(TopTile, false).c_str())) {
        fw::ccTexParams params;
        params.minFilter = params.magFilter = fw::TexFilter::Linear;
        // The sprite below takes a rectangle that can be wider than the image, and repeating
        // horizontally fills it with copies. Vertically the image must not repeat, hence the
        // clamp.
        params.wrapS = fw::TexWrap::Repeat;
        params.wrapT = fw::TexWrap::ClampToEdge;
        texture->setTexParameters(params);
        // This first width leaves one narrow slot free left of the wizard tile; refresh replaces
        // it with a width that suits the current screen.
        fw::CCSprite* background = fw::CCSprite::createWithTexture(
            texture, fw::CCRect(0.f, 0.f, W - L - (w + 6 * n), nsGuiSpecification::MENU_BAR_TOP_TILE_HEIGHT));
        background->setAnchorPoint(fw::CCPoint(0.f, 1.f));
        background->setPosition(fw::CCPoint(origin.x + L, top));
        addChild(background, kMenuBarBackgroundZ);
        _sprites[TopTile] = background;
    }

    if ((_presetIcon = fw::CCSprite::create(kPresetIcons[0]))) {
        _presetIcon->setAnchorPoint(fw::CCPoint(0.5f, 1.f));
        // The icon hangs from H - 40 and the number below stands on H - 38, both centred on L +
        // 25, so the number sits just above the icon.
        _presetIcon->setPosition(fw::CCPoint(L + 25.f, H - 40.f));
        addChild(_presetIcon, kTileZ);
    }
    if ((_presetNumber = fw::CCLabelBMFont::create("", "Fonts/HelNeueBold30.fnt"))) {
        _presetNumber->setColor(kLabelColour);
        _presetNumber->setAnchorPoint(fw::CCPoint(0.5f, 0.f));
        _presetNumber->setPosition(fw::CCPoint(L + 25.f, H - 38.f));
        addChild(_presetNumber, kLabelZ);
    }
    _presetName = fw::CCLabelBMFont::create("", _mobile ? "Fonts/HelMid24pt.fnt" : "Fonts/HelLight43pt.fnt");
    if (_presetName) {
        _presetName->setColor(kLabelColour);
        _presetName->setAnchorPoint(fw::CCPoint(0.f, 0.5f));
        _presetName->setPosition(_mobile ? fw::CCPoint(L + 15.f, H - 22.f) : fw::CCPoint(L + 60.f, H - 35.f));
        addChild(_presetName, kLabelZ);
    }

    // The sum reduces to W - L - (w + 5n) - 70, the space between logo and wizard tile less a
    // margin. On a large layout 1024 wide that is 1024 - 107 - 488 - 70 = 359; the name starts at
    // 167 and so ends by 526, short of the wizard tile at 536.
    _nameWidthLimit = W - (L + w + 6 * n) + n - 30.f - 40.f;
    return true;
}

fw::CCSprite* MenuBarLayer::addTile(Sprites sprite, float x) {
    fw::CCSprite* tile = fw::CCSprite::create(assetForSprite(sprite, false).c_str());
    if (!tile) return nullptr;
    const fw::CCPoint origin = fw::CCDirector::sharedDirector()->getVisibleOrigin();
    const float H = fw::CCDirector::sharedDirector()->getVisibleSize().height;
    tile->setAnchorPoint(fw::CCPoint(1.f, 1.f));
    tile->setPosition(fw::CCPoint(x, origin.y + H));
    addChild(tile, kTileZ);
    _sprites[sprite] = tile;
    return tile;
}

// ============================================================================================
// Display
// ============================================================================================

void MenuBarLayer::refresh() {
    // Without a current screen the name stays empty and clears the label, while the number and
    // icon keep what they last showed.
    std::string name;
    if (_navigator.hasCurrentLayer()) {
        name = _navigator.GetPresetName();
        if (_presetNumber) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", _navigator.GetPresetNum());
            _presetNumber->setString(number);
        }
        const int state = _navigator.GetPresetState();
        // The range check protects the three-entry icon table from any other state.
        if (_presetIcon && state >= 0 && state <= 2) {
            if (fw::CCTexture2D* icon =
                    fw::CCTextureCache::sharedTextureCache()->addImage(kPresetIcons[state]))
                _presetIcon->setTexture(icon);
        }
    }
    fitName(name);

    const int screen = _navigator.getCurrentScreen();
    // The width kept free for tiles at the right. It stays 0 on the discovery screen, where the
    // tiles are hidden and the background runs to the right edge: 917 wide on a large layout of
    // 1024, against 429 once the tiles take their 488.
    float rightOffset = 0.f;
    if (screen == kDiscoveryScreen) {
        setVisible(true);
        setTileVisibility(false);
    } else if (screen == kStartScreen) {
        setVisible(false);
    } else {
        // The bar's own visibility stays: the discovery screen, which always comes between the
        // start screen and the others, made it visible.
        setTileVisibility(true);
        rightOffset = _wideTileWidth + 5 * _narrowTileWidth;
    }

    if (fw::CCSprite* background = _sprites[TopTile]) {
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        const fw::CCSize size = director->getVisibleSize();
        const fw::CCPoint origin = director->getVisibleOrigin();
        background->setPosition(fw::CCPoint(origin.x + _logoWidth, origin.y + size.height));
        background->setTextureRect(fw::CCRect(0.f, 0.f, size.width - _logoWidth - rightOffset,
                                              nsGuiSpecification::MENU_BAR_TOP_TILE_HEIGHT));
    }

    // All six are set on every call, so the tile of the screen just left goes dark without anyone
    // remembering which it was.
    setHighlight(Meters, screen == kMetersScreen);
    setHighlight(Info, screen == kHelpScreen);
    setHighlight(Utilities, screen == kUtilitiesScreen);
    setHighlight(Presets, screen == kPresetScreen);
    setHighlight(Home, screen == kHomeScreen);
    setHighlight(Wizard, screen == kWizardScreen);
}

void MenuBarLayer::fitName(std::string const& name) {
    if (_presetName) LabelFit::fitWidth(*_presetName, name, _nameWidthLimit);
}

// The name label, logo and background are not touched here; an empty preset name is what blanks
// the label.
void MenuBarLayer::setTileVisibility(bool visible) {
    for (Sprites s : {Meters, Info, Utilities, Presets, Wizard, Home}) {
        if (_sprites[s]) _sprites[s]->setVisible(visible);
    }
    if (_presetIcon) _presetIcon->setVisible(visible);
    if (_presetNumber) _presetNumber->setVisible(visible);
}

void MenuBarLayer::setHighlight(Sprites sprite, bool highlighted) {
    fw::CCSprite* s = getSprite(sprite);
    if (!s) return;
    // The texture cache loads an image once and then hands back the same texture, which keeps
    // repeated calls cheap. If the image cannot be loaded, the tile keeps its present texture.
    if (fw::CCTexture2D* texture =
            fw::CCTextureCache::sharedTextureCache()->addImage(assetForSprite(sprite, highlighted).c_str()))
        s->setTexture(texture);
}

// The tint shows the lock and ccTouchBegan enforces it. It survives refresh, which swaps textures
// but leaves colours alone; 255 restores the image's own colours.
void MenuBarLayer::setLocked(bool locked) {
    _locked = locked;
    const unsigned char level = locked ? kLockedTint : 255;
    for (Sprites tile : {Meters, Info, Utilities, Presets, Wizard, Home}) {
        if (fw::CCSprite* s = getSprite(tile)) s->setColor(fw::ccColor3B{level, level, level});
    }
}

void MenuBarLayer::setOpacity(Sprites sprite, unsigned char opacity) {
    if (fw::CCSprite* s = getSprite(sprite)) s->setOpacity(opacity);
}

// Info highlighted on mobile gives "MenuBar/mobile/InfoOn.png". A value outside the table gives an
// empty path.
std::string MenuBarLayer::assetForSprite(Sprites sprite, bool highlighted) const {
    if (sprite < 0 || sprite >= SpriteCount) return std::string();
    return std::string(_mobile ? "MenuBar/mobile/" : "MenuBar/") + kSpriteNames[sprite] +
           (highlighted ? "On.png" : ".png");
}

fw::CCSprite* MenuBarLayer::getSprite(Sprites sprite) const {
    return sprite >= 0 && sprite < SpriteCount ? _sprites[sprite] : nullptr;
}

// ============================================================================================
// Mini meters
// ============================================================================================

void MenuBarLayer::subscribe() {
    _miniMeters->subscribe();
}

void MenuBarLayer::unsubscribe() {
    _miniMeters->unsubscribe();
    // The unit is gone: its last levels must not show beside the next unit's first ones.
    _miniMeters->clearReadings();
}

void MenuBarLayer::resubscribe() {
    // The same unit with a new configuration: the levels stay until fresh ones arrive.
    _miniMeters->unsubscribe();
    _miniMeters->subscribe();
}

// ============================================================================================
// Touch
// ============================================================================================

void MenuBarLayer::registerWithTouchDispatcher() {
    // The last argument makes the bar swallow touches: one that ccTouchBegan claims by returning
    // true does not reach delegates further down.
    fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

bool MenuBarLayer::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    const float band = _mobile ? nsGuiSpecification::MENU_BAR_TOP_TILE_HEIGHT_MOBILE
                               : nsGuiSpecification::MENU_BAR_TOP_TILE_HEIGHT;
    // View coordinates count y from the top, so a small y is inside the bar.
    const fw::CCPoint at = touch->getLocationInView();
    if (!(at.y < band)) return false;

    const float W = fw::CCDirector::sharedDirector()->getVisibleSize().width;
    const float w = _wideTileWidth, n = _narrowTileWidth;
    int zone = -1;
    // Zones are tried from the right and the first match wins. On a large layout 1024 wide, x =
    // 800 fails 896 and 824 but passes 752, giving zone 2, Utilities. A touch exactly on a
    // boundary belongs to the tile on its left.
    for (int z = 0; z <= 6; ++z) {
        if (at.x > W - (w + float(z) * n)) {
            zone = z;
            break;
        }
    }
    // Touches left of the free slot, over the name or logo, and every touch while locked are left
    // unclaimed for whatever lies beneath.
    if (zone < 0 || _locked) return false;

    const int screen = _navigator.getCurrentScreen();
    // The touch is claimed without effect, so it does not fall through to the start screen.
    if (screen == kStartScreen) return true;
    if (screen == kDiscoveryScreen) {
        if (zone == 0) _navigator.requestScreen(kDiscoveryScreen);
        return true;
    }
    switch (zone) {
        case 0:
            _navigator.requestScreen(kMetersScreen);
            break;
        case 1:
            // Info works as a toggle. Leaving help also asks for the saved wizard state, because
            // the screen id alone would not say which wizard page the user came from.
            if (screen == kHelpScreen) {
                _navigator.requestScreen(_navigator.getSavedScreen());
                _navigator.requestWizardState(_navigator.getSavedWizardState());
            } else {
                _navigator.requestScreen(kHelpScreen);
            }
            break;
        case 2:
            _navigator.requestScreen(kUtilitiesScreen);
            break;
        case 3:
            _navigator.requestScreen(kPresetScreen);
            break;
        case 4:
            _navigator.requestScreen(kHomeScreen);
            break;
        case 5:
            _navigator.requestScreen(kWizardScreen);
            break;
        default:
            // The free slot left of the wizard tile is part of the bar but does nothing.
            break;
    }
    return true;
}

// Requests are made as soon as the finger lands, so the rest of a claimed touch has nothing left
// to do.
void MenuBarLayer::ccTouchMoved(fw::CCTouch*, fw::CCEvent*) {}

void MenuBarLayer::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {}
