// VD: the virtual device, the processing object at the top of an object tree. Object id 0, its own
// parent and its own child under id 0; it ends every change chain before its node and keeps an
// index of every object of its tree, so that an id resolves at any depth (names only among its
// direct children). Owned by its node. Used from one thread at a time.
#pragma once

#include <map>

#include "model/objects/KivObject.h"

namespace OV4 {

class KivObjectStructureBase;  // the class structure the VD copies
class Node;                    // the node that holds the VD

class VD : public KivObject {
public:
    /// Object id 0 on a copy of `structure`; registers itself as its own child under id 0 and its name.
    VD(unsigned char vdId, unsigned short classId, KivString const& name,
       KivObjectStructureBase const& structure);
    /// A VD of a class before it is read from a stream: no self-registration yet.
    explicit VD(unsigned short classId);
    /// Removes the tree with its notices while the VD is still whole, then the object goes.
    ~VD() override;

    // --- Identity and place ---
    unsigned char getVDId() const { return _vdId; }
    void setParentNode(Node* node) { _parentNode = node; }
    /// The node; none throws ParentNodeNotSetException.
    Node* getParentNode() const;
    /// The node's device, through getParentNode.
    Device* getDevice() override;
    /// The node fills the address, then the VD id is set.
    void getNetAddress(NetObjectAddress& address) override;
    /// Null: script variable lookups end at the VD.
    ScriptVariableContext* getParentContext() override;
    /// Two backslashes and the name.
    void addPath(KivStringOStream& out) override;
    /// Rebuilds as any object does; VD 0 then gets the node's default attributes back with their values.
    void reinit() override;

    // --- Stream form ---
    /// UByte VD id, then the object form.
    void serialize(KivStream& out) const override;
    /// The VD id, then the object form; then the VD registers itself as its own child again. The
    /// form without a device reads with the parent node's (the node must be set).
    void deserialize(KivStream& in, Device& device) override;
    using KivObject::deserialize;

    // --- Object index (children at any depth by id; by name as any object) ---
    /// Id 0 is the VD itself; any other id comes from the index and must grant bit 1 as well.
    /// Else BadObjectException(id).
    KivObject* findChildObject(unsigned int id, GlobalAddress const& requester) override;
    using KivObject::findChildObject;
    bool hasProcessingObject(unsigned int id, GlobalAddress const& requester) override;
    using KivObject::hasProcessingObject;
    void onChildObjectCreated(KivObject* child) override;
    /// Erases the entry only when it is the object's: a deeper object added under a taken id
    /// replaced it, and the later one must stay findable.
    void onChildObjectDestroyed(KivObject* child) override;
    /// Refuses (BadObjectException(newId)) an id used anywhere in the tree; else moves the entry.
    void onChildObjectIdChanged(unsigned int oldId, unsigned int newId) override;
    void onChildObjectNameChanged(KivString const& oldName, KivString const& newName) override;

    // --- Change chain: dispatch here unless the change began on the VD itself, then the node;
    // validations and lock questions end here as at any object without a parent above ---
    void onChildPoSvChange(KivObject& origin, SVBase& sv, bool changed,
                           GlobalAddress const& requester) override;
    void onChildPoAttributeChange(KivObject& origin, unsigned short attributeId, AttributeBase& attribute,
                                  GlobalAddress const& requester) override;
    void onChildPoSvAttributeChange(KivObject& origin, SVBase& sv, unsigned short attributeId,
                                    GlobalAddress const& requester) override;
    void onChildPoPortChange(KivObject& origin, KivObjectPort& port, GlobalAddress const& requester) override;
    /// Straight to the node, without callbacks.
    void onChildPoParameterChange(KivObject& origin, unsigned int daId, unsigned int parameterId,
                                  DAParameterIndex const& index, DAParameterBase& parameter) override;

private:
    using Index = std::map<unsigned int, KivObject*>;

    /// The index entry of the id, through the one-entry cache; null when none.
    KivObject* indexed(unsigned int id);
    /// The VD itself for id 0, else the indexed object, when the requester may see both; else null.
    KivObject* visibleObject(unsigned int id, GlobalAddress const& requester);
    void forgetIndexLookup() { _indexCacheValid = false; }

    unsigned char _vdId = 0;
    Node* _parentNode = nullptr;  ///< not owned
    Index _index;                 ///< every object of the tree; not owned
    Index::iterator _indexCache;
    bool _indexCacheValid = false;
};

}  // namespace OV4
