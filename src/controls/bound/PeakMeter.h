// PeakMeter: a vertical bound meter with a peak marker, signal thresholds, an overload state and a
// mute state.
//
// A reading between the lower and the upper signal threshold shows as the upper threshold (a
// signal is present), one at or below the lower threshold as the minimum. The marker jumps up to
// each higher reading and falls back towards the current level by one hundredth of the range at
// every lower reading and every 0.02 s (a framework timer), until it reaches the level. Always in
// the units aspect, polled by the mirror. Made autoreleased; the scene graph owns it; it retains
// its peak sprite. GUI thread only.
#pragma once

#include "controls/bound/OV4Meter.h"

class PeakMeterListener;

class PeakMeter : public OV4Meter {
public:
    PeakMeter() : OV4Meter(false, false) {}
    ~PeakMeter() override;

    // --- Creation ---
    /// The three images as nine-slice sprites, then the next overload.
    static PeakMeter* create(char const* background, char const* fill, char const* peak,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             float min, float max);
    /// A peak meter on 0..1 bound to the units aspect as a polled meter (control type 2),
    /// autoreleased; `min` and `max` are not used: the owner sets the range afterwards.
    static PeakMeter* create(fw::extension::CCScale9Sprite* background, fw::extension::CCScale9Sprite* fill,
                             fw::extension::CCScale9Sprite* peak, Tarnhollow::ControllerManager& manager,
                             Tarnhollow::NetPath const& path, float min, float max);
    /// The meter's sprites, then the peak sprite (when given) as a child at z 5, anchored at its
    /// bottom centre.
    virtual bool initWithSprites(fw::extension::CCScale9Sprite* background,
                                 fw::extension::CCScale9Sprite* fill, fw::extension::CCScale9Sprite* peak);
    using OV4Meter::initWithSprites;

    // --- Readings ---
    /// A reading from the unit, shown unless muted.
    void updateControl(float const& value) override;
    /// Shows a reading through the thresholds, updates the overload state, starts the fall timer and
    /// moves the marker. Writes nothing to the state variable.
    void setValue(float value) override;

    // --- Peak marker ---
    virtual float getPeakLevel() { return _peakLevel; }
    /// Below the shown value the marker lands on it and the fall stops; above the maximum it stays
    /// at the maximum.
    virtual void setPeakLevel(float level);
    /// One step of the marker: up to the value from a higher reading, else one fall step.
    void updatePeakLevel(bool fromReading);
    /// The fall timer's step (also the bound node's per-frame update).
    void update(float dt) override;
    /// Starts the fall timer.
    void onInit();

    // --- Thresholds, mute, overload ---
    virtual float getLowerSignalThreshold() { return _lowerThreshold; }
    virtual void setLowerSignalThreshold(float value) { _lowerThreshold = value; }
    virtual float getUpperSignalThreshold() { return _upperThreshold; }
    virtual void setUpperSignalThreshold(float value) { _upperThreshold = value; }
    virtual bool getMuteState() { return _muted; }
    /// While muted readings are dropped; with a value at hand the meter shows the lower threshold
    /// (muted) or the adapter's current value (unmuted).
    virtual void setMuteState(bool muted);
    bool getOverloadState() const { return _overload; }
    /// The listener told of overload changes (not owned; null for none).
    void subscribeToMeterEvents(PeakMeterListener* listener) { _listener = listener; }

    // --- Sprites and size ---
    virtual fw::extension::CCScale9Sprite* getPeakSprite() { return _peakSprite; }
    virtual void setPeakSprite(fw::extension::CCScale9Sprite* sprite);
    /// The meter's size; the marker spans the width at the bar's centre line.
    void setPreferredSize(fw::CCSize size) override;
    /// The bar, then the marker at its level on the linear scale.
    void needsLayout() override;

private:
    void setOverload(bool overload);

    float _peakLevel = 0.f;
    float _lowerThreshold = 0.f;
    float _upperThreshold = 0.f;
    bool _muted = false;
    fw::extension::CCScale9Sprite* _peakSprite = nullptr;  ///< retained
    PeakMeterListener* _listener = nullptr;                ///< not owned
    bool _overload = false;
};
