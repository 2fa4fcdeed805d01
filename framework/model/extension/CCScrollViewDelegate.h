// CCScrollViewDelegate: what a scroll view tells its owner.
#pragma once

namespace fw {
namespace extension {

class CCScrollView;

class CCScrollViewDelegate {
public:
    virtual ~CCScrollViewDelegate() = default;
    /// The content offset changed (by touch, animation or a setter).
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    /// The zoom changed; kept for owners that implement it (scroll views here never zoom).
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;
};

}  // namespace extension
}  // namespace fw
