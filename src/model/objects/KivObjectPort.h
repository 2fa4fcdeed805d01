// KivObjectPort: a named input or output port of a processing object: the signal types it accepts,
// the member that made it (not owned), instance properties and the SVs made inside its member, one
// per SV class. A value: the object keeps ports in vectors and copies them on insertion.
// Stream form: String name, String display name, ULong types, Byte has definition (+ ULong unique
// id), ULong SV count + (UWord SV id, UWord class id) each, property map; read by stream version.
#pragma once

#include <map>
#include <vector>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

namespace OV4 {

class DefinitionBase;      // the port member that made the port
class KivObjectStructure;  // resolves the definition's unique id when read
class KivStream;           // stream of the port's stream form

class KivObjectPort {
public:
    using Properties = std::map<KivString, KivValue>;

    /// An SV made inside the port's member and its class id.
    struct KivObjectPortSV {
        unsigned short svId = 0;
        unsigned short svClassId = 0;
    };

    /// Display name = name.
    KivObjectPort(KivString const& name, unsigned int supportedTypes, DefinitionBase* definition);
    /// Empty names, types 0; what a port is read into.
    explicit KivObjectPort(DefinitionBase* definition);
    virtual ~KivObjectPort() = default;
    KivObjectPort(KivObjectPort const&) = default;
    KivObjectPort& operator=(KivObjectPort const&) = default;

    // --- Stream form ---
    /// Writes every item, whatever the version.
    virtual void serialize(KivStream& out) const;
    /// Reads the items of the stream's version (display name above 5, SVs above 6, properties above
    /// 7); an item not carried keeps its value. A unique id the structure does not know throws
    /// OV4Exception "Serialization error : Port definition not found.".
    virtual void deserialize(KivStream& in, KivObjectStructure& structure);
    virtual DefinitionBase* getDefinition() const { return _definition; }

    // --- Identity ---
    KivString const& getName() const { return _name; }
    KivString const& getDisplayName() const { return _displayName; }
    void setDisplayName(KivString const& name) { _displayName = name; }
    unsigned int getSupportedTypes() const { return _supportedTypes; }

    // --- Properties ---
    /// Inserts or replaces.
    void setInstanceProperty(KivString const& name, KivValue const& value);
    /// Inserts or replaces each entry.
    void addInstanceProperties(Properties const& properties);
    /// The instance property, else the definition's, else `defaultValue`.
    KivValue getProperty(KivString const& name, KivValue const& defaultValue) const;
    /// The definition's properties, then the instance ones of names not present; without a
    /// definition a copy of the instance properties.
    void getProperties(Properties& properties) const;

    // --- SVs ---
    /// A class id already held throws DuplicateSVException(svId).
    void addSV(unsigned short svId, unsigned short svClassId);
    /// The SV id held for the class; none throws BadSVException(svClassId).
    unsigned short findSV(unsigned short svClassId) const;
    std::vector<KivObjectPortSV> const& getSVs() const { return _svs; }

private:
    KivString _name;
    KivString _displayName;
    unsigned int _supportedTypes = 0;  ///< bit mask of the signal types the port accepts
    DefinitionBase* _definition;       ///< not owned; may be null
    Properties _instanceProperties;
    std::vector<KivObjectPortSV> _svs;
};

}  // namespace OV4
