/*
 * Copies an entry, looks up its properties and hands out its outputs through a counter kept in the
 * entry itself.
 */
#include "formats/config/ConfigObject.h"

void ConfigObject::vClone(ConfigObject const& other) {
    instanceName = other.instanceName;
    classId = other.classId;
    properties = other.properties;
    svValues = other.svValues;
    row = other.row;
    column = other.column;
    isReference = other.isReference;
}

OV4::KivValue ConfigObject::getProperty(OV4::KivString const& name, OV4::KivValue const& fallback) const {
    auto it = properties.find(name);
    return it != properties.end() ? it->second : fallback;
}

int ConfigObject::getNextAvailableOutput() {
    unsigned char count;
    if (classId == kCrossoverClassId) {
        auto slots = getProperty("NumSlots", static_cast<unsigned char>(2)).get<unsigned char>();
        auto bands = getProperty("NumBands", static_cast<unsigned char>(3)).get<unsigned char>();
        auto mono = getProperty("MonoSub", static_cast<unsigned char>(0)).get<unsigned char>();
        // Missing counts fall back to two slots, three bands and no mono sub: 2 * 3 + 0 = 6, so
        // the calls return 0 to 5 and then -1.
        count = static_cast<unsigned char>(slots * bands + mono);
    } else {
        count = getProperty("NumChans", static_cast<unsigned char>(0)).get<unsigned char>();
    }
    // The counter does not move here, so repeated calls keep giving -1.
    if (nextOutput >= count) return -1;
    return nextOutput++;
}
