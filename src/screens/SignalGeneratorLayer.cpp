#include "SignalGeneratorLayer.h"

SignalGeneratorLayer* SignalGeneratorLayer::create() {
    auto* layer = new SignalGeneratorLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

const char* SignalGeneratorLayer::getDisplayName() {
    return "Signal Generator";
}

const char* SignalGeneratorLayer::getPanelName() {
    return "SignalGenerator";
}

std::string SignalGeneratorLayer::getContext() const {
    return "SignalGenerator";
}

void SignalGeneratorLayer::update(float) {}

void SignalGeneratorLayer::onLoad() {
    setTouchEnabled(true);
}
