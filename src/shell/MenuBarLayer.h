// MenuBarLayer: the bar along the top edge of the window, above every screen.
//
// From right to left: the meters tile (with the mini meters inside), the info, utilities, presets,
// home and wizard tiles, a stretched background tile, the current preset's state icon, number and
// name, and on the tablet layout the logo at the left edge. A touch on a tile requests a screen;
// the tile of the screen shown is highlighted; while locked the bar ignores touches and its tiles are
// dimmed, so that it looks as locked as it is. The bar reaches
// the scene only through its Navigator (the scene implements it), so the shell's overlays do not
// depend on the scene. A child of the scene, which owns it; GUI thread only.
#pragma once

#include <string>

#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCLayer.h"

namespace fw {
class CCLabelBMFont;
class CCSprite;
}  // namespace fw

class MiniMeters;  // the level display inside the meters tile

class MenuBarLayer : public fw::CCLayer {
public:
    /// What the bar needs of the scene: the screen shown, the one help returns to, the requests,
    /// and the preset to show.
    class Navigator {
    public:
        // --- Screens ---
        /// The id of the screen shown (0: none).
        virtual int getCurrentScreen() const = 0;
        /// Whether a screen object is shown (an id outside 1 to 20 leaves none).
        virtual bool hasCurrentLayer() const = 0;
        /// The screen and wizard sub-state that leaving help returns to.
        virtual int getSavedScreen() const = 0;
        virtual int getSavedWizardState() const = 0;
        /// Asks for a screen (or wizard sub-state) at the next update; nothing else changes.
        virtual void requestScreen(int screenId) = 0;
        virtual void requestWizardState(int wizardState) = 0;

        // --- Preset shown ---
        /// The current preset's name, empty when there is none.
        virtual std::string GetPresetName() const = 0;
        /// The current preset's number 1 to 100, 0 when there is none.
        virtual int GetPresetNum() const = 0;
        /// 0 user, 1 factory, 2 edited.
        virtual int GetPresetState() const = 0;

    protected:
        ~Navigator() = default;
    };

    /// The bar's images, by their slot.
    enum Sprites : int {
        Meters = 0,
        Info = 1,
        Utilities = 2,
        Presets = 3,
        Wizard = 4,
        Home = 5,
        TopTile = 6,
        PresetUser = 7,  ///< its slot stays empty: the preset icon is held on its own
        SpriteCount = 8,
    };

    // --- Creation ---
    /// A new, initialised, autoreleased bar. `navigator` is borrowed and must outlive the bar;
    /// `layout` is the panel loader's layout flag (1 tablet, anything else mobile).
    static MenuBarLayer* create(Navigator& navigator, int layout = 1);
    /// Builds the bar: logo (tablet), tiles with the mini meters, background tile, preset icon,
    /// number and name. Images and fonts that cannot be loaded leave their element out.
    bool init() override;

    // --- Display ---
    /// Updates the preset shown, what is visible for the screen shown, the background tile's width
    /// and the highlights. The scene calls it after every screen switch and preset change.
    void refresh();
    /// Gives the sprite its highlighted ("On") or plain image; nothing when it does not exist or
    /// the image cannot be loaded.
    void setHighlight(Sprites sprite, bool highlighted);
    void setOpacity(Sprites sprite, unsigned char opacity);
    /// The sprite's image path, "MenuBar/" (tablet) or "MenuBar/mobile/" followed by its name and
    /// "On.png" or ".png"; empty for a value outside the slots.
    std::string assetForSprite(Sprites sprite, bool highlighted) const;

    // --- Mini meters ---
    void subscribe();
    /// Ends the meters' bindings (the unit went) and clears what they showed.
    void unsubscribe();
    /// Ends and makes again the meters' bindings (a new configuration); the levels stay until
    /// fresh readings arrive.
    void resubscribe();

    // --- Lock ---
    /// While locked the bar claims no touch, so touches reach the screen below, and its tiles show
    /// dimmed (kLockedTint).
    void setLocked(bool locked);
    static constexpr unsigned char kLockedTint = 110;
    bool isLocked() const { return _locked; }

    // --- Touch ---
    /// Targeted at priority -50 (ahead of the screens), swallowing what it claims.
    void registerWithTouchDispatcher() override;
    /// Claims a touch in the band that lands on a tile or the free slot left of the wizard tile
    /// while unlocked, and asks the navigator for that tile's screen.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    // --- Inspection ---
    fw::CCSprite* getSprite(Sprites sprite) const;
    fw::CCSprite* getPresetIcon() const { return _presetIcon; }
    fw::CCLabelBMFont* getPresetNumberLabel() const { return _presetNumber; }
    fw::CCLabelBMFont* getPresetNameLabel() const { return _presetName; }
    MiniMeters* getMiniMeters() const { return _miniMeters; }
    float getNameWidthLimit() const { return _nameWidthLimit; }

private:
    MenuBarLayer(Navigator& navigator, bool mobile);
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it
    /// A tile anchored at its top-right corner at x, on the bar's top edge; null without its image.
    fw::CCSprite* addTile(Sprites sprite, float x);
    /// Shows the name, cut back character by character with "..." until it fits the limit.
    void fitName(std::string const& name);
    void setTileVisibility(bool visible);

    Navigator& _navigator;
    bool _mobile;
    bool _locked = false;
    fw::CCLabelBMFont* _presetNumber = nullptr;
    fw::CCSprite* _presetIcon = nullptr;
    fw::CCLabelBMFont* _presetName = nullptr;
    fw::CCSprite* _sprites[SpriteCount] = {};  ///< children of the bar, or null
    float _wideTileWidth;
    float _narrowTileWidth;
    float _nameWidthLimit = 0.f;
    float _logoWidth;
    MiniMeters* _miniMeters = nullptr;  ///< child of the meters tile
};
