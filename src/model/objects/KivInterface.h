// KivInterface: the facade through which a protocol layer or an application works on a device model
// without holding pointers into it. Every element is named by a local address and every operation
// carries the requester, whose permissions apply; each call is resolved anew through the device's
// node. Lookups: an object needs see permission (bit 1) on its VD and on itself, an SV also read
// permission (0x10000) on the SV, so every SV operation, setters included, fails for a requester
// that may not read the SV. Nothing is caught: the lookups' and the SVs' exceptions reach the caller.
//
// Each Device makes one on itself and deletes it before its node. Borrows the device. Used from the
// thread that drives the model.
#pragma once

#include <vector>

#include "core/addresses/LocalAttributeAddress.h"
#include "core/addresses/LocalObjectAddress.h"
#include "core/addresses/LocalSVAddress.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class ControlLawStringFormat;  // the format of an SV's text
class Device;                  // the model the interface works on
class GlobalAddress;           // the requester of every operation
class KivObject;               // an object found by address
class Node;                    // the device's node, which resolves addresses
class ObjectCallback;          // an observer registered with an object
class SVBase;                  // an SV found by address

class KivInterface {
public:
    explicit KivInterface(Device& device);

    // --- Node and VDs ---
    unsigned short getNodeAddress();
    /// The ids of the VDs the requester may see, in id order, after emptying the vector.
    void getVDIds(std::vector<unsigned char>& ids, GlobalAddress const& requester);
    /// The id of the VD of that exact name; missing or hidden: BadVDException.
    unsigned char getVDId(KivString const& name, GlobalAddress const& requester);
    /// Asks no permission; a missing VD throws BadVDException.
    unsigned short getVDClassId(unsigned char vdId);
    bool vdExists(unsigned char vdId, GlobalAddress const& requester);
    bool vdExists(KivString const& name, GlobalAddress const& requester);
    /// Switches validation on every VD and its objects.
    void enableValidation(bool enabled);

    // --- Processing objects ---
    bool poExists(LocalObjectAddress const& address, GlobalAddress const& requester);
    /// The parent is visible to the requester and has a child of that exact name the requester may see.
    bool poExists(LocalObjectAddress const& parent, KivString const& name, GlobalAddress const& requester);
    /// The parent's VD and the id of its child of that exact name.
    LocalObjectAddress getPOChildObjectAddress(LocalObjectAddress const& parent, KivString const& name,
                                               GlobalAddress const& requester);
    /// The ids of the children the requester may see; the object itself may be hidden from it.
    void getPOObjectIds(LocalObjectAddress const& address, std::vector<unsigned int>& ids,
                        GlobalAddress const& requester);
    /// The SV ids the requester may read; the object itself may be hidden from it.
    void getPOSVIds(LocalObjectAddress const& address, std::vector<unsigned short>& ids,
                    GlobalAddress const& requester);
    void getPODeviceAbstractionIds(LocalObjectAddress const& address, std::vector<unsigned int>& ids);
    /// Every attribute id when the requester may see the object; else the vector stays as it was.
    void getPOAttributeIds(LocalObjectAddress const& address, std::vector<unsigned short>& ids,
                           GlobalAddress const& requester);
    KivString getPOName(LocalObjectAddress const& address, GlobalAddress const& requester);
    /// The object's addCallback and removeCallback; during the object's dispatch the change waits for
    /// its end as usual.
    void addPOCallback(LocalObjectAddress const& address, ObjectCallback* callback,
                       GlobalAddress const& requester);
    void removePOCallback(LocalObjectAddress const& address, ObjectCallback* callback,
                          GlobalAddress const& requester);

    // --- Attributes (the object must be visible; changes need object permission bit 2) ---
    /// Unlike the other existence tests, a missing or hidden object throws BadObjectException.
    bool attributeExists(LocalAttributeAddress const& address, GlobalAddress const& requester);
    bool attributeExists(LocalObjectAddress const& address, KivString const& name,
                         GlobalAddress const& requester);
    LocalAttributeAddress getAttributeAddress(LocalObjectAddress const& address, KivString const& name,
                                              GlobalAddress const& requester);
    KivString getAttributeName(LocalAttributeAddress const& address, GlobalAddress const& requester);
    KivString getAttributeValueAsString(LocalAttributeAddress const& address, GlobalAddress const& requester);
    KivValue getAttributeValueAsKivValue(LocalAttributeAddress const& address,
                                         GlobalAddress const& requester);
    void setAttributeValueFromString(LocalAttributeAddress const& address, KivString const& text,
                                     GlobalAddress const& requester);
    void setAttributeValueFromKivValue(LocalAttributeAddress const& address, KivValue const& value,
                                       GlobalAddress const& requester);

    // --- State variables: existence, names, flags ---
    bool svExists(LocalSVAddress const& address, GlobalAddress const& requester);
    /// The object exists at all and holds an SV of that exact name the requester may read.
    bool svExists(LocalObjectAddress const& address, KivString const& name, GlobalAddress const& requester);
    LocalSVAddress getSVAddress(LocalObjectAddress const& address, KivString const& name,
                                GlobalAddress const& requester);
    KivString getSVName(LocalSVAddress const& address, GlobalAddress const& requester);
    bool isSVEnabled(LocalSVAddress const& address, GlobalAddress const& requester);
    bool isSVSensor(LocalSVAddress const& address, GlobalAddress const& requester);
    /// Whether a callback of the object or up its chain refuses changes of the SV.
    bool isSVLocked(LocalSVAddress const& address, GlobalAddress const& requester);
    /// False without set permission on the SV; else not isSVLocked.
    bool canSVBeLocked(LocalSVAddress const& address, GlobalAddress const& requester);
    /// Asks the SV's owner to read the sensor.
    void startSVSensorRead(LocalSVAddress const& address, GlobalAddress const& requester);
    /// Needs set permission (0x20000), else SecurityException "user cannot set sv" and nothing changes:
    /// a disabled SV ignores everyone's sets.
    void setSVEnabled(LocalSVAddress const& address, bool enabled, GlobalAddress const& requester);

    // --- State variables: reads (once found for the requester, the value is read as Admin) ---
    double getSVValueAsNormalized(LocalSVAddress const& address, GlobalAddress const& requester);
    double getSVValueAsUnits(LocalSVAddress const& address, GlobalAddress const& requester);
    KivString getSVValueAsString(LocalSVAddress const& address, GlobalAddress const& requester,
                                 ControlLawStringFormat const& format);
    KivValue getSVValueAsKivValue(LocalSVAddress const& address, GlobalAddress const& requester);

    // --- State variables: conversions through the SV's law; the value is untouched ---
    double getSVNormalizedFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                       GlobalAddress const& requester);
    double getSVUnitsFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                  GlobalAddress const& requester);
    KivString getSVStringFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                      GlobalAddress const& requester, ControlLawStringFormat const& format);
    KivValue getSVKivValueFromNormalized(LocalSVAddress const& address, double position,
                                         GlobalAddress const& requester);
    KivValue getSVKivValueFromUnits(LocalSVAddress const& address, double units,
                                    GlobalAddress const& requester);
    KivValue getSVKivValueFromString(LocalSVAddress const& address, KivString const& text,
                                     GlobalAddress const& requester);
    /// Copies, so that nothing of the SV is held past the call.
    std::vector<KivValue> getSVSuggestedScaleMarks(LocalSVAddress const& address,
                                                   GlobalAddress const& requester);
    std::vector<KivString> getSVEnums(LocalSVAddress const& address, GlobalAddress const& requester);

    // --- State variables: attributes (ids 1 to 10 or their names) ---
    KivValue getSVAttributeAsKivValue(LocalSVAddress const& address, unsigned short attributeId,
                                      GlobalAddress const& requester);
    KivValue getSVAttributeAsKivValue(LocalSVAddress const& address, KivString const& name,
                                      GlobalAddress const& requester);
    /// Need set permission (0x20000), else SecurityException "user cannot set sv" and nothing changes.
    void setSVAttributeFromKivValue(LocalSVAddress const& address, unsigned short attributeId,
                                    KivValue const& value, GlobalAddress const& requester);
    void setSVAttributeFromKivValue(LocalSVAddress const& address, KivString const& name,
                                    KivValue const& value, GlobalAddress const& requester);

    // --- State variables: sets and bumps, always validated and reported (set permission 0x20000) ---
    void setSVValueFromNormalized(LocalSVAddress const& address, double position,
                                  GlobalAddress const& requester);
    void setSVValueFromUnits(LocalSVAddress const& address, double units, GlobalAddress const& requester);
    void setSVValueFromString(LocalSVAddress const& address, KivString const& text,
                              GlobalAddress const& requester);
    void setSVValueFromKivValue(LocalSVAddress const& address, KivValue const& value,
                                GlobalAddress const& requester);
    void bumpSVValueFromNormalized(LocalSVAddress const& address, double position,
                                   GlobalAddress const& requester);
    void bumpSVValueFromUnits(LocalSVAddress const& address, double units, GlobalAddress const& requester);
    void bumpSVValueFromString(LocalSVAddress const& address, KivString const& text,
                               GlobalAddress const& requester);
    void bumpSVFromSteps(LocalSVAddress const& address, int steps, GlobalAddress const& requester);

private:
    Node& node();
    KivObject& object(LocalObjectAddress const& address, GlobalAddress const& requester);
    SVBase& sv(LocalSVAddress const& address, GlobalAddress const& requester);
    /// The SV, once the requester is known to hold its set permission.
    SVBase& svToChange(LocalSVAddress const& address, GlobalAddress const& requester);

    Device* _device;  ///< not owned
};

}  // namespace OV4
