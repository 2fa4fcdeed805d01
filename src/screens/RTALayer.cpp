/*
 * Feeds the analyser graph: on subscribing, the screen builds a polled binding for the level text
 * and moves it into the graph, which leaves its own update with nothing to do.
 */
#include "screens/RTALayer.h"

#include <memory>

#include "controls/binding/OV4GuiSVString.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/RTAGraph.h"
#include "link/NetPath.h"

RTALayer* RTALayer::create() {
    return fw::ccCreate<RTALayer>();
}

void RTALayer::onLoad() {
    setTouchEnabled(true);
}

void RTALayer::update(float) {}

void RTALayer::onSubscribe() {
    Tarnhollow::NetPath path;
    path.setNode(_deviceDefinition.address).setVD("Preset").addObject("RTA").setSV("AllMeters");
    std::unique_ptr<OV4GuiSVString> binding(
        OV4GuiSVString::create(*getCtrlMgr(), path, static_cast<std::string*>(nullptr), CT_METER_POLLED));
    // Until the move below, the local pointer owns the binding, so a missing or different
    // component frees it on return.
    auto found = components->find("graph");
    if (found == components->end()) return;
    if (auto* graph = dynamic_cast<RTAGraph*>(found->second)) graph->levelSource = std::move(binding);
}
