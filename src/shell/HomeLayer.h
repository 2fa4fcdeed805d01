// HomeLayer: screen 3, the home screen: the diagram of the connected unit's signal chain.
//
// Loaded from the panel "Home". The diagram follows the unit's configuration (stereo or dual
// graphic EQ, stereo or mono input, how many output bands) as the scene derives it, each block
// with on/off state shows its "on" or "off" image after the unit's on/off state variable of that
// module, and a touch on a block opens the module's screen. The screen also listens to the
// firmware check and offers the utilities screen when a newer firmware is reported.
//
// The on/off states live in the static table onOffItemList, written only by the one callback
// _svOnOffChanged that every home screen registers, so a mirror that outlives its screen never
// calls into a destroyed one. Made by the scene's switcher (create), owned by the scene graph.
// GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "link/SVAspectType.h"
#include "shell/ControlLayer.h"
#include "shell/FirmwareUpdateListener.h"
#include "shell/HomeDiagram.h"

class RZ4Dialog;  // the firmware dialog

namespace Tarnhollow {
class GuiSV;  // mirror of one state variable
}

class HomeLayer : public ControlLayer, public FirmwareUpdateListener {
public:
    /// One row of the on/off table, parallel to the blocks (HomeDiagram::blocks()).
    struct OnOffItem {
        std::string object;         ///< the processing object; empty for a block without state
        std::string stateVariable;  ///< its on/off state variable
        std::string onImage;        ///< component id of the "on" image
        std::string offImage;       ///< component id of the "off" image
        bool state;                 ///< true: on
    };

    enum Tag : int { TAG_FIRMWARE_OK = 10000, TAG_FIRMWARE_CANCEL = 10001 };
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static HomeLayer* create();
    /// Removes itself from the firmware service if it is still registered, then releases the on/off
    /// mirrors.
    ~HomeLayer() override;

    // --- What the screen is ---
    const char* getDisplayName() override;
    const char* getPanelName() override;

    // --- Per frame ---
    /// Shows the diagram once the configuration was read, shows and hides its parts by the scene's
    /// graphic EQ, mixer and crossover values, and shows each block's "on" or "off" image.
    void update(float dt) override;

    // --- Touch ---
    /// Claims a touch that begins on a block whose component and ancestors are all visible (the
    /// first such block in row order); otherwise the screen base decides.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// A touch that ends inside the block it began on, still shown, requests the block's screen
    /// (and panel index where it has one) from the scene.
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;
    int getTouchedBlock() const { return _touchedBlock; }

    // --- On/off state ---
    /// Every row's state := off; then each row with an object gets the unit's mirror of its on/off
    /// state variable with the shared callback on its text, kept in this screen's list.
    void setupOnOffSubs();
    /// Releases this screen's on/off mirrors (a mirror no other binding holds ends its
    /// subscription). The scene's rebuild after a configuration change calls this, then
    /// setupOnOffSubs.
    void clearOnOffSubs();
    size_t onOffMirrorCount() const { return _onOffSVs.size(); }
    /// The scene's rebuild after the unit's configuration changed, for the home screen shown:
    /// clearOnOffSubs, then setupOnOffSubs. Any other screen is left alone.
    static void rebuildOnOff(ControlLayer& screen);
    /// The callback of every on/off mirror: a text report sets the state of the first row whose
    /// object is the mirror's; only exactly "Off" is off. Other aspects are ignored.
    static void _svOnOffChanged(Tarnhollow::GuiSV& sv, Tarnhollow::SV_ASPECT_TYPE aspect);
    static std::array<OnOffItem, HomeDiagram::kBlockCount> onOffItemList;

    // --- Firmware ---
    /// The firmware dialog's action: OK requests the utilities screen, then OK and Cancel hide it.
    void handleButton(fw::CCObject* sender, unsigned int event);
    void updateProgress(int percent) override;
    /// A newer firmware exists: opens the firmware dialog. The firmware service calls this on the
    /// GUI thread, from its report drain.
    void updateAvailable(bool available, std::string imageUrl) override;
    void networkError() override;
    RZ4Dialog* getFirmwareDialog() const { return _firmwareDialog; }

    // --- Inspection ---
    std::vector<std::string> const& getBlockNames() const { return _blockNames; }

protected:
    /// Fills the block names, turns touches off (the scene turns them on every
    /// frame), hides the diagram, subscribes the on/off states, makes the firmware dialog and
    /// registers with the firmware service.
    void onLoad() override;
    /// Leaves the firmware service.
    void onUnload() override;

private:
    HomeLayer() = default;
    template <typename T, typename Init, typename... Args>
    friend T* fw::ccCreate(Init, Args&&...);  // create() builds through it

    /// The component of that id, or null (the map is not extended).
    fw::CCNode* component(std::string const& id) const;
    void setComponentVisible(std::string const& id, bool visible);
    /// The node and all of its ancestors are visible.
    static bool isShown(fw::CCNode* node);
    /// The touch lies inside the node's own rectangle.
    static bool isInside(fw::CCNode* node, fw::CCTouch* touch);
    void updateOnOffImages();
    void leaveFirmwareService();

    std::vector<std::string> _blockNames;
    int _touchedBlock = -1;
    std::vector<std::shared_ptr<Tarnhollow::GuiSV>> _onOffSVs;
    RZ4Dialog* _firmwareDialog = nullptr;  ///< child
    bool _listening = false;               ///< registered with the firmware service
};
