// OV4CompRatioSlider: the compressor-ratio slider, whose 38 positions map onto a fixed table of
// percent values of the state variable's range.
//
// A drag writes the table entry of the nearest position; a reported value puts the thumb at the
// first position whose entry is not below it, so the slider's own value is the position scaled to
// 0..100 while the state variable holds the entry. Made autoreleased; the scene graph owns it. GUI
// thread only.
#pragma once

#include "controls/bound/OV4Slider.h"

class OV4CompRatioSlider : public OV4Slider {
public:
    /// The number of positions.
    static constexpr int kPositions = 38;
    /// The table, in percent of the range: n / 9.9 in single precision for n = 0..10, 12..30 by 2,
    /// 40..140 by 10, 190..390 by 50, and 990 (exactly 100).
    static const float _ratioValue[kPositions];

    // --- Creation (as OV4Slider's) ---
    static OV4CompRatioSlider* create(char const* background, char const* progress, char const* thumb,
                                      char const* selectedThumb, Tarnhollow::ControllerManager& manager,
                                      Tarnhollow::NetPath const& path, float min, float max);
    static OV4CompRatioSlider* create(char const* background, char const* progress, char const* thumb,
                                      Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                      float min, float max);

    // --- Positions ---
    /// The table entry for a point of the track.
    float compRatioValueForLocation(fw::CCPoint location);
    /// The position nearest a point of the track, 0..37.
    int positionForLocation(fw::CCPoint location);

    // --- Values and touch ---
    /// Puts the thumb at the first position whose entry is at least the value (the last one when
    /// none is).
    void updateControl(float const& value) override;
    /// Selected, grey thumb, writes the entry of the point.
    void sliderBegan(fw::CCPoint location) override;
    /// Writes the entry of the point.
    void sliderMoved(fw::CCPoint location) override;
    /// When selected, writes the entry of the thumb's place; then white thumb, not selected.
    void sliderEnded(fw::CCPoint location) override;
};
