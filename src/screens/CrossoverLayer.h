// CrossoverLayer: screen 16, the unit's crossover (object "Crossover"): the band curves on the
// crossover graph above the controls of one band at a time (high-pass and low-pass frequency and
// slope, gain, polarity). Since a wrong setting can damage loudspeakers it opens locked: the editing
// controls ignore touches, a message and an overlay cover them and the graph is dimmed and ignores
// touches, until the lock button's warning is confirmed. The three band buttons edit "Band_1",
// "Band_2" and, by the scene's crossover configuration, "MonoSub", "Band_2" or "Band_3". Made by the
// scene's switcher (create), owned by the scene graph. GUI thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shell/ControlLayer.h"

class CrossoverGraph;
class RZ4Dialog;

class CrossoverLayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }
    enum Tag {
        TAG_HIGH_BAND = 0,
        TAG_MID_BAND = 1,
        TAG_LOW_BAND = 2,
        TAG_POLARITY_NORMAL = 9,
        TAG_POLARITY_INVERTED = 10,
        TAG_LOCK = 11,
        TAG_OK = 1000,
        TAG_CANCEL = 1001,
    };
    static constexpr char const* kWarning = "Warning! Adjusting crossover can potentially cause damage to speakers.";

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static CrossoverLayer* create();

    /// "Crossover" each.
    const char* getDisplayName() override;
    const char* getPanelName() override;
    std::string getContext() const override;

    /// The band list (0 "Band_1", 1 "Band_2", 2 "Band_3", 3 "MonoSub") a band button edits in a
    /// crossover configuration.
    static int bandListFor(int button, int configuration);

    /// The one handler of the band buttons, the lock button and the dialog's buttons, by tag.
    void handleButton(fw::CCObject* sender, unsigned int event);
    /// Rebinds the editing controls to the band of a band button.
    void hookUpSVsForBand(int button);
    /// Locked (false) or unlocked: the editing controls' touches, the message, the overlay, the graph.
    void setControlsEnabled(bool enabled);
    /// The highlight of a button; for a band button also the sliders' bars in the current band's
    /// colour.
    void setButtonAsHighlighted(bool on, int index);
    /// Shows or hides a button.
    void setButtonAsEnabled(bool shown, int index);

    CrossoverGraph* graph = nullptr;
    RZ4Dialog* warningDialog = nullptr;
    int currentBand = 0;
    std::vector<std::string> buttonNames;
    std::vector<std::string> sliderNames;
    std::array<std::vector<std::string>, 4> bandSVNames;

protected:
    /// Names, touch, the graph, locked controls, the warning dialog, the update every 1/30 s.
    void onLoad() override;
    /// Hooks the band and lock buttons up; highlights the current band and a polarity.
    void onShowPanel(int index) override;
    /// Binds the graph and the controls to the current band, locked.
    void onSubscribe() override;
    /// Follows the lock button, the configuration's band buttons and a band picked on the graph.
    void update(float dt) override;

private:
    void hookUpButton(int index);
    template <typename T>
    T* find(std::string const& id) const;
    int configuration() const;
};
