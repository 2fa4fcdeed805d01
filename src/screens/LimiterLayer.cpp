/*
 * Shows one of three output limiters, picked by the scene's current panel index. That index
 * selects a table row, whose context names the limiter object in the threshold meter's path and
 * whose display name titles the screen. onLoad binds the graphs and then the meter; onUnload
 * releases the meter.
 */
#include "screens/LimiterLayer.h"

#include "controls/table/DeviceDefinition.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/LimiterGraph.h"
#include "link/NetPath.h"
#include "shell/MainScene.h"

namespace {

struct LimiterVariant {
    char const* displayName;
    char const* context;
};

// Ordered by panel index less one: 1 is High, 2 is Mid and 3 is Low.
const LimiterVariant kLimiterVariants[] = {
    {"Limiter High Output", "High Outputs Limiter"},
    {"Limiter Mid Output", "Mid Outputs Limiter"},
    {"Limiter Low Output", "Low Outputs Limiter"},
};

/// The limiter of the scene's current panel index; null for an index without one.
LimiterVariant const* limiterVariant() {
    // With no scene the index counts as 0, which has no limiter. It is read again on every call,
    // so the answer follows the scene.
    const int index = ScreenHost::current() ? ScreenHost::current()->getCurrentPanelIndex() : 0;
    return index >= 1 && index <= 3 ? &kLimiterVariants[index - 1] : nullptr;
}

}  // namespace

LimiterLayer* LimiterLayer::create() {
    return fw::ccCreate<LimiterLayer>();
}

const char* LimiterLayer::getDisplayName() {
    LimiterVariant const* v = limiterVariant();
    return (v ? v : &kLimiterVariants[0])->displayName;
}

const char* LimiterLayer::getPanelName() {
    return "Limiter";
}

std::string LimiterLayer::getContext() const {
    if (LimiterVariant const* v = limiterVariant()) return v->context;
    throw OV4::OV4Exception("Unknown limiter layer menu sub state");
}

void LimiterLayer::onLoad() {
    for (char const* id : {"graph", "readOnlyGraph"}) {
        auto found = components->find(id);
        if (found != components->end())
            if (auto* graph = dynamic_cast<LimiterGraph*>(found->second)) graph->bindVariablesToSV();
    }
    // getContext throws for an index outside 1 to 3, which would leave onLoad before the meter is
    // bound.
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD("Preset")
        .addObject(getContext())
        .setSV("ThresholdMeter");
    thresholdMeter.bind(*components, path);
    setTouchEnabled(true);
}

void LimiterLayer::onUnload() {
    thresholdMeter.unbind();
}
