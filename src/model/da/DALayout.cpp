/*
 * Turns a layout's elements into entries of a wiring map, with the destination end as key and the
 * source end as value. addInternalWires picks an expansion by layout type; the expansion walks the
 * elements in order, switches on the member type and has the decoders describe the named port or
 * DA parameter as a WireEnd. The layout itself is only read, and the results go into the caller's
 * map. Names are looked up during expansion, so the ports and DAs must exist in the object by
 * then.
 */
#include "model/da/DALayout.h"

#include "core/OV4Exception.h"
#include "model/da/DAParameterBase.h"
#include "model/da/DeviceAbstraction.h"
#include "model/objects/KivObject.h"
#include "model/objects/KivObjectPort.h"
#include "model/structure/wiring/DAElementDefinition.h"
#include "model/structure/wiring/FromInputDefinition.h"
#include "model/structure/wiring/LayoutDADefinition.h"
#include "model/structure/wiring/ToOutputDefinition.h"

namespace OV4 {

namespace {

// These must match what getMemberType returns: they select the case in both expansions, and
// through it the class each decoder casts the definition to.
constexpr unsigned int FROM_INPUT = 11;
constexpr unsigned int TO_OUTPUT = 12;
constexpr unsigned int THROUGH_DA = 13;
constexpr unsigned int TO_DA = 14;
constexpr unsigned int FROM_DA = 15;

// One shared bit is enough: a port supporting 6 accepts mask 2 but refuses mask 1, and a mask of 0
// is always refused.
void checkPortType(KivObjectPort const& port, unsigned int mask) {
    if ((port.getSupportedTypes() & mask) == 0) throw OV4Exception("Port does not match layout type");
}

/// An end at the DA's parameter element, with no signal types yet.
WireEnd daEnd(DeviceAbstraction& da, unsigned int parameterId, DAParameterIndex const& index) {
    ParameterAddress parameter;
    parameter.daId = da.getId();
    parameter.parameterId = parameterId;
    parameter.index = index;
    return WireEnd(WireEnd::DA_PARAMETER, da.getParentObject()->getLocalAddress(), parameter, 0, 0);
}

DeviceAbstraction& namedDA(KivObject& object, KivString const& name) {
    return *object.findDeviceAbstraction(object.findDeviceAbstractionId(name));
}

void decodeDAEnd(KivObject& object, DALayoutElement const& element, KivString const& parameterName,
                 WireEnd& end) {
    DeviceAbstraction& da = namedDA(object, element.getName());
    unsigned int const parameterId = da.findParameter(parameterName);
    DAParameterBase& parameter = da.getParameterBase(parameterId);
    // daEnd replaces the whole end and leaves its signal types 0, so they have to be set after it.
    end = daEnd(da, parameterId, element.getIndex());
    end.signalTypes = parameter.getPortType();
}

/// The end of a source element: an input port or a DA parameter.
void decodeSource(KivObject& object, DALayoutElement const& element, WireEnd& end) {
    if (element.getMemberType() == FROM_INPUT)
        DALayout::decodeFromInput(object, element, end);
    else
        DALayout::decodeFromDA(object, element, end);
}

/// The end of a destination element: an output port or a DA parameter.
void decodeDestination(KivObject& object, DALayoutElement const& element, WireEnd& end) {
    if (element.getMemberType() == TO_OUTPUT)
        DALayout::decodeToOutput(object, element, end);
    else
        DALayout::decodeToDA(object, element, end);
}

}  // namespace

// Order of calls matters, since both expansions give elements a meaning by their position.
void DALayout::addElement(KivString const& name, StructureMember& member, DAParameterIndex index) {
    _elements.emplace_back(name, member, index);
}

// --- Expansion ---

void DALayout::addInternalWires(KivObject& object, Wires& wires) const {
    if (_type == LAYOUT_SINGLE_PATH)
        expandSinglePath(object, wires);
    else if (_type == LAYOUT_AUTO)
        expandAuto(object, wires);
}

void DALayout::expandSinglePath(KivObject& object, Wires& wires) const {
    // A wire needs two ends, so a lone element expands to nothing instead of raising an error.
    if (_elements.size() < 2) return;
    WireEnd current;
    // True while current holds a source that still waits for a destination; current must not be
    // read otherwise.
    bool open = false;
    for (auto const& element : _elements) {
        switch (element.getMemberType()) {
            case FROM_INPUT:
            case FROM_DA:
                // A source may only begin a path. After a destination has closed one, another
                // source may follow, so one layout can hold several paths.
                if (open) throw OV4Exception("Error in Single Path");
                decodeSource(object, element, current);
                open = true;
                break;
            case THROUGH_DA: {
                if (!open) throw OV4Exception("Error in Single Path");
                WireEnd input, output;
                decodeLayoutDA(object, element, input, output);
                // The DA's input ends the wire coming from the previous element. Should the map
                // already hold an equal end, its source is replaced.
                wires[input] = current;
                // The path goes on from the DA's output. Input port, DA, output port thus gives
                // two wires: DA input from input port, then output port from DA output.
                current = output;
                break;
            }
            case TO_OUTPUT:
            case TO_DA: {
                if (!open) throw OV4Exception("Error in Single Path");
                WireEnd end;
                decodeDestination(object, element, end);
                wires[end] = current;
                // Each source feeds one chain only: a second destination directly after this one
                // throws.
                open = false;
                break;
            }
            default:
                break;
        }
    }
}

// Both lists are completed before the map is touched, so a failed lookup or a count mismatch
// leaves the map as it was.
void DALayout::expandAuto(KivObject& object, Wires& wires) const {
    std::vector<WireEnd> sources;
    std::vector<WireEnd> destinations;
    for (auto const& element : _elements) {
        WireEnd end, other;
        switch (element.getMemberType()) {
            case FROM_INPUT:
            case FROM_DA:
                decodeSource(object, element, end);
                sources.push_back(end);
                break;
            case THROUGH_DA:
                decodeLayoutDA(object, element, end, other);
                // A through DA enters both lists, its input as destination and its output as
                // source. Input port, DA, output port gives the same two wires as a single path,
                // but listing the DA first would pair its input with its own output.
                destinations.push_back(end);
                sources.push_back(other);
                break;
            case TO_OUTPUT:
            case TO_DA:
                decodeDestination(object, element, end);
                destinations.push_back(end);
                break;
            default:
                break;
        }
    }
    // Pairing is by position, so two sources with one destination are an error, while two empty
    // lists simply add nothing.
    if (sources.size() != destinations.size()) throw OV4Exception("Error in auto layout");
    for (size_t i = 0; i < sources.size(); ++i) wires[destinations[i]] = sources[i];
}

// --- Decoding ---

void DALayout::decodeFromInput(KivObject& object, DALayoutElement const& element, WireEnd& end) {
    // The cast is unchecked: the element must hold a definition of this class, which decodeSource
    // ensures by testing the member type first.
    auto const& member = static_cast<FromInputDefinition const&>(*element.getDefinition());
    unsigned int const index = object.getInputIndex(element.getName());
    checkPortType(object.getInput(element.getName()), member.getType());
    // The end carries the layout member's mask, not all the port supports: mask 2 on a port
    // supporting 6 gives 2.
    end = WireEnd(WireEnd::INPUT_PORT, object.getLocalAddress(), ParameterAddress(), index, member.getType());
}

void DALayout::decodeToOutput(KivObject& object, DALayoutElement const& element, WireEnd& end) {
    auto const& member = static_cast<ToOutputDefinition const&>(*element.getDefinition());
    unsigned int const index = object.getOutputIndex(element.getName());
    checkPortType(object.getOutput(element.getName()), member.getType());
    end =
        WireEnd(WireEnd::OUTPUT_PORT, object.getLocalAddress(), ParameterAddress(), index, member.getType());
}

void DALayout::decodeFromDA(KivObject& object, DALayoutElement const& element, WireEnd& end) {
    auto const& member = static_cast<DAElementDefinition const&>(*element.getDefinition());
    decodeDAEnd(object, element, member.getParameter(), end);
}

// Decodes just as decodeFromDA does, because an end records no direction; being key or value in
// the map decides that.
void DALayout::decodeToDA(KivObject& object, DALayoutElement const& element, WireEnd& end) {
    auto const& member = static_cast<DAElementDefinition const&>(*element.getDefinition());
    decodeDAEnd(object, element, member.getParameter(), end);
}

void DALayout::decodeLayoutDA(KivObject& object, DALayoutElement const& element, WireEnd& input,
                              WireEnd& output) {
    auto const& member = static_cast<LayoutDADefinition const&>(*element.getDefinition());
    DeviceAbstraction& da = namedDA(object, element.getName());
    unsigned int const inputId = da.findParameter(member.getInputParameter());
    unsigned int const outputId = da.findParameter(member.getOutputParameter());
    unsigned int const inputPortType = da.getParameterBase(inputId).getPortType();
    unsigned int const outputPortType = da.getParameterBase(outputId).getPortType();
    // Both ends use the element's single index, so index 3, 0 of the input goes with index 3, 0 of
    // the output.
    input = daEnd(da, inputId, element.getIndex());
    input.signalTypes = outputPortType;
    output = daEnd(da, outputId, element.getIndex());
    output.signalTypes = inputPortType;
}

}  // namespace OV4
