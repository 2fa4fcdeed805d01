#include "shell/ScreenTable.h"

#include <array>

namespace {

std::array<ScreenTable::Creator, ScreenTable::kLastScreen + 1>& creators() {
    static std::array<ScreenTable::Creator, ScreenTable::kLastScreen + 1> table;
    return table;
}

ScreenTable::ScreenHook& onOffRebuild() {
    static ScreenTable::ScreenHook hook;
    return hook;
}

ScreenTable::Hook& presetReset() {
    static ScreenTable::Hook hook;
    return hook;
}

bool inRange(int screenId) {
    return screenId >= ScreenTable::kFirstScreen && screenId <= ScreenTable::kLastScreen;
}

}  // namespace

void ScreenTable::setCreator(int screenId, Creator creator) {
    if (inRange(screenId)) creators()[size_t(screenId)] = std::move(creator);
}

ControlLayer* ScreenTable::create(int screenId) {
    if (!hasCreator(screenId)) return nullptr;
    return creators()[size_t(screenId)]();
}

bool ScreenTable::hasCreator(int screenId) {
    return inRange(screenId) && bool(creators()[size_t(screenId)]);
}

void ScreenTable::setOnOffRebuild(ScreenHook hook) {
    onOffRebuild() = std::move(hook);
}

void ScreenTable::rebuildOnOff(ControlLayer& home) {
    if (onOffRebuild()) onOffRebuild()(home);
}

void ScreenTable::setPresetReset(Hook hook) {
    presetReset() = std::move(hook);
}

void ScreenTable::resetPresets() {
    if (presetReset()) presetReset()();
}

void ScreenTable::clear() {
    for (auto& creator : creators()) creator = nullptr;
    onOffRebuild() = nullptr;
    presetReset() = nullptr;
}
