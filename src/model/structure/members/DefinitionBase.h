// DefinitionBase: a structure member that defines something its processing object will own (a
// state variable, attribute, device abstraction or port). Numbered within its tree, in pre-order
// from 1, when the tree is bound to its object.
#pragma once

#include "model/structure/StructureMember.h"

namespace OV4 {

class DefinitionBase : public StructureMember {
public:
    /// Takes the counter's number, then numbers the children.
    void initializeDefinitions(KivObject* owner, unsigned int& counter) override;
    /// This definition when the id is its own, else the children's answer.
    DefinitionBase* getDefinition(unsigned int uniqueId) override;
    virtual unsigned int getUniqueId() const { return _uniqueId; }
    /// The object the tree is bound to; null before.
    KivObject* getOwner() const { return _owner; }

protected:
    /// The number a definition stream carried; numbering the tree replaces it.
    void setUniqueId(unsigned int uniqueId) { _uniqueId = uniqueId; }

private:
    KivObject* _owner = nullptr;
    unsigned int _uniqueId = 0;
};

}  // namespace OV4
