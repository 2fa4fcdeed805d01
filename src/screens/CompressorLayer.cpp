#include "screens/CompressorLayer.h"

#include "controls/table/DeviceDefinition.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/CompressorGraph.h"
#include "link/NetPath.h"

CompressorLayer* CompressorLayer::create() {
    return fw::ccCreate<CompressorLayer>();
}

const char* CompressorLayer::getDisplayName() {
    return "Compressor";
}

const char* CompressorLayer::getPanelName() {
    return "Compressor";
}

std::string CompressorLayer::getContext() const {
    return "Compressor";
}

void CompressorLayer::onLoad() {
    buttonNames = {"ButtonOnOff",         "Button166",        "Button163",          "ButtonThresholdUp",
                   "ButtonThresholdDown", "ButtonGainUp",     "ButtonGainDown",     "ButtonRatioUp",
                   "ButtonRatioDown",     "ButtonSilkbendUp", "ButtonSilkbendDown", "ButtonMoreUp",
                   "ButtonMoreDown"};
    sliderNames = {"ThresholdSlider", "GainSlider", "RatioSlider", "SilkbendSlider", "MoreSlider"};
    labelNames = {"ThresholdValueLabel", "GainValueLabel", "RatioValueLabel", "SilkbendValueLabel",
                  "MoreValueLabel"};
    hookUpSVsWithUIControls();
    setTouchEnabled(true);
}

void CompressorLayer::onUnload() {
    thresholdMeter.unbind();
}

void CompressorLayer::hookUpSVsWithUIControls() {
    auto found = components->find("graph");
    if (found != components->end())
        if (auto* graph = dynamic_cast<CompressorGraph*>(found->second)) graph->bindVariablesToSV();
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD("Preset")
        .addObject("Compressor")
        .setSV("ThresholdMeter");
    thresholdMeter.bind(*components, path);
}
