// CCAnimation: a list of sprite frames with their delays, played by CCAnimate.
//
// One frame lasts its delay units times delayPerUnit seconds; the whole list plays `loops` times.
// With restoreOriginalFrame the sprite shows its original frame again when the animation stops.
#pragma once

#include "framework/model/base/CCObject.h"

namespace fw {

class CCArray;
class CCSpriteFrame;

class CCAnimation : public CCObject {
public:
    CCAnimation();
    ~CCAnimation() override;
    static CCAnimation* create();

    void addSpriteFrame(CCSpriteFrame* frame);
    /// Adds the whole image of a PNG file as a frame; ignored when it cannot be loaded.
    void addSpriteFrameWithFileName(const char* fileName);

    /// CCAnimationFrames.
    CCArray* getFrames() { return m_pFrames; }
    float getTotalDelayUnits() const { return m_fTotalDelayUnits; }
    void setDelayPerUnit(float delay) { m_fDelayPerUnit = delay; }
    /// One loop's length in seconds.
    float getDuration() const { return m_fTotalDelayUnits * m_fDelayPerUnit; }
    unsigned int getLoops() const { return m_uLoops; }
    void setRestoreOriginalFrame(bool restore) { m_bRestoreOriginalFrame = restore; }
    bool getRestoreOriginalFrame() const { return m_bRestoreOriginalFrame; }

private:
    CCArray* m_pFrames;
    float m_fTotalDelayUnits = 0.f;
    float m_fDelayPerUnit = 0.f;
    unsigned int m_uLoops = 1;
    bool m_bRestoreOriginalFrame = false;
};

}  // namespace fw
