// ObjectCallback: the base of every observer registered with a processing object (addCallback). It
// sees the changes, validations and lock questions that pass through the object: type 0 with SV id
// 0 is object-wide (the object and all its descendants), type 1 watches one SV of the object only.
//
// Every hook does nothing by default. Not owned by the object: its maker deletes it, and its
// destructor unregisters it. An inactive callback is skipped by every dispatch except the per-SV
// lock question. Used on the thread that drives the model.
#pragma once

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class AttributeBase;        // an attribute of the object
class GlobalAddress;        // the requester of a change
class KivObject;            // the object a callback is registered with
class KivObjectPort;        // a port of the object
class ObjectCallbackOwner;  // takes a callback back when its object is destroyed
class SVBase;               // a state variable of the object

class ObjectCallback {
public:
    ObjectCallback() = default;
    /// Unregisters the callback from its object, if any.
    virtual ~ObjectCallback();
    ObjectCallback(ObjectCallback const&) = delete;
    ObjectCallback& operator=(ObjectCallback const&) = delete;

    // --- Hooks: `origin` is the object where the change happened ---
    virtual void onSvChange(KivObject& origin, SVBase& sv, bool changed, GlobalAddress const& requester);
    /// May rewrite `value` (of the SV's type) before it is stored.
    virtual void onSvValidate(KivObject& origin, SVBase& sv, KivValue& value, GlobalAddress const& requester);
    virtual void onSvAttributeChange(KivObject& origin, SVBase& sv, unsigned short attributeId,
                                     GlobalAddress const& requester);
    virtual void onAttributeChange(KivObject& origin, AttributeBase& attribute,
                                   GlobalAddress const& requester);
    virtual void onPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester);
    virtual void startSensorRead(KivObject& origin, SVBase& sv);
    /// True to refuse changes of the SV; false here.
    virtual bool isLocked(KivObject& origin, SVBase& sv, GlobalAddress const& requester);

    // --- Identity ---
    /// Who takes the callback back when its object is destroyed; null here.
    virtual ObjectCallbackOwner* getOwner();
    /// "Callback".
    virtual KivString toString();
    /// 0: object-wide; 1: one SV of the object.
    virtual unsigned int getType() const;
    /// The watched SV; 0 for an object-wide callback.
    virtual unsigned short getSVId() const;

    // --- State ---
    /// The object the callback is registered with; null when none.
    KivObject* getRegisteredObject() const { return _registeredObject; }
    bool isActive() const { return _active; }
    void setActive(bool active) { _active = active; }

private:
    friend class KivObject;  // keeps the link in step with its registry

    KivObject* _registeredObject = nullptr;
    bool _active = true;
};

}  // namespace OV4
