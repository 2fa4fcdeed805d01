// DALayout: an internal layout of a processing object: its type and its elements in the order they
// were added. Expanded on demand into wires of the object's wiring map (destination end -> source
// end): "Single Path" chains each source through DAs to a destination; "Auto" pairs the layout's
// sources and destinations by position. A value; copying copies every element's member.
#pragma once

#include <map>
#include <vector>

#include "model/da/DALayoutElement.h"
#include "model/da/WireEnd.h"
#include "model/structure/wiring/LayoutType.h"

namespace OV4 {

class KivObject;  // the processing object whose ports and DAs the elements name

class DALayout {
public:
    using Wires = std::map<WireEnd, WireEnd>;

    /// An unset type: the layout expands to nothing.
    static constexpr unsigned int TYPE_UNSET = 0xFFFFFFFF;

    DALayout() = default;
    explicit DALayout(LayoutType type) : _type(type) {}

    /// Appends an element with its own copy of `member`.
    void addElement(KivString const& name, StructureMember& member, DAParameterIndex index);
    unsigned int getType() const { return _type; }
    std::vector<DALayoutElement> const& getElements() const { return _elements; }

    // --- Expansion ---
    /// Adds the layout's wires by its type; any other type adds nothing. "Single Path" keeps the
    /// wires added before an error; "Auto" adds nothing on error.
    void addInternalWires(KivObject& object, Wires& wires) const;

    // --- Decoding one element ---
    /// The end of an input port element; a mask sharing no bit with the port's types throws
    /// OV4Exception "Port does not match layout type".
    static void decodeFromInput(KivObject& object, DALayoutElement const& element, WireEnd& end);
    static void decodeToOutput(KivObject& object, DALayoutElement const& element, WireEnd& end);
    /// The end at the DA parameter element; signal types are the parameter's port type.
    static void decodeFromDA(KivObject& object, DALayoutElement const& element, WireEnd& end);
    static void decodeToDA(KivObject& object, DALayoutElement const& element, WireEnd& end);
    /// Both ends of a through-DA element; each carries the port type of the DA's other parameter.
    static void decodeLayoutDA(KivObject& object, DALayoutElement const& element, WireEnd& input,
                               WireEnd& output);

private:
    void expandSinglePath(KivObject& object, Wires& wires) const;
    void expandAuto(KivObject& object, Wires& wires) const;

    unsigned int _type = TYPE_UNSET;
    std::vector<DALayoutElement> _elements;
};

}  // namespace OV4
