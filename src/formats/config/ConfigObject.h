// ConfigObject: one entry of an audio path in the configuration-string model: a processing object
// (class id, instance name, integer properties, state-variable texts), a reference to an object of
// an earlier path that continues in this one, or an empty column (class id 0, empty name).
//
// Plain record owned by its RowConfig; GUI thread only, like the whole model.
#pragma once

#include <cstdint>
#include <map>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"

class ConfigObject {
public:
    using PropertyMap = std::map<OV4::KivString, OV4::KivValue>;
    using SVValueMap = std::map<OV4::KivString, OV4::KivString>;

    /// Class id of the crossover, whose output count comes from its slots, bands and mono sub.
    static constexpr uint16_t kCrossoverClassId = 1706;

    ConfigObject() = default;

    /// Copies every field but nextOutput, which starts again at 0.
    void vClone(ConfigObject const& other);

    /// A copy of the property stored under `name`, else a copy of `fallback`.
    OV4::KivValue getProperty(OV4::KivString const& name, OV4::KivValue const& fallback) const;

    /// Hands out the object's outputs 0, 1, 2, ... once each; -1 once all are taken.
    /// Throws OV4::KivValueTypeException when a count property is not a UByte.
    int getNextAvailableOutput();

    OV4::KivString instanceName;  ///< empty for an empty column
    uint16_t classId = 0;         ///< 0 for an empty column
    PropertyMap properties;
    SVValueMap svValues;  ///< from the "SV" sections
    int32_t row = 0;      ///< where the object was defined
    uint32_t column = 0;
    bool isReference = false;  ///< continues an object defined in an earlier row
    int32_t nextOutput = 0;
};
