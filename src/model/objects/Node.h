// Node: the network node of a device. Owns up to 256 virtual devices by VD id (with a table for the
// fast path) and by name, makes VD 0, the node manager "Node", with the node's default attributes,
// keeps the venue table, resolves local addresses to objects, SVs, attributes and device
// abstractions, passes every change leaving a VD on to its device, and stores and recalls scenes.
// Owned by its device. Used from one thread at a time.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "core/values/KivString.h"
#include "model/objects/VenueTable.h"
#include "model/objects/VenueTableListener.h"

namespace OV4 {

class AttributeBase;                  // an attribute found by address
class DAParameterBase;                // a changed device-abstraction parameter
class DAParameterIndex;               // the changed element
class Device;                         // the owning device
class DeviceAbstraction;              // a device abstraction found by address
class GlobalAddress;                  // the requester of an access
class KivObject;                      // an object found by address
class KivObjectPort;                  // a changed port
class KivObjectSettings;              // initial values of VD 0's default attributes
class KivStream;                      // stream of the node's stream form
class LocalAttributeAddress;          // VD, object and attribute id
class LocalDeviceAbstractionAddress;  // VD, object and DA id
class LocalObjectAddress;             // VD and object id
class LocalSVAddress;                 // VD, object and SV id
class NetObjectAddress;               // a network address the node fills
class Scene;                          // SV values by address
class SVBase;                         // an SV found by address
class VD;                             // a virtual device of the node

class Node : public VenueTableListener {
public:
    using VDIds = std::map<unsigned char, VD*>;
    using VDNames = std::map<KivString, VD*>;

    /// No VDs and no device yet; the venue table reports to this node.
    Node(unsigned short nodeAddress, unsigned short nodeManagerClassId);
    /// Address and class id 0, for a stream to fill; its venue table reports to no one.
    Node();
    /// Deletes the VDs in id order, then the venue table goes (silently).
    virtual ~Node();
    Node(Node const&) = delete;
    Node& operator=(Node const&) = delete;

    virtual KivString getTypeName() { return "Node"; }

    // --- Device and address ---
    void setDevice(Device* device) { _device = device; }
    /// The device; none throws ParentDeviceNotSetException.
    virtual Device* getDevice();
    unsigned short getNodeAddress() const { return _nodeAddress; }
    void setNodeAddress(unsigned short address) { _nodeAddress = address; }
    unsigned short getNodeManagerClassId() const { return _nodeManagerClassId; }
    /// The node address, VD and object 0; the requester's session stays.
    virtual void getNetAddress(NetObjectAddress& address);

    // --- Virtual devices (owned) ---
    /// Registers the VD by id and name and becomes its node; an id already held throws
    /// BadVDException(id) and the VD stays the caller's.
    void addVD(VD* vd);
    /// Removes the VD's tree and deletes it; no VD there throws BadVDException(id).
    void removeVD(unsigned char id);
    /// The VD when it grants the requester bit 1; else BadVDException(id).
    VD* findVD(unsigned char id, GlobalAddress const& requester);
    bool hasVD(unsigned char id, GlobalAddress const& requester);
    /// Exact, or with caseSensitive false the first VD in name order whose lowered name matches and
    /// that grants bit 1; else BadVDException(name).
    VD* findVD(KivString const& name, GlobalAddress const& requester, bool caseSensitive);
    /// Exact: registered and granting bit 1; lowered: the first lowered match decides.
    bool hasVD(KivString const& name, GlobalAddress const& requester, bool caseSensitive);
    /// VD 0; none throws BadVDException(0).
    VD* getNodeManagerVD();
    /// The ids of the VDs granting bit 1, in id order, after emptying the vector.
    void getVDIds(std::vector<unsigned char>& ids, GlobalAddress const& requester);

    // --- Local addresses ---
    /// The VD, then its findChildObject, which reaches any object of its tree.
    KivObject* findObject(LocalObjectAddress const& address, GlobalAddress const& requester);
    SVBase* findSV(LocalSVAddress const& address, GlobalAddress const& requester);
    /// The object is found with the requester; the attribute lookup asks no permission.
    AttributeBase* findAttribute(LocalAttributeAddress const& address, GlobalAddress const& requester);
    bool poExists(LocalObjectAddress const& address, GlobalAddress const& requester);
    bool svExists(LocalSVAddress const& address, GlobalAddress const& requester);
    /// The object found as Admin, then its hasAttribute.
    bool attributeExists(LocalAttributeAddress const& address);
    /// The object found as Admin, then its device abstraction of that id.
    DeviceAbstraction* findDA(LocalDeviceAbstractionAddress const& address);
    /// The object found as Admin, then its hasDeviceAbstraction.
    bool daExists(LocalDeviceAbstractionAddress const& address);

    // --- Initialisation: init, initChildren, pushSVs ---
    /// Makes VD 0 when there is none (VDFactory, the node-manager class, "Node"), then adds the
    /// default node attributes to it with the settings' values. A second init fails with
    /// DuplicateAttributeException(3).
    virtual void init(KivObjectSettings const& settings);
    /// Attributes 3 to 23 on VD 0, in id order, with the settings' values by id or name.
    virtual void addDefaultNodeAttributes(KivObjectSettings const& settings);

    // --- Walks over the ids held when the walk starts, in id order (hooks may add or remove VDs
    // meanwhile: an id left without VD is skipped, an id added is not visited) ---
    /// Each VD's init with empty settings (unless it is initialised already), then its initChildren.
    void initChildren();
    virtual void reinit();
    /// Each VD's initDeviceAbstractions(true).
    virtual void initDeviceAbstractions();
    /// Each VD's pushSVs(true).
    void pushSVs();
    /// Each VD's removeChildren; the VDs stay.
    void destroy();
    virtual void enableValidation(bool enabled);
    virtual void addToScene(Scene& scene);
    virtual void timerTick(unsigned int ticks);

    // --- Scenes ---
    /// Validation off on every VD; each entry's SV found with the requester and set with
    /// notification; validation on again, also when an entry fails (the entries before it stay
    /// recalled).
    virtual void recallScene(Scene const& scene, GlobalAddress const& requester);
    /// Each entry takes its SV's current value (as Admin); entries are neither added nor removed.
    virtual void storeScene(Scene& scene);

    // --- Changes leaving a VD: passed unchanged to the device ---
    virtual void onVdPoSvChange(VD& vd, KivObject& object, SVBase& sv, bool changed,
                                GlobalAddress const& requester);
    virtual void onVdPoAttributeChange(VD& vd, KivObject& object, unsigned short attributeId,
                                       AttributeBase& attribute, GlobalAddress const& requester);
    virtual void onVdPoSvAttributeChange(VD& vd, KivObject& object, SVBase& sv, unsigned short attributeId,
                                         GlobalAddress const& requester);
    virtual void onVdPoParameterChange(VD& vd, KivObject& object, unsigned int daId, unsigned int parameterId,
                                       DAParameterIndex const& index, DAParameterBase& parameter);
    virtual void onVdPoPortChange(VD& vd, KivObject& object, KivObjectPort& port, GlobalAddress const& requester);
    /// The device's onVenueTableChange.
    void onVenueTableChange() override;

    // --- Stream form ---
    /// Node address, node-manager class id, venue table, then each VD (id order) as its class id and
    /// its own form.
    virtual void serialize(KivStream& out) const;
    /// Discards the VDs held, reads address, class id and venue table, then each VD with the
    /// node's device. A VD id met twice throws BadVDException(id); each VD read costs a unit of the
    /// read budget. After a failure the node holds the VDs read before it.
    virtual void deserialize(KivStream& in);

    VenueTable& getVenueTable() { return _venueTable; }
    VDIds const& getVDs() const { return _vdsById; }

private:
    /// The ids held now, so that a walk survives hooks that add or remove VDs.
    std::vector<unsigned char> vdIdsNow() const;
    /// The VD of the id if it is still held; null when a hook removed it.
    VD* stillHeld(unsigned char id) const { return _vdTable[id]; }
    /// Calls `step` on each VD of vdIdsNow that is still held when its turn comes.
    template <class Step>
    void eachVD(Step step);
    /// The first VD in name order whose lowered name matches; null when none.
    VD* vdNamedLowered(KivString const& name) const;
    /// Forgets the VD in every map; it is not deleted.
    void unregister(VD* vd);
    /// Deletes every VD, in id order, forgetting each first.
    void deleteVDs();

    Device* _device = nullptr;  ///< not owned
    VDIds _vdsById;             ///< owned
    VDNames _vdsByName;
    unsigned short _nodeAddress = 0;
    unsigned short _nodeManagerClassId = 0;
    VenueTable _venueTable;
    std::array<VD*, 256> _vdTable{};  ///< the fast path of every lookup by id
};

}  // namespace OV4
