// The full speaker-tuning records: a tuning, its cabinets, their inputs and the inputs' filters.
//
// Read when one tuning is loaded whole. Plain values; parse() never empties a list before it appends,
// so parsing the same element twice holds every child twice.
#pragma once

#include <vector>

#include "core/values/KivString.h"

class TiXmlElement;

/// The brand of user-made entries; sorts last in the cabinet and amplifier lists.
extern const OV4::KivString CustomString;

/// The high-pass or the low-pass filter of an input.
class BandpassFilter {
public:
    virtual ~BandpassFilter() = default;
    void parse(TiXmlElement const& element);

    float frequency = 0;  ///< Hz
    OV4::KivString shape;
    bool present = false;  ///< set by every parse
};

/// One filter of an input's filter list.
class InputFilter {
public:
    virtual ~InputFilter() = default;
    void parse(TiXmlElement const& element);

    float frequency = 0;  ///< Hz
    float gain = 0;
    float q = 0;
    float slope = 0;
    OV4::KivString type;
    OV4::KivString shape;
    bool present = false;
};

/// One input of a cabinet.
class CabinetInput {
public:
    virtual ~CabinetInput() = default;
    void parse(TiXmlElement const& element);

    OV4::KivString type;
    float impedance = 0;
    float sensitivity = 0;
    float gain = 0;
    float preDelay = 0;  ///< from a "PreDelay" child; nothing reads it
    float delay = 0;
    OV4::KivString polarity = "Normal";  ///< "Normal" or "Inverted"
    BandpassFilter highPass;
    BandpassFilter lowPass;
    std::vector<InputFilter> filters;
};

/// One cabinet of a tuning.
class Cabinet {
public:
    virtual ~Cabinet() = default;
    void parse(TiXmlElement const& element);
    /// One-element summary text (no inputs, no products, no Locked).
    void createXML(OV4::KivString& out) const;

    OV4::KivString type;  ///< "Subwoofer" marks a subwoofer
    OV4::KivString brand;
    OV4::KivString series;
    OV4::KivString model;
    bool powered = false;
    unsigned int inputCount = 0;
    unsigned int driverCount = 0;
    bool locked = false;
    OV4::KivString sourceProduct;  ///< copied from the owning tuning
    OV4::KivString targetProduct;  ///< copied from the owning tuning
    std::vector<CabinetInput> inputs;
};

/// One whole tuning.
class SpeakerTuning {
public:
    virtual ~SpeakerTuning() = default;
    void parse(TiXmlElement const& element);

    OV4::KivString version;
    OV4::KivString name;
    OV4::KivString codeName;  ///< "CodeName", replaced by "ClassName" when present
    OV4::KivString brand;
    OV4::KivString series;
    OV4::KivString sourceProduct;
    OV4::KivString targetProduct;
    unsigned int cabinetCount = 0;
    bool locked = false;
    std::vector<Cabinet> cabinets;
};
