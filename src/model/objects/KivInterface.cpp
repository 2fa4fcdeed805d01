/*
 * Turns every address-based request into a call on the live model: the device's node finds the
 * object, SV or attribute, and the element found does the work. Nothing found is kept after a
 * call, so an element deleted between two calls shows up as a failed lookup and not as a stale
 * pointer. The listing methods and a few name queries find the object as Admin and leave the
 * requester to the object's own method, which lets a hidden object answer. Value reads settle
 * permission in the lookup, while the setters hand the requester on to the SV or the object.
 */
#include "model/objects/KivInterface.h"

#include "core/addresses/InternalAddress.h"
#include "model/objects/Device.h"
#include "model/objects/KivObject.h"
#include "model/objects/Node.h"
#include "model/objects/VD.h"
#include "model/sv/AttributeBase.h"
#include "model/sv/SVBase.h"
#include "model/sv/SecurityException.h"

namespace OV4 {

// Keeps the address of the device and touches nothing of it, so the device may still be in the
// middle of its own construction here.
KivInterface::KivInterface(Device& device) : _device(&device) {}

// --- Resolution ---

Node& KivInterface::node() {
    // Dereferenced without a test: the device must hold its node whenever an operation runs, which
    // is why the interface has to be deleted first.
    return *_device->getNode();
}

// The node's lookup answers a missing or hidden object with an exception, so the callers can use
// the reference without a test of their own.
KivObject& KivInterface::object(LocalObjectAddress const& address, GlobalAddress const& requester) {
    return *node().findObject(address, requester);
}

// Read permission is settled here for whatever follows. A caller that changes the SV therefore
// needs read permission as well as set permission.
SVBase& KivInterface::sv(LocalSVAddress const& address, GlobalAddress const& requester) {
    return *node().findSV(address, requester);
}

// Tests in two steps: the lookup demands read permission, then the owner is asked for set
// permission. A user holding 0x10000 but not 0x20000 gets past the first step and fails at the
// second. A missing SV fails in the lookup, before SecurityException can arise.
SVBase& KivInterface::svToChange(LocalSVAddress const& address, GlobalAddress const& requester) {
    SVBase& found = sv(address, requester);
    // The SV's flag and attribute setters test no permission of their own.
    if (!found.getOwner()->checkSVPermissions(requester, address.svId, KivObject::PERMISSION_SV_SET))
        throw SecurityException("user cannot set sv");
    return found;
}

// --- Node and VDs ---

unsigned short KivInterface::getNodeAddress() {
    return node().getNodeAddress();
}

void KivInterface::getVDIds(std::vector<unsigned char>& ids, GlobalAddress const& requester) {
    node().getVDIds(ids, requester);
}

unsigned char KivInterface::getVDId(KivString const& name, GlobalAddress const& requester) {
    // The last argument asks for the exact spelling, case included, as in the other name lookups
    // of this interface.
    return node().findVD(name, requester, true)->getVDId();
}

unsigned short KivInterface::getVDClassId(unsigned char vdId) {
    // Resolved as Admin because the call carries no requester whose permission could be tested.
    return node().findVD(vdId, Admin)->getClassId();
}

bool KivInterface::vdExists(unsigned char vdId, GlobalAddress const& requester) {
    return node().hasVD(vdId, requester);
}

bool KivInterface::vdExists(KivString const& name, GlobalAddress const& requester) {
    return node().hasVD(name, requester, true);
}

void KivInterface::enableValidation(bool enabled) {
    node().enableValidation(enabled);
}

// --- Processing objects ---

bool KivInterface::poExists(LocalObjectAddress const& address, GlobalAddress const& requester) {
    return node().poExists(address, requester);
}

// The order matters: object() throws for a missing parent, while this test has to answer false.
// The parent is resolved only after poExists has found it for the requester, and by then Admin is
// enough.
bool KivInterface::poExists(LocalObjectAddress const& parent, KivString const& name,
                            GlobalAddress const& requester) {
    return node().poExists(parent, requester) &&
           object(parent, Admin).hasProcessingObject(name, requester, true);
}

// Only the object id comes from the child; the VD id is the parent's, since both live in the same
// VD. A child 258 under a parent in VD 3 gives the address VD 3, object 258. An unknown name
// throws BadObjectException.
LocalObjectAddress KivInterface::getPOChildObjectAddress(LocalObjectAddress const& parent,
                                                         KivString const& name,
                                                         GlobalAddress const& requester) {
    KivObject* child = object(parent, requester).findChildObject(name, requester, true);
    return LocalObjectAddress(parent.vdId, child->getObjectId());
}

// Two requesters are at work: Admin finds the object, the real one filters the children. A missing
// object throws before the vector is emptied.
void KivInterface::getPOObjectIds(LocalObjectAddress const& address, std::vector<unsigned int>& ids,
                                  GlobalAddress const& requester) {
    object(address, Admin).getObjectIds(ids, requester);
}

// Split as in getPOObjectIds: the object is found as Admin, and each SV id is then kept or left
// out by the requester's read permission on that SV.
void KivInterface::getPOSVIds(LocalObjectAddress const& address, std::vector<unsigned short>& ids,
                              GlobalAddress const& requester) {
    object(address, Admin).getSVIds(ids, requester);
}

// There is no requester to filter by, so the list holds the ids of referenced device abstractions
// as well as those the object owns.
void KivInterface::getPODeviceAbstractionIds(LocalObjectAddress const& address,
                                             std::vector<unsigned int>& ids) {
    object(address, Admin).getDeviceAbstractionIds(ids);
}

// The see permission is tested inside getAttributeIds, before it empties the vector. A caller that
// reuses one vector for several objects must empty it itself, or a hidden object seems to have the
// attributes of the one before it.
void KivInterface::getPOAttributeIds(LocalObjectAddress const& address, std::vector<unsigned short>& ids,
                                     GlobalAddress const& requester) {
    object(address, Admin).getAttributeIds(ids, requester);
}

KivString KivInterface::getPOName(LocalObjectAddress const& address, GlobalAddress const& requester) {
    return object(address, requester).getName();
}

// Passes the pointer on and takes no ownership. A callback the object already has is ignored; one
// registered with another object throws OV4Exception and stays where it is.
void KivInterface::addPOCallback(LocalObjectAddress const& address, ObjectCallback* callback,
                                 GlobalAddress const& requester) {
    object(address, requester).addCallback(callback);
}

// A callback this object does not hold is ignored without an error. The object must still be found
// for the requester, though: if the lookup throws, the callback remains registered.
void KivInterface::removePOCallback(LocalObjectAddress const& address, ObjectCallback* callback,
                                    GlobalAddress const& requester) {
    object(address, requester).removeCallback(callback);
}

// --- Attributes ---

bool KivInterface::attributeExists(LocalAttributeAddress const& address, GlobalAddress const& requester) {
    return object(address.object, requester).hasAttribute(address.attributeId);
}

bool KivInterface::attributeExists(LocalObjectAddress const& address, KivString const& name,
                                   GlobalAddress const& requester) {
    return object(address, requester).hasAttribute(name);
}

LocalAttributeAddress KivInterface::getAttributeAddress(LocalObjectAddress const& address,
                                                        KivString const& name,
                                                        GlobalAddress const& requester) {
    // An unknown name throws BadAttributeException with id 0, there being no real id to report.
    return LocalAttributeAddress(address, object(address, requester).findAttribute(name));
}

KivString KivInterface::getAttributeName(LocalAttributeAddress const& address,
                                         GlobalAddress const& requester) {
    return node().findAttribute(address, requester)->getName();
}

KivString KivInterface::getAttributeValueAsString(LocalAttributeAddress const& address,
                                                  GlobalAddress const& requester) {
    return node().findAttribute(address, requester)->getValueAsString();
}

KivValue KivInterface::getAttributeValueAsKivValue(LocalAttributeAddress const& address,
                                                   GlobalAddress const& requester) {
    return node().findAttribute(address, requester)->getValueAsKivValue();
}

// Goes through the object and not straight to the attribute, because the object's setter tests the
// change permission and reports the new value to the callbacks. A value written to the attribute
// itself would skip both.
void KivInterface::setAttributeValueFromString(LocalAttributeAddress const& address, KivString const& text,
                                               GlobalAddress const& requester) {
    object(address.object, requester).setAttributeValueFromString(address.attributeId, text, requester);
}

void KivInterface::setAttributeValueFromKivValue(LocalAttributeAddress const& address, KivValue const& value,
                                                 GlobalAddress const& requester) {
    object(address.object, requester).setAttributeValueFromKivValue(address.attributeId, value, requester);
}

// --- State variables: existence, names, flags ---

bool KivInterface::svExists(LocalSVAddress const& address, GlobalAddress const& requester) {
    return node().svExists(address, requester);
}

// Both steps use Admin for the object, so hiding the object does not hide an SV that may be read.
// poExists comes first because object() would throw where false is wanted.
bool KivInterface::svExists(LocalObjectAddress const& address, KivString const& name,
                            GlobalAddress const& requester) {
    return node().poExists(address, Admin) && object(address, Admin).hasSV(name, requester, true);
}

// The object is found as Admin and the name is looked up for the requester, so an address can be
// had for a readable SV of a hidden object.
LocalSVAddress KivInterface::getSVAddress(LocalObjectAddress const& address, KivString const& name,
                                          GlobalAddress const& requester) {
    return LocalSVAddress(address, object(address, Admin).findSV(name, requester, true));
}

KivString KivInterface::getSVName(LocalSVAddress const& address, GlobalAddress const& requester) {
    return sv(address, requester).getName();
}

bool KivInterface::isSVEnabled(LocalSVAddress const& address, GlobalAddress const& requester) {
    return sv(address, requester).isEnabled();
}

bool KivInterface::isSVSensor(LocalSVAddress const& address, GlobalAddress const& requester) {
    return sv(address, requester).isSensor();
}

// A lock is decided by the callbacks of the owner and its ancestors, so the owner is asked and not
// the SV. The SV lookup still demands read permission from the requester.
bool KivInterface::isSVLocked(LocalSVAddress const& address, GlobalAddress const& requester) {
    KivObject& owner = object(address.object, requester);
    return owner.isSVLocked(*owner.findSV(address.svId, requester), requester);
}

// Set permission is tested before the lock, so a requester without it gets false at once and no
// callback is asked. With it, the answer is the opposite of isSVLocked.
bool KivInterface::canSVBeLocked(LocalSVAddress const& address, GlobalAddress const& requester) {
    KivObject& owner = object(address.object, requester);
    SVBase& found = *owner.findSV(address.svId, requester);
    if (!owner.checkSVPermissions(requester, address.svId, KivObject::PERMISSION_SV_SET)) return false;
    return !owner.isSVLocked(found, requester);
}

// Read permission is enough, as nothing is set. For an SV that is no sensor, or a sensor without a
// binding, the owner does nothing.
void KivInterface::startSVSensorRead(LocalSVAddress const& address, GlobalAddress const& requester) {
    sv(address, requester).startSensorRead();
}

void KivInterface::setSVEnabled(LocalSVAddress const& address, bool enabled, GlobalAddress const& requester) {
    svToChange(address, requester).setEnabled(enabled, requester);
}

// --- State variables: reads ---

double KivInterface::getSVValueAsNormalized(LocalSVAddress const& address, GlobalAddress const& requester) {
    // The lookup has just tested the requester's read permission, so the value is taken as Admin;
    // the same holds for the three reads below.
    return sv(address, requester).getValueAsNormalized(Admin, true);
}

double KivInterface::getSVValueAsUnits(LocalSVAddress const& address, GlobalAddress const& requester) {
    return sv(address, requester).getValueAsUnits(Admin, true);
}

KivString KivInterface::getSVValueAsString(LocalSVAddress const& address, GlobalAddress const& requester,
                                           ControlLawStringFormat const& format) {
    return sv(address, requester).getValueAsString(Admin, format, true);
}

KivValue KivInterface::getSVValueAsKivValue(LocalSVAddress const& address, GlobalAddress const& requester) {
    return sv(address, requester).getValueAsKivValue(Admin, true);
}

// --- State variables: conversions ---

double KivInterface::getSVNormalizedFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                                 GlobalAddress const& requester) {
    // A conversion needs the SV's law and not its value, yet it starts with the same lookup as a
    // read. A requester that may not read the SV cannot convert with it either.
    return sv(address, requester).getNormalizedFromKivValue(value);
}

double KivInterface::getSVUnitsFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                            GlobalAddress const& requester) {
    return sv(address, requester).getUnitsFromKivValue(value);
}

KivString KivInterface::getSVStringFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                                GlobalAddress const& requester,
                                                ControlLawStringFormat const& format) {
    return sv(address, requester).getStringFromKivValue(value, format);
}

KivValue KivInterface::getSVKivValueFromNormalized(LocalSVAddress const& address, double position,
                                                   GlobalAddress const& requester) {
    return sv(address, requester).getKivValueFromNormalized(position);
}

KivValue KivInterface::getSVKivValueFromUnits(LocalSVAddress const& address, double units,
                                              GlobalAddress const& requester) {
    return sv(address, requester).getKivValueFromUnits(units);
}

KivValue KivInterface::getSVKivValueFromString(LocalSVAddress const& address, KivString const& text,
                                               GlobalAddress const& requester) {
    return sv(address, requester).getKivValueFromString(text);
}

std::vector<KivValue> KivInterface::getSVSuggestedScaleMarks(LocalSVAddress const& address,
                                                             GlobalAddress const& requester) {
    return sv(address, requester).getSuggestedScaleMarks();
}

std::vector<KivString> KivInterface::getSVEnums(LocalSVAddress const& address,
                                                GlobalAddress const& requester) {
    return sv(address, requester).getEnums();
}

// --- State variables: attributes ---

KivValue KivInterface::getSVAttributeAsKivValue(LocalSVAddress const& address, unsigned short attributeId,
                                                GlobalAddress const& requester) {
    // Reading an SV attribute takes read permission alone; the two setters below go through
    // svToChange, which also asks for set permission.
    return sv(address, requester).getAttributeAsKivValue(attributeId);
}

KivValue KivInterface::getSVAttributeAsKivValue(LocalSVAddress const& address, KivString const& name,
                                                GlobalAddress const& requester) {
    return sv(address, requester).getAttributeAsKivValue(name);
}

void KivInterface::setSVAttributeFromKivValue(LocalSVAddress const& address, unsigned short attributeId,
                                              KivValue const& value, GlobalAddress const& requester) {
    svToChange(address, requester).setAttributeFromKivValue(attributeId, value, requester);
}

void KivInterface::setSVAttributeFromKivValue(LocalSVAddress const& address, KivString const& name,
                                              KivValue const& value, GlobalAddress const& requester) {
    svToChange(address, requester).setAttributeFromKivValue(name, value, requester);
}

// --- State variables: sets and bumps ---

void KivInterface::setSVValueFromNormalized(LocalSVAddress const& address, double position,
                                            GlobalAddress const& requester) {
    // Uses sv() and not svToChange, and passes the real requester where the reads pass Admin:
    // value setters test the set permission themselves, and the requester travels on with the
    // change.
    sv(address, requester).setValueFromNormalized(position, requester, true);
}

void KivInterface::setSVValueFromUnits(LocalSVAddress const& address, double units,
                                       GlobalAddress const& requester) {
    sv(address, requester).setValueFromUnits(units, requester, true);
}

void KivInterface::setSVValueFromString(LocalSVAddress const& address, KivString const& text,
                                        GlobalAddress const& requester) {
    sv(address, requester).setValueFromString(text, requester, true);
}

void KivInterface::setSVValueFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                          GlobalAddress const& requester) {
    sv(address, requester).setValueFromKivValue(value, requester, true);
}

void KivInterface::bumpSVValueFromNormalized(LocalSVAddress const& address, double position,
                                             GlobalAddress const& requester) {
    // Bumps follow the path of the sets: lookup with read permission, then the SV's own operation
    // under the requester's identity.
    sv(address, requester).bumpValueFromNormalized(position, requester, true);
}

void KivInterface::bumpSVValueFromUnits(LocalSVAddress const& address, double units,
                                        GlobalAddress const& requester) {
    sv(address, requester).bumpValueFromUnits(units, requester, true);
}

void KivInterface::bumpSVValueFromString(LocalSVAddress const& address, KivString const& text,
                                         GlobalAddress const& requester) {
    sv(address, requester).bumpValueFromString(text, requester, true);
}

void KivInterface::bumpSVFromSteps(LocalSVAddress const& address, int steps, GlobalAddress const& requester) {
    sv(address, requester).bumpValueFromSteps(steps, requester, true);
}

}  // namespace OV4
