// RTALayer: screen 11, the unit's real-time analyser on an RTAGraph.
//
// The screen binds the one text that carries every band level (Preset\RTA\AllMeters, polled as a
// meter) when it subscribes and hands the binding to its graph "graph", which reads and draws it
// every frame and owns it from then on. A binding no graph takes is freed at once, so a panel
// without the graph leaves no poller behind. Made by the scene's switcher (create), owned by the
// scene graph. GUI thread only.
#pragma once

#include <string>

#include "shell/ControlLayer.h"

class RTALayer : public ControlLayer {
public:
    static constexpr float kUpdateInterval = 1.f / 30.f;
    float updateInterval() const override { return kUpdateInterval; }

    /// A new, initialised, autoreleased screen; null when initialisation fails.
    static RTALayer* create();

    const char* getDisplayName() override { return "RTA"; }
    const char* getPanelName() override { return "RTA"; }
    std::string getContext() const override { return "RTA"; }
    void update(float dt) override;

protected:
    /// Turns touch on (the page dots).
    void onLoad() override;
    /// Binds the level text and gives it to the graph.
    void onSubscribe() override;
};
