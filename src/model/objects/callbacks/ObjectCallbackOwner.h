// ObjectCallbackOwner: whoever made a callback and takes it back when the object holding it is
// destroyed. The object hands each of the owner's callbacks over exactly once, already unregistered.
#pragma once

namespace OV4 {

class ObjectCallback;  // a callback the owner made

class ObjectCallbackOwner {
public:
    virtual ~ObjectCallbackOwner() = default;

    /// The object `callback` was registered with is being destroyed; the callback is no longer
    /// registered anywhere and may be deleted or registered again.
    virtual void callbackReleased(ObjectCallback* callback) = 0;

protected:
    ObjectCallbackOwner() = default;
    ObjectCallbackOwner(ObjectCallbackOwner const&) = default;
    ObjectCallbackOwner& operator=(ObjectCallbackOwner const&) = default;
};

}  // namespace OV4
