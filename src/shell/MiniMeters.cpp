#include "shell/MiniMeters.h"

#include <cassert>
#include <cmath>
#include <exception>
#include <limits>

#include "controls/binding/ControlSVT.h"
#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "framework/model/base/ccCreate.h"
#include "framework/render/CCDrawingPrimitives.h"
#include "link/NetPath.h"

const std::string nsMiniMeters::MUTE_SV_STRINGS[6] = {
    "LowLeftOutputMute",  "LowRightOutputMute", "MidLeftOutputMute",
    "MidRightOutputMute", "HighLeftOutputMute", "HighRightOutputMute",
};

namespace {

struct Slot {
    const char* object;
    const char* stateVariable;
    float x;  // left edge of the slot's rectangle, tablet points
};

const Slot kSlots[MiniMeters::kSlotCount] = {
    {"InputMeters", "LeftInput", 12},
    {"InputMeters", "RightInput", 22},
    {"OutputMeters", "LowLeftOutput", 48},
    {"OutputMeters", "LowRightOutput", 58},
    {"OutputMeters", "MidLeftOutput", 75},
    {"OutputMeters", "MidRightOutput", 85},
    {"OutputMeters", "HighLeftOutput", 102},
    {"OutputMeters", "HighRightOutput", 112},
    {"InputMeters", "LeftInputClip", 12},
    {"InputMeters", "RightInputClip", 22},
    // Each band's limiter is bound into both slots of its pair, so its mark sits over both meters.
    {"Low Outputs Limiter", "ThresholdMeter", 48},
    {"Low Outputs Limiter", "ThresholdMeter", 58},
    {"Mid Outputs Limiter", "ThresholdMeter", 75},
    {"Mid Outputs Limiter", "ThresholdMeter", 85},
    {"High Outputs Limiter", "ThresholdMeter", 102},
    {"High Outputs Limiter", "ThresholdMeter", 112},
};

// Each input or band pair is followed by its marks, so a band's readings arrive together.
const int kSubscriptionOrder[MiniMeters::kSlotCount] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};

const fw::ccColor4F kRed{1.f, 0.2f, 0.f, 1.f};
const fw::ccColor4F kYellow{1.f, 0.823529f, 0.f, 1.f};
const fw::ccColor4F kGreen{0.f, 1.f, 0.0705882f, 1.f};
const fw::ccColor4F kGrey{0.458824f, 0.458824f, 0.458824f, 1.f};
const fw::ccColor4F kBlack{0.f, 0.f, 0.f, 1.f};
const fw::ccColor4F kClear{0.f, 0.f, 0.f, 0.f};

constexpr float kMobileScale = 0.625f;

Tarnhollow::NetPath unitPath(const char* object, std::string const& stateVariable) {
    Tarnhollow::NetPath path;
    path.setNode(ControlServices::_deviceDefinition.address);
    path.setVD("Preset");
    path.addObject(object);
    path.setSV(stateVariable);
    return path;
}

}  // namespace

// ============================================================================================
// Creation
// ============================================================================================

MiniMeters::MiniMeters(bool mobile) : _mobile(mobile) {
    clearReadings();
}

MiniMeters* MiniMeters::create(int layout) {
    // Made whatever the layer's initialiser answers.
    MiniMeters* node = fw::ccCreate<MiniMeters>(
        [](MiniMeters* m) {
            m->init();
            return true;
        },
        layout != 1);
    node->schedule(schedule_selector(MiniMeters::update), kRequestInterval);
    return node;
}

MiniMeters::~MiniMeters() {
    unsubscribe();
}

// ============================================================================================
// Subscription
// ============================================================================================

void MiniMeters::subscribe() {
    assert(_meterSVs.empty());
    assert(_muteSVs.empty());
    Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
    _meterSVs.reserve(kSlotCount);
    for (int slot : kSubscriptionOrder) {
        const Slot& s = kSlots[slot];
        // Every reply is notified: a mirror reports no change when its first reading equals its
        // initial zero, and a slot must learn of its first reading to show anything.
        _meterSVs.push_back(OV4GuiSVUnits<float>::create(
            manager, unitPath(s.object, s.stateVariable),
            [this, slot](float value) { store(_values[slot], value); }, CT_METER_ON_REQUEST_NOTIFY));
    }
    _muteSVs.reserve(kMuteCount);
    for (int i = 0; i < kMuteCount; ++i) {
        _muteSVs.push_back(OV4GuiSVUnits<int>::create(
            manager, unitPath("OutputGains", nsMiniMeters::MUTE_SV_STRINGS[i]),
            [this, i](int mute) { store(_mutes[i], mute); }, CT_SUBSCRIBE));
    }
}

void MiniMeters::unsubscribe() {
    for (OV4GuiSVUnits<float>* binding : _meterSVs) delete binding;
    _meterSVs.clear();
    for (OV4GuiSVUnits<int>* binding : _muteSVs) delete binding;
    _muteSVs.clear();
}

void MiniMeters::clearReadings() {
    for (float& value : _values) value = std::numeric_limits<float>::quiet_NaN();
    for (int& mute : _mutes) mute = 0;
    setNeedsRedraw();
}

bool MiniMeters::hasReading(int slot) const {
    return !std::isnan(_values[slot]);
}

// ============================================================================================
// Per frame
// ============================================================================================

void MiniMeters::update(float) {
    for (OV4GuiSVUnits<float>* binding : _meterSVs) {
        try {
            if (auto* adapter = dynamic_cast<ControlSVT<float>*>(binding->getControlSV()))
                adapter->requestMeterValue(false);
        } catch (std::exception const&) {
            // A request that cannot go out now is asked again at the next round.
        }
    }
}

template <typename T>
void MiniMeters::store(T& field, T value) {
    // Readings repeat while the level stands still; only a change needs a frame.
    if (field == value) return;
    field = value;
    setNeedsRedraw();
}

void MiniMeters::draw() {
    for (int slot = 0; slot < kSlotCount; ++slot) drawMeter(slot);
}

void MiniMeters::drawMeter(int slot) {
    if (!hasReading(slot)) return;
    const int mute = slot >= 2 && slot < 8 ? _mutes[slot - 2] : 0;
    const Shape shape = meterShape(slot, _values[slot], mute, _mobile);
    fw::ccDrawSolidRect(shape.origin, shape.destination, shape.colour);
}

// ============================================================================================
// Shapes
// ============================================================================================

MiniMeters::Shape MiniMeters::meterShape(int slot, float value, int mute, bool mobile) {
    assert(slot >= 0 && slot < kSlotCount);
    const float x = kSlots[slot].x;
    Shape shape;
    if (slot < 8) {
        // Below -50 dB nothing, then a minimal bar up to -29 dB, then linear to full at 0 dB (and
        // past it). Written so that a NaN reading shows no bar.
        float fill = 0.f;
        if (value >= -50.f) fill = value < -29.f ? 1.f / 30.f : value / 30.f + 1.f;
        if (slot >= 2 && mute == 1) {
            shape.colour = kGrey;
            fill = 1.f;
        } else if (value > -1.5f) {
            shape.colour = kRed;
        } else if (value > -3.f) {
            shape.colour = kYellow;
        } else {
            shape.colour = kGreen;
        }
        shape.origin = fw::CCPoint(x, 16.f);
        shape.destination = fw::CCPoint(x + 6.f, 16.f + 40.f * fill);
    } else {
        if (slot < 10) {
            shape.colour = value == 1.f ? kRed : kBlack;
        } else if (value == 0.f) {
            shape.colour = kGreen;
        } else if (value == 1.f) {
            shape.colour = kYellow;
        } else if (value == 2.f) {
            shape.colour = kRed;
        } else {
            shape.colour = kClear;
        }
        shape.origin = fw::CCPoint(x, 61.f);
        shape.destination = fw::CCPoint(x + 6.f, 67.f);
    }
    if (mobile) {
        shape.origin = fw::CCPoint(shape.origin.x * kMobileScale, shape.origin.y * kMobileScale);
        shape.destination =
            fw::CCPoint(shape.destination.x * kMobileScale, shape.destination.y * kMobileScale);
    }
    return shape;
}
