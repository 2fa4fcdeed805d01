// KivObject: the processing object, a named node of the object tree of a virtual device.
//
// Owns its state variables, attributes, child objects, the device abstractions it created and its own
// copy of its class structure, and borrows an ancestor's or the device's device abstractions; holds
// per-user permissions, instance properties and its network address. SVs are registered by id and
// by name (names and aliases ordered by quickStringCompare), attributes by id and name; a hidden
// SV is reported exactly as a missing one. Children are kept by id and by name (names ordered
// by quickStringCompare); every lookup names a requester whose permissions apply (user 1 and the
// object's own address pass everything). Child changes are passed up the parent chain, where the
// virtual device keeps its index. Every change of a member runs the object's callbacks, then each
// ancestor's object-wide callbacks; changes of the callback registry made while one of its
// dispatches runs wait until the outermost dispatch ends. It is also the script variable context of its
// structure. The parent deletes its children; a VD is its own parent. Used from one thread at a time.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/addresses/LocalDeviceAbstractionAddress.h"
#include "core/addresses/LocalObjectAddress.h"
#include "core/addresses/NetObjectAddress.h"
#include "core/streams/ObjectOutput.h"
#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "model/da/DALayout.h"
#include "model/da/Wire.h"
#include "model/da/WireEnd.h"
#include "model/objects/KivObjectPort.h"
#include "model/objects/callbacks/CallbackCompare.h"
#include "model/objects/security/ObjectSecurity.h"
#include "model/objects/security/ObjectSecurityUserInstance.h"
#include "model/structure/ScriptVariableContext.h"

namespace OV4 {

class AttributeBase;           // an attribute of the object
class DAParameterBase;         // a parameter of a device abstraction
class DAParameterIndex;        // an element of a parameter
class DAReferenceDefinition;   // a structure member naming a device abstraction the object uses
class Device;                  // the device that holds the object tree
class DeviceAbstraction;       // a device abstraction the object may use
class GlobalAddress;           // the requester of an access
class KivObjectSettings;       // initial values of an object
class KivStream;               // stream of the object's stream form
class KivObjectStructureBase;  // the object's copy of its class structure
class ObjectCallback;          // an observer of the object's changes
class Scene;                   // a snapshot of SV values
class SVBase;                  // a state variable of the object

class KivObject : public ScriptVariableContext {
public:
    // --- Permission bits ---
    static constexpr unsigned int PERMISSION_SEE = 0x1;
    static constexpr unsigned int PERMISSION_CHANGE_ATTRIBUTES = 0x2;
    static constexpr unsigned int PERMISSION_SV_READ = 0x10000;
    static constexpr unsigned int PERMISSION_SV_SET = 0x20000;

    using Callbacks = std::multiset<ObjectCallback*, CallbackCompare>;
    using CallbackRange = std::pair<Callbacks::iterator, Callbacks::iterator>;
    using Bindings = std::list<std::unique_ptr<ObjectCallback>>;

    /// Keeps its own copy of `structure` (cloneStructure).
    KivObject(unsigned int objectId, unsigned short classId, KivString const& name,
              KivObjectStructureBase const& structure);
    /// An object of a class, before it is read from a stream: id 0, no name, no structure.
    explicit KivObject(unsigned short classId);
    /// Tells the scripting host first, then deletes the bindings, the SVs, the children, the
    /// attributes, the owned device abstractions (the children may use them until then) and the
    /// structure copy; referenced device abstractions stay; at last unregisters every callback and
    /// hands each one that has an owner to it.
    ~KivObject() override;
    KivObject(KivObject const&) = delete;
    KivObject& operator=(KivObject const&) = delete;

    // --- Script variable context ---
    /// An attribute of that name, else the value of the SV of that name (read as Admin, with a read
    /// notice), else a String "Variable Not Found!".
    KivValue getVariable(KivString const& name) override;
    /// An attribute or an SV of that name (exact).
    bool hasVariable(KivString const& name) override;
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
    /// The path, then \SV\ and the SV's name; a missing SV throws BadSVException.
    KivString getSVPath(unsigned short svId);
    /// The path, then \AT\ and the attribute's name; a missing one throws BadAttributeException.
    KivString getAttributePath(unsigned short attributeId);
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

    // --- Initialisation ---
    /// Computes the own address, adds the built-in attributes 0 "Class_Name", 1 "Instance_Name" and
    /// 2 "Flags" (values from `settings` first), lets the structure build the object with the
    /// device's factory and device abstractions, adds the settings' properties of names not present
    /// and their permissions. A second init throws DuplicateAttributeException(0); an object with a
    /// structure but no device throws NoDAFactoryException.
    virtual void init(KivObjectSettings const& settings);
    /// Initialises every child but the object itself with empty settings, in id order, then its
    /// children, depth first; a child that is already initialised (its structure's parent made it)
    /// is not initialised again.
    void initChildren();
    /// Announces every SV (id order) but sensors and no-initial-set ones with onSVChange(sv, true,
    /// Admin); with `recursive` then every child but the object itself. Listeners may add or remove
    /// SVs meanwhile: an SV gone before its turn is skipped, one added is not announced.
    void pushSVs(bool recursive);
    /// Rebuilds the object from its structure keeping the values: deletes bindings, SVs and
    /// attributes (a "Deleting attribute" line each), forgets every device abstraction (the names
    /// stay) and deletes the owned ones (a "Deleting da" line each), runs init with the values by id
    /// and initialises the new device abstractions, then reinit on every child but the object
    /// itself. Children stay as they are; before the owned device abstractions go, every descendant
    /// drops its bindings and its references to them, so nothing is left pointing at them when
    /// init fails.
    virtual void reinit();
    /// Calls init on every device abstraction this object is the parent of (not on referenced
    /// ones); with `recursive` then on every child but the object itself.
    virtual void initDeviceAbstractions(bool recursive);
    /// Adds every SV value (read as Admin, with read notices) and every attribute value, by id.
    virtual void getObjectSettings(KivObjectSettings& settings) const;
    /// For each user name the device's security manager knows (name order): the object mask, then
    /// each SV mask in key order, SV names resolved as Admin; unknown users and SV names are skipped.
    /// Without a device no user is known.
    void addInstancePermissions(std::map<KivString, ObjectSecurityUserInstance> const& users);

    // --- State variables (owned; reading needs SV permission 0x10000) ---
    /// Registers the SV under its id; a taken id throws DuplicateSVException(id). Moves from `sv`
    /// only when it registers, so a refused SV stays with the caller.
    void addSV(std::unique_ptr<SVBase>&& sv);
    /// Registers the SV under its id and `name`; a taken id or name throws DuplicateSVException and
    /// leaves `sv` with the caller.
    void addSV(std::unique_ptr<SVBase>&& sv, KivString const& name);
    /// A second name for a registered SV; a taken name throws DuplicateSVException(alias).
    void addSVAlias(SVBase* sv, KivString const& alias);
    /// Missing or not readable by the requester: BadSVException(id). Repeated lookups of one id
    /// are answered from a one-entry cache.
    virtual SVBase* findSV(unsigned short id, GlobalAddress const& requester);
    virtual bool hasSV(unsigned short id, GlobalAddress const& requester);
    /// The id of the first name (exact, or with caseSensitive false lowered, in name order) that the
    /// requester may read; else the structure's answer, or BadSVException(name) without structure.
    virtual unsigned short findSV(KivString const& name, GlobalAddress const& requester,
                                  bool caseSensitive) const;
    /// As findSV by name; without a permitted hit the structure's hasSV, false without structure.
    virtual bool hasSV(KivString const& name, GlobalAddress const& requester, bool caseSensitive) const;
    /// Every readable SV id, ascending; the vector is emptied first.
    void getSVIds(std::vector<unsigned short>& ids, GlobalAddress const& requester) const;
    /// The structure's name for a dynamically named SV; `name` stays as it is without structure.
    virtual void getSVName(unsigned short svId, KivString& name);

    // --- Attributes (owned; lookups ask no permission) ---
    /// Registers the attribute under its id and name; a taken id or name throws
    /// DuplicateAttributeException(id) and leaves `attribute` with the caller.
    virtual void addAttribute(std::unique_ptr<AttributeBase>&& attribute);
    /// As addAttribute, then gives it the settings' value for its id, failing that for its name.
    void addAttribute(std::unique_ptr<AttributeBase>&& attribute, KivObjectSettings const& settings);
    /// Missing: BadAttributeException(id).
    virtual AttributeBase* findAttribute(unsigned short id);
    /// The id of the attribute of that name; missing: BadAttributeException(0).
    virtual unsigned short findAttribute(KivString const& name);
    virtual bool hasAttribute(unsigned short id);
    virtual bool hasAttribute(KivString const& name);
    /// Every attribute id, ascending, after emptying the vector; without permission bit 1 the vector
    /// is left as it was.
    void getAttributeIds(std::vector<unsigned short>& ids, GlobalAddress const& requester) const;
    /// Each needs object permission bit 2 (else SecurityException "User cannot change attribute"),
    /// then sets the attribute and reports the change with onAttributeChange.
    void setAttributeValueFromString(unsigned short id, KivString const& text,
                                     GlobalAddress const& requester);
    void setAttributeValueFromDouble(unsigned short id, double value, GlobalAddress const& requester);
    void setAttributeValueFromKivValue(unsigned short id, KivValue const& value,
                                       GlobalAddress const& requester);
    /// After an attribute of this object changed: every active callback, then up the chain.
    virtual void onAttributeChange(unsigned short attributeId, AttributeBase& attribute,
                                   GlobalAddress const& requester);

    // --- Properties ---
    /// The instance property of that name, else the structure's, else `defaultValue`.
    virtual KivValue getProperty(KivString const& name, KivValue const& defaultValue) const;
    /// Inserts or replaces an instance property.
    void setInstanceProperty(KivString const& name, KivValue const& value);
    /// Replaces `properties` by the structure's, then adds the instance properties of other names.
    virtual void getProperties(std::map<KivString, KivValue>& properties) const;

    // --- Ports and wiring ---
    std::vector<KivObjectPort>& getInputs() { return _inputs; }
    std::vector<KivObjectPort>& getOutputs() { return _outputs; }
    /// Appends a copy.
    void addInput(KivObjectPort const& port);
    void addOutput(KivObjectPort const& port);
    /// Position of the first input of that name (exact); none: OV4Exception "Input port not found "
    /// and the name.
    unsigned int getInputIndex(KivString const& name) const;
    /// As getInputIndex, with "Output port not found ".
    unsigned int getOutputIndex(KivString const& name) const;
    KivObjectPort& getInput(KivString const& name);
    KivObjectPort& getOutput(KivString const& name);
    std::vector<DALayout>& getWiring() { return _wiring; }
    /// Appends a copy of the layout.
    void addWiring(DALayout const& layout);
    std::vector<Wire>& getWires() { return _wires; }
    void addWire(Wire const& wire);
    void addWires(std::vector<Wire> const& wires);
    /// Adds to `wires` (destination end -> source end) the layouts' wires, then the explicit wires,
    /// then each child's (id order). A wire naming a missing port throws its lookup's text and
    /// keeps the ends added before; a child name not found attaches the wire's end to this object.
    void getInternalWiring(DALayout::Wires& wires);
    /// After a port of this object changed: every active callback, then up the chain.
    virtual void onPortChange(KivObjectPort& port, GlobalAddress const& requester);
    virtual void onChildPoPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester);

    // --- Scenes ---
    /// Hands every SV (id order) to the scene, then each child but the object itself.
    virtual void addToScene(Scene& scene);

    // --- Permissions: user 1 and the own address pass everything ---
    virtual unsigned int getPermissions(GlobalAddress const& requester) const;
    virtual bool checkPermissions(GlobalAddress const& requester, unsigned int mask) const;
    /// The read and set bits (0x30000) the requester holds for the SV.
    virtual unsigned int getSVPermissions(GlobalAddress const& requester, unsigned short svId) const;
    virtual bool checkSVPermissions(GlobalAddress const& requester, unsigned short svId,
                                    unsigned int mask) const;
    ObjectSecurity& getSecurity() { return _security; }

    // --- Owner operations of state variables ---
    /// The validation switch; while it is on, a disabled SV ignores sets.
    virtual bool isValidationEnabled();
    /// Sets the switch here and on every descendant.
    virtual void enableValidation(bool enabled);
    /// Validate dispatch, then up the chain; callbacks may rewrite `value` (of the SV's type).
    virtual void validateSVChange(SVBase& sv, KivValue& value, GlobalAddress const& requester);
    /// After a set with notification was stored: change dispatch, then up the chain unless the SV
    /// is a sensor. `changed` when the value differs from before.
    virtual void onSVChange(SVBase& sv, bool changed, GlobalAddress const& requester);
    /// After a permitted read with notification; nothing here.
    virtual void onSVRead(unsigned short svId, SVBase const& sv);
    /// After an SV attribute or the SV's instance flags (attribute 10) changed: every active
    /// callback, then up the chain.
    virtual void onSvAttributeChange(SVBase& sv, unsigned short attributeId, GlobalAddress const& requester);
    /// May change an SV's definition flags before the SV reports them; they pass unchanged here.
    virtual void overrideSvFlags(SVBase const& sv, unsigned int& flags);
    /// A sensor SV with a sensor binding: the binding asks its DA to read the element; else nothing.
    virtual void startSensorRead(SVBase& sv);
    /// Whether a callback here (an active object-wide one, or any of the SV's own) or up the chain
    /// refuses changes of the SV.
    virtual bool isSVLocked(SVBase& sv, GlobalAddress const& requester);

    // --- Change chain: what each ancestor does for a change that began at `origin` ---
    /// Object-wide change dispatch, then the parent.
    virtual void onChildPoSvChange(KivObject& origin, SVBase& sv, bool changed,
                                   GlobalAddress const& requester);
    virtual void onChildPoSvValidate(KivObject& origin, SVBase& sv, KivValue& value,
                                     GlobalAddress const& requester);
    /// Every active callback, then the parent.
    virtual void onChildPoAttributeChange(KivObject& origin, unsigned short attributeId,
                                          AttributeBase& attribute, GlobalAddress const& requester);
    virtual void onChildPoSvAttributeChange(KivObject& origin, SVBase& sv, unsigned short attributeId,
                                            GlobalAddress const& requester);
    /// Active object-wide callbacks, then the parent; false at the top.
    virtual bool onChildPoIsSVLocked(KivObject& origin, SVBase& sv, GlobalAddress const& requester);
    /// A parameter of one of the object's device abstractions changed: a sensor goes nowhere, any
    /// other parameter up the chain as a child change with this object as origin. No callback runs.
    virtual void onParameterChange(unsigned int daId, unsigned int parameterId, DAParameterIndex const& index,
                                   DAParameterBase& parameter);
    /// Passes the change to the parent unchanged; ends at the top.
    virtual void onChildPoParameterChange(KivObject& origin, unsigned int daId, unsigned int parameterId,
                                          DAParameterIndex const& index, DAParameterBase& parameter);

    // --- Bindings of SVs to device-abstraction parameters ---
    /// Binds the SV to the element of the DA's parameter; the parameter id's upper 16 bits name the
    /// DA's type. A sensor SV gets the binding as its sensor binding; any other SV's changes reach it
    /// through a registered binding callback. The object deletes the callback.
    void bind(unsigned short svId, unsigned int daId, unsigned int parameterId, KivString const& script,
              bool rawCopy, bool onChange, DAParameterIndex const& index);
    /// The parameter by name in the DA.
    void bind(unsigned short svId, unsigned int daId, KivString const& parameterName, KivString const& script,
              bool rawCopy, bool onChange, DAParameterIndex const& index);
    /// SV, DA and parameter by name.
    void bind(KivString const& svName, KivString const& daName, KivString const& parameterName,
              KivString const& script, bool rawCopy, bool onChange, DAParameterIndex const& index);

    // --- Device abstractions: owned ones are deleted by the object, referenced ones borrowed ---
    /// Registers `da` under `id` and under its name; a later DA of the same name takes the name over.
    /// With `owned` the object deletes it. A taken id throws DuplicateDeviceAbstractionException(id)
    /// and registers nothing: the DA stays the caller's, owned or not.
    void addDeviceAbstractionReference(unsigned int id, DeviceAbstraction* da, bool owned);
    /// The id registered for the name; none: BadDeviceAbstractionException(0, 0, 0).
    unsigned int findDeviceAbstractionId(KivString const& name) const;
    /// None: BadDeviceAbstractionException(id, 0, 0).
    DeviceAbstraction* findDeviceAbstraction(unsigned int id) const;
    /// The DA of that id if its type is `type`; none: "Missing", another type: "Incorrect".
    DeviceAbstraction* findDeviceAbstraction(unsigned int id, unsigned int type) const;
    /// By the id of the name.
    DeviceAbstraction* findDeviceAbstraction(KivString const& name) const;
    bool hasDeviceAbstraction(unsigned int id) const;
    /// The name is known and its id registered.
    bool hasDeviceAbstraction(KivString const& name) const;
    /// Every registered id, owned or referenced, ascending, after emptying the vector.
    void getDeviceAbstractionIds(std::vector<unsigned int>& ids) const;
    /// Asks the DA of that id to read the parameter's element.
    void startSensorRead(unsigned int daId, unsigned int parameterId, DAParameterIndex index);
    /// By DA name and parameter name (an unknown parameter: BadDAParameterException(0)).
    virtual void startSensorRead(KivString const& daName, KivString const& parameterName,
                                 DAParameterIndex index);
    /// Nothing: a referenced DA is resolved by the structure.
    void addRequiredDeviceAbstraction(DAReferenceDefinition const& definition);

    // --- Callbacks (not owned) ---
    /// Registers the callback. Already here: nothing; registered with another object: OV4Exception
    /// "Callback already part of a KivObject". During a dispatch on this object it joins when the
    /// outermost dispatch ends and is first called by the next one.
    void addCallback(ObjectCallback* callback);
    /// Unregisters the callback at once (it is not called again); the registry entry goes when the
    /// outermost running dispatch ends. An unknown callback is ignored.
    void removeCallback(ObjectCallback* callback);
    Callbacks const& getCallbacks() const { return _callbacks; }
    /// The SV's own (type 1) callbacks; an empty range when it has none.
    CallbackRange getCallbackRange(unsigned short svId);
    /// The binding callbacks the object made and deletes.
    Bindings& getBindings() { return _bindings; }

    // --- Time ---
    /// Passes the tick to every child but the object itself.
    virtual void timerTick(unsigned int ticks);

    // --- Stream form ---
    /// The object with its whole subtree: identity, structure, attributes, SVs, names, device
    /// abstractions (referenced by address, owned in full), bindings, children, ports, properties,
    /// wires, permissions and the own address.
    virtual void serialize(KivStream& out) const;
    /// Reads an object into one made with KivObject(classId) whose parent, if any, is set; fields the
    /// stream's version lacks keep their state. Counts come from the data: a read takes one unit of
    /// the read budget per element ("Read limit exceeded"), and children nest at most 100 levels
    /// below the outermost object (KivStreamReadException). A referenced DA comes from the device's
    /// map, else from the nearest ancestor of its address owning it, else it and its bindings are
    /// dropped; afterwards the structure gives the object its internal layouts back. After a
    /// failure the object has let go of every descendant (each reported as removed) and is only fit
    /// to be deleted.
    virtual void deserialize(KivStream& in, Device& device);
    /// With getDevice(); none throws ParentDeviceNotSetException.
    void deserialize(KivStream& in);
    /// As deserialize(in, device), then the given id and name replace the ones read.
    void deserialize(KivStream& in, unsigned int objectId, KivString const& name, Device& device);

private:
    bool passesEverything(GlobalAddress const& requester) const;
    /// The child of that name (exact, or the first lowered match in name order); null when none.
    KivObject* childNamed(KivString const& name, bool caseSensitive) const;
    bool hasParentAbove() const { return _parent != nullptr && _parent != this; }
    /// The registered SV of that id, through the one-entry cache; null when none.
    SVBase* lookUpSV(unsigned short id);
    /// The id of the first registered name matching `name` that the requester may read.
    bool findPermittedSVName(KivString const& name, GlobalAddress const& requester, bool caseSensitive,
                             unsigned short& id) const;
    /// The DA a read reference names: the device's of that address, else the nearest ancestor's of
    /// that VD and object id that owns one of that DA id; null when neither has it.
    DeviceAbstraction* referencedDeviceAbstraction(LocalDeviceAbstractionAddress const& address,
                                                   Device& device) const;
    /// Reads one child object and registers it as addChildPO would; a refused or failed child is
    /// taken down with its reports and deleted.
    void readChild(KivStream& in, Device& device);
    /// Before `going` is deleted: every descendant drops its bindings and its references to them.
    void forgetDeviceAbstractionsBelow(std::vector<DeviceAbstraction*> const& going);
    /// Every change of the SV map must forget the cached position.
    void forgetSVLookup() { _svLookupValid = false; }
    /// Checks permission bit 2 and finds the attribute to be set.
    AttributeBase& attributeToChange(unsigned short id, GlobalAddress const& requester);

    // Dispatch: a guard counts running dispatches; registry changes wait for the last to end.
    class DispatchGuard;
    template <class Call>
    void dispatch(CallbackRange range, Call&& call);
    void changeDispatch(KivObject& origin, SVBase& sv, bool changed, GlobalAddress const& requester);
    void validateDispatch(KivObject& origin, SVBase& sv, KivValue& value, GlobalAddress const& requester);
    /// Every active callback, the per-SV ones included.
    void attributeDispatch(KivObject& origin, AttributeBase& attribute, GlobalAddress const& requester);
    void portDispatch(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester);
    /// The end of a wire's port on the object named (or this one), by name or position.
    WireEnd wireEnd(KivString const& objectName, bool isOutput, KivString const& portName,
                    unsigned int portIndex, KivObjectPort*& port);
    void svAttributeDispatch(KivObject& origin, SVBase& sv, unsigned short attributeId,
                             GlobalAddress const& requester);
    bool lockedByObjectWide(KivObject& origin, SVBase& sv, GlobalAddress const& requester);
    /// Removed while a dispatch runs; still in the registry, never called again.
    bool isDropped(ObjectCallback const* callback) const;
    void applyDeferredCallbackChanges();
    /// The equal range of `key`, found without comparing it with dropped callbacks.
    CallbackRange rangeAmongDropped(ObjectCallback const& key);
    /// After every registry change: the object-wide range anew, the per-SV cache forgotten.
    void registryChanged();

    unsigned int _objectId = 0;
    unsigned short _classId;
    KivString _name;
    std::map<unsigned int, DeviceAbstraction*> _deviceAbstractions;  ///< own or referenced; not owned here
    std::vector<DeviceAbstraction*> _ownedDeviceAbstractions;        ///< owned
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
    Callbacks _callbacks;
    Bindings _bindings;
    CallbackRange _objectWideRange{_callbacks.end(), _callbacks.end()};
    CallbackRange _svRange{_callbacks.end(), _callbacks.end()};  ///< cached; valid for _svRangeId
    unsigned short _svRangeId = 0;
    bool _svRangeValid = false;
    int _callbackCacheCheck = 0;  ///< dispatches running on this object
    std::vector<ObjectCallback*> _deferredAdds;
    std::vector<ObjectCallback*> _deferredRemovals;
    std::map<KivString, KivValue> _instanceProperties;
    std::vector<KivObjectPort> _inputs;
    std::vector<KivObjectPort> _outputs;
    std::vector<DALayout> _wiring;  ///< internal layouts, in the order added
    std::vector<Wire> _wires;       ///< explicit wires, in the order added
    ObjectSecurity _security;
    NetObjectAddress _myAddress;
    // The last SV looked up by id: its id and map position (end() when it was missing).
    std::map<unsigned short, SVBase*>::iterator _svLookup;
    unsigned short _svLookupId = 0;
    bool _svLookupValid = false;
};

}  // namespace OV4
