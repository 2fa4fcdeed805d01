// CCTouch: one finger (here: the left mouse button) from press to release.
//
// Positions are kept in view coordinates (design points, origin top-left, y down) as the platform
// delivers them; getLocation() and friends convert to GL coordinates (origin bottom-left, y up)
// through the director. Created by the platform layer; dispatched by CCTouchDispatcher.
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/CCObject.h"

namespace fw {

class CCTouch : public CCObject {
public:
    CCTouch() = default;

    // --- GL coordinates ---
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    CCPoint getStartLocation() const;
    /// Location minus previous location.
    CCPoint getDelta() const;

    // --- View coordinates ---
    CCPoint getLocationInView() const { return m_point; }

    int getID() const { return m_nId; }
    /// Moves the touch to (x, y) in view coordinates; the first call also sets the start point.
    void setTouchInfo(int id, float x, float y);

private:
    int m_nId = 0;
    bool m_startPointCaptured = false;
    CCPoint m_startPoint;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

}  // namespace fw
