// OV4Temp::Scene: one preset in memory, the values of the unit's state variables by address, with
// the preset's name and number.
//
// It is the ordered value map itself (public inheritance), so iteration runs in address order.
// Stream form: name (a text in the stream's string mode), number (two bytes), then the map: a
// four-byte count and each address followed by its value. Lives for one rewrite; one thread.
#pragma once

#include <map>

#include "core/values/KivString.h"
#include "core/values/KivValue.h"
#include "formats/presets/OV4Temp/LocalSVAddress.h"

namespace OV4Temp {

class Scene : public std::map<LocalSVAddress, OV4::KivValue> {
public:
    /// A scene with no values.
    Scene(OV4::KivString name, unsigned short number);
    virtual ~Scene() = default;

    /// Writes name, number and the values in address order.
    virtual void serialize(OV4::KivStream& out) const;
    /// Reads name, number and values; the map is emptied first, and a later entry for an address
    /// replaces an earlier one. A failure leaves the fields read so far changed.
    virtual void deserialize(OV4::KivStream& in);

    /// Empties the values; name and number stay.
    void removeAll() { clear(); }
    /// Stores the two filter values; they are neither stored in files nor used here.
    void setSVFilterFlags(unsigned int first, unsigned int second);

    OV4::KivString name;            ///< the preset's name
    unsigned short number;          ///< the scene number stored in the file
    unsigned int svFilterFlags[2];  ///< set together by setSVFilterFlags
};

}  // namespace OV4Temp
