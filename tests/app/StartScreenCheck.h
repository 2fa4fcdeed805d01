// What a screenshot of the start screen right after launch must show, checked by regions so that
// small changes of drawing do not matter.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "framework/gl/FrameImage.h"

namespace testsupport {

inline int colourDistance(fw::FrameImage::Pixel a, int r, int g, int b) {
    return std::max({std::abs(int(a.r) - r), std::abs(int(a.g) - g), std::abs(int(a.b) - b)});
}

inline void expectStartScreen(const fw::FrameImage& image) {
    ASSERT_EQ(image.width(), 1024);
    ASSERT_EQ(image.height(), 768);

    // The menu bar's band (the top 70 points) shows only the background: no logo, tiles or
    // preset display. The background's gradient starts at #262b33.
    for (int x = 4; x < image.width(); x += 8)
        for (int y = 4; y < 66; y += 10)
            ASSERT_LE(colourDistance(image.pixel(x, y), 0x26, 0x2b, 0x33), 6) << x << "," << y;

    // The start panel: the accent-blue search button right of centre, the plain demo button left of
    // it, and the light emblem text above them.
    const auto search = image.pixel(560, 556);
    EXPECT_LE(colourDistance(search, 0x2e, 0x86, 0xde), 24)
        << int(search.r) << "," << int(search.g) << "," << int(search.b);
    const auto demo = image.pixel(176, 556);
    EXPECT_LE(colourDistance(demo, 0x2b, 0x30, 0x38), 24)
        << int(demo.r) << "," << int(demo.g) << "," << int(demo.b);
    std::set<uint32_t> emblem;
    for (int y = 170; y < 330; y += 2)
        for (int x = 330; x < 700; x += 2) {
            const auto p = image.pixel(x, y);
            if (p.r > 200 && p.g > 200 && p.b > 200) emblem.insert(uint32_t(y) << 16 | uint32_t(x));
        }
    EXPECT_GT(emblem.size(), 100u) << "the emblem's light text";
}

}  // namespace testsupport
