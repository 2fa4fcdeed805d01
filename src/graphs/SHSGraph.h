// SHSGraph: a bar graph of 31 vertical bars, each with a peak mark, coloured in four bands from
// green at the bottom through blue and purple to pink at the top.
//
// A user of the class sets each bar's level and peak (dB, -80 at the base line to +10 at the top)
// directly; nothing in the application makes one yet (no factory, no panel element). The bars lie
// where the director's visible area puts them, 796 points wide about its centre and 327 points tall
// from 323 points above its bottom, in the node's own space: the node's position moves them. Owned
// by its parent (retain/release). GUI thread only.
#pragma once

#include <array>

#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCNode.h"

class SHSGraph : public fw::CCNode {
public:
    static constexpr int kBarCount = 31;

    /// One bar's values; peakTimer is kept for a user of the class and read by nobody here.
    struct Bar {
        float level = -30.f;  ///< dB
        float peak = -30.f;   ///< dB
        float peakTimer = 0.f;
    };

    // --- Life cycle ---
    /// Every bar at -30 dB with its peak there; looks the shader up on the first call in the process.
    /// Always true; the node base's init is not run.
    bool init() override;
    /// While on stage the graph asks for a frame every tick, as its user writes the bars directly.
    void onEnter() override;
    void onExit() override;
    /// Every tick while on stage: asks for the next frame.
    void update(float dt) override;

    // --- Drawing ---
    /// drawBar for bars 0 to 30.
    void draw() override;
    /// The bar as a strip of 2 to 4 vertex pairs up to its level (none at -80 dB or below) and its
    /// peak mark, a yellow quad 4 points tall (none at -80 dB or below).
    void drawBar(int index);

    /// a + (b - a) x t per component in floating point, truncated; alpha from a.
    static fw::ccColor4B _parametricLinearColor(fw::ccColor4B const& a, fw::ccColor4B const& b, float t);

    std::array<Bar, kBarCount> bars;
};
