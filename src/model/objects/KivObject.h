// KivObject: the processing object, a named node of the object tree of a virtual device.
//
// Owns its state variables, attributes, child objects and its own copy of its class structure; holds
// per-user permissions and its network address. Children are kept by id and by name (names ordered
// by quickStringCompare); every lookup names a requester whose permissions apply (user 1 and the
// object's own address pass everything). Child changes are passed up the parent chain, where the
// virtual device keeps its index. It is also the script variable context of its structure. The
// parent deletes its children; a VD is its own parent. Used from one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "KivString.h"
#include "KivValue.h"
#include "LocalObjectAddress.h"
#include "NetObjectAddress.h"
#include "ObjectOutput.h"
#include "ObjectSecurity.h"
#include "model/structure/ScriptVariableContext.h"

namespace OV4 {

class AttributeBase;           // an attribute of the object
class Device;                  // the device that holds the object tree
class DeviceAbstraction;       // a device abstraction the object may use
class GlobalAddress;           // the requester of an access
class KivObjectStructureBase;  // the object's copy of its class structure
class SVBase;                  // a state variable of the object

class KivObject : public ScriptVariableContext {
public:
    // --- Permission bits ---
    static constexpr unsigned int PERMISSION_SEE = 0x1;
    static constexpr unsigned int PERMISSION_CHANGE_ATTRIBUTES = 0x2;
    static constexpr unsigned int PERMISSION_SV_READ = 0x10000;
    static constexpr unsigned int PERMISSION_SV_SET = 0x20000;

    /// Keeps its own copy of `structure` (cloneStructure).
    KivObject(unsigned int objectId, unsigned short classId, KivString const& name,
              KivObjectStructureBase const& structure);
    /// An object of a class, before it is read from a stream: id 0, no name, no structure.
    explicit KivObject(unsigned short classId);
    /// Tells the scripting host first, then deletes the SVs, the children, the attributes and the
    /// structure copy.
    ~KivObject() override;
    KivObject(KivObject const&) = delete;
    KivObject& operator=(KivObject const&) = delete;

    // --- Script variable context ---
    /// The parent object; null without one.
    ScriptVariableContext* getParentContext() override;

    // --- Identity, paths and addresses ---
    unsigned int getObjectId() const { return _objectId; }
    unsigned short getClassId() const { return _classId; }
    KivString getName() const { return _name; }
    /// The first class name (in name order) registered for the class id; "Unknown" when none.
    virtual KivString getTypeName();
    /// The parent's path, a backslash and the name.
    virtual void addPath(KivStringOStream& out);
    KivString getPath();
    /// The parent's getDevice; null without a parent.
    virtual Device* getDevice();
    /// The parent fills the address, then the object id becomes this object's.
    virtual void getNetAddress(NetObjectAddress& address);
    /// VD id and object id of the own address.
    virtual LocalObjectAddress getLocalAddress();
    NetObjectAddress const& getMyAddress() const { return _myAddress; }
    /// With a parent: recomputes the own address, then each descendant's.
    void updateMyAddress();

    // --- Child tree ---
    /// Sets the parent once; a second call throws ParentPoAlreadySetException.
    void setParentPO(KivObject* parent);
    /// The parent; none throws ParentPoNotSetException.
    KivObject* getParentObject() const;
    /// Registers the child under its id and name, makes this its parent and reports it. Refused with
    /// BadObjectException for a taken id (not tested when the child is the object itself) or name,
    /// and with ParentPoAlreadySetException for a child that has a parent; a refused child stays
    /// the caller's and nothing is registered.
    void addChildPO(KivObject* child);
    /// Removes the child's descendants depth first, reports and deletes it. An object found below
    /// the direct children is removed by its own parent; the own entry is refused.
    void removeChildPO(unsigned int id);
    /// Deletes every child but the object itself, depth first with reports, and empties both maps.
    void removeChildren();
    /// Renumbers a child; refused (BadObjectException) for a taken id or the own entry, and undone
    /// when a parent up the chain refuses the new id.
    virtual void changeObjectId(unsigned int oldId, unsigned int newId);
    /// Renames a child; refused for a taken name, undone when the chain refuses it.
    virtual void changeObjectName(KivString const& oldName, KivString const& newName);
    /// Asks the parent to renumber this object.
    void setObjectId(unsigned int id);
    /// Asks the parent to rename this object.
    void setObjectName(KivString const& name);

    // --- Child notices: passed to the parent unchanged; end at an object without parent ---
    virtual void onChildObjectIdChanged(unsigned int oldId, unsigned int newId);
    virtual void onChildObjectNameChanged(KivString const& oldName, KivString const& newName);
    virtual void onChildObjectCreated(KivObject* child);
    virtual void onChildObjectDestroyed(KivObject* child);

    // --- Child lookups (requester needs bit 1 here; by id on the child as well) ---
    /// Not there or not visible: BadObjectException(id).
    virtual KivObject* findChildObject(unsigned int id, GlobalAddress const& requester);
    /// Exact, or with caseSensitive false the first child (in name order) whose lowered name matches.
    virtual KivObject* findChildObject(KivString const& name, GlobalAddress const& requester,
                                       bool caseSensitive);
    virtual bool hasProcessingObject(unsigned int id, GlobalAddress const& requester);
    /// Exact: registered for an object other than this one; lowered: the first match, whatever it is.
    virtual bool hasProcessingObject(KivString const& name, GlobalAddress const& requester,
                                     bool caseSensitive);
    /// Every registered id (a VD's own 0 too) whose object grants the requester bit 1, in id order.
    void getObjectIds(std::vector<unsigned int>& ids, GlobalAddress const& requester) const;

    // --- Permissions: user 1 and the own address pass everything ---
    virtual unsigned int getPermissions(GlobalAddress const& requester) const;
    virtual bool checkPermissions(GlobalAddress const& requester, unsigned int mask) const;
    /// The read and set bits (0x30000) the requester holds for the SV.
    virtual unsigned int getSVPermissions(GlobalAddress const& requester, unsigned short svId) const;
    virtual bool checkSVPermissions(GlobalAddress const& requester, unsigned short svId,
                                    unsigned int mask) const;
    ObjectSecurity& getSecurity() { return _security; }

    // --- Owner operations of state variables ---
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

    // --- Time ---
    /// Passes the tick to every child but the object itself.
    virtual void timerTick(unsigned int ticks);

private:
    bool passesEverything(GlobalAddress const& requester) const;
    /// The child of that name (exact, or the first lowered match in name order); null when none.
    KivObject* childNamed(KivString const& name, bool caseSensitive) const;
    bool hasParentAbove() const { return _parent != nullptr && _parent != this; }

    unsigned int _objectId = 0;
    unsigned short _classId;
    KivString _name;
    std::map<unsigned int, DeviceAbstraction*> _deviceAbstractions;  ///< own or referenced; not owned here
    std::map<unsigned short, SVBase*> _svs;                          ///< owned
    std::map<KivString, unsigned short, quickStringCompare> _svNames;
    std::map<unsigned short, AttributeBase*> _attributes;  ///< owned
    std::map<KivString, unsigned short> _attributeNames;
    std::map<KivString, unsigned int> _daNames;
    std::map<unsigned int, KivObject*> _children;  ///< owned, except a VD's own entry
    std::map<KivString, KivObject*, quickStringCompare> _childrenByName;
    ObjectOutput _output;
    std::unique_ptr<KivObjectStructureBase> _structure;
    KivObject* _parent = nullptr;
    bool _validationEnabled = false;
    std::map<KivString, KivValue> _instanceProperties;
    ObjectSecurity _security;
    NetObjectAddress _myAddress;
};

}  // namespace OV4
