/*
 * Implements a port's stream form, its layered property lookup and its list of SV ids. Writing and
 * reading must walk the same fields in the same order, since the stream form has no field tags;
 * reading also skips what older stream versions lack. The definition is held as a bare pointer but
 * streamed as a unique id, which the object structure turns back into a pointer on reading.
 */
#include "model/objects/KivObjectPort.h"

#include "core/OV4Exception.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "model/structure/KivObjectStructure.h"
#include "model/structure/members/DefinitionBase.h"
#include "model/sv/BadSVException.h"
#include "model/sv/DuplicateSVException.h"

namespace OV4 {

KivObjectPort::KivObjectPort(KivString const& name, unsigned int supportedTypes, DefinitionBase* definition)
    : _name(name), _displayName(name), _supportedTypes(supportedTypes), _definition(definition) {}

KivObjectPort::KivObjectPort(DefinitionBase* definition) : _definition(definition) {}

// --- Stream form ---

void KivObjectPort::serialize(KivStream& out) const {
    out.writeKivString(_name);
    out.writeKivString(_displayName);
    out.writeKivULong(_supportedTypes);
    // This byte tells the reader whether an id follows, so a port without a definition stays
    // readable.
    out.writeKivByte(_definition ? 1 : 0);
    if (_definition) out.writeKivULong(_definition->getUniqueId());
    out.writeKivULong(static_cast<unsigned int>(_svs.size()));
    for (auto const& sv : _svs) {
        out.writeKivUWord(sv.svId);
        out.writeKivUWord(sv.svClassId);
    }
    serializeMap(out, _instanceProperties);
}

void KivObjectPort::deserialize(KivStream& in, KivObjectStructure& structure) {
    // The version picks the fields: at version 6 the display name is read, but SVs and properties
    // are not.
    unsigned int const version = in.getProperty(PROPERTY_VERSION_ID);
    in.readKivString(_name);
    if (version > 5) in.readKivString(_displayName);
    _supportedTypes = in.readKivULong();
    if (in.readKivByte() != 0) {
        DefinitionBase* definition = structure.getDefinition(in.readKivULong());
        if (!definition) throw OV4Exception("Serialization error : Port definition not found.");
        _definition = definition;
    }
    if (version > 6) {
        // The count comes from the data: entries are read one by one, never reserved for.
        unsigned int const count = in.readKivULong();
        // Each entry takes two 16-bit words, hence 4 bytes. Widening first stops wraparound: a
        // count of 0x40000000 would give 0 in 32 bits.
        in.checkReadable(static_cast<unsigned long long>(count) * 4);
        std::vector<KivObjectPortSV> svs;
        for (unsigned int i = 0; i < count; ++i) {
            KivObjectPortSV sv;
            sv.svId = in.readKivUWord();
            sv.svClassId = in.readKivUWord();
            svs.push_back(sv);
        }
        // Replaces the list only after every entry was read, so an exception midway leaves the
        // former SVs in place.
        _svs = std::move(svs);
    }
    if (version > 7) deserializeMap(in, _instanceProperties);
}

// --- Properties ---

void KivObjectPort::setInstanceProperty(KivString const& name, KivValue const& value) {
    _instanceProperties[name] = value;
}

void KivObjectPort::addInstanceProperties(Properties const& properties) {
    for (auto const& [name, value] : properties) _instanceProperties[name] = value;
}

KivValue KivObjectPort::getProperty(KivString const& name, KivValue const& defaultValue) const {
    auto found = _instanceProperties.find(name);
    if (found != _instanceProperties.end()) return found->second;
    // Passing the default on lets the definition supply the final fallback.
    if (_definition) return _definition->getProperty(name, defaultValue);
    return defaultValue;
}

void KivObjectPort::getProperties(Properties& properties) const {
    if (!_definition) {
        properties = _instanceProperties;
        return;
    }
    _definition->getProperties(properties);
    for (auto const& entry : _instanceProperties) properties.insert(entry);
}

// --- SVs ---

void KivObjectPort::addSV(unsigned short svId, unsigned short svClassId) {
    for (auto const& sv : _svs)
        if (sv.svClassId == svClassId) throw DuplicateSVException(svId);
    _svs.push_back({svId, svClassId});
}

unsigned short KivObjectPort::findSV(unsigned short svClassId) const {
    for (auto const& sv : _svs)
        if (sv.svClassId == svClassId) return sv.svId;
    throw BadSVException(svClassId);
}

}  // namespace OV4
