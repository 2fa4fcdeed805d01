// ViewGeometry: how window points map to design-resolution points, for placing touches.
#pragma once

namespace fw {

struct ViewGeometry {
    /// Drawable pixels per window point (2 on a high-density screen).
    float pixelsPerPointX = 1.f, pixelsPerPointY = 1.f;
    /// Where the design area starts in drawable pixels, measured from the top-left corner; negative
    /// when the no-border policy crops the design area.
    float viewportLeft = 0.f, viewportTop = 0.f;
    /// Drawable pixels per design point.
    float scaleX = 1.f, scaleY = 1.f;

    /// The design point (y downwards) under a window point (y downwards).
    float designX(float windowX) const { return (windowX * pixelsPerPointX - viewportLeft) / scaleX; }
    float designY(float windowY) const { return (windowY * pixelsPerPointY - viewportTop) / scaleY; }
};

}  // namespace fw
