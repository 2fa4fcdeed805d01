/*
 * Names the signal generator's panel, title and context for the base class, which loads the panel
 * from them; beyond that the screen only turns touch on.
 */
#include "framework/model/base/ccCreate.h"
#include "screens/SignalGeneratorLayer.h"

SignalGeneratorLayer* SignalGeneratorLayer::create() {
    return fw::ccCreate<SignalGeneratorLayer>();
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
