// DALayoutElement: one element of an internal layout: the expanded port or DA name, a private copy
// of the layout member that made it, and the element index for DA elements. The copy is made through
// the definition stream, so the layout outlives the structure. Copies and assignments copy the member
// again; a move hands it over.
#pragma once

#include <memory>

#include "core/values/KivString.h"
#include "model/da/DAParameterIndex.h"

namespace OV4 {

class StructureMember;  // the layout member the element was made from

class DALayoutElement {
public:
    DALayoutElement(KivString const& name, StructureMember& member, DAParameterIndex index);
    DALayoutElement(DALayoutElement const& other);
    DALayoutElement(DALayoutElement&& other) noexcept;
    DALayoutElement& operator=(DALayoutElement const& other);
    DALayoutElement& operator=(DALayoutElement&& other) noexcept;
    virtual ~DALayoutElement();

    /// Replaces the private copy by a fresh copy of `member` and its children.
    void setDefinition(StructureMember const& member);

    KivString const& getName() const { return _name; }
    DAParameterIndex const& getIndex() const { return _index; }
    /// The private copy; null when the element has none (moved from).
    StructureMember* getDefinition() const { return _definition.get(); }
    /// The copy's member type (11 to 15); 21 without one.
    virtual unsigned int getMemberType() const;

private:
    KivString _name;
    std::unique_ptr<StructureMember> _definition;  ///< owned copy
    DAParameterIndex _index;
};

}  // namespace OV4
