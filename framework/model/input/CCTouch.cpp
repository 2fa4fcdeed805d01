/*
 * Keeps a touch's points in view coordinates and converts them through the director on each query.
 */
#include "framework/model/input/CCTouch.h"

#include "framework/model/runtime/CCDirector.h"

namespace fw {

CCPoint CCTouch::getLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_point);
}

CCPoint CCTouch::getPreviousLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

CCPoint CCTouch::getStartLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_startPoint);
}

// Subtracts after conversion, so a finger moving down the view gives a negative y.
CCPoint CCTouch::getDelta() const {
    return getLocation() - getPreviousLocation();
}

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    m_prevPoint = m_point;
    m_point = CCPoint(x, y);
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        // On the first call m_prevPoint has just taken the default m_point; without this the first
        // delta would be a jump from there.
        m_prevPoint = m_point;
        m_startPointCaptured = true;
    }
}

}  // namespace fw
