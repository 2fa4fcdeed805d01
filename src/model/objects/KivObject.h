// KivObject: the processing object, a node of the object tree that owns state variables.
//
// Here: what a state variable asks of its owner. Each SV reaches its owner through its definition and
// calls these virtual operations for its address, permissions, validation and notices. The bodies
// here are the plain object's: no validation, every notice ignored, flags passed unchanged; the
// permission test lets only the administrator (user 1) through. Used from one thread at a time.
#pragma once

#include "KivValue.h"
#include "LocalObjectAddress.h"

namespace OV4 {

class GlobalAddress;  // the requester of an access
class SVBase;         // a state variable of this object

class KivObject {
public:
    /// An object of a class, before it is read from a stream: id 0, no name.
    explicit KivObject(unsigned short classId);
    virtual ~KivObject();
    KivObject(KivObject const&) = delete;
    KivObject& operator=(KivObject const&) = delete;

    unsigned short getClassId() const { return _classId; }
    unsigned int getObjectId() const { return _objectId; }

    // --- Owner operations of state variables ---
    /// VD id and object id of the object's own address.
    virtual LocalObjectAddress getLocalAddress();
    /// True when the requester holds every bit of `mask` (0x10000 read, 0x20000 set) for the SV.
    virtual bool checkSVPermissions(GlobalAddress const& requester, unsigned short svId,
                                    unsigned int mask) const;
    /// While true, a disabled SV ignores sets and SV changes are offered to validateSVChange.
    virtual bool isValidationEnabled();
    /// May rewrite `value` (a value of the SV's type) before it is stored; may throw.
    virtual void validateSVChange(SVBase& sv, KivValue& value, GlobalAddress const& requester);
    /// After a set with notification was stored; `changed` when the value differs from before.
    virtual void onSVChange(SVBase& sv, bool changed, GlobalAddress const& requester);
    /// After a permitted read with notification.
    virtual void onSVRead(unsigned short svId, SVBase const& sv);
    /// After an SV attribute or the SV's instance flags (attribute 10) changed.
    virtual void onSvAttributeChange(SVBase& sv, unsigned short attributeId, GlobalAddress const& requester);
    /// May change an SV's definition flags before the SV reports them.
    virtual void overrideSvFlags(SVBase const& sv, unsigned int& flags);
    /// Asks the SV's sensor binding, if any, to read the sensor's value.
    virtual void startSensorRead(SVBase& sv);

private:
    unsigned int _objectId = 0;
    unsigned short _classId;
};

}  // namespace OV4
