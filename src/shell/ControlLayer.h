// ControlLayer: the base of every screen the main scene shows.
//
// Builds itself from its panel file (getPanelName, under getContext) through PanelLoader, pages
// between the file's panels with page dots along the bottom edge, finds its components by id, and
// guards the lifecycle hooks so each runs once per transition (load/unload, subscribe/unsubscribe,
// show/hide, pause/resume). It also forwards to the application's one controller manager and the
// record of the connected unit (ControlServices). Owned by the scene (retain/release); subclasses
// override the hooks and the naming functions. GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "controls/binding/OV4Layer.h"
#include "controls/panel/PanelLoader.h"
#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"

class DeviceDefinition;  // the connected unit's record

namespace fw {
class CCEvent;
class CCNode;
class CCSprite;
class CCTouch;
}  // namespace fw

namespace Tarnhollow {
class ControllerManager;
class NetPath;
}  // namespace Tarnhollow

class ControlLayer : public OV4Layer {
public:
    /// No panels; the component map is the shared one.
    ControlLayer();
    ~ControlLayer() override;

    // --- Lifecycle (each hook runs once per transition) ---
    /// Clears the lifecycle flags, initialises the layer (false from it is returned), enables the
    /// back and menu keys and calls onInit().
    bool init() override;
    /// Builds the panels, the page dots and the component map, sets the "title" label, calls
    /// onLoad(), shows panel 0 and schedules the update (updateInterval). Nothing when already
    /// loaded.
    void load();
    /// Ends the focus of a text box of this screen first (its edit goes out); then,
    /// when loaded: unsubscribes (when subscribed), empties the component map, stops the update,
    /// calls onUnload(). The panel nodes stay children of the layer.
    void unload();
    void subscribe();
    /// Ends the focus of a text box of this screen first, so an edit not yet entered is sent
    /// while the screen's bindings still send; then onUnsubscribe() when subscribed.
    void unsubscribe();
    void show();
    void hide();
    /// Unsubscribes, then onPause(). Nothing when paused.
    void pause();
    /// Subscribes, then onResume(). Nothing unless paused.
    void resume();
    bool isLoaded() const { return _loaded; }
    bool isSubscribed() const { return _subscribed; }

    // --- Panels ---
    /// Shows panel i (the others move far outside the view, so their bound controls keep running),
    /// places the dots, makes panel i's ids the component map and calls onShowPanel(i). Nothing for
    /// an index out of range.
    void showLayer(int i);
    /// The panel after the current one, wrapping to 0.
    void showNextLayer();

    // --- Components ---
    /// Rebinds the bound control with that id to `path`. Otherwise throws OV4::OV4Exception
    /// "Supplied SV doesn't exist for subscription" when `mustExist`, else does nothing. The
    /// lookup enters an absent id with a null entry.
    void subscribeSV(std::string const& id, Tarnhollow::NetPath const& path, bool mustExist);
    /// The shown panel's component with that id as T; null when absent or of another kind.
    template <typename T>
    T* componentAs(std::string const& id) const {
        auto found = components->find(id);
        return found == components->end() ? nullptr : dynamic_cast<T*>(found->second);
    }
    /// When the component `id` is an RZ4ControlButton: gives it the tag and adds `action`, with this
    /// screen as target, for touch-up-inside. A missing id or another component is skipped.
    void hookUpButtonById(std::string const& id, int tag, fw::SEL_CCControlHandler action);

    // --- Per frame ---
    /// What load() schedules for a screen that updates: calls update(dt) and catches whatever
    /// escapes it, so no exception leaves the scheduler (the frame's work is skipped and a
    /// diagnostic written).
    void updateHandler(float dt);
    void update(float dt) override;
    /// Seconds between the screen's updates: load() schedules updateHandler at this interval once
    /// the screen is built, and unload() stops it. kNoUpdate (the default): never scheduled.
    virtual float updateInterval() const;
    static constexpr float kNoUpdate = -1.f;

    // --- Input ---
    /// Hand the keys to the parent when it is a ScreenHost.
    void keyBackClicked() override;
    void keyMenuClicked() override;
    /// A touch in the page-dot strip shows the next panel. Never claims the touch.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Targeted at priority 2, swallowing what it claims.
    void registerWithTouchDispatcher() override;

    // --- What a screen is (override) ---
    /// The title shown in the panel's "title" label; null for none.
    virtual const char* getDisplayName();
    /// The panel file; null or empty for none.
    virtual const char* getPanelName();
    /// The state-variable context its "sv" texts are read under.
    virtual std::string getContext() const;

    // --- Shared state ---
    /// The connected unit (empty until the discovery screen stores one): the record that
    /// ControlServices holds.
    static void setDeviceInformation(DeviceDefinition const& device);
    /// The application's one controller manager (ControlServices::getCtrlMgr).
    static Tarnhollow::ControllerManager* getCtrlMgr();
    static DeviceDefinition& _deviceDefinition;
    /// The component map of the screen now loaded, shared by every screen.
    static std::map<std::string, fw::CCNode*> emptyComponentMap;

    std::vector<PanelLoader::PanelInfo> panels;      ///< the file's panels in order
    std::map<std::string, fw::CCNode*>* components;  ///< the shown panel's ids (the shared map)
    int currentPanel = 0;                            ///< index of the shown panel
    fw::CCRect pageDotStrip;                         ///< view coordinates (y down); empty below 2 panels
    std::vector<fw::CCSprite*> pageDots;             ///< the "on" dot first; children of the layer

protected:
    // --- Hooks (empty here) ---
    virtual void onInit();
    virtual void onSubscribe();
    virtual void onUnsubscribe();
    virtual void onLoad();
    virtual void onUnload();
    virtual void onShow();
    virtual void onHide();
    virtual void onPause();
    virtual void onResume();
    virtual void onShowPanel(int i);

private:
    void makePageDots();

    bool _subscribed = false;
    bool _loaded = false;
    bool _paused = false;
    bool _hidden = false;
    float _firstDotX = 0.f;   ///< x of the first dot's centre
    float _dotY = 0.f;        ///< y of the dots' centres
    float _dotSpacing = 0.f;  ///< between dot centres
};
